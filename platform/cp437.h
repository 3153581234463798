// Code page 437 and Unicode: the local view shows the console's bytes as the
// matching Unicode glyphs, and a key typed as a Unicode character becomes
// the code-page-437 byte of the same glyph.
#pragma once

// The glyph of a byte as the PC shows it; 0 for byte 0 (drawn as a blank).
// Bytes 1..31 and 127 are the PC's pictures (smileys, card suits, arrows,
// the house), not control codes.
char32_t Cp437ToUnicode(unsigned char ch);
// The byte showing a Unicode character, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t u);
