// listing/console/console_fake.h - test controls of the recording console.
#ifndef LISTING_CONSOLE_CONSOLE_FAKE_H_
#define LISTING_CONSOLE_CONSOLE_FAKE_H_

#include <string>

// Everything written to the console since the last reset; attribute changes
// are recorded as "<attr XX>" (two hex digits), clears as "<eol>".
const std::string& fake_console_output();

// Starts afresh: no output, the keys of `keys` queued for console_getkey,
// `rows` screen rows, a keyboard when has_terminal is 1.
void fake_console_reset(const std::string& keys = "", int rows = 25,
                        int has_terminal = 1);

// Number of poll_break calls since the last reset.
int fake_console_polls();

#endif  // LISTING_CONSOLE_CONSOLE_FAKE_H_
