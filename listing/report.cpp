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

// A document read again for the listing, forwards only.
struct listing_file {
  input_file* stream;
  // Sentences read or passed over: the next read is sentence read_cursor + 1.
  sentence_number read_cursor;
  // The load's record, where the sentences before a range can be passed
  // over by their positions; null where they are read through.
  const loaded_document* positions_from;
  int passed_over;  // 1 once a sentence was passed over unread
};

// listing[0] reads f1, listing[1] f2.
listing_file listing[2];
// The last sentences of f1 and f2 covered by the previous match run.
sentence_number last1, last2;

[[noreturn]] void document_changed(int which) {
  fatal_error("Error - file " + std::string(file_name[which]) +
                  " changed during the comparison",
              false);
}

// Reads the next sentence of file `which` into the sentence buffer and
// checks it against the fingerprint loaded for that number, so that a
// document edited since loading can't put foreign text under our numbers.
// Returns its line-feed count.
sentence_number read_next_sentence(int which) {
  listing_file& file = listing[which];
  sentence_number line_feeds = 0;
  if (!read_sentence(sentence_buffer, sentence_buffer_size, file.stream,
                     &line_feeds)) {
    document_changed(which);
  }
  const fingerprint* loaded = which == 0 ? fingerprints1 : fingerprints2;
  ++file.read_cursor;
  if (last_sentence_fingerprint() != loaded[file.read_cursor]) {
    document_changed(which);
  }
  return line_feeds;
}

// Moves file `which` on to the end of sentence `last`. A seek lands where
// the loader stood after that sentence, its pushed-back byte not yet read,
// so the same bytes follow as when reading on; the scanner's state carried
// from elsewhere changes only the next sentence's line-feed count, which the
// first sentence of a range never consults. Sentences passed over by
// position go unread: the file's identity, checked at reopening and at the
// end, stands in for their fingerprints.
void pass_over_sentences(int which, sentence_number last) {
  listing_file& file = listing[which];
  if (file.read_cursor >= last) return;
  if (file.positions_from != nullptr) {
    seek_input_file(file.stream, file.positions_from->positions[last]);
    file.read_cursor = last;
    file.passed_over = 1;
    return;
  }
  while (file.read_cursor < last) read_next_sentence(which);
}

// Lays out sentences first..last of f1 (which = 0) or f2 (which = 1).
void print_sentence_range(int which, sentence_number first,
                          sentence_number last) {
  pass_over_sentences(which, static_cast<sentence_number>(first - 1));
  sentence_number& read_cursor = listing[which].read_cursor;
  while (read_cursor < last) {
    int paragraph = read_cursor >= first;
    sentence_number line_feeds = read_next_sentence(which);
    if (!options.one_per_line && line_feeds >= 2 && paragraph) {
      layout_sentence(nullptr);
      emit_text("\n");
    }
    layout_sentence(sentence_buffer);
  }
  layout_sentence(nullptr);
}

void emit_formatted(const char* format, int first, int second = 0) {
  char heading[80];
  std::snprintf(heading, sizeof heading, format, first, second);
  emit_text(heading);
}

}  // namespace

void open_listing_files() {
  for (int which = 0; which < 2; ++which) {
    input_file* stream = open_input_file(file_name[which]);
    if (stream == nullptr) {
      fatal_error("Error - file " + std::string(file_name[which]) +
                      " wasn't found",
                  false);
    }
    listing[which] = listing_file{stream, 0, nullptr, 0};
    const loaded_document* loaded =
        find_loaded_document(which == 0 ? fingerprints1 : fingerprints2);
    if (loaded != nullptr && loaded->seekable) {
      // The positions hold only in the file as it was loaded.
      if (!input_file_unchanged(stream, loaded->identity)) {
        document_changed(which);
      }
      listing[which].positions_from = loaded;
    }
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

void close_listing_files() {
  for (int which = 0; which < 2; ++which) {
    listing_file& file = listing[which];
    if (file.stream == nullptr) continue;
    // A change since loading that no sentence read has shown may still lie
    // in a sentence passed over.
    if (file.passed_over &&
        !input_file_unchanged(file.stream, file.positions_from->identity)) {
      document_changed(which);
    }
    close_input_file(file.stream);
    file.stream = nullptr;
  }
  show_status("");
}
