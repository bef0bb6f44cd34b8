// screen/stdout_capture.h - for unit tests: catches what the listing writes
// to standard output in a temporary file and hands the bytes back.
#ifndef SCREEN_STDOUT_CAPTURE_H_
#define SCREEN_STDOUT_CAPTURE_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/standard_output.h"

// Standard output as a buffered text stream, set up once per process.
inline void set_up_standard_output_for_tests() {
  static int done = 0;
  if (!done)
    set_up_standard_output(0);
  done = 1;
}

// Descriptor 1 goes to a temporary file from construction until finish().
class stdout_capture {
 public:
  stdout_capture() {
    set_up_standard_output_for_tests();
    flush_standard_output();  // earlier bytes belong to the real output
    char path[] = "/tmp/kesta-capture-XXXXXX";
    file_ = mkstemp(path);
    unlink(path);
    saved_ = dup(1);
    dup2(file_, 1);
  }
  stdout_capture(const stdout_capture&) = delete;
  stdout_capture& operator=(const stdout_capture&) = delete;
  ~stdout_capture() {
    finish();
  }

  // Writes out what is buffered, restores descriptor 1 and returns every byte
  // that reached it meanwhile.
  std::string finish() {
    if (file_ < 0)
      return bytes_;
    flush_standard_output();
    dup2(saved_, 1);
    close(saved_);
    lseek(file_, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = read(file_, chunk, sizeof chunk)) > 0) {
      bytes_.append(chunk, static_cast<std::size_t>(n));
    }
    close(file_);
    file_ = -1;
    return bytes_;
  }

 private:
  int file_ = -1;
  int saved_ = -1;
  std::string bytes_;
};

// `text` as it reaches a file: every line feed preceded by a carriage return.
inline std::string as_file_bytes(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n')
      bytes += '\r';
    bytes += c;
  }
  return bytes;
}

#endif  // SCREEN_STDOUT_CAPTURE_H_
