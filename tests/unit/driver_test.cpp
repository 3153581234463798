// The proper case of the caller's name.
#include <gtest/gtest.h>

#include <string>

#include "game/session.h"

namespace {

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
