// screen/pager.h - the listing's output channel: the pager on the console,
// standard output otherwise.
#ifndef SCREEN_PAGER_H_
#define SCREEN_PAGER_H_

#include <cstddef>

// Reads the normal text attribute and derives the prompt attribute from it.
void set_up_console_attributes();

// Sends listing text to the pager in console mode, else to standard output
// (a failed write ends the run with the output error).
void emit_text(const char* text);
// The same for `length` bytes of `text`, which hold no 0.
void emit_text(const char* text, std::size_t length);

// Marks in listing text: bytes that it never holds otherwise (the layout
// sends words' bytes 33 to 255, its spaces and line feeds, the report its
// headings), sent only while listing_marks_shown() is 1. The pager shows
// the text after mark_deleted, mark_inserted or mark_moved in that mark's
// colour up to mark_end, the next mark or the next line feed; a mark takes
// no column and no line.
constexpr char mark_deleted = 1;
constexpr char mark_inserted = 2;
constexpr char mark_end = 3;
constexpr char mark_moved = 4;

// 1 when listing text may carry marks: console mode on a terminal that
// shows colours (console_can_colour).
int listing_marks_shown();

// The columns the listing is laid out for: 80, or in console mode on a
// narrower terminal its width (following a resize), but no fewer than 20.
// A file, a pipe and a terminal of 80 columns or more get 80.
int listing_columns();

// Pages one byte of listing text on the console. Lines are counted as the
// screen shows them: on 80 columns or more (or a width unknown) a line's
// 81st byte counts as a line end; on a narrower terminal a byte past the
// last column starts a new row, so a line of exactly the width takes one.
// A mark changes the colour; the normal colour is back before every prompt
// and every line feed, and the stretch's colour is set again after a
// prompt that came inside it.
void pager_put(int c);

// Ends a marked stretch the listing is in, so that what the console shows
// next (the status line) is in the normal colour.
void pager_end_stretch();

// Back to the state at start: line count 3, column 0, no status text shown
// (for tests, which page several listings in one process).
void reset_output_channel();

#endif  // SCREEN_PAGER_H_
