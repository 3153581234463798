// Text conversions: trimming, reading a number from the start of a text,
// rounding to the integer fields of the drop files, and writing numbers the
// way the program shows them and stores them in its text files.
//
// Everything here is locale-independent (from_chars/to_chars): the local view
// may switch the C locale for its wide characters, and a drop file must not
// read "2,5" differently on a German console.
#include "records/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool ignoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text with the characters that a number reader skips taken out.
std::string withoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!ignoredInNumber(c)) out.push_back(c);
  }
  return out;
}

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// "&H1F" or "&O17" (the ampersand already seen at text[0]).
double radixValue(const std::string& text) {
  if (text.size() < 2) return 0;
  int base = 0;
  char letter = text[1];
  if (letter == 'H' || letter == 'h') base = 16;
  if (letter == 'O' || letter == 'o') base = 8;
  if (base == 0) return 0;
  double value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    int d = digitValue(text[i]);
    if (d >= base) break;
    value = value * base + d;
  }
  return value;
}

// Sign, digits, point, digits; reading stops at the first other character.
// There is no exponent: a data-format line such as "7E1" (seven data bits,
// even parity) reads as 7, not 70.
double decimalValue(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string number;  // canonical form handed to from_chars
  size_t start = i;
  while (i < text.size() && isDigit(text[i])) number.push_back(text[i++]);
  bool anyDigit = i > start;
  if (number.empty()) number = "0";
  if (i < text.size() && text[i] == '.') {
    ++i;
    number.push_back('.');
    size_t fracStart = i;
    while (i < text.size() && isDigit(text[i])) number.push_back(text[i++]);
    anyDigit = anyDigit || i > fracStart;
  }
  if (!anyDigit) return 0;
  double value = 0;
  auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  // More than 308 digits: too large for a double (the rounding saturates it).
  if (err == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  return negative ? -value : value;
}

// Round half to even; NaN and values beyond the range go to the limit.
template <typename Int>
Int roundSaturating(double value) {
  constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
  if (std::isnan(value)) return std::numeric_limits<Int>::max();
  double whole = std::floor(value);
  double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole <= low) return std::numeric_limits<Int>::min();
  if (whole >= high) return std::numeric_limits<Int>::max();
  return static_cast<Int>(whole);
}

// The significant digits of a magnitude, rounded to `precision` of them
// (trailing zeros dropped), and the decimal exponent of the first digit.
//
// The digits are rounded as the program's number output does it: a value
// exactly half-way between two last digits goes away from zero (1234568.5 in
// single precision is 1234569), so the rounding works on the exact decimal
// expansion of the binary value rather than on a nearest-even conversion.
void roundedDigits(double magnitude, int precision, std::string& digits, int& exponent) {
  // Every double has an exact decimal expansion of at most 767 significant
  // digits, so 800 digits show whether the rest is below, at or above a half.
  constexpr int kExactDigits = 800;
  char buf[kExactDigits + 16];
  auto [end, err] =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kExactDigits);
  (void)err;
  std::string_view sci(buf, static_cast<size_t>(end - buf));
  size_t e = sci.find('e');
  std::string all;
  for (char c : sci.substr(0, e)) {
    if (c != '.') all.push_back(c);
  }
  std::string_view expText = sci.substr(e + 1);
  bool expNegative = expText.front() == '-';
  exponent = 0;
  std::from_chars(expText.data() + 1, expText.data() + expText.size(), exponent);
  if (expNegative) exponent = -exponent;

  digits = all.substr(0, static_cast<size_t>(precision));
  if (all[static_cast<size_t>(precision)] >= '5') {
    int i = precision - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');  // 9.99..95 becomes 10.0..0
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// A real number with at most `precision` significant digits.
//
// The plain form is used when it needs at most `precision` digits: for a
// value of 1 or more, its integer digits (1234567 plain; 12345678 is
// 1.234568E+07 in single precision); for a value below 1, the zeros after the
// point plus the significant digits (.001 and .0000001 plain; 1E-08 and
// 1.5E-07 not). Otherwise the exponent form: the digits with the point after
// the first, the exponent letter, a sign and at least two digits.
std::string realText(double value, int precision, char exponentLetter) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  if (value == 0) return " 0";
  std::string out = value < 0 ? "-" : " ";
  std::string digits;
  int exponent = 0;
  roundedDigits(std::fabs(value), precision, digits, exponent);

  const int n = static_cast<int>(digits.size());
  if (exponent >= 0 && exponent + 1 <= precision) {
    std::string whole = digits.substr(0, std::min(n, exponent + 1));
    whole.append(static_cast<size_t>(std::max(0, exponent + 1 - n)), '0');
    out += whole;
    if (n > exponent + 1) out += "." + digits.substr(static_cast<size_t>(exponent + 1));
    return out;
  }
  if (exponent < 0 && (-exponent - 1) + n <= precision) {
    out += ".";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    return out + digits;
  }
  out += digits.substr(0, 1);
  if (n > 1) out += "." + digits.substr(1);
  out.push_back(exponentLetter);
  out.push_back(exponent < 0 ? '-' : '+');
  int magnitude = std::abs(exponent);
  if (magnitude < 10) out.push_back('0');
  out += std::to_string(magnitude);
  return out;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

double NumberValue(std::string_view text) {
  std::string compact = withoutBlanks(text);
  if (!compact.empty() && compact[0] == '&') return radixValue(compact);
  return decimalValue(compact);
}

int16_t RoundToInt16(double value) { return roundSaturating<int16_t>(value); }
int32_t RoundToInt32(double value) { return roundSaturating<int32_t>(value); }

std::string NumberText(int16_t value) { return NumberText(static_cast<int32_t>(value)); }

std::string NumberText(int32_t value) { return (value < 0 ? "" : " ") + std::to_string(value); }

std::string NumberTextDouble(double value) { return realText(value, 16, 'D'); }

std::string NumberLine(int32_t value) { return std::to_string(value); }

std::string NumberLineDouble(double value) {
  std::string text = NumberTextDouble(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

bool YFlag(std::string_view line) { return line == "Y"; }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ProperCase(std::string_view name) {
  std::string out(name);
  bool afterLetter = false;
  for (char& c : out) {
    bool upper = c >= 'A' && c <= 'Z';
    bool letter = upper || (c >= 'a' && c <= 'z');
    if (letter && afterLetter && upper) c = static_cast<char>(c - 'A' + 'a');
    if (letter && !afterLetter && !upper) c = static_cast<char>(c - 'a' + 'A');
    afterLetter = letter;
  }
  return out;
}
