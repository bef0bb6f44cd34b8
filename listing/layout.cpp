// listing/layout.cpp - lays sentences out as indented lines of at most 79
// columns (fewer on a narrow terminal), word-wrapped, sentences that end in
// a mark running on together.
#include "listing/layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cassert>
#include <cstdint>
#include <cstring>

#include "listing/listing_state.h"
#include "reading/byte_classes.h"
#include "run/run_state.h"
#include "screen/pager.h"
#include "screen/standard_output.h"

namespace {

constexpr int indentation = 3;

// How sentences are laid out: the columns a line may fill, 79, or on a
// narrow terminal its width less one, so that the terminal never breaks a
// line inside a word; and whether each sentence starts a line (-o).
struct layout_form {
  int width;
  int one_per_line;
};

// The form as asked now: the terminal's width at each sentence, so that a
// resize takes effect from the next one.
layout_form asked_form() {
  return {listing_columns() - 1, options.one_per_line};
}

// The form of a file's or a pipe's listing without -o, as a type: the
// layout is compiled once with it folded in, for the listing that the
// benchmark measures, and once for any form.
struct wide_form {
  static constexpr int width = 79;
  static constexpr int one_per_line = 0;
};

// What a sentence sends on the console, gathered and handed to emit_text in
// one piece at the end of each layout_sentence call: the same bytes in the
// same order, without a call per byte.
char pending[4 * sentence_buffer_size];

// The layout's state between sentences, on the listing's page.
std::size_t& pending_used = listing_now.layout.pending_used;
column_number& column = listing_now.layout.column;
char& open_mark = listing_now.layout.open_mark;

// Separators are the bytes between words: every byte that is not a word's
// but the 0 that ends the text.
inline std::uint64_t is_separator(unsigned char c) {
  return c != 0 && !is_word_byte(c);
}

void send_pending() {
  if (pending_used == 0)
    return;
  emit_text(pending, pending_used);
  pending_used = 0;
}

// Inlined: it runs for every stretch of words, and the call cost about as
// much as the copy.
inline __attribute__((always_inline)) void send(const char* text,
                                                std::size_t length) {
  if (pending_used + length > sizeof pending)
    send_pending();
  std::memcpy(pending + pending_used, text, length);
  pending_used += length;
}

// Where the layout's text goes, as a type, so that each way is compiled
// into the layout: on the console gathered for the pager, which takes a
// mark or a line feed as any other byte;
struct gathered {
  void text(const char* text, std::size_t length) {
    send(text, length);
  }
  void words(const char* text, std::size_t length, std::size_t) {
    send(text, length);
  }
  void line_end() {
    send("\n", 1);
  }
  void line_break() {
    send("\n   ", 4);
  }
  void done() {
    send_pending();
  }
};

// elsewhere straight into standard output's block, line ends as they leave,
// so that the text is copied once and never searched for them (the words
// and the spaces between them hold none). Where the next byte goes is held
// here while a sentence is laid out, and the block told at its end: kept
// in the block, it was read and written again at every piece.
class into_block {
 public:
  into_block() : at_(output_block.bytes + output_block.used) {}

  void text(const char* text, std::size_t length) {
    if (length <= room()) {
      std::memcpy(at_, text, length);
      at_ += length;
    } else {
      done();
      put_line_text_in_parts(text, length);
      at_ = output_block.bytes + output_block.used;
    }
  }
  // Words of which `readable` bytes (at least `length`) may be read: a
  // line of them is copied as a fixed number of bytes, without a call,
  // where that many may be read and the block has room for them; the bytes
  // past `length` are overwritten next or never sent.
  void words(const char* text, std::size_t length, std::size_t readable) {
    constexpr std::size_t line_bytes = 80;
    if (length <= line_bytes && readable >= line_bytes &&
        room() >= line_bytes) {
      std::memcpy(at_, text, line_bytes);
      at_ += length;
    } else {
      this->text(text, length);
    }
  }
  void line_end() {
    if (room() >= 2) {
      std::memcpy(at_, "\r\n", 2);
      at_ += 2;
    } else {
      done();
      put_line_end_in_parts();
      at_ = output_block.bytes + output_block.used;
    }
  }
  // A line end and the indentation of the next line.
  void line_break() {
    if (room() >= 5) {
      std::memcpy(at_, "\r\n   ", 5);
      at_ += 5;
    } else {
      line_end();
      text("   ", 3);
    }
  }
  void done() {
    output_block.used = static_cast<std::size_t>(at_ - output_block.bytes);
  }

 private:
  std::size_t room() const {
    return static_cast<std::size_t>(output_block.bytes + output_block.size -
                                    at_);
  }

  char* at_;
};

// One bit per byte of a sentence, set where a separator stands, so that
// words are found by counting bits rather than by a branch per byte.
constexpr int bitmap_words = (sentence_buffer_size + 63) / 64;

#if defined(__SSE2__)
// What a sentence's 16-byte pieces show, piece by piece: its word bytes, as
// bits, and the lowest byte seen so far, so that whether any separator is
// not a space is asked once, at the sentence's end.
class separator_scan {
 public:
  unsigned word_bytes16(const unsigned char* at) {
    // Adding 95 with saturation takes the word bytes, 33 to 255, to 128 or
    // more and the separators, 0 to 32, to 127 or less: one instruction
    // for what took three compares. Below a space's 127 then lie only the
    // bytes 1 to 31 (the pieces hold no 0), so the lowest byte is kept as
    // it is lifted.
    const __m128i lifted =
        _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                      _mm_set1_epi8(95));
    lowest_ = _mm_min_epu8(lowest_, lifted);
    return static_cast<unsigned>(_mm_movemask_epi8(lifted));
  }
  bool only_spaces() const {
    // Every byte at 127 or more: one more takes each to 128 or more.
    const __m128i up = _mm_adds_epu8(lowest_, _mm_set1_epi8(1));
    return _mm_movemask_epi8(up) == 0xffff;
  }

 private:
  __m128i lowest_ = _mm_set1_epi8(-1);
};
#else
class separator_scan {
 public:
  unsigned word_bytes16(const unsigned char* at) {
    unsigned bits = 0;
    for (int b = 0; b < 16; ++b) {
      const unsigned word = static_cast<unsigned>(is_word_byte(at[b]));
      bits |= word << b;
      others_ |= (word ^ 1u) & (at[b] != ' ');
    }
    return bits;
  }
  bool only_spaces() const {
    return others_ == 0;
  }

 private:
  unsigned others_ = 0;
};
#endif

// A sentence's separators, and whether its words are joined by single
// spaces, as read_sentence gives them.
struct separator_map {
  // Bit i of word i / 64: byte i is a separator. Every bit from the
  // sentence's end on is set, so the last word's end is always found.
  std::uint64_t bits[bitmap_words];
  // 1 when every separator is a space that follows a word byte: words are
  // then one space apart, with at most one space after the last.
  int single_spaced;
};

// Inlined: the unmarked layout, its hot caller, lost some 6% to the call
// when the marked layout came to use it too.
inline __attribute__((always_inline)) void map_separators(
    const unsigned char* text, std::size_t n, separator_map* map) {
  separator_scan scan;
  std::uint64_t carry = 1;     // a separator before the first byte is no join
  std::uint64_t adjacent = 0;  // separators right after a separator
  // `words`: the block's word bytes; `in_text`: its bytes before the end.
  auto add_block = [&](std::size_t block, std::uint64_t words,
                       std::uint64_t in_text) {
    const std::uint64_t separators = ~words & in_text;
    adjacent |= separators & (separators << 1 | carry);
    carry = separators >> 63;
    map->bits[block] = ~(words & in_text);
  };
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const std::uint64_t words =
        std::uint64_t{scan.word_bytes16(text + i)} |
        std::uint64_t{scan.word_bytes16(text + i + 16)} << 16 |
        std::uint64_t{scan.word_bytes16(text + i + 32)} << 32 |
        std::uint64_t{scan.word_bytes16(text + i + 48)} << 48;
    add_block(i / 64, words, ~std::uint64_t{0});
  }
  std::uint64_t words = 0;  // of the last, partial block
  for (; i + 16 <= n; i += 16) {
    words |= std::uint64_t{scan.word_bytes16(text + i)} << (i % 64);
  }
  const int rest = static_cast<int>(n - i);
  if (rest > 0) {
    if (n >= 16) {
      // The last 16 bytes of the sentence, overlapping those before them,
      // so that no byte past its 0 is read.
      const unsigned bits = scan.word_bytes16(text + n - 16);
      words |= std::uint64_t{bits >> (16 - rest)} << (i % 64);
    } else {
      // A copy filled out with spaces, which are neither word bytes nor
      // other separators.
      unsigned char tail[16];
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, text, n);
      words |= scan.word_bytes16(tail);
    }
  }
  add_block(n / 64, words, ~(~std::uint64_t{0} << (n % 64)));
  map->single_spaced = adjacent == 0 && scan.only_spaces();
}

// The first separator at or after byte p: the end of the word at p.
inline std::size_t first_separator_from(const separator_map& map,
                                        std::size_t p) {
  std::size_t block = p / 64;
  std::uint64_t bits = map.bits[block] >> (p % 64) << (p % 64);
  while (bits == 0)
    bits = map.bits[++block];
  return block * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
}

// The last separator after byte p (a word's first byte) and at or before
// byte `limit`, looked for in limit's block and the one before it; false
// when they hold none after p. A line reaches at most 76 bytes, so that p
// may lie two blocks back; a separator there is missed only behind the 64
// bytes of a word, and then the caller takes the words one by one, which
// gives the same lines.
inline bool last_separator_within(const separator_map& map, std::size_t p,
                                  std::size_t limit, std::size_t* last) {
  std::size_t block = limit / 64;
  std::uint64_t bits =
      map.bits[block] & (~std::uint64_t{0} >> (63 - limit % 64));
  if (bits == 0 && block > 0)
    bits = map.bits[--block];
  if (bits == 0)
    return false;
  *last = block * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
  return *last > p;
}

// The common case: words one space apart stand in the sentence as they go
// out, so each line is the one stretch from its first word to the last
// word that ends by the last column, the last separator within reach, and
// the word after it starts the next line. `length` is the sentence's, and
// `stop` where its last word ends. Returns the column.
template <typename form_type, typename sink>
inline __attribute__((always_inline)) int lay_out_single_spaced(
    const char* sentence, std::size_t stop, std::size_t readable,
    const separator_map& map, int col, const form_type& form, sink& out) {
  const int width = form.width;
  // The bytes that a line's words may take from its start: the first word
  // must end one byte short of that, as a space before it is counted but
  // not sent.
  const std::size_t line_bytes =
      static_cast<std::size_t>(width > indentation ? width - indentation : 0);
  std::size_t p = 0;  // the next word's first byte
  // 1 when a line end was just sent for the word at p: it goes on the new
  // line whatever its length.
  bool broken = false;
  while (p < stop) {
    std::size_t end = 0;  // the end of the line's last word
    bool whole_line;
    if (col == indentation) {
      const std::size_t limit = p + line_bytes < stop ? p + line_bytes : stop;
      whole_line = last_separator_within(map, p, limit, &end) &&
                   (end < p + line_bytes || first_separator_from(map, p) < end);
    } else {
      // Words after a space: each fits when it ends within `room`.
      const int room = width - col - 1;
      std::size_t limit = p + static_cast<std::size_t>(room > 0 ? room : 0);
      if (limit > stop)
        limit = stop;
      whole_line = room > 0 && last_separator_within(map, p, limit, &end);
    }
    if (!whole_line) {
      // One word alone: one that doesn't fit goes on the next line, a word
      // too long for any line too (after a line of the indentation alone,
      // where it would start one); or a word of 64 bytes or more hid the
      // separators before the line's end.
      end = first_separator_from(map, p);
      if (!broken && col + static_cast<int>(end - p) + 1 > width) {
        out.line_break();
        col = indentation;
      }
    }
    std::size_t from = p;
    if (col != indentation) {
      ++col;
      if (p > 0) {
        --from;  // the space before it, as it stands
      } else {
        out.text(" ", 1);
      }
    }
    out.words(sentence + from, end - from, readable - from);
    col += static_cast<int>(end - p);
    p = end + 1;
    // The word after a whole line's last doesn't fit on it.
    broken = whole_line && p < stop;
    if (broken) {
      out.line_break();
      col = indentation;
    }
  }
  return col;
}

// The words of a sentence, in order. A bit is set in `edges` wherever a
// byte differs from the one before it in being a separator (before the
// first byte stands a separator), so the set bits are the words' starts
// and ends in turn, and each is found by one bit count.
class word_edges {
 public:
  explicit word_edges(const separator_map& map, std::size_t n) {
    std::uint64_t carry = 1;  // the separator before the first byte
    last_ = n / 64;
    for (std::size_t b = 0; b <= last_; ++b) {
      const std::uint64_t separators = map.bits[b];
      edges_[b] = separators ^ (separators << 1 | carry);
      carry = separators >> 63;
    }
    word_ = 0;
    pending_ = edges_[0];
  }

  // The next word's first byte and the byte after its last; false when
  // there are no more words.
  bool next(std::size_t& begin, std::size_t& end) {
    if (!pop(begin))
      return false;
    pop(end);
    return true;
  }

 private:
  bool pop(std::size_t& at) {
    while (pending_ == 0) {
      if (++word_ > last_)
        return false;
      pending_ = edges_[word_];
    }
    at = word_ * 64 + static_cast<std::size_t>(__builtin_ctzll(pending_));
    pending_ &= pending_ - 1;
    return true;
  }

  std::uint64_t edges_[bitmap_words];
  std::size_t last_;       // the block that holds the end
  std::size_t word_;       // the block being read
  std::uint64_t pending_;  // its edges not yet returned
};

// Any separators: word by word. Words that follow one another on a line
// with a single space between them still go out as they stand in the
// sentence: the stretch from run_begin to run_end is copied once, when it
// can grow no more. Returns the column.
template <typename sink>
inline __attribute__((always_inline)) int lay_out_words(
    const char* sentence, std::size_t length, const separator_map& map, int col,
    int width, sink& out) {
  const auto* text = reinterpret_cast<const unsigned char*>(sentence);
  word_edges words(map, length);
  std::size_t run_begin = 0, run_end = 0;
  auto send_run = [&]() {
    out.text(sentence + run_begin, run_end - run_begin);
    run_begin = run_end = 0;
  };
  std::size_t word = 0, p = 0;
  while (words.next(word, p)) {
    const int word_length = static_cast<int>(p - word);
    // A word that would reach past the last column starts a new line.
    if (col + word_length + 1 > width) {
      send_run();
      out.line_break();
      col = indentation;
    }
    if (col != indentation) {
      ++col;
      if (run_end != 0 && word == run_end + 1 && text[run_end] == ' ') {
        run_end = p;  // the space and the word, as they stand
      } else {
        send_run();
        out.text(" ", 1);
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
  send_run();
  return col;
}

template <typename sink>
void end_stretch(sink& out) {
  if (open_mark == 0)
    return;
  out.text(&mark_end, 1);
  open_mark = 0;
}

void end_stretch() {
  gathered out;
  end_stretch(out);
}

// The start and the end of a sentence, inlined into the unmarked layout,
// where the start as a call cost some 0.6% of a long listing's
// instructions.
//
// The start: the indentation, or the space that separates the sentence from
// the one before it on the line.
template <typename form_type, typename sink>
inline __attribute__((always_inline)) void start_sentence(const form_type& form,
                                                          sink& out) {
  if (form.one_per_line) {
    out.text("  >", 3);
    column = indentation;
  } else if (column == 0) {
    out.text("   ", 3);
    column = indentation;
  } else if (column < form.width) {
    out.text(" ", 1);
    ++column;
  }
}

// The end: a text that ends in a mark leaves the line open for the next
// sentence; so does an empty one. A marked stretch ends with its line.
template <typename form_type, typename sink>
inline __attribute__((always_inline)) void end_sentence(
    const unsigned char* text, std::size_t length, const form_type& form,
    sink& out) {
  const unsigned char last = length > 0 ? text[length - 1] : '.';
  if (form.one_per_line || !(last == '.' || last == '?' || last == '!')) {
    end_stretch(out);
    out.line_end();
    column = 0;
  }
  out.done();
}

// Lays out an unmarked sentence in `form`.
template <typename form_type, typename sink>
inline __attribute__((always_inline)) void lay_out_unmarked(
    const char* sentence, std::size_t readable, const form_type& form) {
  assert(open_mark == 0);
  sink out;
  start_sentence(form, out);

  const auto* text = reinterpret_cast<const unsigned char*>(sentence);
  const std::size_t length = std::strlen(sentence);
  assert(length < sentence_buffer_size);
  if (readable <= length)
    readable = length + 1;
  separator_map map;
  map_separators(text, length, &map);
  // The column in a local while the words go out: the copies into the
  // pending text could otherwise be taken to change it.
  int col = column;
  if (map.single_spaced) {
    const std::size_t stop =
        length > 0 && text[length - 1] == ' ' ? length - 1 : length;
    col = lay_out_single_spaced(sentence, stop, readable, map, col, form, out);
  } else {
    col = lay_out_words(sentence, length, map, col, form.width, out);
  }
  column = static_cast<column_number>(col);
  end_sentence(text, length, form, out);
}

// Any form but the wide one; out of line, so that the wide layout stays as
// it is compiled.
template <typename sink>
__attribute__((noinline)) void lay_out_unmarked_as_asked(const char* sentence,
                                                         std::size_t readable) {
  lay_out_unmarked<layout_form, sink>(sentence, readable, asked_form());
}

// The form of a file's listing, out of line: within layout_sentence, the
// registers that it saves were saved for a line end too.
__attribute__((noinline)) void lay_out_wide(const char* sentence,
                                            std::size_t readable) {
  lay_out_unmarked<wide_form, into_block>(sentence, readable, wide_form());
}

}  // namespace

void start_layout() {
  // Written, not first read: a page first read and then written faults
  // twice. The report's part of the page has been written just before.
  pending_used = 0;
  column = 0;
  open_mark = 0;
}

void layout_sentence(const char* sentence, std::size_t readable) {
  // A marked stretch left open by the sentence before ends with its line;
  // an unmarked sentence never follows a marked one on a line, so that the
  // rest is the same whether marks are shown or not, and costs the same.
  if (sentence == nullptr) {
    if (column > 0) {
      if (open_mark != 0) {
        end_stretch();
        send_pending();
      }
      if (console_mode)
        emit_text("\n");
      else
        put_line_end();
      column = 0;
    }
    return;
  }
  // One test for both: the terminal's width may be narrow, and -o changes
  // the start and the end of every sentence.
  if (console_mode) {
    lay_out_unmarked_as_asked<gathered>(sentence, readable);
  } else if (options.one_per_line) {
    lay_out_unmarked_as_asked<into_block>(sentence, readable);
  } else {
    lay_out_wide(sentence, readable);
  }
}

// Word by word, by the plain rules, with the marks between the words; the
// words are found as the fast paths find them, and words that follow one
// another with a single space between them and no mark go out as they
// stand in the sentence, in one copy.
int layout_marked_sentence(const char* sentence, const unsigned char* marked,
                           char mark) {
  const auto* text = reinterpret_cast<const unsigned char*>(sentence);
  const std::size_t length = std::strlen(sentence);
  assert(length < sentence_buffer_size);
  separator_map map;
  map_separators(text, length, &map);
  word_edges words(map, length);
  // The word from begin to end.
  std::size_t begin = 0, end = 0;
  auto next_word = [&]() { return words.next(begin, end); };
  int more = next_word();
  // The space before the sentence belongs to a stretch that goes on into
  // it (or past it, when it has no words), and to none otherwise.
  if (more && !marked[0])
    end_stretch();
  const layout_form form = asked_form();
  gathered out;
  start_sentence(form, out);
  const int width = form.width;
  // The sentence's bytes from run_begin to run_end go out when something
  // else must go between them and the next word.
  std::size_t run_begin = 0, run_end = 0;
  auto send_run = [&]() {
    send(sentence + run_begin, run_end - run_begin);
    run_begin = run_end = 0;
  };
  int col = column;
  int w = 0;
  for (; more; ++w, more = next_word()) {
    const int word_length = static_cast<int>(end - begin);
    if (col + word_length + 1 > width) {
      send_run();
      end_stretch();
      send("\n   ", 4);
      col = indentation;
    }
    if (!marked[w] && open_mark != 0) {
      send_run();
      end_stretch();
    }
    const bool mark_before = marked[w] && open_mark != mark;
    std::size_t from = begin;
    if (col != indentation) {
      ++col;
      if (!mark_before && begin > 0 && text[begin - 1] == ' ') {
        from = begin - 1;  // the space before it, as it stands
      } else {
        send_run();
        send(" ", 1);
      }
    }
    if (mark_before) {
      send_run();
      send(&mark, 1);
      open_mark = mark;
    }
    if (run_end != 0 && run_end == from) {
      run_end = end;
    } else {
      send_run();
      run_begin = from;
      run_end = end;
    }
    col += word_length;
  }
  send_run();
  column = static_cast<column_number>(col);
  end_sentence(text, length, form, out);
  return w;
}
