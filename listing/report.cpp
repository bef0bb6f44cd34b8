// listing/report.cpp - names the gap between two match runs by f1's sentence
// numbers and prints its sentences, which reading/ reads again.
#include "listing/report.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "listing/layout.h"
#include "listing/listing_state.h"
#include "listing/moves.h"
#include "listing/word_diff.h"
#include "reading/document_sentences.h"
#include "screen/pager.h"
#include "screen/standard_output.h"
#include "screen/status_line.h"

listing_state listing_now;

namespace {

sentence_number& last1 = listing_now.report.last1;
sentence_number& last2 = listing_now.report.last2;
int& marks_shown = listing_now.report.marks_shown;
int& comparison_finished = listing_now.report.comparison_finished;
int& moves_shown = listing_now.report.moves_shown;
// The runs held in held_runs, below.
std::int32_t& held_run_count = listing_now.report.held_run_count;

// Flags for a sentence's words (at most one per two bytes): all marked, for
// a moved sentence, and none, for one that goes on a line a marked one left
// open. Both constant, so that no run writes them.
constexpr int most_sentence_words = sentence_buffer_size / 2 + 1;
struct word_flags {
  unsigned char flags[most_sentence_words];
  constexpr explicit word_flags(unsigned char flag) : flags() {
    for (unsigned char& f : flags)
      f = flag;
  }
};
constexpr word_flags all_marked(1);
const unsigned char* const every_word = all_marked.flags;
const unsigned char no_word[most_sentence_words] = {};

// The listing's own line ends and the texts between them, which hold none:
// off the console straight into standard output's block, as the layout
// puts its lines, not searched for line feeds on the way.
inline void emit_line_end() {
  if (console_mode)
    emit_text("\n", 1);
  else
    put_line_end();
}

inline void emit_line_text(const char* text, std::size_t length) {
  if (console_mode)
    emit_text(text, length);
  else
    put_line_text(text, length);
}

// A fixed text of the listing: its words, then a line end when
// `line_end` is 1.
template <std::size_t size>
inline void emit_fixed(const char (&words)[size], int line_end) {
  emit_line_text(words, size - 1);
  if (line_end)
    emit_line_end();
}

int range_has_moves(int which, sentence_number first, sentence_number last) {
  if (!moves_shown)
    return 0;
  for (sentence_number s = first; s <= last; ++s) {
    if (sentence_moved(which, s))
      return 1;
  }
  return 0;
}

// Reads sentence `number` of a range that starts at sentence `first` of
// file `which` into the sentence buffer. Returns 1 when it starts a new
// paragraph: a blank line goes before it (never before a range's first).
int read_range_sentence(int which, sentence_number first,
                        sentence_number number) {
  sentence_number line_feeds = read_document_sentence(which, number);
  return !options.one_per_line && line_feeds >= 2 && number > first;
}

// A blank line before a sentence that starts a paragraph.
void start_paragraph(int paragraph) {
  if (paragraph) {
    layout_sentence(nullptr);
    emit_line_end();
  }
}

// Lays out one sentence of a range, with its words marked when `marked` is
// not null; then returns its words (0 when unmarked).
int lay_out_range_sentence(const char* text, int paragraph,
                           const unsigned char* marked = nullptr,
                           char mark = 0) {
  start_paragraph(paragraph);
  if (marked != nullptr)
    return layout_marked_sentence(text, marked, mark);
  layout_sentence(text);
  return 0;
}

// Lays out, unmarked, the sentence just read into the sentence buffer,
// the whole of which may be read.
void lay_out_read_sentence(int paragraph) {
  start_paragraph(paragraph);
  layout_sentence(sentence_buffer, sentence_buffer_size);
}

// Lays out a sentence of a range that holds a moved one, all of its words
// marked when it is moved itself, and none otherwise: marked, so that it
// may go on a line that a moved one left open.
void lay_out_among_moves(int which, sentence_number number, const char* text,
                         int paragraph) {
  if (sentence_moved(which, number)) {
    lay_out_range_sentence(text, paragraph, every_word, mark_moved);
  } else {
    lay_out_range_sentence(text, paragraph, no_word, 0);
  }
}

// Lays out sentences next..last of a range that starts at sentence `first`
// of f1 (which = 0) or f2 (which = 1), and ends the range's line.
void print_rest_of_range(int which, sentence_number first, sentence_number next,
                         sentence_number last) {
  const int moves = range_has_moves(which, first, last);
  for (int number = next; number <= last; ++number) {
    const auto s = static_cast<sentence_number>(number);
    int paragraph = read_range_sentence(which, first, s);
    if (moves) {
      lay_out_among_moves(which, s, sentence_buffer, paragraph);
    } else {
      lay_out_read_sentence(paragraph);
    }
  }
  layout_sentence(nullptr);
}

// Lays out sentences first..last of f1 (which = 0) or f2 (which = 1).
void print_sentence_range(int which, sentence_number first,
                          sentence_number last) {
  print_rest_of_range(which, first, first, last);
}

// --- Marks: a Changed entry's two parts held until both are read --------
//
// Only while marks are shown: the words of both parts are aligned before
// either part is laid out, so f1's part waits until f2's is read. The parts
// are held in one fixed buffer; an entry beyond it is shown unmarked, as it
// is read.

// The parts' sentences, f1's first, each as a byte that says whether a
// blank line goes before it ('\n') or not (' '), its text and its 0. The
// word alignment takes the bytes around a text for blanks between words.
char held_text[max_marked_bytes];
std::size_t held_bytes;
// The words in both parts, counted only once the held text is longer than
// words_surely_within: a word takes a byte and the blank after it, so no
// shorter text holds more than max_marked_words words.
constexpr std::size_t words_surely_within = 2 * max_marked_words;
std::int32_t held_words;

struct held_part {
  std::size_t offset;  // its sentences in held_text
  std::size_t length;
  int which;              // 0 for f1, 1 for f2
  sentence_number first;  // its first sentence
  int moves;              // 1 when a sentence of the part is moved
};
held_part held_parts[2];  // f1's part, f2's part

// The sentences of both parts that are not moved, as held_text holds them,
// when a part has a moved one: a moved sentence takes no part in the word
// alignment.
char aligned_text[max_marked_bytes];

// Lays out the held sentences of a part, each word marked where `marked`
// (a flag per word of the part's sentences that are not moved) says; all
// unmarked when it is null. A moved sentence is marked whole, as moved.
// Ends the range's line when end_line is 1.
void show_held_part(const held_part& part, const unsigned char* marked,
                    char mark, int end_line) {
  const unsigned char* next_flags = marked;
  sentence_number number = part.first;
  for (std::size_t at = part.offset; at < part.offset + part.length; ++number) {
    const char* text = held_text + at + 1;
    const int paragraph = held_text[at] == '\n';
    if (part.moves && sentence_moved(part.which, number)) {
      lay_out_range_sentence(text, paragraph, every_word, mark_moved);
    } else if (marked != nullptr) {
      next_flags += lay_out_range_sentence(text, paragraph, next_flags, mark);
    } else if (part.moves) {
      lay_out_range_sentence(text, paragraph, no_word, 0);
    } else {
      lay_out_range_sentence(text, paragraph);
    }
    at += std::strlen(text) + 2;
  }
  if (end_line)
    layout_sentence(nullptr);
}

// Copies the held sentences of `part` that are not moved to `to`, as they
// are held; returns the bytes copied.
std::size_t copy_unmoved(const held_part& part, char* to) {
  std::size_t copied = 0;
  sentence_number number = part.first;
  for (std::size_t at = part.offset; at < part.offset + part.length; ++number) {
    const std::size_t length = std::strlen(held_text + at + 1) + 2;
    if (!sentence_moved(part.which, number)) {
      std::memcpy(to + copied, held_text + at, length);
      copied += length;
    }
    at += length;
  }
  return copied;
}

// Holds sentences first..last of file `which` as its part of the entry.
// Returns 1 when all of them fit. When one doesn't, the entry goes on
// unmarked, as it is read: what is held is shown (f1's part, and with f2's
// part "To" and what is held of it), then that sentence and the rest of the
// range as they are read; returns 0.
int hold_range(int which, sentence_number first, sentence_number last) {
  held_part& part = held_parts[which];
  part = held_part{held_bytes, 0, which, first,
                   range_has_moves(which, first, last)};
  for (int number = first; number <= last; ++number) {
    const auto s = static_cast<sentence_number>(number);
    int paragraph = read_range_sentence(which, first, s);
    const std::size_t length = std::strlen(sentence_buffer);
    std::int32_t words = 0;
    if (held_bytes + length + 2 > words_surely_within) {
      if (held_bytes <= words_surely_within)
        held_words = count_words(held_text, held_bytes);
      words = count_words(sentence_buffer, length);
    }
    if (held_bytes + length + 2 > max_marked_bytes ||
        held_words + words > max_marked_words) {
      show_held_part(held_parts[0], nullptr, 0, which == 1);
      if (which == 1) {
        emit_fixed("To", 1);
        show_held_part(part, nullptr, 0, 0);
      }
      if (part.moves) {
        lay_out_among_moves(which, s, sentence_buffer, paragraph);
      } else {
        lay_out_read_sentence(paragraph);
      }
      print_rest_of_range(which, first, static_cast<sentence_number>(s + 1),
                          last);
      return 0;
    }
    held_text[held_bytes] = paragraph ? '\n' : ' ';
    std::memcpy(held_text + held_bytes + 1, sentence_buffer, length + 1);
    held_bytes += length + 2;
    held_words += words;
    part.length += length + 2;
  }
  return 1;
}

// Lists the two parts of a Changed entry, sentences first1..last1 of f1 and
// first2..last2 of f2, with the words that f2's part drops and those it
// brings marked, or unmarked when the alignment is beyond its bounds; the
// moved sentences marked whole, and left out of the alignment.
void print_marked_parts(sentence_number first1, sentence_number last1,
                        sentence_number first2, sentence_number last2) {
  held_bytes = 0;
  held_words = 0;
  if (!hold_range(0, first1, last1)) {
    emit_fixed("To", 1);
    print_sentence_range(1, first2, last2);
    return;
  }
  if (!hold_range(1, first2, last2))
    return;
  const held_part& old_part = held_parts[0];
  const held_part& new_part = held_parts[1];
  const char* old_text = held_text + old_part.offset;
  const char* new_text = held_text + new_part.offset;
  std::size_t old_length = old_part.length, new_length = new_part.length;
  if (old_part.moves || new_part.moves) {
    old_length = copy_unmoved(old_part, aligned_text);
    new_length = copy_unmoved(new_part, aligned_text + old_length);
    old_text = aligned_text;
    new_text = aligned_text + old_length;
  }
  word_marks marks;
  if (align_words(old_text, old_length, new_text, new_length, 1, &marks)) {
    // The flags are laid out sentence by sentence, as the alignment counted.
    assert(marks.old_words == count_words(old_text, old_length));
    assert(marks.new_words == count_words(new_text, new_length));
    show_held_part(old_part, marks.old_deleted, mark_deleted, 1);
    emit_fixed("To", 1);
    show_held_part(new_part, marks.new_inserted, mark_inserted, 1);
  } else {
    show_held_part(old_part, nullptr, 0, 1);
    emit_fixed("To", 1);
    show_held_part(new_part, nullptr, 0, 1);
  }
}

// A heading that carries numbers, formatted here: the C library's
// formatting took several times what the rest of a heading's way out takes.
// The digits are counted first and then written from the last one back, in
// place.
char* put_decimal(char* at, int number) {
  unsigned value = static_cast<unsigned>(number);
  if (number < 0) {
    *at++ = '-';
    value = 0u - value;
  }
  int digits = 1;
  for (unsigned bound = 10; digits < 10 && value >= bound; bound *= 10)
    ++digits;
  char* end = at + digits;
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return at + digits;
}

// `words` (no line feed), then the numbers in decimal, `first` and, for a
// range, "-" and `last`, then a line end. The words are copied by their
// known size.
template <std::size_t size>
void emit_numbered(const char (&words)[size], int first, const int* last) {
  char heading[size - 1 + 2 * 11 + 1];
  std::memcpy(heading, words, size - 1);
  char* at = put_decimal(heading + size - 1, first);
  if (last != nullptr) {
    *at++ = '-';
    at = put_decimal(at, *last);
  }
  emit_line_text(heading, static_cast<std::size_t>(at - heading));
  emit_line_end();
}

template <std::size_t size>
void emit_heading(const char (&words)[size], int number) {
  emit_numbered(words, number, nullptr);
}

template <std::size_t size>
void emit_heading(const char (&words)[size], int first, int last) {
  emit_numbered(words, first, &last);
}

void report_to_listing(void*, sentence_number a, sentence_number b,
                       sentence_number c, sentence_number d) {
  report_match(a, b, c, d);
}

// The runs of the whole comparison, where the listing waits for it: at
// most one per sentence of f1, the shared start and end beside them.
match_run held_runs[max_sentences + 2];

void hold_match(void*, sentence_number a, sentence_number b, sentence_number c,
                sentence_number d) {
  assert(held_run_count < max_sentences + 2);
  held_runs[held_run_count++] = match_run{a, b, c, d};
}

}  // namespace

const match_sink listing_matches = {report_to_listing, nullptr};
const match_sink held_matches = {hold_match, nullptr};

void list_held_matches(const match_sink& listing) {
  comparison_finished = 1;
  moves_shown = find_moved_sentences(held_runs, held_run_count, fingerprints1,
                                     fingerprints2) > 0;
  for (std::int32_t k = 0; k < held_run_count; ++k) {
    const match_run& run = held_runs[k];
    listing.report(listing.context, run.a, run.b, run.c, run.d);
  }
  held_run_count = 0;
}

void open_listing_files() {
  open_document_sentences();
  last1 = 0;
  last2 = 0;
  marks_shown = listing_marks_shown();
  comparison_finished = 0;
  moves_shown = 0;
  held_run_count = 0;
  start_layout();
}

void report_match(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d) {
  int gap1 = a - last1 - 1;
  int gap2 = b - last2 - 1;

  if (console_mode)
    show_status("");

  // Every entry starts after a blank line.
  if (gap1 > 0 || gap2 > 0)
    emit_line_end();
  if (gap1 > 0 && gap2 > 0) {
    emit_fixed("Changed ", 0);
  } else if (gap1 > 0) {
    emit_fixed("Deleted ", 0);
  } else if (gap2 > 0) {
    if (last1 != 0) {
      emit_heading("Inserted after sentence ", last1);
    } else {
      emit_fixed("Inserted before sentence 1", 1);
    }
  }

  if (gap1 > 0) {
    if (gap1 == 1) {
      emit_heading("sentence ", last1 + 1);
    } else {
      emit_heading("sentences ", last1 + 1, a - 1);
    }
  }

  const auto first1 = static_cast<sentence_number>(last1 + 1);
  const auto end1 = static_cast<sentence_number>(a - 1);
  const auto first2 = static_cast<sentence_number>(last2 + 1);
  const auto end2 = static_cast<sentence_number>(b - 1);
  if (gap1 > 0 && gap2 > 0 && marks_shown) {
    print_marked_parts(first1, end1, first2, end2);
  } else {
    if (gap1 > 0)
      print_sentence_range(0, first1, end1);
    if (gap2 > 0) {
      if (gap1 > 0)
        emit_fixed("To", 1);
      print_sentence_range(1, first2, end2);
    }
  }

  if (options.list_all && a <= c) {
    emit_line_end();
    if (a == c) {
      emit_heading("Unchanged sentence ", a);
    } else {
      emit_heading("Unchanged sentences ", a, c);
    }
    print_sentence_range(0, a, c);
  }

  last1 = c;
  last2 = d;

  // Once the comparison is over, nothing is being computed.
  if (!comparison_finished)
    show_status("Computing differences");
}

void close_listing_files() {
  close_document_sentences();
  show_status("");
}
