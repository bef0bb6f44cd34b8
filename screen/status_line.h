// screen/status_line.h - the one-line status display, on the row below the
// listing, that says what the run is doing while the listing waits.
#ifndef SCREEN_STATUS_LINE_H_
#define SCREEN_STATUS_LINE_H_

// Shows `text` on the status line when it differs from what is shown; ""
// clears it. Texts are cut to 79 characters, or to the width less one on a
// narrower terminal, so that the status line is one row. Control bytes in
// the text (a file name's) show as "?".
void show_status(const char* text);

// Erases the status line, if a text shows, and shows no text for the rest
// of the run: standard output is a pipe whose reader writes to the same
// screen, from the moment the first bytes reach it, at the cursor that a
// status line would leave on its own row.
void retire_status_line();

// Forgets what is shown and that the status line was retired (for tests;
// reset_output_channel calls it).
void reset_status_line();

#endif  // SCREEN_STATUS_LINE_H_
