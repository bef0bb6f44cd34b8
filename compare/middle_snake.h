// compare/middle_snake.h - the bidirectional middle-snake search.
#ifndef COMPARE_MIDDLE_SNAKE_H_
#define COMPARE_MIDDLE_SNAKE_H_

#include <cstdint>

#include "run/run_state.h"

// Searches the region of sentences a + 1..c of f1 against b + 1..d of f2
// (a <= c, b <= d) from both ends at once, and stores the snake on which the
// searches met: sentences x_start + 1..x_end of f1 equal y_start + 1..y_end
// of f2. Returns the edit level of the meeting, or N + M when one side of
// the region is empty. Uses the run's diagonal vectors.
std::int16_t find_middle_snake(sentence_number a, sentence_number b,
                               sentence_number c, sentence_number d,
                               sentence_number* x_start,
                               sentence_number* y_start,
                               sentence_number* x_end, sentence_number* y_end);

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

// Counts `steps` search steps, with the polls they would make, without
// making them.
void count_search_steps(std::int64_t steps);

// Puts the search poll counter back as at program start (for tests).
void reset_search_poll_counter();

#endif  // COMPARE_MIDDLE_SNAKE_H_
