// compare/alignment.h - the recursive alignment of a region.
#ifndef COMPARE_ALIGNMENT_H_
#define COMPARE_ALIGNMENT_H_

#include "run/run_state.h"

// Finds the match runs of sentences a + 1..c of f1 against b + 1..d of f2
// and hands each to report_match, in file order. Ignores a region with
// c < a or d < b.
void align_region(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d);

#endif  // COMPARE_ALIGNMENT_H_
