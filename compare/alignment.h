// compare/alignment.h - the recursive alignment of a region.
#ifndef COMPARE_ALIGNMENT_H_
#define COMPARE_ALIGNMENT_H_

#include "run/run_state.h"

// Where match runs go as they are found, as xdiff hands its hunks to the
// emit callback it is given: report(context, a, b, c, d) takes the run of
// sentences a..c of f1 equal to b..d of f2.
struct match_sink {
  void (*report)(void* context, sentence_number a, sentence_number b,
                 sentence_number c, sentence_number d);
  void* context;
};

// Finds the match runs of sentences a + 1..c of f1 against b + 1..d of f2
// and hands each to `sink`, in file order: every run non-empty, inside the
// region, and after the one before it in both files. Ignores a region with
// c < a or d < b.
void align_region(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d, const match_sink& sink);

#endif  // COMPARE_ALIGNMENT_H_
