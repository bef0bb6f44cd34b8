// compare/middle_snake.cpp - the middle-snake search: a forward search from
// a region's start and a reverse search from its end, taking turns diagonal
// by diagonal within each edit level until they meet (after Myers, "An O(ND)
// Difference Algorithm and its Variations", with its own order of steps).
#include "compare/middle_snake.h"

#include <cassert>
#include <cstddef>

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

// Positions and diagonals in the hot loop; as wide as a pointer, so that
// indexing needs no widening.
using index = std::ptrdiff_t;

// What a search fixes at its start.
struct search_frame {
  index a, b, c, d;  // the region
  index n, m;        // its sizes
  index delta;       // the reverse search's start diagonal, m - n
  index y_offset;    // y = x + diagonal + y_offset
  diagonal_value* forward;
  diagonal_value* reverse;
  const fingerprint* f1;
  const fingerprint* f2;
};

// The diagonals that each search has stepped on so far.
struct search_ranges {
  int forward_low, forward_high, reverse_low, reverse_high;
};

enum meeting { no_meeting, forward_meeting, reverse_meeting };

// Away from the edges a forward step enters from the neighbour that reached
// further, a reverse step from the one that came back further; on a tie the
// forward step takes one sentence of f1 more, the reverse step gives one of
// f1 back.
inline index forward_entry(const diagonal_value* forward, index k) {
  return forward[k + 1] < forward[k - 1] ? forward[k - 1] : forward[k + 1] + 1;
}
inline index reverse_entry(const diagonal_value* reverse, index j) {
  return reverse[j + 1] >= reverse[j - 1] ? reverse[j - 1] - 1
                                          : reverse[j + 1];
}

inline int in_range(index value, int low, int high) {
  return low <= value && value <= high;
}

// Counts one step, polling on every 10002nd.
inline void count_step(int* polls) {
  if ((*polls)++ >= steps_before_poll) {
    poll_break();
    *polls = 0;
  }
}

// The steps on diagonals *k, *k + 2, ... below `end` when none of them is an
// edge: each takes the neighbours' entry, and what it makes and tests is
// fixed for the whole stretch by the template arguments. The step that
// would have to poll is left undone. On return *k is the diagonal of the
// meeting step or of the first step not made; *x and *entry are where the
// last snake ended and began.
template <bool forward_steps, bool forward_test, bool reverse_steps,
          bool reverse_test>
meeting take_inner_steps(const search_frame& s, index* k_io, index end,
                         int* polls, index* x_out, index* entry_out) {
  // Local copies, so that stores into the vectors can't be taken to change
  // them.
  const index a = s.a, b = s.b, c = s.c, d = s.d;
  diagonal_value* const forward = s.forward;
  diagonal_value* const reverse = s.reverse;
  const fingerprint* const f1 = s.f1;
  const fingerprint* const f2 = s.f2;

  const index first = *k_io;
  const index before_poll =
      first + 2 * static_cast<index>(steps_before_poll - *polls);
  if (before_poll < end) end = before_poll;
  index k = first;
  index j = k + s.delta;
  index shift = k + s.y_offset;          // y - x on diagonal k
  index reverse_shift = j + s.y_offset;  // y - x on diagonal j
  index x = 0, entry = 0;
  meeting met = no_meeting;
  for (; k < end; k += 2, j += 2, shift += 2, reverse_shift += 2) {
    if (forward_steps) {
      x = entry = forward_entry(forward, k);
      while (x < c && x + shift < d && f1[x + 1] == f2[x + shift + 1]) ++x;
      forward[k] = static_cast<diagonal_value>(x);
      if (forward_test && x >= reverse[k]) {
        met = forward_meeting;
        break;
      }
    }
    if (reverse_steps) {
      x = entry = reverse_entry(reverse, j);
      while (x > a && x + reverse_shift > b && f1[x] == f2[x + reverse_shift]) {
        --x;
      }
      reverse[j] = static_cast<diagonal_value>(x);
      if (reverse_test && forward[j] >= x) {
        met = reverse_meeting;
        break;
      }
    }
  }
  *polls += static_cast<int>((k - first) / 2) + (met != no_meeting);
  *k_io = k;
  *x_out = x;
  *entry_out = entry;
  return met;
}

// The steps on diagonals *k, *k + 2, ... below `end`, none of them an edge
// of the level or of the region. No range grows there: the level before
// has stepped on both neighbours of each of these diagonals, and the ranges
// have no gaps. So the stretch falls into parts in which each meeting test
// applies either to every step or to none, and each part is taken by the
// matching form of take_inner_steps.
meeting take_steps_between_edges(const search_frame& s,
                                 const search_ranges& r, index* k, index end,
                                 int* polls, index* x, index* entry) {
  const int forward_inside = *k >= -s.n && *k <= s.m;
  const int reverse_inside = *k >= -s.m && *k <= s.n;
  // Where a meeting test starts or stops applying.
  const index turns[] = {r.reverse_low, r.reverse_high + 1,
                         r.forward_low - s.delta, r.forward_high - s.delta + 1};
  while (*k < end) {
    if (*polls >= steps_before_poll) {
      poll_break();
      *polls = -1;  // the step about to be made counts from here to 0
    }
    index part_end = end;
    for (index turn : turns) {
      if (turn > *k && turn < part_end) part_end = turn;
    }
    const int forward_test = in_range(*k, r.reverse_low, r.reverse_high);
    const int reverse_test =
        in_range(*k + s.delta, r.forward_low, r.forward_high);
    const index last = *k + (part_end - 1 - *k) / 2 * 2;
    assert(!forward_inside || (*k > r.forward_low && last < r.forward_high));
    assert(!reverse_inside || (*k + s.delta > r.reverse_low &&
                               last + s.delta < r.reverse_high));
    (void)last;
    meeting met;
    if (forward_inside && reverse_inside) {
      if (forward_test) {
        met = reverse_test
                  ? take_inner_steps<true, true, true, true>(s, k, part_end,
                                                             polls, x, entry)
                  : take_inner_steps<true, true, true, false>(s, k, part_end,
                                                              polls, x, entry);
      } else {
        met = reverse_test
                  ? take_inner_steps<true, false, true, true>(s, k, part_end,
                                                              polls, x, entry)
                  : take_inner_steps<true, false, true, false>(
                        s, k, part_end, polls, x, entry);
      }
    } else if (forward_inside) {
      met = forward_test
                ? take_inner_steps<true, true, false, false>(s, k, part_end,
                                                             polls, x, entry)
                : take_inner_steps<true, false, false, false>(s, k, part_end,
                                                              polls, x, entry);
    } else {
      assert(reverse_inside);
      met = reverse_test
                ? take_inner_steps<false, false, true, true>(s, k, part_end,
                                                             polls, x, entry)
                : take_inner_steps<false, false, true, false>(s, k, part_end,
                                                              polls, x, entry);
    }
    if (met != no_meeting) return met;
  }
  return no_meeting;
}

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

  const search_frame s{a, b, c, d, n, m, m - n, b - a,
                       forward_diagonal, reverse_diagonal,
                       fingerprints1, fingerprints2};
  const int delta = m - n;
  const int y_offset = b - a;
  diagonal_value* const forward = s.forward;
  diagonal_value* const reverse = s.reverse;
  const fingerprint* const f1 = s.f1;
  const fingerprint* const f2 = s.f2;

  // A step on diagonal k is a forward step on k and a reverse step on
  // j = k + delta. Besides the level's own edges -e and e, a step may sit
  // on an edge of the region: where the forward search (-n, m) or the
  // reverse search (-m, n) would leave it. Steps on an edge take every
  // rule; the steps between two edges take the short path.
  const int edges[] = {-n, m, -m, n};

  search_ranges r{0, empty_range_high, delta, empty_range_high};
  int polls = search_poll_counter;  // kept local while the search runs
  int e = 0;
  index k = 0;
  index x = 0, entry = 0;  // where the last snake ended and began
  meeting met = no_meeting;

  // The first forward step enters at (a, b), the first reverse one at (c, d).
  forward[1] = static_cast<diagonal_value>(a - 1);
  reverse[delta + 1] = c;

  for (;; ++e) {
    k = -e;
    for (;;) {
      // A step with every rule, its edge tests in the order that decides
      // which neighbour a step on two edges at once enters from.
      count_step(&polls);
      if (k >= -n && k <= m) {
        if (k == -e || k == -n) {
          x = forward[k + 1] + 1;
        } else if (k == e || k == m) {
          x = forward[k - 1];
        } else {
          x = forward_entry(forward, k);
        }
        entry = x;
        for (index y = x + k + y_offset;
             x < c && y < d && f1[x + 1] == f2[y + 1]; ++y) {
          ++x;
        }
        forward[k] = static_cast<diagonal_value>(x);
        if (k < r.forward_low) {
          r.forward_low = static_cast<int>(k);
        } else if (k > r.forward_high) {
          r.forward_high = static_cast<int>(k);
        }
        if (in_range(k, r.reverse_low, r.reverse_high) && x >= reverse[k]) {
          met = forward_meeting;
          break;
        }
      }
      const index j = k + delta;
      if (j >= -n && j <= m) {
        if (k == -e || j == -n) {
          x = reverse[j + 1];
        } else if (k == e || j == m) {
          x = reverse[j - 1] - 1;
        } else {
          x = reverse_entry(reverse, j);
        }
        entry = x;
        for (index y = x + j + y_offset; x > a && y > b && f1[x] == f2[y];
             --y) {
          --x;
        }
        reverse[j] = static_cast<diagonal_value>(x);
        if (j < r.reverse_low) {
          r.reverse_low = static_cast<int>(j);
        } else if (j > r.reverse_high) {
          r.reverse_high = static_cast<int>(j);
        }
        if (in_range(j, r.forward_low, r.forward_high) && forward[j] >= x) {
          met = reverse_meeting;
          break;
        }
      }
      if (k >= e) break;

      k += 2;
      index end = e;
      for (int edge : edges) {
        if (edge >= k && edge < end) end = edge;
      }
      met = take_steps_between_edges(s, r, &k, end, &polls, &x, &entry);
      if (met != no_meeting) break;
    }
    if (met != no_meeting) break;
  }
  search_poll_counter = static_cast<std::int16_t>(polls);

  // The middle snake is the one that the meeting step has just followed.
  if (met == forward_meeting) {
    *x_start = static_cast<sentence_number>(entry);
    *x_end = static_cast<sentence_number>(x);
    *y_start = static_cast<sentence_number>(entry + k + y_offset);
    *y_end = static_cast<sentence_number>(x + k + y_offset);
  } else {
    *x_start = static_cast<sentence_number>(x);
    *x_end = static_cast<sentence_number>(entry);
    *y_start = static_cast<sentence_number>(x + k + delta + y_offset);
    *y_end = static_cast<sentence_number>(entry + k + delta + y_offset);
  }
  return static_cast<std::int16_t>(e);
}

void reset_search_poll_counter() { search_poll_counter = 0; }
