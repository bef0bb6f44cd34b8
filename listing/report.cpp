// listing/report.cpp - names the gap between two match runs by f1's sentence
// numbers and prints its sentences, read again from both documents.
#include "listing/report.h"

#include <cstdio>
#include <string>

#include "listing/layout.h"
#include "listing/output.h"
#include "reading/document_loader.h"
#include "reading/input_file.h"
#include "reading/sentence_scanner.h"
#include "run/fatal_error.h"

namespace {

// Stream 0 reads f1, stream 1 f2, each once from start to end.
input_file* listing_stream[2];
// Sentences already read from each stream: the next read is sentence
// read_cursor + 1.
sentence_number read_cursor[2];
// The last sentences of f1 and f2 covered by the previous match run.
sentence_number last1, last2;

[[noreturn]] void document_changed(int which) {
  fatal_error("Error - file " + std::string(file_name[which]) +
                  " changed during the comparison",
              false);
}

// Reads the next sentence of stream `which` into the sentence buffer and
// checks it against the fingerprint loaded for that number, so that a
// document edited since loading can't put foreign text under our numbers.
// Returns its line-feed count.
sentence_number read_next_sentence(int which) {
  sentence_number line_feeds = 0;
  if (!read_sentence(sentence_buffer, sentence_buffer_size,
                     listing_stream[which], &line_feeds)) {
    document_changed(which);
  }
  const fingerprint* loaded = which == 0 ? fingerprints1 : fingerprints2;
  ++read_cursor[which];
  if (sentence_fingerprint(sentence_buffer) != loaded[read_cursor[which]]) {
    document_changed(which);
  }
  return line_feeds;
}

void emit_formatted(const char* format, int first, int second = 0) {
  char heading[80];
  std::snprintf(heading, sizeof heading, format, first, second);
  emit_text(heading);
}

}  // namespace

void open_listing_files() {
  for (int which = 0; which < 2; ++which) {
    listing_stream[which] = open_input_file(file_name[which]);
    if (listing_stream[which] == nullptr) {
      fatal_error("Error - file " + std::string(file_name[which]) +
                      " wasn't found",
                  false);
    }
    read_cursor[which] = 0;
  }
  last1 = 0;
  last2 = 0;
}

void report_match(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d) {
  int gap1 = a - last1 - 1;
  int gap2 = b - last2 - 1;

  if (console_mode) show_status("");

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
    print_sentence_range(0, static_cast<sentence_number>(last1 + 1),
                         static_cast<sentence_number>(a - 1));
  }

  if (gap2 > 0) {
    if (gap1 > 0) emit_text("To\n");
    print_sentence_range(1, static_cast<sentence_number>(last2 + 1),
                         static_cast<sentence_number>(b - 1));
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

void print_sentence_range(int which, sentence_number first,
                          sentence_number last) {
  while (read_cursor[which] < first - 1) read_next_sentence(which);
  while (read_cursor[which] < last) {
    int paragraph = read_cursor[which] >= first;
    sentence_number line_feeds = read_next_sentence(which);
    if (!options.one_per_line && line_feeds >= 2 && paragraph) {
      layout_sentence(nullptr);
      emit_text("\n");
    }
    layout_sentence(sentence_buffer);
  }
  layout_sentence(nullptr);
}

void close_listing_files() {
  for (int which = 0; which < 2; ++which) {
    if (listing_stream[which] != nullptr) {
      close_input_file(listing_stream[which]);
    }
    listing_stream[which] = nullptr;
  }
  show_status("");
}
