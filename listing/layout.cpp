// listing/layout.cpp - lays sentences out as indented lines of at most 79
// columns, word-wrapped, sentences that end in a mark running on together.
#include "listing/layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cassert>
#include <cstdint>
#include <cstring>

#include "listing/output.h"
#include "run/run_state.h"

namespace {

constexpr int line_width = 79;
constexpr int indentation = 3;

// Characters already sent on the current line: 0 after a line end, else at
// least the indentation.
sentence_number column;

// Separators are the control bytes and the space; every other byte belongs to
// a word, 127 and the bytes from 128 up included.
inline std::uint64_t is_separator(unsigned char c) {
  return static_cast<unsigned>(c - 1) < 32u;
}

// What a sentence sends, gathered and handed to emit_text in one piece at
// the end of each layout_sentence call: the same bytes in the same order,
// without a call per byte.
char pending[4 * sentence_buffer_size];
std::size_t pending_used;

void send_pending() {
  if (pending_used == 0) return;
  pending[pending_used] = '\0';
  emit_text(pending);
  pending_used = 0;
}

// Inlined: it runs for every stretch of words, and the call cost about as
// much as the copy.
inline __attribute__((always_inline)) void send(const char* text,
                                               std::size_t length) {
  if (pending_used + length + 1 > sizeof pending) send_pending();
  std::memcpy(pending + pending_used, text, length);
  pending_used += length;
}

// One bit per byte of a sentence, set where a separator stands, so that
// words are found by counting bits rather than by a branch per byte.
constexpr int bitmap_words = (sentence_buffer_size + 63) / 64;

#if defined(__SSE2__)
// The separators among 16 bytes: 1 to 32, that is at most 32 unsigned and
// not 0.
inline std::uint64_t separators16(const unsigned char* at) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);
  return static_cast<std::uint16_t>(_mm_movemask_epi8(
      _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), low)));
}

inline std::uint64_t separators64(const unsigned char* at) {
  return separators16(at) | separators16(at + 16) << 16 |
         separators16(at + 32) << 32 | separators16(at + 48) << 48;
}
#else
inline std::uint64_t separators64(const unsigned char* at) {
  std::uint64_t word = 0;
  for (int b = 0; b < 64; ++b) word |= is_separator(at[b]) << b;
  return word;
}
#endif

// The words of a sentence, in order. A bit is set in `edges` wherever a
// byte differs from the one before it in being a separator (before the
// first byte and after the last stand separators), so the set bits are the
// words' starts and ends in turn, and each is found by one bit count.
class word_edges {
 public:
  explicit word_edges(const unsigned char* text, std::size_t n) {
    std::size_t i = 0;
    std::uint64_t carry = 1;  // the separator before the first byte
    for (; i + 64 <= n; i += 64) add(separators64(text + i), carry, i / 64);
    // The last, partial block through a zero-filled copy, so that no byte
    // past the sentence's 0 is read; past the end all are separators, so
    // the last word's end is always found.
    unsigned char tail[64] = {};
    std::memcpy(tail, text + i, n - i);
    add(separators64(tail) | ~std::uint64_t{0} << (n - i), carry, i / 64);
    last_ = i / 64;
    word_ = 0;
    pending_ = edges_[0];
  }

  // The next word's first byte and the byte after its last; false when
  // there are no more words.
  bool next(std::size_t& begin, std::size_t& end) {
    if (!pop(begin)) return false;
    pop(end);
    return true;
  }

 private:
  void add(std::uint64_t separators, std::uint64_t& carry, std::size_t at) {
    edges_[at] = separators ^ (separators << 1 | carry);
    carry = separators >> 63;
  }

  bool pop(std::size_t& at) {
    while (pending_ == 0) {
      if (++word_ > last_) return false;
      pending_ = edges_[word_];
    }
    at = word_ * 64 + static_cast<std::size_t>(__builtin_ctzll(pending_));
    pending_ &= pending_ - 1;
    return true;
  }

  std::uint64_t edges_[bitmap_words];
  std::size_t last_;          // the block that holds the end
  std::size_t word_;          // the block being read
  std::uint64_t pending_;     // its edges not yet returned
};

}  // namespace

void layout_sentence(const char* sentence) {
  if (sentence == nullptr) {
    if (column > 0) {
      emit_text("\n");
      column = 0;
    }
    return;
  }

  if (options.one_per_line) {
    send("  >", 3);
    column = indentation;
  } else if (column == 0) {
    send("   ", 3);
    column = indentation;
  } else if (column < line_width) {
    send(" ", 1);
    ++column;
  }

  const auto* text = reinterpret_cast<const unsigned char*>(sentence);
  const std::size_t length = std::strlen(sentence);
  assert(length < sentence_buffer_size);
  word_edges words(text, length);
  // Words that follow one another on a line with a single space between
  // them go out as they stand in the sentence: the stretch from
  // run_begin to run_end is copied once, when it can grow no more.
  std::size_t run_begin = 0, run_end = 0;
  auto send_run = [&]() {
    send(sentence + run_begin, run_end - run_begin);
    run_begin = run_end = 0;
  };
  // The column in a local while the words go out: the copies into the
  // pending text could otherwise be taken to change it.
  int col = column;
  std::size_t word = 0, p = 0;
  while (words.next(word, p)) {
    const int word_length = static_cast<int>(p - word);
    // A word that would reach past the last column starts a new line.
    if (col + word_length + 1 > line_width) {
      send_run();
      send("\n   ", 4);
      col = indentation;
    }
    if (col != indentation) {
      ++col;
      if (run_end != 0 && word == run_end + 1 && text[run_end] == ' ') {
        run_end = p;  // the space and the word, as they stand
      } else {
        send_run();
        send(" ", 1);
        run_begin = word;
        run_end = p;
      }
    } else {
      send_run();
      run_begin = word;
      run_end = p;
    }
    col += word_length;
  }
  column = static_cast<sentence_number>(col);
  send_run();

  // A text that ends in a mark leaves the line open for the next sentence;
  // so does an empty one.
  const unsigned char last = length > 0 ? text[length - 1] : '.';
  if (options.one_per_line || !(last == '.' || last == '?' || last == '!')) {
    send("\n", 1);
    column = 0;
  }
  send_pending();
}
