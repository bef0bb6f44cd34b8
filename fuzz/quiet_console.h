// fuzz/quiet_console.h - what the fuzz targets' silent console kept.
#ifndef FUZZ_QUIET_CONSOLE_H_
#define FUZZ_QUIET_CONSOLE_H_

#include <string>

// The last complete line written to the console (an error message).
const std::string& quiet_console_last_line();

// While on, the console stands for a terminal that is standard output too
// and shows colours, so that the listing takes its marked path, and it
// keeps what it shows: quiet_console_screen() the bytes since it was
// last turned on, quiet_console_colours() the colour each of them shows in
// (console_colour_normal and so on), byte for byte. Still no keyboard.
void quiet_console_show_listing(int on);
const std::string& quiet_console_screen();
const std::string& quiet_console_colours();

#endif  // FUZZ_QUIET_CONSOLE_H_
