// Reading numbers from the game's text: the fields of the stock file and the
// caller's answers at the trading prompts.
#pragma once

#include <cstdint>
#include <string_view>

// The number a whole field holds: blanks around it, then an optional sign,
// digits with an optional decimal point, and an optional exponent (E or D).
// False when the field holds anything else (or nothing). A number too large
// for a double comes back as an infinity.
bool FieldNumber(std::string_view field, double& value);

// The value of the number at the start of an answer: leading blanks skipped,
// decimal notation with optional sign, point and exponent; 0 when the answer
// does not start with a number. Reading stops at the first other character.
double LeadingNumber(std::string_view text);

// An answer at a trading prompt: upper-cased, its leading number made
// positive and rounded to the nearest whole number (a half to the even
// neighbour), saturating at the type's range.
int16_t AnswerStockNumber(std::string_view answer);
int32_t AnswerShareCount(std::string_view answer);
