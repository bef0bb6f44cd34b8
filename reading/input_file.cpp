// reading/input_file.cpp - documents as raw-byte streams on POSIX files, read
// through one buffer each with room to push back one byte.
#include "reading/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "run/fatal_error.h"

namespace {

// The short load after a seek ends on a boundary of the file's pages: the
// page cache copies whole pages no further than it must.
constexpr std::int64_t page_size = 4096;
constexpr std::int64_t short_load_reach = 1024;
constexpr std::int64_t short_jump = 4096;

file_identity identity_of(const struct stat& info) {
  return {info.st_dev, info.st_ino, static_cast<std::int64_t>(info.st_size),
          info.st_mtim, info.st_ctim};
}

// What a stream reads of a file: a regular file's length, else 0.
std::int64_t length_of(const struct stat& info) {
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

input_file* make_input_file(int fd, const char* name, std::int64_t length,
                            const file_identity& identity,
                            input_file* memory = nullptr) {
  auto* file = memory != nullptr
                   ? memory
                   : static_cast<input_file*>(std::malloc(sizeof(input_file)));
  if (file == nullptr) {
    close(fd);
    fatal_error("Error - not enough memory to process these files", false);
  }
  file->fd = fd;
  file->name = name;
  file->next = file->buffer;
  file->end = file->buffer;
  file->buffer_offset = 0;
  file->length = length;
  file->opened = identity;
  file->ended = 0;
  file->read_at = 0;
  file->short_load = 0;
  return file;
}

}  // namespace

input_file* open_input_file(const char* name, input_file* memory) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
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
  return make_input_file(fd, name, length_of(info), identity_of(info), memory);
}

input_file* open_input_descriptor(int fd, const char* name) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    fatal_error("Error - file " + std::string(name) + " couldn't be read",
                false);
  }
  return make_input_file(fd, name, length_of(info), identity_of(info));
}

input_file* open_input_descriptor(int fd, const char* name,
                                  const file_identity& seen) {
  return make_input_file(fd, name, seen.size, seen);
}

int refill_input_file(input_file* file) {
  file->buffer_offset += file->end - file->buffer;
  file->next = file->buffer;
  file->end = file->buffer;
  if (file->ended)
    return -1;
  std::size_t size = sizeof file->buffer;
  if (file->short_load) {
    // The first load after a seek, which the listing makes for one or a
    // few sentences: to the first page boundary at least short_load_reach
    // bytes on, not a full load's 32 KiB to copy. Loads reading on from
    // there are full ones again.
    const std::int64_t end =
        ((file->buffer_offset + short_load_reach) | (page_size - 1)) + 1;
    if (end - file->buffer_offset < static_cast<std::int64_t>(size))
      size = static_cast<std::size_t>(end - file->buffer_offset);
    file->short_load = 0;
  }
  ssize_t n;
  do {
    n = file->read_at ? pread(file->fd, file->buffer, size,
                              static_cast<off_t>(file->buffer_offset))
                      : read(file->fd, file->buffer, size);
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

std::size_t input_file_unread(input_file* file, const unsigned char** bytes) {
  if (file->next == file->end) {
    if (refill_input_file(file) < 0)
      return 0;
    --file->next;
  }
  *bytes = file->next;
  return static_cast<std::size_t>(file->end - file->next);
}

void seek_input_file(input_file* file, std::int64_t position) {
  file->ended = 0;
  // The descriptor stands at the end of the buffer load, so a position
  // within the load needs no system call.
  if (position >= file->buffer_offset &&
      position <= file->buffer_offset + (file->end - file->buffer)) {
    file->next = file->buffer + (position - file->buffer_offset);
    return;
  }
  // Reads go on by offset from there: one system call where a seek and a
  // read took two.
  if (position < 0) {
    fatal_error("Error - file " + std::string(file->name) + " couldn't be read",
                false);
  }
  // A load is short only where the listing jumps: a position a short way
  // on from the last byte read is one of the next few sentences, and the
  // reading runs on.
  const std::int64_t jump = position - input_file_position(file);
  file->read_at = 1;
  file->short_load = jump < 0 || jump >= short_jump;
  file->buffer_offset = position;
  file->next = file->buffer;
  file->end = file->buffer;
}

int input_file_unchanged(const input_file* file, const file_identity& seen) {
  struct stat info;
  if (fstat(file->fd, &info) != 0)
    return 0;
  return same_file_identity(identity_of(info), seen);
}

int same_file_identity(const file_identity& a, const file_identity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         same_time(a.modified, b.modified) && same_time(a.changed, b.changed);
}

std::int64_t input_file_length(const input_file* file) {
  return file->length;
}

void close_input_file(input_file* file) {
  close(file->fd);
  std::free(file);
}

void close_input_descriptor(input_file* file) {
  close(file->fd);
  file->fd = -1;
}

void free_input_memory(input_file* memory) {
  std::free(memory);
}
