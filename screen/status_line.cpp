// screen/status_line.cpp - the one-line status display on the console.
#include "screen/status_line.h"

#include <cstddef>
#include <cstring>

#include "screen/console/console.h"
#include "screen/pager.h"

namespace {

constexpr int status_width = 79;  // one screen line, cursor included
// What the status line shows. A plain array, not a string: a global with a
// constructor would cost every run its start-up and exit calls.
char last_status[status_width + 1];
int retired;  // 1 once standard output's reader shares the screen

}  // namespace

void show_status(const char* text) {
  if (!console_has_terminal() || retired)
    return;
  // The status line is never in a mark's colour.
  pager_end_stretch();
  // One row with the cursor after it, on any terminal.
  std::size_t width = status_width;
  int columns = console_columns();
  if (columns - 1 < status_width) {
    width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  }
  char shown[status_width + 1];
  std::size_t length = strnlen(text, width);
  std::memcpy(shown, text, length);
  shown[length] = '\0';
  if (std::strcmp(shown, last_status) == 0)
    return;
  std::memcpy(last_status, shown, length + 1);
  console_putc('\r');
  console_clear_eol();
  // Only now is the cursor on the status line: a signal's erasing must not
  // hit a listing line whose line end is still held back.
  if (length != 0)
    console_status_shown(1);
  console_write_text(shown);
  console_putc('\r');
  if (length == 0)
    console_status_shown(0);
}

void retire_status_line() {
  show_status("");
  console_flush();  // the cursor is back at the row's start
  retired = 1;
}

void reset_status_line() {
  retired = 0;
  last_status[0] = '\0';
  console_status_shown(0);
}
