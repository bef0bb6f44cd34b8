// run/run_state.h - the run-wide records: set once by the run driver, read
// everywhere else.
#ifndef RUN_RUN_STATE_H_
#define RUN_RUN_STATE_H_

#include <cstdint>

// Sentence numbers, counts and positions within a document.
using sentence_number = std::int16_t;
// Columns of a line, on the screen or in the listing, from 0.
using column_number = std::int16_t;
// A sentence reduced to 32 bits; compared only for equality.
using fingerprint = std::uint32_t;

constexpr int max_sentences = 16300;
constexpr int sentence_buffer_size = 2000;  // a sentence of 1999 bytes and a 0

struct run_options {
  int list_all;             // -a: list the unchanged sentences too
  int one_per_line;         // -o: every sentence on a line of its own
  int empty_lines_ignored;  // -e: empty lines don't end sentences
};

extern run_options options;
extern int console_mode;  // 1 when standard output is a character device

extern const char* file_name[2];  // f1 and f2 as typed
extern sentence_number n1, n2;    // sentence counts of f1 and f2

// Entry k is the fingerprint of sentence k, from 1 (entry 0 unused).
extern fingerprint* fingerprints1;
extern fingerprint* fingerprints2;

// The one buffer that receives every sentence read.
extern char sentence_buffer[sentence_buffer_size];

#endif  // RUN_RUN_STATE_H_
