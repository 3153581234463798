// Runs the unit tests. The door's endings throw ProgramEnd, which a test
// expects (EndsProgram) or GoogleTest reports as a failure. Anything that
// still ends the process in the middle of a test (an exit() in the code under
// test) would end it with exit code 0 and pass unseen, so a program that ends
// before the tests have finished exits with code 1 instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool finished = false;

void failWhenEndedEarly() {
  if (finished) return;
  std::fflush(nullptr);
  static const char message[] = "\nThe program ended in the middle of a test.\n";
  ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
  (void)written;
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::atexit(failWhenEndedEarly);
  int result = RUN_ALL_TESTS();
  finished = true;
  return result;
}
