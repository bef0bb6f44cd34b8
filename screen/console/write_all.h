// screen/console/write_all.h - a whole buffer written to a descriptor, for
// the consoles and standard output.
#ifndef SCREEN_CONSOLE_WRITE_ALL_H_
#define SCREEN_CONSOLE_WRITE_ALL_H_

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all `length` bytes of `data` to descriptor `fd`, retrying
// interrupted and partial writes. Returns 1, or 0 with errno set when a
// write fails; what comes after the failure is not written. Safe in a
// signal handler.
inline int write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return 0;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return 1;
}

#endif  // SCREEN_CONSOLE_WRITE_ALL_H_
