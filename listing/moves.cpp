// listing/moves.cpp - pairs the listing's removed and added sentences by
// fingerprint: each becomes one sortable key, so that the copies of a
// sentence end up side by side in file order. All memory is the static
// arrays below (about 160 KB).
#include "listing/moves.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// A removed or added sentence as one number, whose order is the pairing's:
// the fingerprint, then removed (0) before added (1), then the entry, then
// the sentence number. Sentence numbers and entries (one per run, at most
// one run per sentence and one more) stay below 2^15.
using candidate = std::uint64_t;
constexpr int entry_shift = 16;
constexpr int side_shift = 31;

candidate candidates[max_move_candidates];
unsigned char moved[2][max_sentences + 1];

candidate make_candidate(fingerprint print, int which, std::int32_t entry,
                         sentence_number number) {
  return candidate{print} << 32 | candidate(which) << side_shift |
         candidate(entry) << entry_shift | candidate(number);
}

fingerprint print_of(candidate c) {
  return static_cast<fingerprint>(c >> 32);
}
std::int32_t entry_of(candidate c) {
  return static_cast<std::int32_t>(c >> entry_shift & 0x7fff);
}
sentence_number number_of(candidate c) {
  return static_cast<sentence_number>(c & 0xffff);
}

// Pairs the copies of one fingerprint: removed[0..removed_count) and
// added[0..added_count), each in file order. Those of one entry pair off
// first and are dropped (the lists are compacted in place); the first
// removed left then pairs with the first added left, and so on. Returns
// the pairs made.
std::int32_t pair_copies(candidate* removed, std::int32_t removed_count,
                         candidate* added, std::int32_t added_count) {
  std::int32_t i = 0, j = 0, removed_left = 0, added_left = 0;
  while (i < removed_count && j < added_count) {
    const std::int32_t removed_entry = entry_of(removed[i]);
    const std::int32_t added_entry = entry_of(added[j]);
    if (removed_entry < added_entry) {
      removed[removed_left++] = removed[i++];
    } else if (added_entry < removed_entry) {
      added[added_left++] = added[j++];
    } else {
      ++i, ++j;  // the same sentence on both sides of one entry
    }
  }
  while (i < removed_count)
    removed[removed_left++] = removed[i++];
  while (j < added_count)
    added[added_left++] = added[j++];
  const std::int32_t pairs = std::min(removed_left, added_left);
  for (std::int32_t k = 0; k < pairs; ++k) {
    assert(entry_of(removed[k]) != entry_of(added[k]));
    moved[0][number_of(removed[k])] = 1;
    moved[1][number_of(added[k])] = 1;
  }
  return pairs;
}

}  // namespace

int find_moved_sentences(const match_run* runs, std::int32_t count,
                         const fingerprint* fingerprints1,
                         const fingerprint* fingerprints2) {
  assert(count > 0 && count <= max_sentences + 2);
  // Only sentences up to the last run's end are ever asked about.
  std::memset(moved[0], 0, static_cast<std::size_t>(runs[count - 1].c) + 1);
  std::memset(moved[1], 0, static_cast<std::size_t>(runs[count - 1].d) + 1);
  std::int32_t total = 0;
  sentence_number last1 = 0, last2 = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    total += (runs[k].a - last1 - 1) + (runs[k].b - last2 - 1);
    last1 = runs[k].c;
    last2 = runs[k].d;
  }
  if (total > max_move_candidates)
    return 0;

  std::int32_t used = 0;
  last1 = last2 = 0;
  for (std::int32_t entry = 0; entry < count; ++entry) {
    const match_run& run = runs[entry];
    for (sentence_number s = static_cast<sentence_number>(last1 + 1); s < run.a;
         ++s) {
      candidates[used++] = make_candidate(fingerprints1[s], 0, entry, s);
    }
    for (sentence_number s = static_cast<sentence_number>(last2 + 1); s < run.b;
         ++s) {
      candidates[used++] = make_candidate(fingerprints2[s], 1, entry, s);
    }
    last1 = run.c;
    last2 = run.d;
  }
  std::sort(candidates, candidates + used);

  std::int32_t pairs = 0;
  for (std::int32_t start = 0; start < used;) {
    const fingerprint print = print_of(candidates[start]);
    std::int32_t added = start;
    while (added < used && print_of(candidates[added]) == print &&
           (candidates[added] >> side_shift & 1) == 0) {
      ++added;
    }
    std::int32_t end = added;
    while (end < used && print_of(candidates[end]) == print)
      ++end;
    if (added > start && end > added) {
      pairs += pair_copies(candidates + start, added - start,
                           candidates + added, end - added);
    }
    start = end;
  }
  return pairs;
}

int sentence_moved(int which, sentence_number number) {
  return moved[which][number];
}
