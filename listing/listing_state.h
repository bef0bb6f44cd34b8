// listing/listing_state.h - the few fields that every listing writes, of the
// report and of the layout, held in one object: kept apart, the two parts
// fell on two pages, and each page first touched costs a run about as much
// as several thousand instructions.
#ifndef LISTING_LISTING_STATE_H_
#define LISTING_LISTING_STATE_H_

#include <cstddef>
#include <cstdint>

#include "run/run_state.h"

struct report_state {
  // The last sentences of f1 and f2 covered by the previous match run.
  sentence_number last1, last2;
  // 1 when Changed entries show their words marked (listing_marks_shown).
  int marks_shown;
  // 1 when the whole comparison came before the listing
  // (list_held_matches), and 1 when a moved sentence was then found.
  int comparison_finished;
  int moves_shown;
  // The runs held for the listing until the comparison ends.
  std::int32_t held_run_count;
};

struct layout_state {
  // The bytes gathered for the console.
  std::size_t pending_used;
  // Characters already sent on the current line: 0 after a line end, else
  // at least the indentation.
  column_number column;
  // The mark whose stretch the current line is in, or 0: a marked sentence
  // that leaves its line open may leave it open for the next one.
  char open_mark;
};

// Within one cache line, so within one page.
struct alignas(64) listing_state {
  report_state report;
  layout_state layout;
};

// Defined with the report.
extern listing_state listing_now;

#endif  // LISTING_LISTING_STATE_H_
