// fuzz/quiet_console.h - what the fuzz targets' silent console kept.
#ifndef FUZZ_QUIET_CONSOLE_H_
#define FUZZ_QUIET_CONSOLE_H_

#include <string>

// The last complete line written to the console (an error message).
const std::string& quiet_console_last_line();

#endif  // FUZZ_QUIET_CONSOLE_H_
