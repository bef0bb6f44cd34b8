// reading/document_loader.h - reads a document into its fingerprint array,
// and records where its sentences end for the listing pass.
#ifndef READING_DOCUMENT_LOADER_H_
#define READING_DOCUMENT_LOADER_H_

#include <cstdint>

#include "reading/document_source.h"
#include "reading/input_file.h"
#include "run/run_state.h"

// Where a sentence's bytes end in its file: the stream position after it.
using stream_position = std::uint32_t;

// What the loader saw of a document, for the listing pass that reads it
// again: it can go straight to the sentence after entry k of `positions`,
// as long as the file still has `identity` (a private copy always has).
struct loaded_document {
  const fingerprint* fingerprints;  // the array handed back; names the load
  // Entry k (from 0) is the position after sentence k, so entry 0 is the
  // text's start. Allocated and grown with the fingerprint array, and kept as
  // long.
  stream_position* positions;
  // 1 when the positions can be sought to: the file can be (see
  // input_file_can_seek) and every position fits. 0: read it through.
  int seekable;
  file_identity identity;  // the file when loading began
  document_source source;  // what both passes read
};

// Writes the document's line of the listing header (name padded to
// name_width): before reading a file on disk, once a pipe or device is read
// into its private copy. Reads every sentence of its text (see
// open_document_text) and stores its fingerprint in *array, entry k for
// sentence k, and the position after it in its record (see
// find_loaded_document). Returns the sentence count. Every failure ends the
// run through fatal_error.
std::int16_t load_document(const char* name, fingerprint** array,
                           std::int16_t name_width);

// The record of the load that handed back `fingerprints`, one of the last
// two, or null. The listing's readings keep their streams' memory in its
// source.
loaded_document* find_loaded_document(const fingerprint* fingerprints);

// h = h * 16807 + b over the bytes of `text`, bytes from 128 up taken as
// negative, modulo 2^32.
fingerprint sentence_fingerprint(const char* text);

// The sentence capacity to grow to when sentence k arrives with `position`
// bytes of a `length`-byte file consumed: the share read so far scaled to the
// whole file, plus 2 percent and 50. Always above k, and at most 16300.
std::int32_t estimate_sentence_capacity(std::int64_t length,
                                        std::int64_t position, std::int32_t k);

// For tests: the sentence capacity that the last load_document ended with;
// its array has room for that many + 2 entries.
std::int32_t loaded_sentence_capacity();

#endif  // READING_DOCUMENT_LOADER_H_
