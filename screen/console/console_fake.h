// screen/console/console_fake.h - test controls of the recording console.
#ifndef SCREEN_CONSOLE_CONSOLE_FAKE_H_
#define SCREEN_CONSOLE_CONSOLE_FAKE_H_

#include <cstddef>
#include <string>

// Everything written to the console since the last reset; attribute changes
// are recorded as "<attr XX>" (two hex digits), colour changes as
// "<colour N>", clears as "<eol>".
const std::string& fake_console_output();

// Starts afresh: no output, the keys of `keys` typed ahead (waiting from
// the start), a screen of `rows` by `columns`, a keyboard when has_terminal
// is 1, C1 controls in UTF-8's form, no status line shown, no colours.
void fake_console_reset(const std::string& keys = "", int rows = 25,
                        int has_terminal = 1, int columns = 80);

// Queues `keys` behind those already queued, typed once the output has
// reached `at` bytes; with the default they are typed only when the
// program waits for a key (console_getkey with nothing waiting). Keys are
// read in the order queued. As on a terminal, the byte after a 0 (a
// cursor key's second byte) is waiting as soon as the 0 is read.
constexpr std::size_t fake_key_when_asked = static_cast<std::size_t>(-1);
void fake_console_type(const std::string& keys,
                       std::size_t at = fake_key_when_asked);

// Queues the run's going on after a stop behind the keys already queued:
// a prompt that reaches it in its wait gets console_continued; elsewhere it
// is no key and passes unseen.
void fake_console_continue_when_asked();

// Queues the terminal's going away behind the keys already queued, once the
// output has reached `at` bytes (or when the program waits for a key):
// from then on a key check finds it and a read gives console_hung_up.
// console_end_by_hang_up records "<hang-up>", then ends the process by
// SIGHUP, or returns where `ignored` is 1 (SIGHUP ignored, as under nohup).
void fake_console_hang_up(std::size_t at = fake_key_when_asked,
                          int ignored = 0);

// Whether console_can_colour says 1, until the next reset.
void fake_console_allow_colour(int on);

// How the character set writes C1 controls (c1_two_bytes, c1_one_byte or
// c1_no_form of screen/console/control_bytes.h), until the next reset.
void fake_console_set_c1_form(int form);

// 1 while a status line shows, as console_status_shown was last told.
int fake_console_status_shown();

// From now until the next reset, console_close is recorded as "<close>"
// (off by default, so that other tests' screens hold only what a terminal
// would show).
void fake_console_record_close();

#endif  // SCREEN_CONSOLE_CONSOLE_FAKE_H_
