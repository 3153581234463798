// Shared ground for the drop-file tests: a fresh temporary directory that is
// also the working directory, file helpers, binary junk and millions of line
// ends for the readers, the peak memory a reader costs, and the check of a
// reader's or writer's result.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dropfiles/drop_files.h"
#include "platform/files.h"
#include "records/caller_info.h"

namespace drop_file_test {

namespace fs = std::filesystem;

inline std::string dosText(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

inline std::vector<std::string> firstLines(const std::vector<std::string>& lines, size_t n) {
  return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(n));
}

// A line changed: its number (from 1) and its new text.
struct LineEdit {
  int line;
  std::string text;
};
// The lines with the edits made, as DOS text.
inline std::string editedText(std::vector<std::string> lines, const std::vector<LineEdit>& edits) {
  for (const LineEdit& edit : edits) lines[static_cast<size_t>(edit.line) - 1] = edit.text;
  return dosText(lines);
}

// Binary junk with enough line ends for any of the line-based drop files.
inline std::string binaryJunk() {
  std::string junk;
  for (int i = 0; i < 60; ++i) {
    junk += std::string("\x00\xff\x80 9e9 &HFFFF -\x01", 16) + std::to_string(i * 7919) + "\r\n";
  }
  return junk;
}

// A damaged tail for a text file: millions of line ends (4 MB on disk).
inline std::string millionsOfLineEnds() { return std::string(size_t{4} << 20, '\n'); }

// How many megabytes the process's peak memory rose while `run` ran, measured
// in a child so that nothing of the run stays behind; -1 when the child did
// not come back from `run`.
template <typename Run>
long peakMemoryGrowthMb(Run run) {
  const pid_t pid = fork();
  if (pid == 0) {
    long pagesBefore = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld %ld", &pagesBefore, &resident) != 2) resident = 0;
      std::fclose(statm);
    }
    const long beforeKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    run();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long growthMb = std::max(0L, (usage.ru_maxrss - beforeKb) / 1024);
    std::_Exit(static_cast<int>(1 + std::min(growthMb, 200L)));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 0) return -1;
  return WEXITSTATUS(status) - 1;
}

// What a reader or a writer is expected to hand back; "{path}" in the message
// stands for the drop file's path.
struct Expected {
  int error = 0;
  int position = 0;
  std::string message;
  int wait = 0;
  int colour = -1;
  bool silent = false;
};
inline Expected fine() { return {}; }
inline Expected failure(int error, int position) { return {error, position, "", 0, -1, false}; }
inline Expected tooShort(std::string message, int wait, int colour) {
  return {0, 0, std::move(message), wait, colour, false};
}
inline Expected noCaller() { return {0, 0, "", 0, -1, true}; }

inline void expectResult(const DropFileResult& result, const Expected& expected,
                         const std::string& path = "") {
  std::string message = expected.message;
  if (const size_t at = message.find("{path}"); at != std::string::npos) {
    message.replace(at, 6, path);
  }
  EXPECT_EQ(result.error, expected.error);
  EXPECT_EQ(result.position, expected.position);
  EXPECT_EQ(result.message, message);
  EXPECT_EQ(result.waitSeconds, expected.wait);
  EXPECT_EQ(result.colour, expected.colour);
  EXPECT_EQ(result.endSilently, expected.silent);
  EXPECT_EQ(result.ok(), expected.error == 0 && message.empty() && !expected.silent);
}

class DropFileFixture : public ::testing::Test {
 protected:
  DropFileFixture() = default;
  // The temporary directory is /tmp/<prefix> and six more characters.
  explicit DropFileFixture(std::string tempPrefix) : tempPrefix_(std::move(tempPrefix)) {}

  void SetUp() override {
    std::string pattern = "/tmp/" + tempPrefix_ + "XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldDir_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void clearDir() {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
  }
  // The names in the directory, sorted.
  std::vector<std::string> fileNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the reader on the named drop file into a fresh record.
  DropFileResult readFresh(const std::string& name, DropFileReader reader,
                           CallerInfoRecord& caller) {
    caller = CallerInfoRecord{};
    return reader(path(name), caller);
  }
  // Writes the lines as the named drop file and reads them as the start-up
  // would (LocalMode from the speed); the read must go well.
  CallerInfoRecord readAsStartUp(const std::string& name, DropFileReader reader,
                                 const std::vector<std::string>& lines) {
    writeFile(name, dosText(lines));
    CallerInfoRecord caller;
    expectResult(readFresh(name, reader, caller), fine());
    caller.LocalMode = caller.ConnectSpeed == "LOCAL" ? 1 : 0;
    return caller;
  }

  std::string tempPrefix_ = "drop_file_test";
  std::string dir_;
  fs::path oldDir_;
};

}  // namespace drop_file_test
