// compare/alignment.cpp - the recursive alignment: a region is divided at
// its middle snake, the part before it aligned, the snake reported, and the
// part after it aligned in turn.
#include "compare/alignment.h"

#include <cstdint>
#include <cstring>

#include "compare/middle_snake.h"

namespace {

// Below this many sentences a search costs less than the test whether the
// region shares a fingerprint.
constexpr int least_region_to_test = 64;

// Open addressing over the fingerprints of one side of a region, in a table
// of 2^bits slots for the region at hand. A test clears the flags of its
// slots, with a write that brings their page in once; the flags of a table
// are the last 2^bits of `taken`, right before the keys, so that the flags
// and keys of a small table lie in one page.
constexpr int table_bits = 15;
constexpr unsigned table_slots = 1u << table_bits;
static_assert(table_slots >= 2 * max_sentences,
              "the table holds a side of the largest region at half load");
struct slot_table {
  unsigned char before[512];  // starts `keys` 512 bytes into a page
  unsigned char taken[table_slots];
  fingerprint keys[table_slots];
};
alignas(4096) slot_table table;

// 1 when some sentence of `first`..`first + count - 1` has the fingerprint
// of one of `other`..`other + other_count - 1`; `count` is the smaller.
int shares_fingerprint(const fingerprint* first, int count,
                       const fingerprint* other, int other_count) {
  int bits = 6;
  while ((1 << bits) < 2 * count)
    ++bits;
  const unsigned mask = (1u << bits) - 1;
  const int shift = 32 - bits;
  unsigned char* const taken = table.taken + table_slots - (mask + 1);
  std::memset(taken, 0, mask + 1);
  for (int i = 0; i < count; ++i) {
    const fingerprint key = first[i];
    unsigned slot = (key * 2654435769u) >> shift;
    while (taken[slot] && table.keys[slot] != key) {
      slot = (slot + 1) & mask;
    }
    taken[slot] = 1;
    table.keys[slot] = key;
  }
  for (int i = 0; i < other_count; ++i) {
    const fingerprint key = other[i];
    unsigned slot = (key * 2654435769u) >> shift;
    while (taken[slot]) {
      if (table.keys[slot] == key)
        return 1;
      slot = (slot + 1) & mask;
    }
  }
  return 0;
}

// Most regions that share a sentence share one close to where it stands in
// the other side: a few looks there settle them without a table.
int shares_fingerprint_nearby(const fingerprint* first, int n,
                              const fingerprint* second, int m) {
  constexpr int probes = 8, reach = 32;
  for (int probe = 0; probe < probes; ++probe) {
    const fingerprint key = first[n * probe / probes];
    const int centre = m * probe / probes;
    const int low = centre > reach ? centre - reach : 0;
    const int high = centre + reach < m ? centre + reach : m;
    for (int j = low; j < high; ++j) {
      if (second[j] == key)
        return 1;
    }
  }
  return 0;
}

int region_shares_fingerprint(sentence_number a, sentence_number b,
                              sentence_number c, sentence_number d) {
  const fingerprint* first = fingerprints1 + a + 1;
  const fingerprint* second = fingerprints2 + b + 1;
  if (shares_fingerprint_nearby(first, c - a, second, d - b))
    return 1;
  if (c - a <= d - b)
    return shares_fingerprint(first, c - a, second, d - b);
  return shares_fingerprint(second, d - b, first, c - a);
}

}  // namespace

void align_region(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d, const match_sink& sink) {
  // The part after the middle snake is taken by the loop, not by a nested
  // call: only the parts before a snake nest, so two long documents that
  // share nothing still fit the stack. Nothing is reported after the part
  // after, so the order of the runs is that of the nested form.
  for (;;) {
    // A region with a side empty holds no snake: its searches, and those of
    // its halves, would only halve it again and again.
    if (c <= a || d <= b)
      return;
    // A region whose two sides share no fingerprint holds no snake, so its
    // searches, and those of all its parts, find no match run whatever they
    // do: they are left out.
    if ((c - a) + (d - b) >= least_region_to_test &&
        !region_shares_fingerprint(a, b, c, d)) {
      return;
    }
    sentence_number x_start, y_start, x_end, y_end;
    const std::int16_t level =
        find_middle_snake(a, b, c, d, &x_start, &y_start, &x_end, &y_end);
    if (level > 1)
      align_region(a, b, x_start, y_start, sink);
    const int length = x_end - x_start;
    if (length >= 2 ||
        (length == 1 && fingerprints1[x_end] == fingerprints2[y_end])) {
      sink.report(sink.context, static_cast<sentence_number>(x_start + 1),
                  static_cast<sentence_number>(y_start + 1), x_end, y_end);
    }
    // A region met in edit level 0 or 1 is not divided: what lies beside
    // its middle snake stays unmatched.
    if (level <= 1)
      return;
    a = x_end;
    b = y_end;
  }
}
