// The text conversions of the drop files and text files: reading numbers,
// rounding into the integer fields, and the number texts written back.
#include "records/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TrimBlanks, RemovesOnlyBlanksAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  COM2:  ", "COM2:"}, {"", ""},           {"   ", ""},
      {"a b", "a b"},         {"\tx\t", "\tx\t"}, {" \r", "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TrimBlanks(c.in), c.out);
  }
}

TEST(NumberValue, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* in;
    double value;
  } cases[] = {
      {"2400 BAUD", 2400},  {"COM0", 0},   {"", 0},       {"1 200", 1200}, {"1,200", 1},
      {"  15 minutes", 15}, {"-1", -1},    {"+7", 7},     {"- 5", -5},     {"\t1\n2", 12},
      {"1000.5", 1000.5},   {".25", 0.25}, {"5.", 5},     {"-.5x", -0.5},  {"1.5E3", 1.5},
      {"2D-2", 2},          {"7E1", 7},    {"1e", 1},     {"3E+", 3},      {"12/04/93", 12},
      {"07:30", 7},         {"&H1F", 31},  {"&hff", 255}, {"&O17", 15},    {"&O19", 1},
      {"&X12", 0},          {"--5", 0},    {".", 0},      {"-", 0},        {"\r12", 0},
      {"00045", 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_DOUBLE_EQ(NumberValue(c.in), c.value);
  }
}

TEST(NumberValue, HugeDigitStrings) {
  const std::string digits400(400, '9');
  EXPECT_TRUE(std::isinf(NumberValue(digits400)));
  EXPECT_TRUE(std::isinf(NumberValue("-" + digits400)));
  EXPECT_LT(NumberValue("-" + digits400), 0);
  EXPECT_DOUBLE_EQ(NumberValue("99999999999999999999"), 1e20);
  EXPECT_DOUBLE_EQ(NumberValue("1E999"), 1);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {
      {2.5, 2}, {3.5, 4},  {59.5, 60},  {58.5, 58},  {-2.5, -2}, {-3.5, -4},
      {0.5, 0}, {-0.5, 0}, {1.4999, 1}, {1.5001, 2}, {-1.6, -2}, {7, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RoundToInt16(c.in), c.out);
    EXPECT_EQ(RoundToInt32(c.in), c.out);
  }
}

TEST(Rounding, SaturatesAtTheTypesLimits) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_EQ(RoundToInt16(32767.5), 32767);
  EXPECT_EQ(RoundToInt16(32768), 32767);
  EXPECT_EQ(RoundToInt16(40000), 32767);
  EXPECT_EQ(RoundToInt16(-32768), -32768);
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(RoundToInt16(-1e9), -32768);
  EXPECT_EQ(RoundToInt16(inf), 32767);
  EXPECT_EQ(RoundToInt16(-inf), -32768);
  EXPECT_EQ(RoundToInt16(std::nan("")), 32767);
  EXPECT_EQ(RoundToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(RoundToInt32(3e9), 2147483647);
  EXPECT_EQ(RoundToInt32(-3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(RoundToInt32(-2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(RoundToInt32(inf), 2147483647);
  EXPECT_EQ(RoundToInt32(std::nan("")), 2147483647);
  EXPECT_EQ(RoundToInt16(NumberValue("&HFFFFFF")), 32767);
}

TEST(NumberText, Integers) {
  EXPECT_EQ(NumberText(int16_t{5}), " 5");
  EXPECT_EQ(NumberText(int16_t{-5}), "-5");
  EXPECT_EQ(NumberText(int16_t{0}), " 0");
  EXPECT_EQ(NumberText(int16_t{-32768}), "-32768");
  EXPECT_EQ(NumberText(int32_t{10000}), " 10000");
  EXPECT_EQ(NumberText(int32_t{-1}), "-1");
  EXPECT_EQ(NumberText(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(NumberLine(25), "25");
  EXPECT_EQ(NumberLine(-1), "-1");
  EXPECT_EQ(NumberLine(0), "0");
}

TEST(NumberText, DoublePrecision) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0.5, " .5"},
      {1000.5, " 1000.5"},
      {-1.0, "-1"},
      {0.1, " .1"},
      {1.0 / 3.0, " .3333333333333333"},
      {1234567890123456.0, " 1234567890123456"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      {1e16, " 1D+16"},
      {1e100, " 1D+100"},
      {1e-17, " 1D-17"},
      {0.000001, " .000001"},
      {10000.0, " 10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(NumberTextDouble(c.in), c.out);
  }
  EXPECT_EQ(NumberLineDouble(1000.5), "1000.5");
  EXPECT_EQ(NumberLineDouble(0), "0");
  EXPECT_EQ(NumberLineDouble(-0.5), "-.5");
  EXPECT_EQ(NumberLineDouble(0.25), ".25");
}

// Values exactly half-way between two texts of 16 digits: the number output
// rounds them away from zero, not to the even digit. Each value below is
// exact in binary, so the half is a true tie.
TEST(NumberText, HalfWayDigitsRoundAwayFromZero) {
  struct DoubleCase {
    double in;
    const char* out;
  } doubles[] = {
      {1234567890123456.5, " 1234567890123457"},  {-1234567890123456.5, "-1234567890123457"},
      {1000000000000000.5, " 1000000000000001"},  {4503599627370494.5, " 4503599627370495"},
      {1234567890123456.25, " 1234567890123456"}, {0.5, " .5"},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(NumberTextDouble(c.in), c.out);
  }
}

// Values that are written plain (no exponent) read back as written.
TEST(NumberText, DoubleRoundTripsThroughNumberValue) {
  for (double v : {0.0, 1.0, -1.0, 1000.5, 123456.789, 0.001, 1234567890123456.0, -0.0000725}) {
    SCOPED_TRACE(v);
    EXPECT_DOUBLE_EQ(NumberValue(NumberLineDouble(v)), v);
  }
}

TEST(Flags, YFlagIsExactlyY) {
  EXPECT_TRUE(YFlag("Y"));
  EXPECT_FALSE(YFlag("y"));
  EXPECT_FALSE(YFlag("Y "));
  EXPECT_FALSE(YFlag("YES"));
  EXPECT_FALSE(YFlag(""));
}

TEST(Case, AsciiLettersOnly) {
  EXPECT_EQ(UpperCase("Jane o'Doe 12\x81\xE9z"), "JANE O'DOE 12\x81\xE9Z");
  EXPECT_EQ(LowerCase("JANE O'DOE \x9A\x8EZ"), "jane o'doe \x9A\x8Ez");
}

TEST(ProperCase, EveryWordIsCapitalised) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"o'brien smith-JONES", "O'Brien Smith-Jones"},
      {"JOHN TESTER", "John Tester"},
      {"mary  ann", "Mary  Ann"},
      {"3rd caller", "3Rd Caller"},
      {"x", "X"},
      {"", ""},
      {"caf\x82 owner", "Caf\x82 Owner"},  // bytes above 127 are not letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProperCase(c.name), c.expected);
  }
}

}  // namespace
