// compare/poll_schedule.cpp - the steps of searches that are left out:
// where a search of a region without equal pairs meets, and how many steps
// it and the searches of its parts make.
#include "compare/poll_schedule.h"

#include <climits>

#include "bench/step_counts.h"

namespace {

// Values that no step stores: below every forward x and above every reverse
// x, for the diagonals that the prediction has not stepped on yet. With them
// one entry rule serves the edges of the level and of the region, and a
// meeting test needs no range.
constexpr diagonal_value below_every_x = INT_MIN / 2;
constexpr diagonal_value above_every_x = INT_MAX / 2;

// The steps that aligning a region of n x m sentences makes when it shares
// nothing: its searches, and those of its parts, all go as
// predict_unmatched_search says.
std::int64_t unmatched_alignment_steps(int n, int m) {
  std::int64_t steps = 0;
  while (n > 0 && m > 0) {
    const unmatched_search s = predict_unmatched_search(
        static_cast<sentence_number>(n), static_cast<sentence_number>(m));
    steps += s.steps;
    if (s.level <= 1)
      break;
    steps += unmatched_alignment_steps(s.x, s.y);
    n -= s.x;
    m -= s.y;
  }
  return steps;
}

}  // namespace

unmatched_search predict_unmatched_search(sentence_number n_sentences,
                                          sentence_number m_sentences) {
  // Without a single equal pair no snake has any length, so the path to
  // diagonal k in level e ends at x = (e - k) / 2 forwards and at
  // x = n - (e + k - delta) / 2 backwards, and the two can only meet once
  // the levels of both add up to n + m, in level (n + m + 1) / 2 at the
  // earliest. The vectors are set as the search would have left them two
  // levels before that, and the rest is stepped as the search steps it.
  const int n = n_sentences;
  const int m = m_sentences;
  const int delta = m - n;
  diagonal_value* const forward = forward_diagonal;
  diagonal_value* const reverse = reverse_diagonal;
  for (int k = -n - 1; k <= m + 1; ++k) {
    forward[k] = below_every_x;
    reverse[k] = above_every_x;
  }
  int first = (n + m + 1) / 2 - 2;
  std::int64_t steps;
  if (first < 1) {
    first = 0;
    forward[1] = -1;
    reverse[delta + 1] = n;
    steps = 0;
  } else {
    const int done = first - 1;  // the last level set from the formulas
    const int low = -done > -n ? -done : -n;
    const int high = done < m ? done : m;
    for (int k = low; k <= high; ++k) {
      const int level = ((k ^ done) & 1) ? done - 1 : done;
      forward[k] = (level - k) / 2;
    }
    const int rlow = delta - done > -n ? delta - done : -n;
    const int rhigh = delta + done < m ? delta + done : m;
    for (int j = rlow; j <= rhigh; ++j) {
      const int k = j - delta;
      const int level = ((k ^ done) & 1) ? done - 1 : done;
      reverse[j] = n - (level + k) / 2;
    }
    steps = static_cast<std::int64_t>(done + 1) * (done + 2) / 2;
  }
  const unsigned diagonals = static_cast<unsigned>(n + m);
  for (int e = first;; ++e) {
    for (int k = -e; k <= e; k += 2) {
      ++steps;
      if (static_cast<unsigned>(k + n) <= diagonals) {
        const int from_below = forward[k - 1];
        const int from_above = forward[k + 1];
        const int x = from_above < from_below ? from_below : from_above + 1;
        forward[k] = x;
        if (x >= reverse[k]) {
          return {static_cast<std::int16_t>(e), static_cast<sentence_number>(x),
                  static_cast<sentence_number>(x + k), steps};
        }
      }
      const int j = k + delta;
      if (static_cast<unsigned>(j + n) <= diagonals) {
        const int from_below = reverse[j - 1];
        const int from_above = reverse[j + 1];
        const int x = from_above >= from_below ? from_below - 1 : from_above;
        reverse[j] = x;
        if (forward[j] >= x) {
          return {static_cast<std::int16_t>(e), static_cast<sentence_number>(x),
                  static_cast<sentence_number>(x + j), steps};
        }
      }
    }
  }
}

void count_unmatched_alignment_steps(int n, int m) {
  const std::int64_t steps = unmatched_alignment_steps(n, m);
  count_bench_steps_left_out(steps);
  search_polls.count(steps);
}
