// screen/console/console_fake.cpp - a recording console for unit tests:
// output is kept for inspection and copied to standard error (so death-test
// patterns can match), keys come from a script.
#include "screen/console/console_fake.h"

#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "screen/console/console.h"
#include "screen/console/control_bytes.h"
#include "screen/console/formatted_text.h"

namespace {

struct typed_key {
  unsigned char byte;
  std::size_t at;  // typed once this much output is recorded
  int continued;   // not a key: the run goes on after a stop
  int hung_up;     // not a key: the terminal goes, and stays gone
};

std::string recorded;
std::vector<typed_key> keys;
std::size_t next_key;
int after_zero;  // the last key read was 0: its second byte is waiting
int screen_rows = 25;
int screen_columns = 80;
int terminal = 1;
int attribute = 0x07;
int recording_close;
int catching;
int status_shown;
int colours;  // console_can_colour
int colour;
int hang_up_ignored;  // as under nohup
text_stream outside_text = {c1_two_bytes, 0};

void record(const std::string& text) {
  recorded += text;
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// As the terminal console: a 0xC2 of outside text waits for the next byte
// of it, and other output releases it.
void record_own(const std::string& text) {
  char byte;
  if (release_held_byte(&outside_text, &byte))
    record(std::string(1, byte));
  record(text);
}

}  // namespace

const std::string& fake_console_output() {
  return recorded;
}

void fake_console_reset(const std::string& key_script, int rows,
                        int has_terminal, int columns) {
  recorded.clear();
  keys.clear();
  next_key = 0;
  after_zero = 0;
  fake_console_type(key_script, 0);
  screen_rows = rows;
  screen_columns = columns;
  terminal = has_terminal;
  attribute = 0x07;
  recording_close = 0;
  catching = 0;
  status_shown = 0;
  colours = 0;
  colour = console_colour_normal;
  hang_up_ignored = 0;
  outside_text = {c1_two_bytes, 0};
}

void fake_console_continue_when_asked() {
  keys.push_back({0, fake_key_when_asked, 1, 0});
}

void fake_console_hang_up(std::size_t at, int ignored) {
  keys.push_back({0, at, 0, 1});
  hang_up_ignored = ignored;
}

void fake_console_allow_colour(int on) {
  colours = on;
}

void fake_console_set_c1_form(int form) {
  outside_text.c1_form = form;
}

int fake_console_status_shown() {
  return status_shown;
}

void fake_console_record_close() {
  recording_close = 1;
}

void fake_console_type(const std::string& typed, std::size_t at) {
  for (char c : typed)
    keys.push_back({static_cast<unsigned char>(c), at, 0, 0});
}

int stdout_is_console() {
  return 0;
}
int stdout_is_pipe() {
  return 0;
}
void console_open(int) {}

void console_close() {
  record_own("");
  // As the terminal is given back: in its own colour.
  console_set_colour(console_colour_normal);
  if (recording_close)
    record("<close>");
}

void console_end_by_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  _exit(128 + signal_number);
}

int console_has_terminal() {
  return terminal;
}
int console_rows() {
  return screen_rows;
}
int console_columns() {
  return screen_columns;
}

void console_status_shown(int shown) {
  status_shown = shown;
}

// Only a signal's end reads it, and here no end of the run erases.
void console_prompt_shown(int) {}

void console_write(const char* text) {
  record_own(text);
}

void console_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatted_text text(format, args);
  va_end(args);
  record_own(std::string(text.text(), text.length()));
}

void console_putc(int c) {
  record_own(std::string(1, static_cast<char>(c)));
}

void console_write_text(const char* text) {
  std::string shown(text);
  if (terminal)
    make_text_safe(&shown[0], shown.size(), outside_text.c1_form, 0);
  record_own(shown);
}

void console_put_text(int c) {
  if (!terminal) {
    console_putc(c);
    return;
  }
  char out[2];
  int n = stream_text_byte(&outside_text, static_cast<unsigned char>(c), out);
  record(std::string(out, static_cast<std::size_t>(n)));
}

// Standard output is never the terminal here.
void console_make_safe_for_stdout(char*, std::size_t) {}

void console_flush() {
  record_own("");
}

void console_clear_eol() {
  record_own("<eol>");
}

void console_set_attr(int a) {
  attribute = a;
  char text[16];
  std::snprintf(text, sizeof text, "<attr %02X>", a & 0xFF);
  record_own(text);
  colour = console_colour_normal;
}

int console_can_colour() {
  return colours;
}

void console_set_colour(int c) {
  if (!colours || c == colour)
    return;
  colour = c;
  record_own("<colour " + std::to_string(c) + ">");
}

int console_get_attr() {
  return attribute;
}

// Waiting for a key lets the next one be typed; an exhausted script reads
// as ESC, so that a test needn't end each run with one.
int console_getkey() {
  for (;;) {
    if (next_key >= keys.size())
      return 27;
    if (keys[next_key].hung_up)
      return console_hung_up;
    const typed_key& typed = keys[next_key++];
    if (typed.continued) {
      if (catching)
        return console_continued;
      continue;
    }
    after_zero = typed.byte == 0;
    return typed.byte;
  }
}

int console_key_waiting() {
  if (!terminal || next_key >= keys.size())
    return 0;
  return after_zero || keys[next_key].at <= recorded.size();
}

void console_end_by_hang_up() {
  record_own("<hang-up>");
  if (!hang_up_ignored)
    console_end_by_signal(SIGHUP);
}

void console_catch_break(int on) {
  catching = on;
}

int console_lend_keyboard(int) {
  return 0;
}

void console_take_back_keyboard() {}
