// compare/poll_schedule.h - when long work gives a pending interrupt its
// chance: poll_break on every 10002nd search step and on every 252nd
// sentence read, each counted across the whole run; and the steps of the
// searches that the alignment leaves out, counted without making them.
//
// The counts stay exact although poll_break does nothing on POSIX (an
// interrupt arrives there as a signal at once). The console's contract is
// that long work polls at these fixed intervals: on a platform where
// polling is how an interrupt gets through, the intervals are how soon a
// Ctrl-Break ends the run, so a short path that makes or leaves out work in
// bulk still counts every unit here, exactly as the rules would have.
#ifndef COMPARE_POLL_SCHEDULE_H_
#define COMPARE_POLL_SCHEDULE_H_

#include <cstdint>

#include "run/run_state.h"
#include "screen/console/console.h"

// Counts units of work and calls poll_break on every period-th.
class poll_schedule {
 public:
  explicit constexpr poll_schedule(int period) : period_(period) {}

  // Counts one unit: the one that finds period - 1 units counted since the
  // last poll polls, and the count starts again from 0.
  void count_one() {
    if (counted_ >= period_ - 1) {
      poll_break();
      counted_ = 0;
    } else {
      ++counted_;
    }
  }

  // Counts `units` units at once, with every poll among them.
  void count(std::int64_t units) {
    std::int64_t until_poll = units_to_poll();
    while (units >= until_poll) {
      units -= until_poll;
      poll_break();
      counted_ = 0;
      until_poll = period_;
    }
    counted_ = static_cast<std::int16_t>(counted_ + units);
  }

  // The units up to the next poll, the polling one included: a stretch of
  // work no longer than this may count itself when it is done, and its
  // poll, if any, comes at its end.
  int units_to_poll() const {
    return period_ - counted_;
  }

  void reset() {
    counted_ = 0;
  }

 private:
  int period_;
  std::int16_t counted_ = 0;  // units since the last poll
};

// Search steps, across every search of the run; the searches left out
// count here too.
inline poll_schedule search_polls(10002);
// Sentences read by the loader, across both documents.
inline poll_schedule reading_polls(252);

// Puts the search poll counter back as at program start (for tests).
inline void reset_search_poll_counter() {
  search_polls.reset();
}

// What the search of a region of n x m sentences (n, m >= 1) in which no
// sentence of f1 equals one of f2 hands back, and how many steps it makes:
// its meeting level and its empty middle snake at (x, y), counted from the
// region's start. Costs about three of its edit levels rather than all of
// them. Uses the diagonal vectors, as a search would.
struct unmatched_search {
  std::int16_t level;
  sentence_number x, y;
  std::int64_t steps;
};
unmatched_search predict_unmatched_search(sentence_number n, sentence_number m);

// Counts on search_polls the steps that aligning a region of n x m
// sentences makes when no sentence of f1 in it equals one of f2 (its
// searches, and those of the parts it is divided into), without making
// them.
void count_unmatched_alignment_steps(int n, int m);

#endif  // COMPARE_POLL_SCHEDULE_H_
