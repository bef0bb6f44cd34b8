// listing/word_diff.cpp - the word diff behind the marks of a Changed entry:
// words become numbers, and a shortest edit script between the two number
// sequences is traced from the start, guided by the distances to the end
// that Myers' backward search ("An O(ND) Difference Algorithm and its
// Variations") finds, its levels replayed in reverse from a few checkpoints.
// All memory is the static arrays below (about 340 KB, touched only as far
// as an entry needs); no allocation can fail.
#include "listing/word_diff.h"

#include <cassert>
#include <cstring>

namespace {

// Positions, counts and numbers of words. 32 bits: parts of 16384 words
// and their diagonals fit with room to spare.
using word_index = std::int32_t;

inline bool is_blank(unsigned char c) {
  return c <= 32;
}

// FNV-1a, a byte at a time, so that the numbering can hash a word while it
// looks for the word's end.
constexpr std::uint32_t hash_basis = 2166136261u;
inline std::uint32_t hash_byte(std::uint32_t hash, unsigned char c) {
  return (hash ^ c) * 16777619u;
}

// --- Word numbers: equal words get equal numbers ---------------------------

// One slot of the numbering table, open addressing with linear probing; a
// word's number is the index of the slot that holds its first occurrence.
struct table_slot {
  std::uint32_t hash;
  word_index start;  // -1: empty; else the first occurrence, as an offset
                     // into the old part followed by the new one
};
constexpr word_index table_capacity = 2 * max_marked_words;  // half full

// The levels of the backward search the trace still needs, one per level of
// the replay's recursion: a search of d edits recurses at most
// ceil(log2 d) deep.
constexpr int max_depth = 10;
static_assert(1 << (max_depth - 1) >= max_marked_edits, "replay too deep");
// A level holds diagonals delta - (e + 1) to delta + (e + 1).
constexpr word_index level_span = 2 * max_marked_edits + 5;
constexpr word_index level_middle = max_marked_edits + 2;

// The table is done with before the search starts, so they share memory.
union scratch_area {
  table_slot table[table_capacity];
  word_index levels[max_depth][level_span];
};
scratch_area scratch;

word_index word_numbers[max_marked_words];  // old part's words, then new's
unsigned char word_flags[max_marked_words];

struct part {
  const unsigned char* text;
  std::size_t length;
};

// Whether the word at `word` (length bytes) is the word starting at offset
// `start` of the parts joined.
bool same_word(const unsigned char* word, std::size_t length,
               const part (&parts)[2], word_index start) {
  const part* p = &parts[0];
  std::size_t at = static_cast<std::size_t>(start);
  if (at >= p->length) {
    at -= p->length;
    p = &parts[1];
  }
  if (p->length - at < length) return false;
  const unsigned char* other = p->text + at;
  for (std::size_t i = 0; i < length; ++i) {
    if (other[i] != word[i]) return false;
  }
  return at + length == p->length || is_blank(other[length]);
}

// Numbers the words of both parts into word_numbers and sets *old_words to
// the old part's count. Returns the count of both, or -1 when that is over
// max_marked_words.
word_index number_words(const part (&parts)[2], word_index* old_words) {
  // Each word but a part's last takes a blank after it, so a table of at
  // least the bytes plus two slots is never more than half full; a full
  // size one is not either, as the count stops at half its size.
  const std::size_t bytes = parts[0].length + parts[1].length;
  word_index capacity = 16;
  while (capacity < table_capacity &&
         static_cast<std::size_t>(capacity) < bytes + 2) {
    capacity *= 2;
  }
  table_slot* table = scratch.table;
  for (word_index s = 0; s < capacity; ++s) table[s].start = -1;
  const std::uint32_t mask = static_cast<std::uint32_t>(capacity - 1);
  word_index next = 0;
  for (int which = 0; which < 2; ++which) {
    const unsigned char* text = parts[which].text;
    const std::size_t length = parts[which].length;
    const std::size_t base = which == 0 ? 0 : parts[0].length;
    for (std::size_t i = 0; i < length;) {
      while (i < length && is_blank(text[i])) ++i;
      if (i == length) break;
      if (next == max_marked_words) return -1;
      const std::size_t begin = i;
      std::uint32_t hash = hash_basis;
      do {
        hash = hash_byte(hash, text[i]);
      } while (++i < length && !is_blank(text[i]));
      assert(hash == word_hash(text + begin, i - begin));
      // Fibonacci hashing spreads the hash's high bits over the slots.
      std::uint32_t s = (hash * 2654435769u >> 16) & mask;
      while (table[s].start >= 0 &&
             (table[s].hash != hash ||
              !same_word(text + begin, i - begin, parts, table[s].start))) {
        s = (s + 1) & mask;
      }
      if (table[s].start < 0) {
        table[s].hash = hash;
        table[s].start = static_cast<word_index>(base + begin);
      }
      word_numbers[next++] = static_cast<word_index>(s);
    }
    if (which == 0) *old_words = next;
  }
  return next;
}

// --- The alignment of two number sequences ----------------------------------
//
// Points (x, y) of the edit graph: x words of a and y of b behind. Diagonal
// k holds the points with x - y = k; the end (n, m) lies on delta = n - m.
// The distance of a point is the fewest edits that lead from it to the end.
// Along a diagonal the distance never grows towards the end, so "distance
// at most e" holds for a tail of each diagonal: level e of the backward
// search gives, for every diagonal, the least x of that tail (none when
// empty). A point's distance has the parity of delta - k, so level e is
// computed on the diagonals of e's parity only and a level array keeps the
// other diagonals' values of level e - 1: in place, as Myers' V.

constexpr word_index none = INT32_MAX;

const word_index* a;
const word_index* b;
word_index n, m, delta;
std::int64_t steps;  // diagonals computed and words compared, for the bound

// The diagonals of a level array, as v[k].
inline word_index* diagonals(word_index* level) {
  return level + level_middle - delta;
}

// Level 0 in `level`: the end and the common words just before it.
void start_search(word_index* level) {
  word_index* v = diagonals(level);
  word_index x = n, y = m;
  while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) --x, --y;
  steps += n - x + 1;
  v[delta] = x;
  v[delta - 1] = v[delta + 1] = none;
}

// Turns level e - 1 in `level` into level e, or stops part way once over
// the bound on steps.
void search_level(word_index* level, word_index e) {
  word_index* v = diagonals(level);
  v[delta - e - 1] = v[delta + e + 1] = none;
  // Diagonals outside the graph stay none; lo and hi keep e's parity.
  word_index lo = delta - e, hi = delta + e;
  if (lo < -m) lo += (-m - lo + 1) / 2 * 2;
  if (hi > n) hi -= (hi - n + 1) / 2 * 2;
  for (word_index k = lo; k <= hi; k += 2) {
    word_index x = v[k];  // what level e - 2 reached
    // A deletion leads to diagonal k + 1, onto any of its points but one
    // with x = 0; an insertion to diagonal k - 1, onto any but one with
    // y = 0. With -m <= k <= n, n >= 1 and m >= 1 such a point exists.
    if (v[k + 1] != none) {
      const word_index to = v[k + 1] > 1 ? v[k + 1] : 1;
      assert(to <= n && to - (k + 1) <= m);
      if (to - 1 < x) x = to - 1;
    }
    if (v[k - 1] != none) {
      const word_index to = v[k - 1] > k ? v[k - 1] : k;
      assert(to <= n && to - (k - 1) <= m);
      if (to < x) x = to;
    }
    ++steps;
    if (x == none) continue;
    const word_index stop = x;
    word_index y = x - k;
    while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) --x, --y;
    steps += stop - x;
    v[k] = x;
    // One level can hold many long runs of equal words.
    if (steps > max_alignment_steps) return;
  }
}

// The trace follows the rule from the start: equal words are kept, and at
// a point of distance d whose words differ it deletes when the point after
// the deletion has distance d - 1. So it wants level d - 1, then d - 2 and
// so on down to 0: the levels in the reverse of the order the search makes
// them. They are made again from checkpoints, halving the range each time,
// so that only one level per halving is held (memory ~ d log d values, time
// about log2(d) / 2 searches more) instead of all d of them (d * d values).
//
// The point reached so far and where its marks go.
word_index trace_x, trace_y;
unsigned char* deleted;   // per word of a
unsigned char* inserted;  // per word of b

void follow_equal_words() {
  while (trace_x < n && trace_y < m && a[trace_x] == b[trace_y]) {
    ++trace_x, ++trace_y;
  }
}

// One edit from a point of distance `level` + 1 whose next words differ,
// with level `level` of the search in hand: the deletion when a shortest
// script goes on from the point after it, else the insertion.
void take_edit(word_index* level_array, word_index level) {
  const word_index* v = diagonals(level_array);
  const word_index x = trace_x, y = trace_y;
  const word_index k = x - y + 1;  // the deletion's diagonal
  // Points of diagonals past delta + level are all farther than level.
  if (x < n && (y == m || (k <= delta + level && v[k] <= x + 1))) {
    deleted[trace_x++] = 1;
  } else {
    inserted[trace_y++] = 1;
  }
  follow_equal_words();
}

// Hands levels hi - 1 down to lo to take_edit, in that order, with level lo
// in levels[depth]: each half of the range is computed afresh from the
// level below it, the upper half first.
bool replay_levels(word_index lo, word_index hi, int depth) {
  while (hi - lo > 1) {
    const word_index mid = lo + (hi - lo) / 2;
    assert(depth + 1 < max_depth);
    word_index* from = scratch.levels[depth];
    word_index* to = scratch.levels[depth + 1];
    const word_index first = level_middle - lo - 1;
    std::memcpy(to + first, from + first, (2 * lo + 3) * sizeof(word_index));
    for (word_index e = lo + 1; e <= mid; ++e) {
      search_level(to, e);
      if (steps > max_alignment_steps) return false;
    }
    if (!replay_levels(mid, hi, depth + 1)) return false;
    hi = mid;
  }
  take_edit(scratch.levels[depth], lo);
  return true;
}

// Marks in deleted[0..n) and inserted[0..m) (all 0 on entry) the words of
// the chosen shortest script between a[0..n) and b[0..m). Returns false,
// with the marks unfinished, when over the bounds.
bool align_sequences() {
  // A part with no words left is all edits: no search is needed.
  if (n == 0 || m == 0) {
    std::memset(deleted, 1, static_cast<std::size_t>(n));
    std::memset(inserted, 1, static_cast<std::size_t>(m));
    return true;
  }
  // Every script makes at least |delta| edits.
  const word_index least = delta < 0 ? -delta : delta;
  if (least > max_marked_edits) return false;
  word_index* level = scratch.levels[0];
  steps = 0;
  start_search(level);
  // The distance of the start: the level that first reaches (0, 0).
  word_index edits = 0;
  while (edits < least || diagonals(level)[0] != 0) {
    if (++edits > max_marked_edits) return false;
    search_level(level, edits);
    if (steps > max_alignment_steps) return false;
  }
  trace_x = trace_y = 0;
  follow_equal_words();
  if (edits > 0) {
    start_search(level);
    if (!replay_levels(0, edits, 0)) return false;
  }
  assert(trace_x == n && trace_y == m);
  return true;
}

}  // namespace

std::uint32_t word_hash(const unsigned char* word, std::size_t length) {
  std::uint32_t hash = hash_basis;
  for (std::size_t i = 0; i < length; ++i) hash = hash_byte(hash, word[i]);
  return hash;
}

int align_words(const char* old_text, std::size_t old_length,
                const char* new_text, std::size_t new_length, word_marks* out) {
  *out = word_marks{0, 0, nullptr, nullptr};
  if (old_length > max_marked_bytes ||
      new_length > max_marked_bytes - old_length) {
    return 0;
  }
  const part parts[2] = {
      {reinterpret_cast<const unsigned char*>(old_text), old_length},
      {reinterpret_cast<const unsigned char*>(new_text), new_length}};
  word_index old_words = 0;
  const word_index words = number_words(parts, &old_words);
  if (words < 0) return 0;
  const word_index new_words = words - old_words;

  std::memset(word_flags, 0, static_cast<std::size_t>(old_words + new_words));
  // Equal words at the start are kept, as the rule keeps them, and need no
  // search.
  word_index same = 0;
  while (same < old_words && same < new_words &&
         word_numbers[same] == word_numbers[old_words + same]) {
    ++same;
  }
  a = word_numbers + same;
  b = word_numbers + old_words + same;
  n = old_words - same;
  m = new_words - same;
  delta = n - m;
  deleted = word_flags + same;
  inserted = word_flags + old_words + same;
  if (!align_sequences()) return 0;
  *out = word_marks{old_words, new_words, word_flags, word_flags + old_words};
  return 1;
}
