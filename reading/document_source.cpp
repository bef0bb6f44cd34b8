// reading/document_source.cpp - opens a document for both passes: a file on
// disk as it is, or a private copy of its text in an unlinked temporary
// file, which nothing can change and no way out of the run leaves behind.
#include "reading/document_source.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reading/office_document.h"
#include "reading/utf16_text.h"
#include "run/fatal_error.h"
#include "screen/console/console.h"
#include "screen/status_line.h"

namespace {

[[noreturn]] void out_of_memory() {
  fatal_error("Error - not enough memory to process these files", false);
}

[[noreturn]] void unreadable(const char* name) {
  fatal_error("Error - file " + std::string(name) + " couldn't be read", false);
}

[[noreturn]] void not_found(const char* name) {
  fatal_error("Error - file " + std::string(name) + " wasn't found", false);
}

// A folder is there, so "wasn't found" would send the user looking for it.
[[noreturn]] void is_a_folder(const char* name) {
  fatal_error(
      "Error - file " + std::string(name) + " is a folder, not a document",
      false);
}

// An unlinked file in $TMPDIR (or /tmp): the kernel frees it when the run
// ends, however it ends. It holds a document's text, so that its failure is
// the run's memory failing.
int create_private_copy() {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || *directory == '\0')
    directory = "/tmp";
  int fd = open(directory, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
    return fd;
  // A file system without unnamed files: a named one, unlinked at once,
  // with no signal let in between to leave it behind.
  std::string path = std::string(directory) + "/kesta-XXXXXX";
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  fd = mkostemp(&path[0], O_CLOEXEC);
  if (fd >= 0)
    unlink(path.c_str());
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0)
    out_of_memory();
  return fd;
}

// Appends to a private copy through a buffer.
struct copy_writer {
  int fd;
  std::int64_t length;  // bytes written so far, buffered ones included
  std::size_t used;
  unsigned char buffer[65536];
};

copy_writer writer;

void start_copy() {
  writer.fd = create_private_copy();
  writer.length = 0;
  writer.used = 0;
}

void write_out_copy() {
  const unsigned char* data = writer.buffer;
  std::size_t left = writer.used;
  while (left > 0) {
    ssize_t n = write(writer.fd, data, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      out_of_memory();  // the temporary directory is full
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  writer.used = 0;
}

void append_to_copy(const unsigned char* bytes, std::size_t length) {
  writer.length += static_cast<std::int64_t>(length);
  while (length > 0) {
    std::size_t room = sizeof writer.buffer - writer.used;
    std::size_t n = length < room ? length : room;
    std::memcpy(writer.buffer + writer.used, bytes, n);
    writer.used += n;
    bytes += n;
    length -= n;
    if (writer.used == sizeof writer.buffer)
      write_out_copy();
  }
}

// Returns the finished copy's descriptor, standing at its start.
int finish_copy() {
  write_out_copy();
  if (lseek(writer.fd, 0, SEEK_SET) != 0)
    out_of_memory();
  return writer.fd;
}

// A FIFO opened without blocking reads as ended while it has no writer;
// this waits until there is something to read, or a writer has come and
// gone. On a pipe, whose writer came first, it waits as a read would.
void wait_for_writer(int fd, const char* name) {
  pollfd waiting = {fd, POLLIN, 0};
  while (poll(&waiting, 1, -1) < 0) {
    if (errno != EINTR)
      unreadable(name);
  }
}

// Reads `fd` to its end into a new private copy; returns the copy.
int copy_stream(int fd, const char* name) {
  start_copy();
  for (;;) {
    if (writer.used == sizeof writer.buffer)
      write_out_copy();
    ssize_t n = read(fd, writer.buffer + writer.used,
                     sizeof writer.buffer - writer.used);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Shared with a process that asked for non-blocking reads.
      if (errno == EAGAIN) {
        wait_for_writer(fd, name);
        continue;
      }
      unreadable(name);
    }
    if (n == 0)
      break;
    writer.used += static_cast<std::size_t>(n);
    writer.length += n;
  }
  return finish_copy();
}

// The text of UTF-16 `file`, standing after its mark, as UTF-8 in a new
// private copy; returns the copy.
int copy_utf16_as_utf8(input_file* file, int big_endian) {
  static unsigned char decoded[utf16_decoded_bound(input_buffer_size)];
  start_copy();
  utf16_decoder decoder;
  start_utf16(&decoder, big_endian);
  const unsigned char* bytes;
  while (std::size_t n = input_file_unread(file, &bytes)) {
    append_to_copy(decoded, decode_utf16(&decoder, bytes, n, decoded));
    skip_input_bytes(file, n);
  }
  append_to_copy(decoded, finish_utf16(&decoder, decoded));
  return finish_copy();
}

void write_to_copy(void*, const char* bytes, std::size_t length) {
  append_to_copy(reinterpret_cast<const unsigned char*>(bytes), length);
}

// The text of the .docx or .odt that `fd` holds, in a new private copy:
// returns the copy, or -1 for an archive of another kind, which is compared
// as its bytes. Any other end of the reading ends the run with its message.
int copy_office_text(int fd, const char* name) {
  start_copy();
  office_reading reading =
      read_office_text(fd, text_sink{write_to_copy, nullptr});
  if (reading == office_reading::not_document) {
    close(writer.fd);
    return -1;
  }
  if (reading != office_reading::text)
    fatal_error(office_reading_message(reading, name), false);
  return finish_copy();
}

int local_time(std::time_t when, std::tm* time) {
  return localtime_r(&when, time) != nullptr;
}

int clear_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

text_form classify_text_form(const unsigned char* bytes, std::size_t length) {
  static_assert(text_form_bytes >= document_start_length,
                "the word processors' documents are told by more bytes");
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return text_form::utf8_marked;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return text_form::utf16_le;
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return text_form::utf16_be;
  switch (classify_document_start(bytes, length)) {
  case document_start::zip_archive:
    return text_form::archive;
  case document_start::old_binary:
    return text_form::old_binary;
  case document_start::plain:
    break;
  }
  return text_form::bytes;
}

void open_document_source(const char* name, document_source* source) {
  *source = document_source{};
  source->name = name;
  source->fd = -1;
  // Opening a FIFO without O_NONBLOCK would wait there for a writer, before
  // the status line could say what the run waits for. A terminal named as a
  // document must not become the run's controlling terminal.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    not_found(name);
  struct stat info;
  const int known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(fd);
    is_a_folder(name);
  }
  if (!known || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) ||
                  S_ISFIFO(info.st_mode))) {
    close(fd);
    not_found(name);
  }
  if (S_ISREG(info.st_mode)) {
    if (!clear_nonblocking(fd)) {
      close(fd);
      not_found(name);
    }
    source->fd = fd;
    source->shown_length = info.st_size;
    source->shown_time_known =
        local_time(info.st_mtim.tv_sec, &source->shown_time);
    source->identity = {info.st_dev, info.st_ino,
                        static_cast<std::int64_t>(info.st_size), info.st_mtim,
                        info.st_ctim};
    return;
  }
  // Read once, as it can only be read once; its length is known only now.
  // Typed at the keyboard that the pager reads, it is typed as anywhere,
  // from the moment the status line asks for it.
  int lent = S_ISCHR(info.st_mode) && console_lend_keyboard(fd);
  show_status("");
  show_status(("Reading file " + std::string(name)).c_str());
  if (S_ISFIFO(info.st_mode))
    wait_for_writer(fd, name);
  // Reads must block: a device would otherwise answer "try again", which
  // is neither data nor the end.
  if (!clear_nonblocking(fd))
    unreadable(name);
  source->fd = copy_stream(fd, name);
  if (lent)
    console_take_back_keyboard();
  source->fd_copy = 1;
  close(fd);
  source->shown_length = writer.length;
  source->shown_time_known =
      local_time(std::time(nullptr), &source->shown_time);
  show_status("");
}

input_file* open_document_text(document_source* source) {
  const char* name = source->name;
  // A file on disk was just looked at; a copy has its own identity.
  input_file* text = source->fd_copy ? open_input_descriptor(source->fd, name)
                                     : open_input_descriptor(source->fd, name,
                                                             source->identity);
  source->fd = -1;
  int is_copy = source->fd_copy;
  // The first buffer load, which the first pass reads anyway, shows the form.
  const unsigned char* start;
  std::size_t length = input_file_unread(text, &start);
  switch (classify_text_form(start, length)) {
  case text_form::bytes:
    break;
  case text_form::utf8_marked:
    source->text_start = 3;
    skip_input_bytes(text, 3);
    break;
  case text_form::utf16_le:
  case text_form::utf16_be: {
    const int big_endian = start[0] == 0xFE;
    skip_input_bytes(text, 2);
    int copy = copy_utf16_as_utf8(text, big_endian);
    close_input_file(text);
    text = open_input_descriptor(copy, name);
    is_copy = 1;
    break;
  }
  case text_form::archive: {
    int copy = copy_office_text(text->fd, name);
    if (copy < 0)
      break;
    close_input_file(text);
    text = open_input_descriptor(copy, name);
    is_copy = 1;
    break;
  }
  case text_form::old_binary:
    fatal_error(office_reading_message(office_reading::old_or_protected, name),
                false);
  }
  if (is_copy)
    source->copy = text;
  return text;
}

void keep_document_text(document_source* source, input_file* text) {
  if (text == source->copy)
    return;
  close_input_descriptor(text);
  free_input_memory(source->kept);
  source->kept = text;
}

input_file* reopen_document_text(document_source* source) {
  if (source->copy != nullptr) {
    seek_input_file(source->copy, source->text_start);
    return source->copy;
  }
  input_file* file = open_input_file(source->name, source->kept);
  if (file == nullptr)
    not_found(source->name);
  source->kept = nullptr;
  if (source->text_start != 0)
    seek_input_file(file, source->text_start);
  return file;
}

void close_document_source(document_source* source) {
  if (source->copy != nullptr)
    close_input_file(source->copy);
  source->copy = nullptr;
  free_input_memory(source->kept);
  source->kept = nullptr;
}
