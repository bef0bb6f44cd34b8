// screen/standard_output.cpp - standard output as a checked text stream.
#include "screen/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "run/fatal_error.h"
#include "screen/console/console.h"
#include "screen/console/formatted_text.h"
#include "screen/console/write_all.h"
#include "screen/status_line.h"

namespace {

constexpr std::size_t block_size = standard_output_block::size;

int buffered;     // 1 when standard output is not the console
int output_dead;  // 1 after a failed write: nothing more is attempted
// 1 until the first bytes go into a pipe or a socket, whose reader writes
// to the screen that shows the status line.
int reader_shares_screen;

// A reader that went away (`kesta a b | head -1`) ends the run as it ends
// any filter, even when the parent ignored SIGPIPE: where it isn't ignored,
// the write itself ends the process by that signal, so this end takes the
// signals' path too.
[[noreturn]] void end_on_closed_pipe() {
  console_end_by_signal(SIGPIPE);
}

[[noreturn]] void output_failed() {
  fatal_error("Error - output failed, disk probably full", false);
}

// Sends what the block holds. Returns 1, or 0 when the write failed.
int send_block(int checked) {
  std::size_t length = output_block.used;
  output_block.used = 0;
  if (output_dead || length == 0)
    return 1;
  if (!buffered)
    console_flush();  // both reach the same screen
  if (reader_shares_screen) {
    // Whatever the reader writes must not land on the status line, nor
    // the status line on what it wrote.
    retire_status_line();
    reader_shares_screen = 0;
  }
  if (write_all(1, output_block.bytes, length))
    return 1;
  output_dead = 1;
  if (checked && errno == EPIPE)
    end_on_closed_pipe();
  return 0;
}

// Copies bytes of `from` to `to` up to the first line feed or the n-th
// byte, whichever comes first, and returns how many it copied.
inline std::size_t copy_to_line_end(char* to, const char* from, std::size_t n) {
#if defined(__SSE2__)
  // 16 bytes at a time, each load stored whole: the room holds n bytes,
  // and what a store puts past the line feed is overwritten next or never
  // sent. The last load overlaps the one before it, so that no byte past
  // n is read or written.
  if (n >= 16) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    std::size_t i = 0;
    for (;;) {
      const bool last = n - i <= 16;
      if (last)
        i = n - 16;
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
      const unsigned feeds = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(v, line_feed)));
      if (feeds != 0) {
        return i + static_cast<std::size_t>(__builtin_ctz(feeds));
      }
      if (last)
        return n;
      i += 16;
    }
  }
#endif
  if (n < 16) {
    // A heading's words, a line end's neighbours: a loop costs less here
    // than the two calls.
    std::size_t i = 0;
    while (i < n && from[i] != '\n') {
      to[i] = from[i];
      ++i;
    }
    return i;
  }
  const void* line_end = std::memchr(from, '\n', n);
  if (line_end != nullptr) {
    n = static_cast<std::size_t>(static_cast<const char*>(line_end) - from);
  }
  std::memcpy(to, from, n);
  return n;
}

// Puts `text` into the block, each line feed as 13 10. The block goes out
// only when full, a line end split between two writes if need be: every
// write but the last is a whole block, so that each starts and ends on a
// page of a file's cache (writes of 8191 bytes made writing 3 MB to a file
// take an eighth longer).
void put_in_block(const char* text, std::size_t length, int checked) {
  std::size_t i = 0;
  while (i < length) {
    if (output_block.used == block_size) {
      if (!send_block(checked) && checked) {
        output_failed();
      }
    }
    if (text[i] == '\n') {
      output_block.bytes[output_block.used++] = '\r';
      if (output_block.used == block_size && !send_block(checked) && checked) {
        output_failed();
      }
      output_block.bytes[output_block.used++] = '\n';
      ++i;
      continue;
    }
    std::size_t run = length - i;
    if (run > block_size - output_block.used)
      run = block_size - output_block.used;
    run =
        copy_to_line_end(output_block.bytes + output_block.used, text + i, run);
    output_block.used += run;
    i += run;
  }
}

void put_translated(const char* text, std::size_t length, int checked) {
  if (buffered) {
    put_in_block(text, length, checked);
    return;
  }
  // Unbuffered is console mode: standard output may be the terminal, where
  // the names in the file lines must not act on it.
  std::string shown(text, length);
  console_make_safe_for_stdout(&shown[0], length);
  put_in_block(shown.data(), length, checked);
  // Each write reaches the console before any later direct console output.
  if (!send_block(checked) && checked) {
    output_failed();
  }
}

}  // namespace

standard_output_block output_block;

void send_output_block() {
  if (!send_block(1))
    output_failed();
}

void put_line_text_in_parts(const char* text, std::size_t length) {
  while (length > 0) {
    if (output_block.used == block_size)
      send_output_block();
    std::size_t part = block_size - output_block.used;
    if (part > length)
      part = length;
    std::memcpy(output_block.bytes + output_block.used, text, part);
    output_block.used += part;
    text += part;
    length -= part;
  }
}

void put_line_end_in_parts() {
  if (output_block.used == block_size)
    send_output_block();
  output_block.bytes[output_block.used++] = '\r';
  if (output_block.used == block_size)
    send_output_block();
  output_block.bytes[output_block.used++] = '\n';
}

void set_up_standard_output(int console_mode) {
  buffered = !console_mode;
  reader_shares_screen = !console_mode && stdout_is_pipe();
}

void write_standard_output(const char* text, std::size_t length) {
  put_translated(text, length, 1);
}

void write_standard_output(const char* text) {
  put_translated(text, std::strlen(text), 1);
}

namespace {

// printf's formatting of the conversions that the listing's lines use, %s,
// %c, %d and %% with the flags - and 0, a width and the lengths l and ll,
// done here: the C library's took several thousand instructions a line
// and pages of its own. Returns the length of the text in `out`, or -1 for
// a format that asks for anything else or a text longer than `room`, which
// the C library then formats.
int format_plainly(char* out, std::size_t room, const char* format,
                   va_list args) {
  std::size_t used = 0;
  auto put = [&](const char* bytes, std::size_t n) {
    if (n > room - used)
      return false;
    std::memcpy(out + used, bytes, n);
    used += n;
    return true;
  };
  auto pad = [&](std::size_t n, char c) {
    if (n > room - used)
      return false;
    std::memset(out + used, c, n);
    used += n;
    return true;
  };
  for (const char* f = format; *f != '\0';) {
    if (*f != '%') {
      const char* next = std::strchr(f, '%');
      const std::size_t n =
          next != nullptr ? static_cast<std::size_t>(next - f) : std::strlen(f);
      if (!put(f, n))
        return -1;
      f += n;
      continue;
    }
    ++f;
    int left = 0, zeros = 0;
    for (;; ++f) {
      if (*f == '-')
        left = 1;
      else if (*f == '0')
        zeros = 1;
      else
        break;
    }
    std::size_t width = 0;
    for (; *f >= '0' && *f <= '9'; ++f) {
      width = width * 10 + static_cast<std::size_t>(*f - '0');
      if (width > room)
        return -1;
    }
    int longs = 0;
    for (; *f == 'l' && longs < 2; ++f)
      ++longs;
    const char conversion = *f++;
    char digits[24];
    const char* text = digits;
    std::size_t length = 0;
    const char* sign = "";
    if (conversion == 'd' || conversion == 'i') {
      long long value = longs == 2   ? va_arg(args, long long)
                        : longs == 1 ? va_arg(args, long)
                                     : va_arg(args, int);
      unsigned long long magnitude =
          value < 0 ? 0ull - static_cast<unsigned long long>(value)
                    : static_cast<unsigned long long>(value);
      if (value < 0)
        sign = "-";
      char* end = digits + sizeof digits;
      char* at = end;
      do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
      } while (magnitude != 0);
      text = at;
      length = static_cast<std::size_t>(end - at);
    } else if ((conversion == 's' || conversion == 'c') && !zeros &&
               longs == 0) {
      if (conversion == 's') {
        text = va_arg(args, const char*);
        if (text == nullptr)
          return -1;
        length = std::strlen(text);
      } else {
        digits[0] = static_cast<char>(va_arg(args, int));
        length = 1;
      }
    } else if (conversion == '%' && !left && !zeros && width == 0 &&
               longs == 0) {
      digits[0] = '%';
      length = 1;
    } else {
      return -1;
    }
    const std::size_t shown = length + (*sign != '\0');
    const std::size_t fill = width > shown ? width - shown : 0;
    bool fits;
    if (left) {
      fits = put(sign, *sign != '\0') && put(text, length) && pad(fill, ' ');
    } else if (zeros) {
      fits = put(sign, *sign != '\0') && pad(fill, '0') && put(text, length);
    } else {
      fits = pad(fill, ' ') && put(sign, *sign != '\0') && put(text, length);
    }
    if (!fits)
      return -1;
  }
  return static_cast<int>(used);
}

}  // namespace

void print_standard_output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char plain[512];
  va_list again;
  va_copy(again, args);
  const int length = format_plainly(plain, sizeof plain, format, again);
  va_end(again);
  if (length >= 0) {
    va_end(args);
    put_translated(plain, static_cast<std::size_t>(length), 1);
    return;
  }
  formatted_text text(format, args);
  va_end(args);
  if (!text.ok())
    output_failed();
  put_translated(text.text(), text.length(), 1);
}

void write_standard_output_unchecked(const char* text) {
  put_translated(text, std::strlen(text), 0);
}

void flush_standard_output() {
  if (!send_block(1)) {
    output_failed();
  }
}

void write_out_standard_output() {
  send_block(0);
}
