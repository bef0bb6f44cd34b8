// screen/standard_output.h - standard output as a text stream: every "\n"
// leaves as the bytes 13 10. Fully buffered with 8192 bytes when it is not
// the console, unbuffered when it is. When it is the terminal itself, the
// control bytes of what it is given (a file name's) show as "?"; a file, a
// pipe or a device other than a terminal receives every byte unchanged.
#ifndef SCREEN_STANDARD_OUTPUT_H_
#define SCREEN_STANDARD_OUTPUT_H_

#include <cstddef>

// Chooses the buffering for the run; call before any other function here.
// Into a pipe or a socket, the status line is retired (retire_status_line)
// before the first bytes go out.
void set_up_standard_output(int console_mode);

// Writes `length` bytes of `text`. A failed write ends the run through
// fatal_error with "Error - output failed, disk probably full"; a closed
// pipe ends it quietly, by SIGPIPE.
void write_standard_output(const char* text, std::size_t length);
void write_standard_output(const char* text);

// Formatted output, then as write_standard_output.
void print_standard_output(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Writes `text` and never reports a failure (for fatal_error's copy of its
// message).
void write_standard_output_unchecked(const char* text);

// Writes out what is still buffered, checked as write_standard_output.
void flush_standard_output();

// Writes out what is still buffered and never reports a failure: for the
// run's end (end_run), after which nothing is written here.
void write_out_standard_output();

#endif  // SCREEN_STANDARD_OUTPUT_H_
