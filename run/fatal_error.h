// run/fatal_error.h - the one way a run ends in error.
#ifndef RUN_FATAL_ERROR_H_
#define RUN_FATAL_ERROR_H_

#include <string>

// Clears the status line, rings the bell and shows `message` on the console
// (where a terminal shows it, with its control bytes as "?");
// when standard output is not the console, also appends it there as the last
// line (unchecked write). With `show_usage`, the usage screen follows. Ends the
// run through end_run with exit code 1; never returns.
[[noreturn]] void fatal_error(const std::string& message, bool show_usage);

#endif  // RUN_FATAL_ERROR_H_
