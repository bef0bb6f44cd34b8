// listing/word_diff.cpp - the word diff behind the marks of a Changed entry:
// words become numbers, and a shortest edit script between the two number
// sequences is traced from the start, guided by the distances to the end
// that Myers' backward search ("An O(ND) Difference Algorithm and its
// Variations") finds, its levels replayed in reverse from a few checkpoints.
// All memory is the static arrays below (about 690 KB, touched only as far
// as an entry needs); no allocation can fail.
#include "listing/word_diff.h"

#include <cassert>
#include <cstring>

#include "reading/byte_classes.h"

namespace {

// Positions, counts and numbers of words. 32 bits: parts of 16384 words
// and their diagonals fit with room to spare.
using word_index = std::int32_t;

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
  word_index start;  // 0: empty; else 1 + the first occurrence, as an
                     // offset into the old part followed by the new one
};
constexpr word_index table_capacity = 2 * max_marked_words;  // half full
// Empty between calls, apart from the scratch area below: each call empties
// the slots it filled, a store per word, rather than the whole table.
table_slot numbering_table[table_capacity];

// The levels of the backward search the trace still needs, one per level of
// the replay's recursion: a search of d edits recurses at most
// ceil(log2 d) deep.
constexpr int max_depth = 10;
static_assert(1 << (max_depth - 1) >= max_marked_edits, "replay too deep");
// A level holds diagonals delta - (e + 1) to delta + (e + 1).
constexpr word_index level_span = 2 * max_marked_edits + 5;
constexpr word_index level_middle = max_marked_edits + 2;

// Room for every level of a search of up to 357 edits (level e holds the
// e + 1 diagonals of its parity), beside the array the search works in.
constexpr word_index kept_room =
    table_capacity * word_index{sizeof(table_slot) / sizeof(word_index)} -
    level_span;
static_assert(358 * 359 / 2 <= kept_room && 359 * 360 / 2 > kept_room,
              "kept_room holds levels 0 to 357");

// A run of shared words for the phrase rule: words kept one after another
// in both parts, and the change before it.
struct shared_run {
  word_index old_first, new_first;  // its first word in each part
  word_index words;
  word_index length;                           // bytes of its words
  word_index deleted_before, inserted_before;  // bytes of the change before
};
// Each kept word is in both parts, so there are at most half as many runs
// as words.
constexpr word_index max_shared_runs = max_marked_words / 2 + 1;

// Each is done with before the next is needed, so they share memory.
union scratch_area {
  unsigned char parts_of[table_capacity];  // per number: 1 old, 2 new, 3 both
  struct {
    word_index work[level_span];  // the level being made
    word_index kept[kept_room];   // levels 0, 1, ... one after another
  } search;
  word_index levels[max_depth][level_span];  // the replay's
  struct {
    shared_run runs[max_shared_runs];
    word_index standing[max_shared_runs];  // runs not absorbed, a stack
  } phrases;
};
scratch_area scratch;

// The old part's words from index 1, the new part's after one more: each
// part's numbers follow a slot of its own for a sentinel.
word_index word_numbers[max_marked_words + 2];
unsigned char word_flags[max_marked_words];  // the marks, in the same order
// The bytes of the words before each word of a part, and after its last:
// the old part's from index 0, the new part's from index old words + 1.
word_index bytes_before[max_marked_words + 2];
// The search's sequences are the words both parts have; for the trace:
unsigned char unshared_before[max_marked_words + 1];  // see `pending`
unsigned char shared_flags[max_marked_words];  // marks of the shared words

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
  if (p->length - at < length)
    return false;
  const unsigned char* other = p->text + at;
  for (std::size_t i = 0; i < length; ++i) {
    if (other[i] != word[i])
      return false;
  }
  return at + length == p->length || !is_word_byte(other[length]);
}

// Up to eight bytes as a number, the first byte lowest, whatever the
// machine's byte order; missing bytes are blanks (0).
inline std::uint64_t load_bytes(const unsigned char* at, std::size_t count) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, at, count);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  bytes = __builtin_bswap64(bytes);
#endif
  return bytes;
}

// Eight bytes at a time: a byte's top bit becomes 1 for a word byte (bytes
// from 128 up have it; 33 to 127 reach it when 95 is added to their low
// seven bits, which carries into no other byte). For count_words.
inline std::uint64_t word_bytes_of(std::uint64_t bytes) {
  constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7fu;
  constexpr std::uint64_t top_bits = 0x8080808080808080u;
  constexpr std::uint64_t to_33 = 0x5f5f5f5f5f5f5f5fu;
  return (((bytes & low_bits) + to_33) | bytes) & top_bits;
}

// Numbers the words of both parts into word_numbers and sets *old_words to
// the old part's count and *numbers to a bound on the numbers. Returns the
// count of both, or -1 when that is over max_marked_words.
word_index number_words(const part (&parts)[2], word_index* old_words,
                        word_index* numbers) {
  // Each word but a part's last takes a blank after it, so a table of at
  // least the bytes plus two slots is never more than half full; a full
  // size one is not either, as the count stops at half its size.
  const std::size_t bytes = parts[0].length + parts[1].length;
  word_index capacity = 16;
  while (capacity < table_capacity &&
         static_cast<std::size_t>(capacity) < bytes + 2) {
    capacity *= 2;
  }
  *numbers = capacity;
  table_slot* table = numbering_table;
  const std::uint32_t mask = static_cast<std::uint32_t>(capacity - 1);
  word_index next = 0;
  word_index* out = word_numbers + 1;
  // The words numbered, old_count of the old part and then the new part's.
  auto empty_table = [&](word_index old_count) {
    for (word_index k = 0; k < old_count; ++k)
      table[word_numbers[1 + k]].start = 0;
    for (word_index k = old_count; k < next; ++k)
      table[word_numbers[2 + k]].start = 0;
  };
  for (int which = 0; which < 2; ++which) {
    const unsigned char* text = parts[which].text;
    const std::size_t length = parts[which].length;
    const std::size_t base = which == 0 ? 0 : parts[0].length;
    word_index* before = bytes_before + which;  // before[next], this part's
    before[next] = 0;
    for (std::size_t i = 0; i < length;) {
      while (i < length && !is_word_byte(text[i]))
        ++i;
      if (i == length)
        break;
      if (next == max_marked_words) {
        empty_table(which == 0 ? next : *old_words);
        return -1;
      }
      const std::size_t begin = i;
      std::uint32_t hash = hash_basis;
      do {
        hash = hash_byte(hash, text[i]);
      } while (++i < length && is_word_byte(text[i]));
      assert(hash == word_hash(text + begin, i - begin));
      // Fibonacci hashing spreads the hash's high bits over the slots.
      std::uint32_t s = (hash * 2654435769u >> 16) & mask;
      while (table[s].start != 0 &&
             (table[s].hash != hash ||
              !same_word(text + begin, i - begin, parts, table[s].start - 1))) {
        s = (s + 1) & mask;
      }
      if (table[s].start == 0) {
        table[s].hash = hash;
        table[s].start = static_cast<word_index>(base + begin + 1);
      }
      before[next + 1] = before[next] + static_cast<word_index>(i - begin);
      out[next++] = static_cast<word_index>(s);
    }
    if (which == 0) {
      *old_words = next;
      ++out;  // the new part's sentinel slot
    }
  }
  empty_table(*old_words);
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

// Any x above n stands for none. No search step takes more than one from a
// value, so none stays far above n through every level.
constexpr word_index none = INT32_MAX / 2;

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
  while (a[x - 1] == b[y - 1])
    --x, --y;  // a[-1] and b[-1] are sentinels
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
  if (lo < -m)
    lo += (-m - lo + 1) / 2 * 2;
  if (hi > n)
    hi -= (hi - n + 1) / 2 * 2;
  for (word_index k = lo; k <= hi; k += 2) {
    // A deletion leads to diagonal k + 1, onto any of its points but one
    // with x = 0; an insertion to diagonal k - 1, onto any but one with
    // y = 0. With -m <= k <= n, n >= 1 and m >= 1 such a point exists.
    // The least of these and of what level e - 2 reached, without tests:
    // a none stays above n.
    const word_index deletion = (v[k + 1] > 1 ? v[k + 1] : 1) - 1;
    const word_index insertion = v[k - 1] > k ? v[k - 1] : k;
    word_index x = v[k];
    if (deletion < x)
      x = deletion;
    if (insertion < x)
      x = insertion;
    if (x <= n) {
      assert(x >= 0 && x - k >= 0 && x - k <= m);
      const word_index stop = x;
      // The sentinels a[-1] and b[-1] differ from every word and each
      // other, so the run of equal words needs no other end test.
      while (a[x - 1] == b[x - k - 1])
        --x;
      steps += stop - x;
    }
    v[k] = x;
    ++steps;
    // One level can hold many long runs of equal words.
    if (steps > max_alignment_steps)
      return;
  }
}

// The trace follows the rule from the start: equal words are kept, and at
// a point of distance d whose words differ it deletes when the point after
// the deletion has distance d - 1. So it wants level d - 1, then d - 2 and
// so on down to 0: the levels in the reverse of the order the search makes
// them. When they don't all fit in kept_room, they are made again from
// checkpoints, halving the range each time, so that only one level per
// halving is held (memory ~ d log d values, time about log2(d) / 2
// searches more) instead of all d of them (d * d / 2 values).

// A level as the trace reads it: v[k] of the diagonals of the level's
// parity, from the array the search works in (shift 0, first 0) or from
// the kept levels (shift 1, first the level's lowest diagonal).
struct level_view {
  const word_index* values;
  word_index first;
  int shift;
  word_index at(word_index k) const {
    return values[(k - first) >> shift];
  }
};

// The point the trace has reached and where its marks go.
word_index trace_x, trace_y;
unsigned char* deleted;   // per word of a
unsigned char* inserted;  // per word of b
// Whether words that only the new part has stand before b[trace_y] and are
// still to be passed. Against such a word the rule deletes the old part's
// word wherever a shortest script allows it, even one equal to b[trace_y].
bool pending;

// The trace up to and through its next edit, with level `level` of the
// search in hand, from a point of distance `level` + 1.
void take_edit(level_view v, word_index level) {
  for (;;) {
    const word_index x = trace_x, y = trace_y;
    const word_index k = x - y + 1;  // the deletion's diagonal
    assert(k >= delta - level);
    // Points of diagonals past delta + level are all farther than level.
    const bool deletion =
        x < n && (y == m || (k <= delta + level && v.at(k) <= x + 1));
    if (pending && !deletion)
      pending = false;  // the new words go in
    if (!pending && x < n && y < m && a[x] == b[y]) {
      ++trace_x, ++trace_y;
      pending = unshared_before[trace_y];
    } else if (deletion) {
      deleted[trace_x++] = 1;
      return;
    } else {
      inserted[trace_y++] = 1;
      pending = unshared_before[trace_y];
      return;
    }
  }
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
      if (steps > max_alignment_steps)
        return false;
    }
    if (!replay_levels(mid, hi, depth + 1))
      return false;
    hi = mid;
  }
  take_edit(level_view{diagonals(scratch.levels[depth]), 0, 0}, lo);
  return true;
}

// Level e of the array the search works in, kept after the levels below it
// when there is room; returns whether there was.
bool keep_level(word_index e) {
  const word_index at = e * (e + 1) / 2;
  if (at + e + 1 > kept_room)
    return false;
  const word_index* v = diagonals(scratch.search.work);
  word_index* to = scratch.search.kept + at;
  for (word_index i = 0; i <= e; ++i)
    to[i] = v[delta - e + 2 * i];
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
  if (least > max_marked_edits)
    return false;
  word_index* level = scratch.search.work;
  steps = 0;
  start_search(level);
  bool all_kept = keep_level(0);
  // The distance of the start: the level that first reaches (0, 0).
  word_index edits = 0;
  while (edits < least || diagonals(level)[0] != 0) {
    if (++edits > max_marked_edits)
      return false;
    search_level(level, edits);
    if (steps > max_alignment_steps)
      return false;
    all_kept = all_kept && keep_level(edits);
  }
  trace_x = trace_y = 0;
  pending = unshared_before[0];
  if (all_kept) {
    for (word_index e = edits - 1; e >= 0; --e) {
      const level_view kept{scratch.search.kept + e * (e + 1) / 2, delta - e,
                            1};
      take_edit(kept, e);
    }
  } else {
    start_search(scratch.levels[0]);
    if (!replay_levels(0, edits, 0))
      return false;
  }
  // What is left is equal words; at distance 0 no deletion is pending.
  while (trace_x < n && trace_y < m && a[trace_x] == b[trace_y]) {
    ++trace_x, ++trace_y;
  }
  assert(trace_x == n && trace_y == m);
  return true;
}

// --- Phrases: short shared runs between changes join them ----------------

// The first flag from flags[at] on that is `value` (0 or 1), or `end`:
// eight at a time, as runs of flags are often long.
word_index next_flag(const unsigned char* flags, word_index at, word_index end,
                     unsigned char value) {
  // Bytes equal to value become non-zero.
  const std::uint64_t flip = value ? 0 : 0x0101010101010101u;
  for (; at + 8 <= end; at += 8) {
    const std::uint64_t wanted = load_bytes(flags + at, 8) ^ flip;
    if (wanted != 0)
      return at + static_cast<word_index>(__builtin_ctzll(wanted) / 8);
  }
  while (at < end && flags[at] != value)
    ++at;
  return at;
}

// The bytes of one change: the words deleted and inserted between two
// shared runs.
struct change {
  word_index deleted, inserted;
  word_index larger() const {
    return deleted > inserted ? deleted : inserted;
  }
};

// Marks, in both parts, the shared runs that the phrase rule absorbs (see
// align_words). A stack holds the runs still standing; a run is judged once
// the change after it is known, and each one absorbed makes the change
// after the run below it longer, so that one is judged again at once: each
// run is pushed once and popped at most once.
void join_phrases_of(word_index old_words, word_index new_words,
                     unsigned char* old_flags, unsigned char* new_flags) {
  shared_run* runs = scratch.phrases.runs;
  word_index run_count = 0;
  const word_index* old_before = bytes_before;
  const word_index* new_before = bytes_before + old_words + 1;
  change pending{0, 0};
  // A change, then a shared run: the words both parts keep up to the first
  // that either marks.
  for (word_index i = 0, j = 0;;) {
    const word_index i_kept = next_flag(old_flags, i, old_words, 0);
    const word_index j_kept = next_flag(new_flags, j, new_words, 0);
    pending.deleted += old_before[i_kept] - old_before[i];
    pending.inserted += new_before[j_kept] - new_before[j];
    i = i_kept;
    j = j_kept;
    // The kept words of the two parts are the same ones.
    assert((i == old_words) == (j == new_words));
    if (i == old_words)
      break;
    const word_index old_run = next_flag(old_flags, i, old_words, 1) - i;
    const word_index new_run = next_flag(new_flags, j, new_words, 1) - j;
    const word_index words = old_run < new_run ? old_run : new_run;
    assert(run_count < max_shared_runs);
    runs[run_count++] = shared_run{i,
                                   j,
                                   words,
                                   old_before[i + words] - old_before[i],
                                   pending.deleted,
                                   pending.inserted};
    pending = change{0, 0};
    i += words;
    j += words;
  }

  word_index* standing = scratch.phrases.standing;
  word_index height = 0;
  for (word_index r = 0; r < run_count; ++r) {
    standing[height++] = r;
    // The change after run r, up to the next run or the parts' end.
    change after = r + 1 < run_count ? change{runs[r + 1].deleted_before,
                                              runs[r + 1].inserted_before}
                                     : pending;
    const bool last = r + 1 == run_count;
    while (height > 0) {
      shared_run& top = runs[standing[height - 1]];
      const change before{top.deleted_before, top.inserted_before};
      // Nothing absorbed lies before the first run standing when it has
      // no change before it in a part; so for the last and after it.
      if (height == 1 && (before.deleted == 0 || before.inserted == 0))
        break;
      if (last && (after.deleted == 0 || after.inserted == 0))
        break;
      if (top.length > before.larger() || top.length > after.larger())
        break;
      std::memset(old_flags + top.old_first, 1,
                  static_cast<std::size_t>(top.words));
      std::memset(new_flags + top.new_first, 1,
                  static_cast<std::size_t>(top.words));
      after = change{before.deleted + top.length + after.deleted,
                     before.inserted + top.length + after.inserted};
      --height;
    }
    if (!last) {
      runs[r + 1].deleted_before = after.deleted;
      runs[r + 1].inserted_before = after.inserted;
    }
  }
}

}  // namespace

// Eight bytes at a time, without a branch per byte: a word starts at a
// word byte after a blank.
std::int32_t count_words(const char* text, std::size_t length) {
  std::int32_t words = 0;
  std::uint64_t before = 0;  // the top bit of the byte before, as byte 0's
  auto add_words = [&](std::uint64_t bytes) {
    const std::uint64_t word = word_bytes_of(bytes);
    const std::uint64_t starts = word & ~(word << 8 | before);
    // The starts' bits, one per byte, added up by a multiplication.
    words +=
        static_cast<std::int32_t>((starts >> 7) * 0x0101010101010101u >> 56);
    before = word >> 56;
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8)
    add_words(load_bytes(bytes + at, 8));
  if (at < length)
    add_words(load_bytes(bytes + at, length - at));
  return words;
}

std::uint32_t word_hash(const unsigned char* word, std::size_t length) {
  std::uint32_t hash = hash_basis;
  for (std::size_t i = 0; i < length; ++i)
    hash = hash_byte(hash, word[i]);
  return hash;
}

int align_words(const char* old_text, std::size_t old_length,
                const char* new_text, std::size_t new_length, int join_phrases,
                word_marks* out) {
  *out = word_marks{0, 0, nullptr, nullptr};
  if (old_length > max_marked_bytes ||
      new_length > max_marked_bytes - old_length) {
    return 0;
  }
  const part parts[2] = {
      {reinterpret_cast<const unsigned char*>(old_text), old_length},
      {reinterpret_cast<const unsigned char*>(new_text), new_length}};
  word_index old_words = 0, numbers = 0;
  const word_index words = number_words(parts, &old_words, &numbers);
  if (words < 0)
    return 0;
  const word_index new_words = words - old_words;

  std::memset(word_flags, 0, static_cast<std::size_t>(words));
  // Equal words at the start are kept, as the rule keeps them, and need no
  // search.
  word_index same = 0;
  while (same < old_words && same < new_words &&
         word_numbers[1 + same] == word_numbers[2 + old_words + same]) {
    ++same;
  }
  word_index* old_rest = word_numbers + 1 + same;
  word_index* new_rest = word_numbers + 2 + old_words + same;
  const word_index old_count = old_words - same;
  const word_index new_count = new_words - same;
  unsigned char* old_flags = word_flags + same;
  unsigned char* new_flags = word_flags + old_words + same;

  // A word that only one part has is an edit of every script. Marked now
  // and left out, it costs the search nothing; the rule's choice among the
  // others stays the same, given `pending`.
  unsigned char* parts_of = scratch.parts_of;
  std::memset(parts_of, 0, static_cast<std::size_t>(numbers));
  for (word_index i = 0; i < old_count; ++i)
    parts_of[old_rest[i]] |= 1;
  for (word_index j = 0; j < new_count; ++j)
    parts_of[new_rest[j]] |= 2;
  n = 0;
  for (word_index i = 0; i < old_count; ++i) {
    if (parts_of[old_rest[i]] == 3) {
      old_rest[n++] = old_rest[i];
    } else {
      old_flags[i] = 1;
    }
  }
  m = 0;
  unsigned char unshared = 0;
  for (word_index j = 0; j < new_count; ++j) {
    if (parts_of[new_rest[j]] == 3) {
      unshared_before[m] = unshared;
      new_rest[m++] = new_rest[j];
      unshared = 0;
    } else {
      new_flags[j] = 1;
      unshared = 1;
    }
  }
  unshared_before[m] = unshared;

  // The words before what is searched are done with; numbers are never
  // negative.
  old_rest[-1] = -1;
  new_rest[-1] = -2;
  a = old_rest;
  b = new_rest;
  delta = n - m;
  std::memset(shared_flags, 0, static_cast<std::size_t>(n + m));
  deleted = shared_flags;
  inserted = shared_flags + n;
  if (!align_sequences())
    return 0;
  // The shared words' marks, back in among the others.
  for (word_index i = 0, s = 0; i < old_count; ++i) {
    if (!old_flags[i])
      old_flags[i] = deleted[s++];
  }
  for (word_index j = 0, s = 0; j < new_count; ++j) {
    if (!new_flags[j])
      new_flags[j] = inserted[s++];
  }
  if (join_phrases) {
    join_phrases_of(old_words, new_words, word_flags, word_flags + old_words);
  }
  *out = word_marks{old_words, new_words, word_flags, word_flags + old_words};
  return 1;
}
