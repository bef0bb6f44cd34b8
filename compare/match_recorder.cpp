// compare/match_recorder.cpp - the recording report_match linked into the
// engine's tests in place of the listing.
#include "compare/match_recorder.h"

#include "listing/report.h"

namespace {

std::vector<match_run> matches;

}  // namespace

void report_match(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d) {
  matches.push_back(match_run{a, b, c, d});
}

const std::vector<match_run>& recorded_matches() {
  return matches;
}

void clear_recorded_matches() {
  matches.clear();
}
