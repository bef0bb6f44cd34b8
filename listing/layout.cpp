// listing/layout.cpp - lays sentences out as indented lines of at most 79
// columns, word-wrapped, sentences that end in a mark running on together.
#include "listing/layout.h"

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
int is_separator(unsigned char c) { return c >= 1 && c <= 32; }

int ends_in_mark(const unsigned char* text) {
  const unsigned char* end = text;
  while (*end != 0) ++end;
  if (end == text) return 1;  // an empty text leaves the line open too
  unsigned char last = end[-1];
  return last == '.' || last == '?' || last == '!';
}

// Sends one word of `length` bytes, first on a new line when it would reach
// past the last column.
void send_word(const unsigned char* word, int length) {
  if (column + length + 1 > line_width) {
    emit_text("\n   ");
    column = indentation;
  }
  if (column != indentation) {
    emit_text(" ");
    ++column;
  }
  // Byte by byte, since the word is not 0-terminated in the sentence.
  char one[2] = {0, 0};
  for (int i = 0; i < length; ++i) {
    one[0] = static_cast<char>(word[i]);
    emit_text(one);
  }
  column = static_cast<sentence_number>(column + length);
}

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
    emit_text("  >");
    column = indentation;
  } else if (column == 0) {
    emit_text("   ");
    column = indentation;
  } else if (column < line_width) {
    emit_text(" ");
    ++column;
  }

  const auto* text = reinterpret_cast<const unsigned char*>(sentence);
  const unsigned char* p = text;
  while (*p != 0) {
    if (is_separator(*p)) {
      ++p;
      continue;
    }
    const unsigned char* word = p;
    while (*p != 0 && !is_separator(*p)) ++p;
    send_word(word, static_cast<int>(p - word));
  }

  if (options.one_per_line || !ends_in_mark(text)) {
    emit_text("\n");
    column = 0;
  }
}
