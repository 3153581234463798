// The yardstick for the door's echo and start-up: a bare program that opens
// the caller's line (VANTORY_COM1), sends one byte to say it is up, and then
// echoes every byte it reads, waiting in poll().
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

int main() {
  const char* device = std::getenv("VANTORY_COM1");
  if (device == nullptr) return 1;
  int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 1;
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  if (write(fd, "+", 1) != 1) return 1;
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    if (p.revents & (POLLHUP | POLLERR)) return 0;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      if (write(fd, buf, static_cast<size_t>(n)) != n) return 0;
    } else if (n == 0) {
      return 0;
    }
  }
}
