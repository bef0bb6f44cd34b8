// compare/match_recorder.h - a report_match for the engine's tests: it keeps
// every match run it receives, so tests see the runs themselves.
#ifndef COMPARE_MATCH_RECORDER_H_
#define COMPARE_MATCH_RECORDER_H_

#include <vector>

#include "compare/match_run.h"

// The runs received since the last clear, in the order they came.
const std::vector<match_run>& recorded_matches();

void clear_recorded_matches();

#endif  // COMPARE_MATCH_RECORDER_H_
