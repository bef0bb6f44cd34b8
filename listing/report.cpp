// listing/report.cpp - names the gap between two match runs by f1's sentence
// numbers and prints its sentences, which reading/ reads again.
#include "listing/report.h"

#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "listing/layout.h"
#include "listing/word_diff.h"
#include "reading/byte_classes.h"
#include "reading/document_sentences.h"
#include "screen/pager.h"
#include "screen/status_line.h"

namespace {

// The last sentences of f1 and f2 covered by the previous match run.
sentence_number last1, last2;
// 1 when Changed entries show their words marked (listing_marks_shown).
int marks_shown;

// Reads sentence `number` of a range that starts at sentence `first` of
// file `which` into the sentence buffer. Returns 1 when it starts a new
// paragraph: a blank line goes before it (never before a range's first).
int read_range_sentence(int which, sentence_number first,
                        sentence_number number) {
  sentence_number line_feeds = read_document_sentence(which, number);
  return !options.one_per_line && line_feeds >= 2 && number > first;
}

// Lays out one sentence of a range, with its words marked when `marked` is
// not null.
void lay_out_range_sentence(const char* text, int paragraph,
                            const unsigned char* marked = nullptr,
                            char mark = 0) {
  if (paragraph) {
    layout_sentence(nullptr);
    emit_text("\n");
  }
  if (marked != nullptr) {
    layout_marked_sentence(text, marked, mark);
  } else {
    layout_sentence(text);
  }
}

// Lays out sentences next..last of a range that starts at sentence `first`
// of f1 (which = 0) or f2 (which = 1), and ends the range's line.
void print_rest_of_range(int which, sentence_number first, sentence_number next,
                         sentence_number last) {
  for (int number = next; number <= last; ++number) {
    int paragraph =
        read_range_sentence(which, first, static_cast<sentence_number>(number));
    lay_out_range_sentence(sentence_buffer, paragraph);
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
std::int32_t held_words;  // in both parts

struct held_part {
  std::size_t offset;  // its sentences in held_text
  std::size_t length;
  std::int32_t words;
};
held_part held_parts[2];  // f1's part, f2's part

std::int32_t count_words(const char* text) {
  std::int32_t words = 0;
  int in_word = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;
       ++p) {
    int word_byte = is_word_byte(*p);
    words += word_byte & !in_word;
    in_word = word_byte;
  }
  return words;
}

// Lays out the held sentences of a part, each word marked where `marked`
// (a flag per word of the part) says; all unmarked when it is null. Ends
// the range's line when end_line is 1.
void show_held_part(const held_part& part, const unsigned char* marked,
                    char mark, int end_line) {
  const unsigned char* next_flags = marked;
  for (std::size_t at = part.offset; at < part.offset + part.length;) {
    const char* text = held_text + at + 1;
    lay_out_range_sentence(text, held_text[at] == '\n', next_flags, mark);
    if (marked != nullptr)
      next_flags += count_words(text);
    at += std::strlen(text) + 2;
  }
  if (end_line)
    layout_sentence(nullptr);
}

// Holds sentences first..last of file `which` as its part of the entry.
// Returns 1 when all of them fit. When one doesn't, the entry goes on
// unmarked, as it is read: what is held is shown (f1's part, and with f2's
// part "To" and what is held of it), then that sentence and the rest of the
// range as they are read; returns 0.
int hold_range(int which, sentence_number first, sentence_number last) {
  held_part& part = held_parts[which];
  part = held_part{held_bytes, 0, 0};
  for (int number = first; number <= last; ++number) {
    int paragraph =
        read_range_sentence(which, first, static_cast<sentence_number>(number));
    const std::size_t length = std::strlen(sentence_buffer);
    const std::int32_t words = count_words(sentence_buffer);
    if (held_bytes + length + 2 > max_marked_bytes ||
        held_words + words > max_marked_words) {
      show_held_part(held_parts[0], nullptr, 0, which == 1);
      if (which == 1) {
        emit_text("To\n");
        show_held_part(part, nullptr, 0, 0);
      }
      lay_out_range_sentence(sentence_buffer, paragraph);
      print_rest_of_range(which, first,
                          static_cast<sentence_number>(number + 1), last);
      return 0;
    }
    held_text[held_bytes] = paragraph ? '\n' : ' ';
    std::memcpy(held_text + held_bytes + 1, sentence_buffer, length + 1);
    held_bytes += length + 2;
    held_words += words;
    part.length += length + 2;
    part.words += words;
  }
  return 1;
}

// Lists the two parts of a Changed entry, sentences first1..last1 of f1 and
// first2..last2 of f2, with the words that f2's part drops and those it
// brings marked, or unmarked when the alignment is beyond its bounds.
void print_marked_parts(sentence_number first1, sentence_number last1,
                        sentence_number first2, sentence_number last2) {
  held_bytes = 0;
  held_words = 0;
  if (!hold_range(0, first1, last1)) {
    emit_text("To\n");
    print_sentence_range(1, first2, last2);
    return;
  }
  if (!hold_range(1, first2, last2))
    return;
  const held_part& old_part = held_parts[0];
  const held_part& new_part = held_parts[1];
  word_marks marks;
  if (align_words(held_text + old_part.offset, old_part.length,
                  held_text + new_part.offset, new_part.length, 1, &marks)) {
    assert(marks.old_words == old_part.words);
    assert(marks.new_words == new_part.words);
    show_held_part(old_part, marks.old_deleted, mark_deleted, 1);
    emit_text("To\n");
    show_held_part(new_part, marks.new_inserted, mark_inserted, 1);
  } else {
    show_held_part(old_part, nullptr, 0, 1);
    emit_text("To\n");
    show_held_part(new_part, nullptr, 0, 1);
  }
}

// A heading that carries numbers; every format is a literal, checked
// against its numbers by the compiler.
__attribute__((format(printf, 1, 2))) void emit_formatted(const char* format,
                                                          ...) {
  char heading[80];
  va_list numbers;
  va_start(numbers, format);
  std::vsnprintf(heading, sizeof heading, format, numbers);
  va_end(numbers);
  emit_text(heading);
}

void report_to_listing(void*, sentence_number a, sentence_number b,
                       sentence_number c, sentence_number d) {
  report_match(a, b, c, d);
}

}  // namespace

const match_sink listing_matches = {report_to_listing, nullptr};

void open_listing_files() {
  open_document_sentences();
  last1 = 0;
  last2 = 0;
  marks_shown = listing_marks_shown();
}

void report_match(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d) {
  int gap1 = a - last1 - 1;
  int gap2 = b - last2 - 1;

  if (console_mode)
    show_status("");

  if (gap1 > 0 && gap2 > 0) {
    emit_text("\nChanged ");
  } else if (gap1 > 0) {
    emit_text("\nDeleted ");
  } else if (gap2 > 0) {
    if (last1 != 0) {
      emit_formatted("\nInserted after sentence %d\n", last1);
    } else {
      emit_text("\nInserted before sentence 1\n");
    }
  }

  if (gap1 > 0) {
    if (gap1 == 1) {
      emit_formatted("sentence %d\n", last1 + 1);
    } else {
      emit_formatted("sentences %d-%d\n", last1 + 1, a - 1);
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
        emit_text("To\n");
      print_sentence_range(1, first2, end2);
    }
  }

  if (options.list_all && a <= c) {
    if (a == c) {
      emit_formatted("\nUnchanged sentence %d\n", a);
    } else {
      emit_formatted("\nUnchanged sentences %d-%d\n", a, c);
    }
    print_sentence_range(0, a, c);
  }

  last1 = c;
  last2 = d;

  show_status("Computing differences");
}

void close_listing_files() {
  close_document_sentences();
  show_status("");
}
