// listing/output.cpp - STAND-IN until the pager lands.
#include "listing/output.h"

#include <string>

#include "listing/console/console.h"
#include "listing/standard_output.h"
#include "run/run_state.h"

namespace {
// The status text last written, compared by content, so that repeating it sends nothing to the
// console.
std::string last_status;
}

void set_up_console_attributes() {}

void emit_text(const char* text) {
  if (console_mode) {
    for (const char* p = text; *p; ++p) pager_put(static_cast<unsigned char>(*p));
  } else {
    write_standard_output(text);
  }
}

void pager_put(int c) {
  // "a\n" goes out as a, carriage return, line feed.
  if (c == '\n') console_putc('\r');
  console_putc(c);
}

void show_status(const char* text) {
  if (last_status == text || !console_has_terminal()) return;
  last_status = text;
  // Back to the line's start first, so that the clear takes the whole old status; the return after
  // the text lets later output overwrite it.
  console_putc('\r');
  console_clear_eol();
  console_write(text);
  console_putc('\r');
}
