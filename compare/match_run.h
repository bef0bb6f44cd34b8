// compare/match_run.h - a match run held as a value, for the code that
// collects the runs handed to a match sink: the engine's tests, the
// listing's tests and the comparison fuzzer.
#ifndef COMPARE_MATCH_RUN_H_
#define COMPARE_MATCH_RUN_H_

#include "run/run_state.h"

struct match_run {
  sentence_number a, b, c, d;  // a..c of f1 equal b..d of f2
  bool operator==(const match_run& other) const {
    return a == other.a && b == other.b && c == other.c && d == other.d;
  }
};

#endif  // COMPARE_MATCH_RUN_H_
