// compare/match_recorder.h - a report_match for the engine's tests: it keeps
// every match run it receives, so tests see the runs themselves.
#ifndef COMPARE_MATCH_RECORDER_H_
#define COMPARE_MATCH_RECORDER_H_

#include <vector>

#include "run/run_state.h"

struct match_run {
  sentence_number a, b, c, d;  // a..c of f1 equal b..d of f2
  bool operator==(const match_run& other) const {
    return a == other.a && b == other.b && c == other.c && d == other.d;
  }
};

// The runs received since the last clear, in the order they came.
const std::vector<match_run>& recorded_matches();

void clear_recorded_matches();

#endif  // COMPARE_MATCH_RECORDER_H_
