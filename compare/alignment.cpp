// compare/alignment.cpp - the recursive alignment: a region is divided at
// its middle snake, the part before it aligned, the snake reported, and the
// part after it aligned in turn.
#include "compare/alignment.h"

#include "compare/middle_snake.h"
#include "listing/report.h"

void align_region(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d) {
  // The part after the middle snake is taken by the loop, not by a nested
  // call: only the parts before a snake nest, so two long documents that
  // share nothing still fit the stack. Nothing is reported after the part
  // after, so the order of the runs is that of the nested form.
  for (;;) {
    if (c < a || d < b) return;
    sentence_number x_start, y_start, x_end, y_end;
    const std::int16_t level =
        find_middle_snake(a, b, c, d, &x_start, &y_start, &x_end, &y_end);
    if (level > 1) align_region(a, b, x_start, y_start);
    const int length = x_end - x_start;
    if (length >= 2 ||
        (length == 1 && fingerprints1[x_end] == fingerprints2[y_end])) {
      report_match(static_cast<sentence_number>(x_start + 1),
                   static_cast<sentence_number>(y_start + 1), x_end, y_end);
    }
    // A region met in edit level 0 or 1 is not divided: what lies beside
    // its middle snake stays unmatched.
    if (level <= 1) return;
    a = x_end;
    b = y_end;
  }
}
