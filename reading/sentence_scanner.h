// reading/sentence_scanner.h - cuts a byte stream into sentences.
#ifndef READING_SENTENCE_SCANNER_H_
#define READING_SENTENCE_SCANNER_H_

#include <cstdint>

#include "reading/input_file.h"
#include "run/run_state.h"

// Stores the next sentence of `stream` in `buffer` (at most size - 1 bytes
// and a 0) and sets *line_feed_count to the line feeds before it. Returns 1,
// or 0 when no text byte is left; with 0 the buffer is not touched. The
// buffer lies apart from the stream and its memory. The scanner's state is
// shared by every stream it reads.
std::int16_t read_sentence(char* buffer, std::int16_t size, input_file* stream,
                           std::int16_t* line_feed_count);

// Reads up to `count` sentences as read_sentence does, each into `buffer`,
// and stores sentence i's fingerprint in fingerprints[i] and the stream
// position after it in positions[i]. Returns how many it read: fewer than
// `count` only when no text byte is left. The loader's reading, with the
// scanner's state kept from one sentence to the next.
std::int32_t read_sentence_fingerprints(char* buffer, std::int16_t size,
                                        input_file* stream,
                                        fingerprint* fingerprints,
                                        std::uint32_t* positions,
                                        std::int32_t count);

// The sentence fingerprint of the sentence that the last read_sentence
// returning 1 stored: sentence_fingerprint of its text, summed up while it
// was stored, so that the text need not be read again.
fingerprint last_sentence_fingerprint();

// Puts all of the scanner's shared state back as at program start: the bytes
// carried from one call to the next and the last sentence's fingerprint (for
// tests and fuzzing, which run many documents in one process).
void reset_sentence_scanner();

#endif  // READING_SENTENCE_SCANNER_H_
