// Runs the unit tests. The door ends the program with exit code 0 when it
// reports a run-time failure or finishes a session, so a test that reaches
// one of those ends by mistake would otherwise pass unseen: a program that
// ends before the tests have finished exits with code 1 instead. Death-test
// children keep the exit codes their tests expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool finished = false;

void failWhenEndedEarly() {
  if (finished || testing::internal::InDeathTestChild()) return;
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
