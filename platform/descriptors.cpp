// Descriptor helpers.
#include "platform/descriptors.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/system_calls.h"

void MakeRawTermios(termios& settings) {
  settings.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL);
#ifdef IUCLC
  settings.c_iflag &= ~IUCLC;
#endif
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag |= CREAD;
  settings.c_cflag &= ~HUPCL;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

bool DescriptorHungUp(int fd) {
  pollfd entry{fd, 0, 0};
  int result;
  do {
    result = Sys().poll(&entry, 1, 0);
  } while (result < 0 && errno == EINTR);
  return result > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long written = Sys().write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written == 0) {
      return ENOSPC;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (Sys().fstat(a, &sa) != 0 || Sys().fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
