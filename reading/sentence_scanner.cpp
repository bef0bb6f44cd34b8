// reading/sentence_scanner.cpp - cuts a byte stream into sentences: at a
// mark that ends one, at an empty line, at the buffer limit or at the end.
#include "reading/sentence_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cassert>
#include <cstdint>

#include "reading/abbreviations.h"
#include "reading/byte_classes.h"
#include "reading/fingerprint_blocks.h"
#include "run/run_state.h"

namespace {

// One state for the whole program, not per stream: the first sentence read
// after switching streams starts from the other stream's last byte.
std::int16_t current_byte;               // last byte examined, -1 at the end
std::int16_t previous_significant_byte;  // last text byte or line feed
// The fingerprint of the sentence read last, summed up as it was stored.
fingerprint last_fingerprint;

// Bytes 0 to 32 are blank; end of file (-1) is neither blank nor text.
inline bool is_blank(int c) {
  return c >= 0 && c <= 32;
}
inline bool is_text(int c) {
  return c > 32;
}
inline bool is_upper(int c) {
  return c >= 'A' && c <= 'Z';
}
inline bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
inline bool is_mark(int c) {
  return c == '.' || c == '!' || c == '?';
}

enum decision { end_here, go_on, go_on_after_abbreviation };

inline int stored_byte(const char* buffer, int stored, int back) {
  return stored >= back ? static_cast<unsigned char>(buffer[stored - back])
                        : ' ';
}

bool all_digits(const char* buffer, int stored) {
  for (int i = 0; i < stored; ++i) {
    if (!is_digit(static_cast<unsigned char>(buffer[i])))
      return false;
  }
  return true;
}

// Decides whether `mark`, just read with `stored` bytes before it, ends the
// sentence. Leaves the stream so that the next byte read is the one the
// decision goes on with.
inline __attribute__((always_inline)) decision decide_end(int mark,
                                                          const char* buffer,
                                                          int stored,
                                                          input_file* stream) {
  int next = read_byte(stream);
  if (mark != '.') {
    unread_byte(stream, next);
    return is_blank(next) ? end_here : go_on;
  }
  int b1 = stored_byte(buffer, stored, 1);
  int b2 = stored_byte(buffer, stored, 2);
  if (!is_blank(next) ||                               // 3.14, e.g, ."
      (b2 == '.' && is_letter(b1)) ||                  // U.S. Army
      (b2 == ' ' && is_upper(b1)) ||                   // J. R. Smith
      (is_digit(b1) && all_digits(buffer, stored))) {  // 12. at the start
    unread_byte(stream, next);
    return go_on;
  }
  if (!lookup_abbreviation(buffer, static_cast<std::int16_t>(stored))) {
    unread_byte(stream, next);
    return end_here;
  }
  // An abbreviation: the blank after it is dropped, and the byte after that
  // decides. A Windows line end is one blank: "approx.\r\n20" reads as
  // "approx.\n20" does. Only the byte that decides is pushed back, so the
  // position after an end is still where the next sentence's bytes begin.
  int after = read_byte(stream);
  if (next == '\r' && after == '\n')
    after = read_byte(stream);
  unread_byte(stream, after);
  if (is_upper(static_cast<unsigned char>(buffer[0])) &&
      abbreviation_title_flag) {
    return go_on_after_abbreviation;  // Mr. Smith
  }
  if (is_upper(after) || is_blank(after))
    return end_here;                // etc. The
  return go_on_after_abbreviation;  // p. 5
}

// Bytes that only a rule of their own can handle: marks and line feeds.
struct stop_table {
  bool stops[256] = {};
  constexpr stop_table() {
    stops['.'] = stops['!'] = stops['?'] = stops['\n'] = true;
  }
};
constexpr stop_table stop_bytes;

#if defined(__SSE2__)
// 16 bytes of the stream as the plain-text loop sees them.
struct piece {
  __m128i stored;  // as the sentence stores them: line feeds as spaces
  unsigned joins;  // spaces and line feeds: plain where text stands before
  unsigned odd;    // marks, the other blanks, '/' and '>': never plain
};

inline piece look_at(const unsigned char* at) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i feeds = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
  // Line feeds stored as spaces: the joins are the spaces stored.
  const __m128i stored =
      _mm_xor_si128(v, _mm_and_si128(feeds, _mm_set1_epi8('\n' ^ ' ')));
  const __m128i joins = _mm_cmpeq_epi8(stored, space);
  // Bytes 0 to 33, the blanks and '!' (33), in one test: the unsigned
  // maximum with 33 leaves them at 33.
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i blanks_or_bang = _mm_cmpeq_epi8(_mm_max_epu8(v, bang), bang);
  // '.' (0x2E) and '?' (0x3F) in one test, with bit 0 and bit 4 set: '/'
  // (0x2F) and '>' (0x3E) come along, and the byte loop takes them.
  const __m128i period_or_question =
      _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x11)), _mm_set1_epi8(0x3F));
  const __m128i odd =
      _mm_or_si128(_mm_xor_si128(blanks_or_bang, joins), period_or_question);
  return {stored, static_cast<unsigned>(_mm_movemask_epi8(joins)),
          static_cast<unsigned>(_mm_movemask_epi8(odd))};
}

// Takes bytes from `next` for as long as each is stored as it stands or as
// one space: text bytes other than marks, a space after text, and a line
// feed after text, which becomes a space (it can't make an empty line, as
// text came last). Stops before the first other byte (a mark, another
// blank, or a blank after a blank) or when fewer than 16 bytes are left
// before `end`, and leaves that to the byte-by-byte loop. The sentence must
// have room for what lies up to `end`.
inline __attribute__((always_inline)) unsigned char* copy_plain_blocks(
    unsigned char* next, unsigned char* end, char* __restrict buffer,
    int* stored, bool* blank_before, unsigned* text_seen, fingerprint* h) {
  constexpr fingerprint p16 = fingerprint_blocks::power(16);
  constexpr fingerprint p32 = fingerprint_blocks::power(32);
  char* out = buffer + *stored;
  unsigned carry = *blank_before;  // 1: the byte before was a space
  fingerprint sum = *h;
  // All the bytes looked at are stored; only those before the first odd
  // byte count. A space or line feed after one is odd too.
  auto take = [&](int run, const piece& a, const piece& b)
      __attribute__((always_inline)) {
    if (run > 16) {
      sum = fingerprint_blocks::add_pair_run(sum, a.stored, b.stored, run);
    } else if (run == 16) {
      sum = sum * p16 + fingerprint_blocks::block_sum(a.stored);
    } else if (run > 0) {
      sum = fingerprint_blocks::add_run(sum, a.stored, run);
    }
    if (run > 0) {
      carry = ((a.joins | b.joins << 16) >> (run - 1)) & 1;
      out += run;
      next += run;
    }
  };
  // What was seen last among the bytes taken since `start`: the last byte
  // taken is a text byte or a line feed, or a space right after a text byte
  // (after the one taken before it, or after the last one stored before).
  const unsigned char* start = next;
  auto note_seen = [&]() __attribute__((always_inline)) {
    if (next > start) {
      if (next[-1] != ' ') {
        *text_seen = next[-1];
      } else if (next - 1 > start) {
        *text_seen = next[-2];
      }
    }
  };
  // Spaces after a space or a line feed store nothing: indentation after a
  // line end, two spaces between words. Passing over them keeps the run
  // going where it would stop at each line of an indented text.
  auto skip_spaces = [&]() __attribute__((always_inline)) {
    note_seen();
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next)),
                       _mm_set1_epi8(' '))));
    next += __builtin_ctz(~spaces);
    start = next;
  };
  // 32 bytes at a time while there is room: two blocks' sums added across
  // the lanes at once, and one test for both; then 16 if there is room.
  bool odd_seen = false;
  while (!odd_seen && end - next >= 32) {
    // The second piece is looked at only when the first is plain: where
    // odd bytes come often, most runs end in the first.
    const piece a = look_at(next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a.stored);
    const unsigned odd_a = a.odd | (a.joins & (a.joins << 1 | carry));
    if (odd_a != 0) {
      take(__builtin_ctz(odd_a), a, a);
    } else {
      const piece b = look_at(next + 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b.stored);
      const unsigned joins = a.joins | b.joins << 16;
      const unsigned odd = a.odd | b.odd << 16 | (joins & (joins << 1 | carry));
      if (odd == 0) {
        sum = sum * p32 + fingerprint_blocks::pair_sum(a.stored, b.stored);
        carry = joins >> 31;
        out += 32;
        next += 32;
        continue;
      }
      take(__builtin_ctz(odd), a, b);
    }
    // Stopped at an odd byte: a space after a join is passed over, and the
    // blocks go on; anything else is the byte loop's.
    if (!carry || *next != ' ' || end - next < 16) {
      odd_seen = true;
      break;
    }
    skip_spaces();
  }
  if (!odd_seen && end - next >= 16) {
    const piece a = look_at(next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a.stored);
    const unsigned odd = a.odd | (a.joins & (a.joins << 1 | carry));
    take(odd == 0 ? 16 : __builtin_ctz(odd), a, a);
  }
  note_seen();
  *blank_before = carry;
  *stored = static_cast<int>(out - buffer);
  *h = sum;
  return next;
}
#endif

// 1 when a period after the `stored` (at least 1) bytes of `buffer`, with a
// blank after it, ends the sentence for certain: decide_end would find no
// initial, number or abbreviation before it. 0 leaves it to decide_end.
inline __attribute__((always_inline)) bool period_ends(const char* buffer,
                                                       int stored) {
  const int b1 = static_cast<unsigned char>(buffer[stored - 1]);
  const int b2 = stored_byte(buffer, stored, 2);
  if ((b2 == '.' && is_letter(b1)) || (b2 == ' ' && is_upper(b1)) ||
      is_digit(b1)) {
    return false;
  }
  return !lookup_abbreviation(buffer, static_cast<std::int16_t>(stored));
}

// Takes the bytes of ordinary text straight from the stream's buffer up to
// the next mark or line feed: text bytes are stored, other blanks become
// one space, nothing else can happen to them. The stream's pointers are held
// in locals, where stores into the sentence can't make the compiler reload
// them, and the choices are data rather than branches, which word lengths
// would make unpredictable. Returns the new count of stored bytes; sets
// *ended_by to the mark that ended the sentence, stored, or to 0.
inline __attribute__((always_inline)) int copy_plain_run(
    char* __restrict buffer, int stored, int limit, input_file* stream,
    int* previous, fingerprint* h, int* ended_by) {
  unsigned char* next = stream->next;
  unsigned char* end = stream->end;
  // Each byte stores at most one, so the limit can't be passed.
  if (end - next > limit - stored)
    end = next + (limit - stored);
  // The last stored byte is a space exactly when the last byte taken was a
  // blank, so a blank is kept when the byte before it was not one.
  bool blank_before = buffer[stored - 1] == ' ';
  unsigned text_seen = static_cast<unsigned>(*previous);
  fingerprint sum = *h;
  for (;;) {
#if defined(__SSE2__)
    next = copy_plain_blocks(next, end, buffer, &stored, &blank_before,
                             &text_seen, &sum);
#endif
    // Byte by byte up to the next mark or line feed; back to the blocks
    // after a blank that is not stored as it stands, when text follows
    // (before another blank they would stop at once).
    while (next < end) {
      unsigned b = *next;
      if (stop_bytes.stops[b])
        break;
      ++next;
      bool text = b > 32;
      const unsigned char kept = static_cast<unsigned char>(text ? b : ' ');
      buffer[stored] = static_cast<char>(kept);
      const bool stores = text | !blank_before;
      stored += stores;
      sum = stores ? fingerprint_blocks::add_byte(sum, kept) : sum;
      bool was_blank = blank_before;
      blank_before = !text;
      text_seen = text ? b : text_seen;
#if defined(__SSE2__)
      // Back to the blocks after a blank that is not stored as it stands,
      // when text follows, and after a text byte that stopped them only
      // for sharing a test with the marks, when they have room.
      if (text ? end - next >= 16
               : (b != ' ' || was_blank) && next<end&& * next> 32)
        break;
#else
      (void)was_blank;
#endif
    }
#if defined(__SSE2__)
    if (next < end && !stop_bytes.stops[*next] && end - next >= 16)
      continue;
#endif
    break;
  }
  // The usual sentence end, decided here where the bytes are at hand: a
  // mark with a blank after it in the same buffer load, and for a period
  // none of the rules that carry a sentence on. What needs more is
  // decide_end's.
  *ended_by = 0;
  if (next < end && is_mark(*next) && next + 1 < stream->end &&
      is_blank(next[1]) && (*next != '.' || period_ends(buffer, stored))) {
    *ended_by = *next;
    buffer[stored++] = static_cast<char>(*next);
    sum = fingerprint_blocks::add_byte(sum, *next);
    ++next;
  }
  stream->next = next;
  *previous = static_cast<int>(text_seen);
  *h = sum;
  return stored;
}

// read_sentence's work on a copy of the shared state, which a run of reads
// keeps in registers, as it does the option taken once for the run.
struct scanner_state {
  int current;          // current_byte
  int previous;         // previous_significant_byte
  fingerprint sum;      // last_fingerprint
  int empty_lines_end;  // 1 unless options.empty_lines_ignored
};

// The sentence buffer is never the stream's: marked so, the stores into it
// don't make the compiler read the stream's pointers again.
inline __attribute__((always_inline)) std::int16_t scan_sentence(
    char* __restrict buffer, std::int16_t size, input_file* stream,
    std::int16_t* line_feed_count, scanner_state* state) {
  assert(size >= 2);
  int c = state->current;
  int previous = state->previous;

  int line_feeds = 0;
  if (c == '\n')
    ++line_feeds;
  if (is_text(c) || c == '\n')
    previous = c;
  for (;;) {
    // The blanks before the sentence, straight from the stream's buffer.
    unsigned char* next = stream->next;
    const unsigned char* const end = stream->end;
    while (next < end && *next <= 32) {
      if (*next == '\n') {
        ++line_feeds;
        previous = '\n';
      }
      ++next;
    }
    stream->next = next;
    c = read_byte(stream);
    if (!is_blank(c))
      break;
    // The first byte of a new buffer load.
    if (c == '\n') {
      ++line_feeds;
      previous = c;
    }
  }
  // Tens of thousands of empty lines still read as a paragraph break.
  *line_feed_count = static_cast<std::int16_t>(
      line_feeds > INT16_MAX ? INT16_MAX : line_feeds);
  if (c < 0) {
    state->current = -1;
    state->previous = previous;
    return 0;
  }

  const int limit = size - 2;
  const int empty_lines_end = state->empty_lines_end;
  int stored = 0;
  // Every byte stored is added to the fingerprint as it goes in.
  fingerprint h = 0;
  auto store = [&](int byte) {
    buffer[stored++] = static_cast<char>(byte);
    h = fingerprint_blocks::add_byte(h, static_cast<unsigned char>(byte));
  };
  for (;;) {
    if (c < 0)
      break;
    if (stored >= limit) {
      // Whatever it is: a 0 here ends the text early, and so its sum.
      buffer[stored++] = static_cast<char>(c);
      if (c != 0)
        h = fingerprint_blocks::add_byte(h, static_cast<unsigned char>(c));
      break;
    }
    if (is_mark(c)) {
      decision d = decide_end(c, buffer, stored, stream);
      if (d == end_here) {
        store(c);
        break;
      }
      if (d == go_on_after_abbreviation) {
        // The period stays, and one space stands for the dropped blank; the
        // last letter remains the previous significant byte.
        store(c);
        c = ' ';
      }
    } else if (c == '\n' && empty_lines_end && previous == '\n') {
      unread_byte(stream, c);
      break;
    }
    if (is_text(c)) {
      store(c);
      previous = c;
    } else {
      if (stored > 0 && stored < limit && buffer[stored - 1] != ' ') {
        store(' ');
      }
      if (c == '\n')
        previous = c;
    }
    if (stored > 0) {
      int ended_by;
      stored = copy_plain_run(buffer, stored, limit, stream, &previous, &h,
                              &ended_by);
      if (ended_by != 0) {
        c = ended_by;
        break;
      }
    }
    c = read_byte(stream);
  }
  buffer[stored] = '\0';
  state->current = c;
  state->previous = previous;
  state->sum = h;
  return 1;
}

}  // namespace

std::int16_t read_sentence(char* buffer, std::int16_t size, input_file* stream,
                           std::int16_t* line_feed_count) {
  scanner_state state{current_byte, previous_significant_byte, last_fingerprint,
                      !options.empty_lines_ignored};
  const std::int16_t got =
      scan_sentence(buffer, size, stream, line_feed_count, &state);
  current_byte = static_cast<std::int16_t>(state.current);
  previous_significant_byte = static_cast<std::int16_t>(state.previous);
  last_fingerprint = state.sum;
  return got;
}

std::int32_t read_sentence_fingerprints(char* buffer, std::int16_t size,
                                        input_file* stream,
                                        fingerprint* fingerprints,
                                        std::uint32_t* positions,
                                        std::int32_t count) {
  scanner_state state{current_byte, previous_significant_byte, last_fingerprint,
                      !options.empty_lines_ignored};
  std::int32_t read = 0;
  std::int16_t line_feeds;
  while (read < count &&
         scan_sentence(buffer, size, stream, &line_feeds, &state)) {
    fingerprints[read] = state.sum;
    positions[read] = static_cast<std::uint32_t>(input_file_position(stream));
    ++read;
  }
  current_byte = static_cast<std::int16_t>(state.current);
  previous_significant_byte = static_cast<std::int16_t>(state.previous);
  last_fingerprint = state.sum;
  return read;
}

fingerprint last_sentence_fingerprint() {
  return last_fingerprint;
}

void reset_sentence_scanner() {
  current_byte = 0;
  previous_significant_byte = 0;
  last_fingerprint = 0;
}
