// compare/middle_snake.h - the bidirectional middle-snake search.
#ifndef COMPARE_MIDDLE_SNAKE_H_
#define COMPARE_MIDDLE_SNAKE_H_

#include <cstdint>

#include "run/run_state.h"

// One element of a diagonal vector.
using diagonal_value = std::int32_t;

// The search's two diagonal vectors, at their base positions: diagonals
// -(n1 + 1) to n2 + 1 are valid indexes.
struct diagonal_vectors {
  diagonal_value* forward;  // F: the furthest x of the forward search
  diagonal_value* reverse;  // R: the lowest x of the reverse search
};

// Allocates the diagonal vectors for documents of n1 and n2 sentences,
// n1 + n2 + 3 elements each, uninitialised, for every search of the run,
// and returns them. They are kept until exit; a second call (the tests and
// the fuzzer compare many documents) gives the first one's back. When the
// memory isn't there, the run ends with "Error - not enough memory to
// process these files".
diagonal_vectors allocate_diagonal_vectors(sentence_number n1,
                                           sentence_number n2);

// Searches the region of sentences a + 1..c of f1 against b + 1..d of f2
// (a <= c, b <= d) from both ends at once, and stores the snake on which the
// searches met: sentences x_start + 1..x_end of f1 equal y_start + 1..y_end
// of f2. Returns the edit level of the meeting, or N + M when one side of
// the region is empty. Uses the diagonal vectors allocated last.
std::int16_t find_middle_snake(sentence_number a, sentence_number b,
                               sentence_number c, sentence_number d,
                               sentence_number* x_start,
                               sentence_number* y_start, sentence_number* x_end,
                               sentence_number* y_end);

// How the search follows the snakes of its many steps between edges: one
// pair at a time, or four at once where a sample of the region finds many
// equal pairs (the program's way, as_sampled); or always one of the two,
// so that the tests can check each way against the rules.
enum class snake_following { as_sampled, one_by_one, four_at_once };
void follow_snakes(snake_following way);

#endif  // COMPARE_MIDDLE_SNAKE_H_
