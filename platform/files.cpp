// DOS-style files on Linux: case-insensitive lookup of every path component,
// DOS text lines, atomic replacement of files rewritten whole, fixed-record
// access, and errno mapped onto the run-time error numbers.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/descriptors.h"
#include "platform/paths.h"
#include "platform/system_calls.h"

namespace {

struct ErrnoEntry {
  int err;
  int dosError;
};

constexpr ErrnoEntry kErrnoTable[] = {
    {ENOENT, 53},  {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70},        {EROFS, 70},
    {ETXTBSY, 70}, {ENOSPC, 61},  {EDQUOT, 61}, {EFBIG, 61},        {EISDIR, 75},
    {EIO, 57},     {EMFILE, 67},  {ENFILE, 67}, {ENAMETOOLONG, 64}, {EEXIST, 58},
    {EBADF, 52},   {ENOMEM, 7},   {ENXIO, 68},  {ENODEV, 68},
};

// A file that cannot be found because its directory is missing is a missing
// path (76), not a missing file (53).
int openError(const std::string& resolved, int err) {
  if (err == ENOENT && !IsDirectory(DirectoryOf(resolved))) return 76;
  return DosErrorFromErrno(err);
}

// A close(2) that a signal interrupted has released the descriptor all the
// same (Linux; retrying it could close another file's descriptor), and what
// was written is written: it is no failure.
int closeChecked(int fd) {
  if (Sys().close(fd) == 0 || errno == EINTR) return 0;
  return DosErrorFromErrno(errno);
}

// A device that takes no more is a full disk.
int writeAll(int fd, std::string_view bytes) {
  const int err = WriteAll(fd, bytes);
  return err == 0 ? 0 : DosErrorFromErrno(err);
}

// The entry of dir whose name equals name ignoring case; the exact spelling
// wins, then the first in byte order, so the choice does not depend on the
// order the directory lists its entries in.
bool findEntry(const std::string& dir, const std::string& name, std::string& found) {
  DIR* listing = Sys().opendir(dir.c_str());
  if (listing == nullptr) return false;
  bool any = false;
  while (dirent* entry = Sys().readdir(listing)) {
    std::string candidate = entry->d_name;
    if (strcasecmp(candidate.c_str(), name.c_str()) != 0) continue;
    if (candidate == name) {
      found = candidate;
      any = true;
      break;
    }
    if (!any || candidate < found) found = candidate;
    any = true;
  }
  Sys().closedir(listing);
  return any;
}

bool exists(const std::string& path) {
  struct stat info {};
  return Sys().lstat(path.c_str(), &info) == 0;
}

}  // namespace

int DosErrorFromErrno(int err) {
  if (err == 0) return 0;
  for (const ErrnoEntry& entry : kErrnoTable) {
    if (entry.err == err) return entry.dosError;
  }
  return 75;
}

std::string ResolveDosPath(std::string_view path) {
  std::string given(path);
  for (char& c : given) {
    if (c == '\\') c = '/';
  }
  if (given.empty()) return given;

  bool absolute = given[0] == '/';
  std::string result = absolute ? "/" : "";
  bool searching = true;  // false once a component is missing: nothing below it exists
  size_t start = absolute ? 1 : 0;
  while (start <= given.size()) {
    size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    std::string component = given.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;

    std::string dir = result.empty() ? "." : result;
    std::string prefix = result.empty() || result.back() == '/' ? result : result + "/";
    if (searching && component != "." && component != ".." && !exists(prefix + component)) {
      std::string found;
      if (findEntry(dir, component, found)) {
        component = found;
      } else {
        searching = false;
      }
    }
    result = prefix + component;
  }
  return result;
}

bool FileOpensForReading(std::string_view path) {
  int fd = OpenRetrying(ResolveDosPath(path), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool readable = Sys().fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  Sys().close(fd);
  return readable;
}

long long DosFileLength(std::string_view path) {
  struct stat info {};
  if (Sys().stat(ResolveDosPath(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

int ReadWholeFile(std::string_view path, std::string& bytes) {
  bytes.clear();
  std::string resolved = ResolveDosPath(path);
  int fd = OpenRetrying(resolved, O_RDONLY);
  if (fd < 0) return openError(resolved, errno);
  char chunk[65536];
  int result = 0;
  for (;;) {
    long got = Sys().read(fd, chunk, sizeof chunk);
    if (got > 0) {
      bytes.append(chunk, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      result = DosErrorFromErrno(errno);
      break;
    }
  }
  Sys().close(fd);
  if (result != 0) bytes.clear();
  return result;
}

std::vector<std::string> SplitDosText(std::string_view bytes, size_t maxLines) {
  size_t stop = bytes.find('\x1A');
  if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;  // a line has begun and not ended
  for (size_t i = 0; i < bytes.size() && lines.size() < maxLines; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

int ReadDosTextLines(std::string_view path, std::vector<std::string>& lines, size_t maxLines) {
  std::string bytes;
  int result = ReadWholeFile(path, bytes);
  lines = result == 0 ? SplitDosText(bytes, maxLines) : std::vector<std::string>{};
  return result;
}

std::string DosLineSafe(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
  }
  return text;
}

std::string JoinDosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

// A new file beside the target, named after it and this process (which
// tells a later start whose it is); 0 with its descriptor, or the DOS error.
int openTemporary(const std::string& dir, const std::string& target, unsigned mode,
                  std::string& temporary, int& fd) {
  static unsigned long counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = dir + "/." + NameOf(target) + "." + std::to_string(Sys().getpid()) + "." +
                std::to_string(++counter) + ".tmp";
    fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
    if (fd >= 0) return 0;
    if (errno != EEXIST) return openError(temporary, errno);
  }
  return 75;
}

// Makes a rename in the directory survive a crash.
void syncDirectory(const std::string& dir) {
  const int dirFd = OpenRetrying(dir, O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    FsyncRetrying(dirFd);
    Sys().close(dirFd);
  }
}

}  // namespace

int WriteFileAtomically(std::string_view path, std::string_view bytes, unsigned newFileMode) {
  std::string target = ResolveDosPath(path);
  struct stat old {};
  bool replacing = Sys().lstat(target.c_str(), &old) == 0;
  if (replacing && S_ISLNK(old.st_mode)) {
    // Replace the file the link points to, keeping the BBS's link in place.
    char real[PATH_MAX];
    if (Sys().realpath(target.c_str(), real) != nullptr) target = real;
    replacing = Sys().stat(target.c_str(), &old) == 0;
  }
  if (replacing && S_ISDIR(old.st_mode)) return 75;

  std::string dir = DirectoryOf(target);
  if (!IsDirectory(dir)) return 76;

  std::string temporary;
  int fd = -1;
  if (const int error = openTemporary(dir, target, newFileMode, temporary, fd); error != 0) {
    return error;
  }

  if (replacing) {
    // Keep the old file's owner (best effort) and permissions.
    int ignored = Sys().fchown(fd, old.st_uid, old.st_gid);
    (void)ignored;
    Sys().fchmod(fd, old.st_mode & 07777);
  }
  int result = writeAll(fd, bytes);
  if (result == 0 && FsyncRetrying(fd) != 0) result = DosErrorFromErrno(errno);
  const int closed = closeChecked(fd);
  if (result == 0) result = closed;
  if (result == 0 && RenameRetrying(temporary, target) != 0) result = DosErrorFromErrno(errno);
  if (result != 0) {
    Sys().unlink(temporary.c_str());
    return result;
  }
  syncDirectory(dir);
  return 0;
}

int AppendToFile(std::string_view path, std::string_view bytes) {
  std::string resolved = ResolveDosPath(path);
  int fd = OpenRetrying(resolved, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return openError(resolved, errno);
  int result = writeAll(fd, bytes);
  const int closed = closeChecked(fd);
  return result != 0 ? result : closed;
}

int DeleteDosFile(std::string_view path) {
  std::string resolved = ResolveDosPath(path);
  if (Sys().unlink(resolved.c_str()) != 0) return openError(resolved, errno);
  return 0;
}

int OpenRecordFile(std::string_view path, RecordFile& file, bool create) {
  CloseRecordFile(file);
  std::string resolved = ResolveDosPath(path);
  int fd = OpenRetrying(resolved, O_RDWR | (create ? O_CREAT : 0), 0666);
  // As DOS does for a file opened without an access mode: a file the door
  // may only read is still opened, for reading.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = OpenRetrying(resolved, O_RDONLY);
  if (fd < 0) return openError(resolved, errno);
  file.fd = fd;
  return 0;
}

int ReadRecordAt(RecordFile& file, long long offset, void* data, size_t size) {
  if (file.fd < 0) return 52;
  char* next = static_cast<char*>(data);
  size_t left = size;
  while (left > 0) {
    long got = Sys().pread(file.fd, next, left, static_cast<off_t>(offset));
    if (got > 0) {
      next += got;
      left -= static_cast<size_t>(got);
      offset += got;
    } else if (got == 0) {
      return 62;
    } else if (errno != EINTR) {
      return DosErrorFromErrno(errno);
    }
  }
  return 0;
}

// The record goes out in one positioned write; only a write the kernel cuts
// short is continued where it stopped.
int WriteRecordAt(RecordFile& file, long long offset, const void* data, size_t size) {
  if (file.fd < 0) return 52;
  const char* next = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t written = Sys().pwrite(file.fd, next, left, static_cast<off_t>(offset));
    if (written > 0) {
      next += written;
      left -= static_cast<size_t>(written);
      offset += written;
    } else if (written == 0) {
      return 61;  // the device takes no more: a full disk
    } else if (errno != EINTR) {
      // EBADF: written through a descriptor opened for reading only.
      return errno == EBADF ? 70 : DosErrorFromErrno(errno);
    }
  }
  return 0;
}

long long RecordFileLength(RecordFile& file) {
  struct stat info {};
  if (file.fd < 0 || Sys().fstat(file.fd, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

int TruncateRecordFile(RecordFile& file, long long length) {
  if (file.fd < 0) return 52;
  int result;
  do {
    result = Sys().ftruncate(file.fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : DosErrorFromErrno(errno);
}

void CloseRecordFile(RecordFile& file) {
  if (file.fd >= 0) Sys().close(file.fd);
  file.fd = -1;
}

namespace {

// ".<base>.<pid>.<n>.tmp", the base compared without regard to case; the
// process number in pid.
bool isTemporaryOf(const std::string& entry, const std::string& base, long long& pid) {
  const std::string tail = ".tmp";
  if (entry.size() < 1 + base.size() + tail.size() || entry[0] != '.') return false;
  if (strncasecmp(entry.c_str() + 1, base.c_str(), base.size()) != 0) return false;
  if (entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string middle =
      entry.substr(1 + base.size(), entry.size() - 1 - base.size() - tail.size());
  size_t i = 0;
  for (int number = 0; number < 2; ++number) {
    if (i >= middle.size() || middle[i] != '.') return false;
    const size_t digits = ++i;
    long long value = 0;
    while (i < middle.size() && middle[i] >= '0' && middle[i] <= '9') {
      if (value < LLONG_MAX / 10) value = value * 10 + (middle[i] - '0');
      ++i;
    }
    if (i == digits) return false;
    if (number == 0) pid = value;
  }
  return i == middle.size();
}

// Whether the process may still be writing its temporary: it lives (kill
// with no signal finds it, or finds it is another user's). Number 0 is the
// journal's probe, and this process's own number belongs to an earlier
// process that had it.
bool livesOn(long long pid) {
  if (pid <= 0 || pid > INT_MAX || pid == Sys().getpid()) return false;
  return Sys().kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int removeTemporaries(std::string_view path, bool livingKept) {
  std::string target = ResolveDosPath(path);
  struct stat info {};
  if (Sys().lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // WriteFileAtomically writes beside the file a link points to.
    char real[PATH_MAX];
    if (Sys().realpath(target.c_str(), real) != nullptr) target = real;
  }
  const std::string dir = DirectoryOf(target);
  const std::string base = NameOf(target);
  if (base.empty()) return 0;
  DIR* listing = Sys().opendir(dir.c_str());
  if (listing == nullptr) return errno == ENOENT || errno == ENOTDIR ? 0 : DosErrorFromErrno(errno);
  std::vector<std::string> stale;
  while (dirent* entry = Sys().readdir(listing)) {
    long long pid = 0;
    if (isTemporaryOf(entry->d_name, base, pid) && !(livingKept && livesOn(pid)))
      stale.push_back(entry->d_name);
  }
  Sys().closedir(listing);
  for (const std::string& name : stale) {
    const std::string full = dir + "/" + name;
    if (Sys().unlink(full.c_str()) != 0 && errno != ENOENT) return DosErrorFromErrno(errno);
  }
  return 0;
}

}  // namespace

int RemoveStaleTemporaries(std::string_view path) { return removeTemporaries(path, false); }

int RemoveDeadTemporaries(std::string_view path) { return removeTemporaries(path, true); }

int WriteRecordWhole(RecordFile& file, long long offset, const void* data, size_t size) {
  if (file.fd < 0) return 52;
  ssize_t written;
  do {
    written = Sys().pwrite(file.fd, data, size, static_cast<off_t>(offset));
  } while (written < 0 && errno == EINTR);
  if (written < 0) return errno == EBADF ? 70 : DosErrorFromErrno(errno);
  return static_cast<size_t>(written) == size ? 0 : 61;
}
