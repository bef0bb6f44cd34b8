// reading/document_sentences.cpp - reads the loaded documents' sentences
// again for the listing, checked against their fingerprints, so that a
// document changed since loading can't put foreign text under our numbers.
#include "reading/document_sentences.h"

#include <string>

#include "reading/document_loader.h"
#include "reading/document_source.h"
#include "reading/input_file.h"
#include "reading/sentence_scanner.h"
#include "run/fatal_error.h"

namespace {

// A document read again for the listing.
struct listed_document {
  input_file* stream;
  // Sentences read or passed over: the next read is sentence read_cursor + 1.
  sentence_number read_cursor;
  // The load's record, or null: then the file is read by name from its
  // start.
  loaded_document* record;
  // The record where sentences can be gone past by their positions; null
  // where they are read through.
  const loaded_document* positions_from;
  int own_stream;   // 1: the file opened again here, closed at the end
  int passed_over;  // 1 once a sentence of that file was passed over unread
};

// listed[0] reads f1, listed[1] f2.
listed_document listed[2];

const fingerprint* loaded_fingerprints(int which) {
  return which == 0 ? fingerprints1 : fingerprints2;
}

[[noreturn]] void document_changed(int which) {
  fatal_error("Error - file " + std::string(file_name[which]) +
                  " changed during the comparison",
              false);
}

// The text from its start: the private copy, or the file opened again.
void open_text(int which) {
  listed_document& d = listed[which];
  if (d.record != nullptr) {
    d.stream = reopen_document_text(&d.record->source);
    d.own_stream = d.record->source.copy == nullptr;
  } else {
    d.stream = open_input_file(file_name[which]);
    if (d.stream == nullptr) {
      fatal_error(
          "Error - file " + std::string(file_name[which]) + " wasn't found",
          false);
    }
    d.own_stream = 1;
  }
  d.read_cursor = 0;
}

// Ends a reading of the text: a stream of a loaded file goes back to its
// record, which keeps the memory for the next opening.
void close_text(int which) {
  listed_document& d = listed[which];
  if (!d.own_stream)
    return;
  if (d.record != nullptr) {
    keep_document_text(&d.record->source, d.stream);
  } else {
    close_input_file(d.stream);
  }
}

// Reads the next sentence of document `which` into the sentence buffer and
// checks it against the fingerprint loaded for its number. Returns its
// line-feed count. Inlined: it runs for every sentence listed, and its
// call took some 10 of the 50 instructions a sentence costs here.
inline __attribute__((always_inline)) sentence_number read_next_sentence(
    int which) {
  listed_document& d = listed[which];
  sentence_number line_feeds = 0;
  if (!read_sentence(sentence_buffer, sentence_buffer_size, d.stream,
                     &line_feeds)) {
    document_changed(which);
  }
  ++d.read_cursor;
  if (last_sentence_fingerprint() != loaded_fingerprints(which)[d.read_cursor])
    document_changed(which);
  return line_feeds;
}

// Goes to the end of sentence `last`. A seek lands where the loader stood
// after that sentence, its pushed-back byte not yet read, so the same bytes
// follow as when reading on; the scanner's state carried from elsewhere
// changes only the next sentence's line-feed count. Sentences of a file
// passed over by position go unread: the file's identity, checked at
// reopening and at the end, stands in for their fingerprints. A private
// copy can't change.
void go_to_sentence_end(int which, sentence_number last) {
  listed_document& d = listed[which];
  if (d.read_cursor == last)
    return;
  if (d.positions_from != nullptr) {
    seek_input_file(d.stream, d.positions_from->positions[last]);
    d.read_cursor = last;
    d.passed_over |= d.own_stream;
    return;
  }
  if (d.read_cursor > last) {
    close_text(which);
    open_text(which);
  }
  while (d.read_cursor < last)
    read_next_sentence(which);
}

}  // namespace

void open_document_sentences() {
  for (int which = 0; which < 2; ++which) {
    listed_document& d = listed[which];
    d = listed_document{};
    d.record = find_loaded_document(loaded_fingerprints(which));
    open_text(which);
    if (d.record != nullptr && d.record->seekable) {
      // The positions hold only in the file as it was loaded; the stream
      // took the file's identity as it opened it.
      if (d.own_stream && !same_file_identity(input_file_identity(d.stream),
                                              d.record->identity)) {
        document_changed(which);
      }
      d.positions_from = d.record;
    }
  }
}

sentence_number read_document_sentence(int which, sentence_number number) {
  go_to_sentence_end(which, static_cast<sentence_number>(number - 1));
  return read_next_sentence(which);
}

void close_document_sentences() {
  for (int which = 0; which < 2; ++which) {
    listed_document& d = listed[which];
    if (d.stream == nullptr)
      continue;
    // A change since loading that no sentence read has shown may still lie
    // in a sentence passed over.
    if (d.passed_over &&
        !input_file_unchanged(d.stream, d.positions_from->identity)) {
      document_changed(which);
    }
    close_text(which);
    d.stream = nullptr;
  }
}
