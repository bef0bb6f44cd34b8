// compare/middle_snake.cpp - STAND-IN until the search lands.
#include "compare/middle_snake.h"

std::int16_t find_middle_snake(sentence_number a, sentence_number b,
                               sentence_number c, sentence_number d,
                               sentence_number* x_start,
                               sentence_number* y_start,
                               sentence_number* x_end, sentence_number* y_end) {
  *x_start = *x_end = a;
  *y_start = *y_end = b;
  return static_cast<std::int16_t>((c - a) + (d - b));
}

void reset_search_poll_counter() {}
