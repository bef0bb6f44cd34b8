// listing/word_diff_reference.h - for the tests and the fuzz target only:
// the word alignment's rules read literally, the slow way, to check the
// alignment against. The tie rule over the full table of common word
// counts, then the phrase rule absorbing one shared run at a time.
#ifndef LISTING_WORD_DIFF_REFERENCE_H_
#define LISTING_WORD_DIFF_REFERENCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct reference_marks {
  std::vector<unsigned char> deleted, inserted;
  std::size_t common;  // the longest common subsequence's length
};

// The tie rule read literally over the table: keep equal words, else
// delete where a shortest script still goes on, else insert.
inline reference_marks mark_by_table(const std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
  const std::size_t n = a.size(), m = b.size();
  // common[at(i, j)]: the longest common subsequence of a[i..] and b[j..].
  std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
  auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[at(i, j)] =
          a[i] == b[j] ? common[at(i + 1, j + 1)] + 1
                       : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
    }
  }
  reference_marks marks{std::vector<unsigned char>(n, 0),
                        std::vector<unsigned char>(m, 0), common[at(0, 0)]};
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ++i, ++j;
    } else if (i < n && common[at(i + 1, j)] == common[at(i, j)]) {
      marks.deleted[i++] = 1;
    } else {
      marks.inserted[j++] = 1;
    }
  }
  return marks;
}

// A run of words kept in both parts with no edit between them, and the
// bytes of the change before it.
struct shared_run {
  std::size_t old_first, new_first, words, length;
  std::size_t deleted_before, inserted_before;
};

// The shared runs of `marks`, which keep the words they keep in step; the
// bytes of the change after the last run go to *deleted_after and
// *inserted_after.
inline std::vector<shared_run> shared_runs(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b,
                                           const reference_marks& marks,
                                           std::size_t* deleted_after,
                                           std::size_t* inserted_after) {
  std::vector<shared_run> runs;
  std::size_t i = 0, j = 0, deleted = 0, inserted = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && marks.deleted[i]) {
      deleted += a[i++].size();
    } else if (j < b.size() && marks.inserted[j]) {
      inserted += b[j++].size();
    } else {
      shared_run run{i, j, 0, 0, deleted, inserted};
      deleted = inserted = 0;
      while (i < a.size() && j < b.size() && !marks.deleted[i] &&
             !marks.inserted[j]) {
        run.length += a[i].size();
        ++run.words, ++i, ++j;
      }
      runs.push_back(run);
    }
  }
  *deleted_after = deleted;
  *inserted_after = inserted;
  return runs;
}

// The phrase rule read literally: absorb the first shared run that it
// allows, and start again from the start until none is left.
inline void join_phrases_plainly(const std::vector<std::string>& a,
                                 const std::vector<std::string>& b,
                                 reference_marks* marks) {
  for (;;) {
    std::size_t deleted_after, inserted_after;
    const std::vector<shared_run> runs =
        shared_runs(a, b, *marks, &deleted_after, &inserted_after);
    std::size_t r = 0;
    for (; r < runs.size(); ++r) {
      const shared_run& run = runs[r];
      const bool last = r + 1 == runs.size();
      const std::size_t deleted_next =
          last ? deleted_after : runs[r + 1].deleted_before;
      const std::size_t inserted_next =
          last ? inserted_after : runs[r + 1].inserted_before;
      const bool at_an_edge = run.old_first == 0 || run.new_first == 0 ||
                              run.old_first + run.words == a.size() ||
                              run.new_first + run.words == b.size();
      if (!at_an_edge &&
          run.length <= std::max(run.deleted_before, run.inserted_before) &&
          run.length <= std::max(deleted_next, inserted_next)) {
        break;
      }
    }
    if (r == runs.size())
      return;
    for (std::size_t w = 0; w < runs[r].words; ++w) {
      marks->deleted[runs[r].old_first + w] = 1;
      marks->inserted[runs[r].new_first + w] = 1;
    }
  }
}

#endif  // LISTING_WORD_DIFF_REFERENCE_H_
