// compare/middle_snake.cpp - the middle-snake search: a forward search from
// a region's start and a reverse search from its end, taking turns diagonal
// by diagonal within each edit level until they meet (after Myers, "An O(ND)
// Difference Algorithm and its Variations", with its own order of steps).
#include "compare/middle_snake.h"

#include "listing/console/console.h"

namespace {

// Steps since the last poll_break, counted across every search of the run
// so that a long run of small searches still lets a Ctrl-Break through.
std::int16_t search_poll_counter;

// poll_break comes on every 10002nd step: the one that finds this many
// steps counted since the last poll.
constexpr int steps_before_poll = 10001;
// The high end of a range that no step has entered yet.
constexpr int empty_range_high = -32768;

}  // namespace

std::int16_t find_middle_snake(sentence_number a, sentence_number b,
                               sentence_number c, sentence_number d,
                               sentence_number* x_start,
                               sentence_number* y_start,
                               sentence_number* x_end, sentence_number* y_end) {
  const int n = c - a;
  const int m = d - b;
  if (n == 0 || m == 0) {
    *x_start = *x_end = static_cast<sentence_number>((a + c) / 2);
    *y_start = *y_end = static_cast<sentence_number>((b + d) / 2);
    return static_cast<std::int16_t>(n + m);
  }

  const int delta = m - n;
  const int y_offset = b - a;  // y = x + diagonal + y_offset
  diagonal_value* const forward = forward_diagonal;
  diagonal_value* const reverse = reverse_diagonal;
  const fingerprint* const f1 = fingerprints1;
  const fingerprint* const f2 = fingerprints2;

  // The first forward step enters at (a, b), the first reverse one at (c, d).
  forward[1] = static_cast<diagonal_value>(a - 1);
  reverse[delta + 1] = c;
  int forward_low = 0, forward_high = empty_range_high;
  int reverse_low = delta, reverse_high = empty_range_high;
  int polls = search_poll_counter;  // in a register; stored back on return

  for (int e = 0;; ++e) {
    for (int k = -e; k <= e; k += 2) {
      if (polls++ >= steps_before_poll) {
        poll_break();
        polls = 0;
      }

      if (k >= -n && k <= m) {
        int x;
        if (k == -e || k == -n) {
          x = forward[k + 1] + 1;
        } else if (k == e || k == m) {
          x = forward[k - 1];
        } else if (forward[k + 1] < forward[k - 1]) {
          x = forward[k - 1];
        } else {
          x = forward[k + 1] + 1;
        }
        int y = x + k + y_offset;
        const int x_entry = x;
        while (x < c && y < d && f1[x + 1] == f2[y + 1]) {
          ++x;
          ++y;
        }
        forward[k] = static_cast<diagonal_value>(x);
        if (k < forward_low) {
          forward_low = k;
        } else if (k > forward_high) {
          forward_high = k;
        }
        if (reverse_low <= k && k <= reverse_high && x >= reverse[k]) {
          const int length = x - x_entry;
          *x_start = static_cast<sentence_number>(x - length);
          *y_start = static_cast<sentence_number>(y - length);
          *x_end = static_cast<sentence_number>(x);
          *y_end = static_cast<sentence_number>(y);
          search_poll_counter = static_cast<std::int16_t>(polls);
          return static_cast<std::int16_t>(e);
        }
      }

      const int j = k + delta;
      if (j >= -n && j <= m) {
        int x;
        if (k == -e || j == -n) {
          x = reverse[j + 1];
        } else if (k == e || j == m) {
          x = reverse[j - 1] - 1;
        } else if (reverse[j + 1] >= reverse[j - 1]) {
          x = reverse[j - 1] - 1;
        } else {
          x = reverse[j + 1];
        }
        int y = x + j + y_offset;
        const int x_entry = x;
        while (x > a && y > b && f1[x] == f2[y]) {
          --x;
          --y;
        }
        reverse[j] = static_cast<diagonal_value>(x);
        if (j < reverse_low) {
          reverse_low = j;
        } else if (j > reverse_high) {
          reverse_high = j;
        }
        if (forward_low <= j && j <= forward_high && forward[j] >= x) {
          const int length = x_entry - x;
          *x_start = static_cast<sentence_number>(x);
          *y_start = static_cast<sentence_number>(y);
          *x_end = static_cast<sentence_number>(x + length);
          *y_end = static_cast<sentence_number>(y + length);
          search_poll_counter = static_cast<std::int16_t>(polls);
          return static_cast<std::int16_t>(e);
        }
      }
    }
  }
}

void reset_search_poll_counter() { search_poll_counter = 0; }
