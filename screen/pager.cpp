// screen/pager.cpp - the listing's output channel: the pager on the
// console, standard output otherwise.
#include "screen/pager.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "run/end_run.h"
#include "run/run_state.h"
#include "screen/console/console.h"
#include "screen/standard_output.h"
#include "screen/status_line.h"

namespace {

constexpr std::int16_t start_count = 3;  // the header's lines are on screen
constexpr std::int16_t scroll_count = -16300;  // "s": no prompt for ages
// From this width on, a line's 81st byte counts as a line end and is not
// counted in the new line, whatever the terminal makes of it; narrower
// terminals are counted row by row, as they wrap.
constexpr int wide_columns = 80;
// Below this the listing's lines would hold too few words to read: a
// narrower terminal wraps lines laid out for this width.
constexpr int narrowest_listing = 20;

// The prompt line, and the shorter forms that a narrow terminal gets in its
// place, each with every key, so that the reader always learns how to
// quit. One literal each, so that the source shows them as the screen
// does; the formatter would split them.
// clang-format off
const char* const prompt_lines[] = {
    "   Enter=>next page, space=>next line, s=>scroll, ESC=>quit - any key pauses ",
    "   Enter=>page, space=>line, s=>scroll, ESC=>quit",
    "Enter/space/s/ESC",
};
// clang-format on

int normal_attribute = 0x07;
int prompt_attribute = 0x70;
std::int16_t line_count = start_count;  // line ends since the last prompt
column_number column;                   // bytes on the current screen line
// The colour of the marked stretch the listing is in, or the normal one.
int stretch_colour = console_colour_normal;

// The listing leaves a marked stretch: a line feed, the status line.
void end_stretch() {
  stretch_colour = console_colour_normal;
  console_set_colour(console_colour_normal);
}

// The screen's height as the pager uses it: a page is rows - 1 line ends,
// so that on the common 24-row terminal no line scrolls away unseen. Tiny
// or absurd heights are held to what the counts can express.
int page_rows() {
  int rows = console_rows();
  if (rows < 5)
    return 5;
  if (rows > 16300)
    return 16300;
  return rows;
}

// Writes the prompt line after `start` ("\r\n" below the listing, "\r" to
// write it again where the cursor is): the longest form that leaves the
// cursor on its row, so that it takes one row and its erasing erases all
// of it; below 18 columns the shortest, cut to the width less one.
void write_prompt(const char* start) {
  std::string text(start);
  const int room = console_columns() - 1;
  const char* line = prompt_lines[2];
  for (const char* form : prompt_lines) {
    if (static_cast<int>(std::strlen(form)) <= room) {
      line = form;
      break;
    }
  }
  std::size_t shown = std::strlen(line);
  if (static_cast<int>(shown) > room)
    shown = room > 0 ? static_cast<std::size_t>(room) : 0;
  text.append(line, shown);
  console_set_attr(prompt_attribute);
  console_write(text.c_str());
  console_set_attr(normal_attribute);
}

// The terminal went away while a key was awaited: the run ends as the
// hang-up ends it, or, where SIGHUP is ignored, with exit status 1: a
// listing that could not be shown is no completed comparison.
[[noreturn]] void end_at_hang_up() {
  console_end_by_hang_up();
  end_run(1);
}

// Shows the prompt, waits for its key and returns the line count it sets;
// ESC and Ctrl-C end the run there, and so does a hang-up.
std::int16_t answer_prompt() {
  // The prompt in its own colours; the stretch's colour comes back with
  // the text after it.
  console_set_colour(console_colour_normal);
  console_catch_break(1);
  console_prompt_shown(1);
  write_prompt("\r\n");
  int key;
  // Back from a stop, the shell's lines have pushed the prompt up.
  while ((key = console_getkey()) == console_continued)
    write_prompt("\r");
  console_catch_break(0);
  // Gone: the run ends as the hang-up ends it, the prompt erased there.
  if (key == console_hung_up)
    end_at_hang_up();
  // Erased, a quit's too: the shell's prompt takes its row.
  console_putc('\r');
  console_clear_eol();
  console_prompt_shown(0);
  if (key == 27 || key == 3)
    end_run(0);
  if (key == ' ')
    return static_cast<std::int16_t>(page_rows() - 2);
  if (key == 's')
    return scroll_count;
  return 0;
}

// The pager's line end is its own; every other byte is the document's.
void put_on_screen(int c) {
  if (c == '\n') {
    console_putc('\r');
    console_putc('\n');
  } else {
    console_put_text(c);
  }
}

}  // namespace

void set_up_console_attributes() {
  normal_attribute = console_get_attr();
  prompt_attribute =
      ((normal_attribute & 0x07) << 4) | ((normal_attribute & 0x70) >> 4);
}

void emit_text(const char* text) {
  if (console_mode) {
    for (const char* p = text; *p != '\0'; ++p) {
      pager_put(static_cast<unsigned char>(*p));
    }
  } else {
    write_standard_output(text);
  }
}

void emit_text(const char* text, std::size_t length) {
  if (console_mode) {
    for (std::size_t i = 0; i < length; ++i) {
      pager_put(static_cast<unsigned char>(text[i]));
    }
  } else {
    write_standard_output(text, length);
  }
}

int listing_marks_shown() {
  return console_mode && console_can_colour();
}

int listing_columns() {
  if (!console_mode)
    return wide_columns;
  int width = console_columns();
  if (width >= wide_columns)
    return wide_columns;
  return width < narrowest_listing ? narrowest_listing : width;
}

void pager_put(int c) {
  if (c == mark_deleted || c == mark_inserted || c == mark_moved ||
      c == mark_end) {
    stretch_colour = c == mark_deleted    ? console_colour_deleted
                     : c == mark_inserted ? console_colour_inserted
                     : c == mark_moved    ? console_colour_moved
                                          : console_colour_normal;
    console_set_colour(stretch_colour);
    return;
  }
  if (c == '\n' && stretch_colour != console_colour_normal)
    end_stretch();
  // Without a keyboard nobody could answer a prompt: the listing runs on.
  if (!console_has_terminal()) {
    put_on_screen(c);
    return;
  }
  int width = console_columns();
  int line_end = 0;
  // The column that c leaves when a line end is counted before it: a byte
  // that a narrow terminal wraps is column 1 of its new row.
  column_number column_after = 0;
  if (c == '\n') {
    line_end = 1;
  } else if (width >= wide_columns) {
    // The screen wraps the 81st byte onto the next line by itself.
    if (++column > wide_columns)
      line_end = 1;
  } else if (column >= width) {
    // The cursor waits in the last column: a line of exactly `width` bytes
    // and its line feed take one row, and only a further byte wraps.
    line_end = 1;
    column_after = 1;
  } else {
    ++column;
  }
  int prompt = 0;
  if (line_end) {
    ++line_count;
    column = column_after;
    if (console_key_waiting()) {
      int key = console_getkey();
      if (key == console_hung_up)
        end_at_hang_up();
      if (key == 27)
        end_run(0);
      prompt = 1;  // any other key pauses the listing
    }
    if (line_count >= page_rows() - 1)
      prompt = 1;
  }
  if (prompt) {
    line_count = answer_prompt();
    column = column_after;
    // The prompt's own "\r\n" began the new line.
    if (c == '\n')
      return;
    console_set_colour(stretch_colour);
  }
  put_on_screen(c);
}

void pager_end_stretch() {
  if (stretch_colour != console_colour_normal)
    end_stretch();
}

void reset_output_channel() {
  line_count = start_count;
  column = 0;
  reset_status_line();
  stretch_colour = console_colour_normal;
}
