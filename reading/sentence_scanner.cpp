// reading/sentence_scanner.cpp - cuts a byte stream into sentences: at a
// mark that ends one, at an empty line, at the buffer limit or at the end.
#include "reading/sentence_scanner.h"

#include <cassert>
#include <cstdint>

#include "reading/abbreviations.h"
#include "run/run_state.h"

namespace {

// One state for the whole program, not per stream: the first sentence read
// after switching streams starts from the other stream's last byte.
std::int16_t current_byte;              // last byte examined, -1 at the end
std::int16_t previous_significant_byte;  // last text byte or line feed

// Bytes 0 to 32 are blank; end of file (-1) is neither blank nor text.
inline bool is_blank(int c) { return c >= 0 && c <= 32; }
inline bool is_text(int c) { return c > 32; }
inline bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
inline bool is_letter(int c) { return is_upper(c) || (c >= 'a' && c <= 'z'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_mark(int c) { return c == '.' || c == '!' || c == '?'; }

enum decision { end_here, go_on, go_on_after_abbreviation };

inline int stored_byte(const char* buffer, int stored, int back) {
  return stored >= back ? static_cast<unsigned char>(buffer[stored - back])
                        : ' ';
}

bool all_digits(const char* buffer, int stored) {
  for (int i = 0; i < stored; ++i) {
    if (!is_digit(static_cast<unsigned char>(buffer[i]))) return false;
  }
  return true;
}

// Decides whether `mark`, just read with `stored` bytes before it, ends the
// sentence. Leaves the stream so that the next byte read is the one the
// decision goes on with.
decision decide_end(int mark, const char* buffer, int stored,
                    input_file* stream) {
  int next = read_byte(stream);
  if (mark != '.') {
    unread_byte(stream, next);
    return is_blank(next) ? end_here : go_on;
  }
  int b1 = stored_byte(buffer, stored, 1);
  int b2 = stored_byte(buffer, stored, 2);
  if (!is_blank(next) ||                      // 3.14, e.g, ."
      (b2 == '.' && is_letter(b1)) ||         // U.S. Army
      (b2 == ' ' && is_upper(b1)) ||          // J. R. Smith
      (is_digit(b1) && all_digits(buffer, stored))) {  // 12. at the start
    unread_byte(stream, next);
    return go_on;
  }
  if (!lookup_abbreviation(buffer, static_cast<std::int16_t>(stored))) {
    unread_byte(stream, next);
    return end_here;
  }
  // An abbreviation: the blank after it is dropped, and the byte after that
  // decides.
  int after = read_byte(stream);
  unread_byte(stream, after);
  if (is_upper(static_cast<unsigned char>(buffer[0])) &&
      abbreviation_title_flag) {
    return go_on_after_abbreviation;  // Mr. Smith
  }
  if (is_upper(after) || is_blank(after)) return end_here;  // etc. The
  return go_on_after_abbreviation;                          // p. 5
}

// Bytes that only a rule of their own can handle: marks and line feeds.
struct stop_table {
  bool stops[256] = {};
  constexpr stop_table() {
    stops['.'] = stops['!'] = stops['?'] = stops['\n'] = true;
  }
};
constexpr stop_table stop_bytes;

// Takes the bytes of ordinary text straight from the stream's buffer up to
// the next mark or line feed: text bytes are stored, other blanks become
// one space, nothing else can happen to them. The stream's pointers are held
// in locals, where stores into the sentence can't make the compiler reload
// them, and the choices are data rather than branches, which word lengths
// would make unpredictable. Returns the new count of stored bytes.
inline int copy_plain_run(char* buffer, int stored, int limit,
                          input_file* stream, int* previous) {
  unsigned char* next = stream->next;
  unsigned char* end = stream->end;
  // Each byte stores at most one, so the limit can't be passed.
  if (end - next > limit - stored) end = next + (limit - stored);
  // The last stored byte is a space exactly when the last byte taken was a
  // blank, so a blank is kept when the byte before it was not one.
  bool blank_before = buffer[stored - 1] == ' ';
  unsigned text_seen = static_cast<unsigned>(*previous);
  while (next < end) {
    unsigned b = *next;
    if (stop_bytes.stops[b]) break;
    ++next;
    bool text = b > 32;
    buffer[stored] = static_cast<char>(text ? b : ' ');
    stored += text | !blank_before;
    blank_before = !text;
    text_seen = text ? b : text_seen;
  }
  stream->next = next;
  *previous = static_cast<int>(text_seen);
  return stored;
}

}  // namespace

std::int16_t read_sentence(char* buffer, std::int16_t size, input_file* stream,
                           std::int16_t* line_feed_count) {
  assert(size >= 2);
  int c = current_byte;
  int previous = previous_significant_byte;

  int line_feeds = 0;
  for (;;) {
    if (c == '\n') ++line_feeds;
    if (is_text(c) || c == '\n') previous = c;
    c = read_byte(stream);
    if (!is_blank(c)) break;
  }
  // Tens of thousands of empty lines still read as a paragraph break.
  *line_feed_count =
      static_cast<std::int16_t>(line_feeds > INT16_MAX ? INT16_MAX : line_feeds);
  if (c < 0) {
    current_byte = -1;
    previous_significant_byte = static_cast<std::int16_t>(previous);
    return 0;
  }

  const int limit = size - 2;
  const int empty_lines_end = !options.empty_lines_ignored;
  int stored = 0;
  for (;;) {
    if (c < 0) break;
    if (stored >= limit) {
      buffer[stored++] = static_cast<char>(c);  // whatever it is
      break;
    }
    if (is_mark(c)) {
      decision d = decide_end(c, buffer, stored, stream);
      if (d == end_here) {
        buffer[stored++] = static_cast<char>(c);
        break;
      }
      if (d == go_on_after_abbreviation) {
        // The period stays, and one space stands for the dropped blank; the
        // last letter remains the previous significant byte.
        buffer[stored++] = static_cast<char>(c);
        c = ' ';
      }
    } else if (c == '\n' && empty_lines_end && previous == '\n') {
      unread_byte(stream, c);
      break;
    }
    if (is_text(c)) {
      buffer[stored++] = static_cast<char>(c);
      previous = c;
    } else {
      if (stored > 0 && stored < limit && buffer[stored - 1] != ' ') {
        buffer[stored++] = ' ';
      }
      if (c == '\n') previous = c;
    }
    if (stored > 0) stored = copy_plain_run(buffer, stored, limit, stream,
                                            &previous);
    c = read_byte(stream);
  }
  buffer[stored] = '\0';
  current_byte = static_cast<std::int16_t>(c);
  previous_significant_byte = static_cast<std::int16_t>(previous);
  return 1;
}

void reset_sentence_scanner() {
  current_byte = 0;
  previous_significant_byte = 0;
}
