// reading/input_file.cpp - documents as raw-byte streams on POSIX files, read
// through one 8192-byte buffer each with room to push back one byte.
#include "reading/input_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "run/fatal_error.h"

input_file* open_input_file(const char* name) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  int flags = -1;
  if (fstat(fd, &info) == 0 &&
      (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
    flags = fcntl(fd, F_GETFL);
  }
  // Reads must block again: a character device would otherwise answer
  // "try again", which is neither data nor the end.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close(fd);
    return nullptr;
  }
  auto* file = static_cast<input_file*>(std::malloc(sizeof(input_file)));
  if (file == nullptr) {
    close(fd);
    fatal_error("Error - not enough memory to process these files", false);
  }
  file->fd = fd;
  file->name = name;
  file->next = file->buffer;
  file->end = file->buffer;
  file->buffer_offset = 0;
  file->length = S_ISREG(info.st_mode) ? info.st_size : 0;
  file->modified = info.st_mtime;
  file->ended = 0;
  return file;
}

int refill_input_file(input_file* file) {
  file->buffer_offset += file->end - file->buffer;
  file->next = file->buffer;
  file->end = file->buffer;
  if (file->ended) return -1;
  ssize_t n;
  do {
    n = read(file->fd, file->buffer, sizeof file->buffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // Taking the error for the end would list part of the document as if
    // it were all of it.
    fatal_error("Error - file " + std::string(file->name) + " couldn't be read",
                false);
  }
  if (n == 0) {
    file->ended = 1;
    return -1;
  }
  file->end = file->buffer + n;
  return *file->next++;
}

std::int64_t input_file_length(const input_file* file) {
  return file->length;
}

int input_file_modification_time(const input_file* file, std::tm* time) {
  return localtime_r(&file->modified, time) != nullptr;
}

void close_input_file(input_file* file) {
  close(file->fd);
  std::free(file);
}
