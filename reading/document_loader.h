// reading/document_loader.h - reads a document into its fingerprint array.
#ifndef READING_DOCUMENT_LOADER_H_
#define READING_DOCUMENT_LOADER_H_

#include <cstdint>

#include "run/run_state.h"

// Writes the file's line of the listing header (name padded to name_width),
// reads every sentence of the file and stores its fingerprint in *array,
// entry k for sentence k. Returns the sentence count. Every failure ends the
// run through fatal_error.
std::int16_t load_document(const char* name, fingerprint** array,
                           std::int16_t name_width);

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
