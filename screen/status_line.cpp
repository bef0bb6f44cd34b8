// screen/status_line.cpp - the one-line status display on the console.
#include "screen/status_line.h"

#include <cstddef>
#include <string>

#include "screen/console/console.h"
#include "screen/pager.h"

namespace {

constexpr int status_width = 79;  // one screen line, cursor included
std::string last_status;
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
  std::string shown(text);
  if (shown.size() > width)
    shown.resize(width);
  if (shown == last_status)
    return;
  last_status = shown;
  console_putc('\r');
  console_clear_eol();
  // Only now is the cursor on the status line: a signal's erasing must not
  // hit a listing line whose line end is still held back.
  if (!shown.empty())
    console_status_shown(1);
  console_write_text(shown.c_str());
  console_putc('\r');
  if (shown.empty())
    console_status_shown(0);
}

void retire_status_line() {
  show_status("");
  console_flush();  // the cursor is back at the row's start
  retired = 1;
}

void reset_status_line() {
  retired = 0;
  last_status.clear();
  console_status_shown(0);
}
