// listing/console/console_posix.cpp - STAND-IN until the terminal console lands.
#include "listing/console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Sends console text to standard error one byte at a time, everything passing through
// console_putc; with no terminal, the other calls give fixed answers or do nothing.
int stdout_is_console() {
  struct stat info;
  return fstat(1, &info) == 0 && S_ISCHR(info.st_mode);
}

void console_open(int) {}
int console_has_terminal() { return 0; }
int console_rows() { return 25; }

void console_write(const char* text) {
  for (const char* p = text; *p; ++p) console_putc(static_cast<unsigned char>(*p));
}

void console_print(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  // Text beyond 4095 bytes is cut off; the last byte holds the 0.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  console_write(text);
}

void console_putc(int c) {
  // Dropped from plain text: "ab\r\n" leaves as "ab\n".
  if (c == '\r' || c == 7) return;
  char byte = static_cast<char>(c);
  if (write(2, &byte, 1) < 0) return;
}

void console_clear_eol() {}
void console_set_attr(int) {}
int console_get_attr() { return 0x07; }
// ESC, as at end of input, returned without waiting.
int console_getkey() { return 27; }
int console_key_waiting() { return 0; }
void console_catch_break(int) {}
void poll_break() {}
