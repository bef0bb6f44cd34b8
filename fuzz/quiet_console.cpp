// fuzz/quiet_console.cpp - a console for the fuzz targets: no terminal, no
// keyboard, and nothing shown but the last message, kept for a failure
// report; or, where a target asks, a coloured screen that keeps the
// listing it shows.
#include "fuzz/quiet_console.h"

#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <string>

#include "screen/console/console.h"
#include "screen/console/formatted_text.h"

namespace {
// Every write ends in console_putc, which feeds two records: the last line that wasn't blank, and,
// while the listing is on, each byte with its colour. The listing switch also decides what
// stdout_is_console and console_can_colour answer. All of this is process-wide state, so it
// carries over from one input to the next unless reset.
std::string shown;  // console text since the last line end
std::string last_line;
int showing_listing;
std::string screen;
std::string colours;
char colour = console_colour_normal;
}  // namespace

const std::string& quiet_console_last_line() {
  return last_line;
}

void quiet_console_show_listing(int on) {
  showing_listing = on;
  if (on) {
    // Only turning on clears the records; after turning off they can still be read.
    screen.clear();
    colours.clear();
    colour = console_colour_normal;
  }
}
const std::string& quiet_console_screen() {
  return screen;
}
const std::string& quiet_console_colours() {
  return colours;
}

int stdout_is_console() {
  return showing_listing;
}
int stdout_is_pipe() {
  return 0;
}
void console_open(int) {}
void console_close() {}

void console_end_by_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  // Reached only when the raised signal didn't end the process, for example while it is blocked;
  // signal 2 then exits with 130.
  _exit(128 + signal_number);
}

int console_has_terminal() {
  return 0;
}
int console_rows() {
  return 25;
}
int console_columns() {
  return 80;
}
void console_status_shown(int) {}
void console_prompt_shown(int) {}

void console_putc(int c) {
  if (showing_listing) {
    screen += static_cast<char>(c);
    // One colour for each byte keeps both strings the same length, line ends included.
    colours += colour;
  }
  if (c == '\n') {
    // A blank line keeps the earlier message: "bad\n\n" leaves "bad".
    if (!shown.empty())
      last_line = shown;
    // Bytes past the first 200 of a line are dropped until its line feed.
    shown.clear();
  } else if (c != '\r' && shown.size() < 200) {
    shown += static_cast<char>(c);
  }
}

void console_write(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    console_putc(static_cast<unsigned char>(*p));
  }
}

void console_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatted_text text(format, args);
  va_end(args);
  console_write(text.text());
}

void console_write_text(const char* text) {
  console_write(text);
}
void console_put_text(int c) {
  console_putc(c);
}
void console_make_safe_for_stdout(char*, std::size_t) {}

void console_flush() {}
void console_clear_eol() {}
int console_can_colour() {
  return showing_listing;
}
void console_set_colour(int c) {
  // Stored even while the listing is off, but turning it on resets the colour to normal.
  colour = static_cast<char>(c);
}
void console_set_attr(int) {}
int console_get_attr() {
  return 0x07;
}
int console_getkey() {
  // Answers at once, so code that asks for a key can't stall the run.
  return 27;
}
int console_key_waiting() {
  return 0;
}
void console_end_by_hang_up() {}
void console_catch_break(int) {}
int console_lend_keyboard(int) {
  return 0;
}
void console_take_back_keyboard() {}
