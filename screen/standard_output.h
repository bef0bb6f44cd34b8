// screen/standard_output.h - standard output as a text stream: every "\n"
// leaves as the bytes 13 10. Fully buffered with 8192 bytes when it is not
// the console, unbuffered when it is. When it is the terminal itself, the
// control bytes of what it is given (a file name's) show as "?"; a file, a
// pipe or a device other than a terminal receives every byte unchanged.
#ifndef SCREEN_STANDARD_OUTPUT_H_
#define SCREEN_STANDARD_OUTPUT_H_

#include <cstddef>
#include <cstring>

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

// For a writer that knows where its line ends fall (the listing's layout):
// text put straight into the block, without a copy gathered first and
// searched for line feeds. Only while standard output is not the console.
// The block goes out where write_standard_output would send it with the
// same bytes, checked as it checks.
struct standard_output_block {
  static constexpr std::size_t size = 8192;
  char bytes[size];
  std::size_t used;
};
extern standard_output_block output_block;

// Sends the block for the two functions below, checked.
void send_output_block();

// Bytes that hold no line feed.
void put_line_text_in_parts(const char* text, std::size_t length);
inline void put_line_text(const char* text, std::size_t length) {
  // The block goes out only when full (send_block).
  if (output_block.used + length <= output_block.size) {
    std::memcpy(output_block.bytes + output_block.used, text, length);
    output_block.used += length;
  } else {
    put_line_text_in_parts(text, length);
  }
}

// A line end, as the bytes 13 10.
void put_line_end_in_parts();
inline void put_line_end() {
  if (output_block.used + 2 <= output_block.size) {
    output_block.bytes[output_block.used] = '\r';
    output_block.bytes[output_block.used + 1] = '\n';
    output_block.used += 2;
  } else {
    put_line_end_in_parts();
  }
}

// Writes out what is still buffered and never reports a failure: for the
// run's end (end_run), after which nothing is written here.
void write_out_standard_output();

#endif  // SCREEN_STANDARD_OUTPUT_H_
