// compare/middle_snake.cpp - the middle-snake search: a forward search from
// a region's start and a reverse search from its end, taking turns diagonal
// by diagonal within each edit level until they meet (after Myers, "An O(ND)
// Difference Algorithm and its Variations", with its own order of steps).
#include "compare/middle_snake.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "bench/step_counts.h"
#include "run/fatal_error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Positions and diagonals; as wide as a pointer, so that indexing needs no
// widening, and never a diagonal_value, so that no store into a vector can
// be taken to change one.
using index = std::ptrdiff_t;

enum meeting { no_meeting, forward_meeting, reverse_meeting };

// A search: its region, its vectors, how far its two halves have got and
// its last step. Every part of the search goes by these names. Positions
// count in copies of the region's fingerprints (below), in which both sides
// start at the same place, so that y = x + k on diagonal k; the vectors
// hold such positions too.
struct search_frame {
  index a, b, c, d;         // the region, in the copies: a = b
  index n, m;               // its sizes
  index delta;              // the reverse search's start diagonal, m - n
  diagonal_value* forward;  // F, by diagonal
  diagonal_value* reverse;  // R, by diagonal
  fingerprint* f1;          // the copies, by position
  fingerprint* f2;
  index to_sentence1, to_sentence2;  // sentence number - position
  // The last step: a forward step on k or a reverse step on k + delta,
  // whose snake went from x = entry to x.
  index k, entry, x;
  fingerprint sentinel1, sentinel2;  // beside f1's copy and f2's
  int snakes;  // how the short path follows snakes: one_by_one, four_at_once
  int tests;   // the meeting tests that can pass: meeting_tests(delta)
  // The diagonals, in both vectors, that are unreached or stepped on.
  index unreached_low, unreached_high;
  // Where the sentinel zones start: f1[a], f1[c + 1], f2[b], f2[d + 1].
  fingerprint *before1 = nullptr, *after1 = nullptr;
  fingerprint *before2 = nullptr, *after2 = nullptr;
};

// Snakes run on copies of the region's fingerprints with sentinels on both
// sides, f1's equal to nothing in f2 and f2's to nothing in f1, so that a
// snake stops at the region's end without a test of x or y (as xdiff's
// sentinels spare the core loop its extra conditions). The zone grows by
// one entry a level: a forward step may pass c by one more each level, and
// d likewise, a reverse step a and b. The shared arrays are never written:
// the listing checks the sentences it reads against them.
//
// Both copies lie in one array, f1's first, each with room on both sides
// for a zone as deep as the deepest level that a search of the copied
// region or of its parts reaches, half the region's size and one more,
// and the three entries past it that a snake taken four pairs at once
// reads: (n + m + 1) / 2 + 4. So the pages that a search touches are few
// and shared, and the zones of f1 and f2 between the copies never meet.
// Each copy is at most max_sentences long, and so is the room: the array
// holds the largest.
constexpr index padded_size = 6 * max_sentences + 32;
// Copies `count` fingerprints from `from` to `to` and returns one that
// none of them has, nor `other`: one above the highest if there is room.
fingerprint copy_with_unused(const fingerprint* from, index count,
                             fingerprint* to, fingerprint other) {
  fingerprint high = other;
  index i = 0;
#if defined(__SSE2__)
  // Four at a time; flipped in the top bit, unsigned values compare as
  // signed ones do.
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  __m128i high4 = _mm_set1_epi32(static_cast<int>(other ^ 0x80000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    const __m128i flipped = _mm_xor_si128(v, flip);
    const __m128i above = _mm_cmpgt_epi32(flipped, high4);
    high4 = _mm_or_si128(_mm_and_si128(above, flipped),
                         _mm_andnot_si128(above, high4));
  }
  alignas(16) fingerprint lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                  _mm_xor_si128(high4, flip));
  for (fingerprint lane : lanes)
    high = std::max(high, lane);
#endif
  for (; i < count; ++i) {
    to[i] = from[i];
    high = std::max(high, from[i]);
  }
  if (high != UINT32_MAX)
    return high + 1;
  // No room above the highest: of the count + 2 values from 0 up, at
  // most count + 1 are taken.
  static bool taken[max_sentences + 2];
  for (index t = 0; t <= count + 1; ++t)
    taken[t] = false;
  if (other <= static_cast<fingerprint>(count + 1))
    taken[other] = true;
  for (index t = 0; t < count; ++t) {
    if (from[t] <= static_cast<fingerprint>(count + 1))
      taken[from[t]] = true;
  }
  fingerprint unused = 0;
  while (taken[unused])
    ++unused;
  return unused;
}

// What the copies hold: sentences a + 1..c of f1 from origin1 + 1 on and
// b + 1..d of f2 from origin2 + 1 on, with zone room `room` beside each,
// and the sentinels for them. Copied by the first search after the
// vectors are allocated, which in a run is the whole region left to align;
// the searches of its parts only place their sentinels. Those past a
// part's end are put back when its search is done. Those before its start
// are left: the alignment searches no region that starts before a region
// searched already, so the copies only stop holding the sentences up to
// low1 of f1 and low2 of f2.
struct copied_region {
  bool valid;
  index a, b, c, d;
  index origin1, origin2, room;
  index low1, low2;
  fingerprint sentinel1, sentinel2;
};

// The search's memory: its state, then the copies, from the start of a
// page, so that a short search works in the page that the run's first
// write here brings in.
struct alignas(4096) search_memory {
  copied_region copied;
  // The vectors of every search, and where their allocations start: the
  // bases point into the middle, which leak checkers take for a possible
  // loss.
  diagonal_vectors vectors;
  diagonal_value* forward_allocation;
  diagonal_value* reverse_allocation;
  snake_following chosen_following;
  fingerprint padded[padded_size];
};
search_memory memory;

// Makes the copies hold sentences a + 1..c of f1 and b + 1..d of f2, unless
// they hold them already.
void copy_region(index a, index b, index c, index d) {
  copied_region& copied = memory.copied;
  if (copied.valid && a >= copied.low1 && c <= copied.c && b >= copied.low2 &&
      d <= copied.d) {
    return;
  }
  const index room = (c - a + d - b + 1) / 2 + 4;
  const index origin1 = room;
  const index origin2 = origin1 + (c - a) + 1 + 2 * room;
  assert(origin2 + (d - b) + 1 + room <= padded_size);
  const fingerprint sentinel2 = copy_with_unused(
      fingerprints1 + a + 1, c - a, memory.padded + origin1 + 1, 0);
  const fingerprint sentinel1 = copy_with_unused(
      fingerprints2 + b + 1, d - b, memory.padded + origin2 + 1, sentinel2);
  copied.valid = true;
  copied.a = copied.low1 = a;
  copied.b = copied.low2 = b;
  copied.c = c;
  copied.d = d;
  copied.origin1 = origin1;
  copied.origin2 = origin2;
  copied.room = room;
  copied.sentinel1 = sentinel1;
  copied.sentinel2 = sentinel2;
}

// Puts back the copy of the sentences of `from` that elements low..high of
// the array hold, sentence first + 1 at origin + 1, up to sentence last.
void restore_copy(const fingerprint* from, index first, index last,
                  index origin, index low, index high) {
  high = std::min(high, origin + last - first);
  if (high >= low) {
    std::copy(from + (low - origin + first), from + (high - origin + first + 1),
              memory.padded + low);
  }
}

// Makes room for the steps of level e: past c, d forwards and below a, b
// backwards, by e entries at most.
inline void grow_sentinel_zone(search_frame& s, index e) {
  assert(e + 3 < memory.copied.room);
  s.before1[-e] = s.after1[e] = s.sentinel1;
  s.before2[-e] = s.after2[e] = s.sentinel2;
}

// How a search follows its snakes: a form bit of take_inner_steps.
enum snake_way { one_by_one = 0, four_at_once = 16 };

// Bit i set where p[i] equals q[i], for i = 0..3: four compares, no branch.
inline unsigned equal_four(const fingerprint* p, const fingerprint* q) {
#if defined(__SSE2__)
  const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  return static_cast<unsigned>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(u, v))));
#else
  return (p[0] == q[0]) | (p[1] == q[1]) << 1 | (p[2] == q[2]) << 2 |
         (p[3] == q[3]) << 3;
#endif
}

// The pairs equal in a row in the bits of equal_four, from bit 0 up and
// from bit 3 down: a load instead of a bit search and its corrections.
constexpr unsigned char equal_run_up[16] = {0, 1, 0, 2, 0, 1, 0, 3,
                                            0, 1, 0, 2, 0, 1, 0, 4};
constexpr unsigned char equal_run_down[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                              1, 1, 1, 1, 2, 2, 3, 4};

// Where the snake from x ends, forwards: f1 and f2 pair f1[x + 1] with
// f2[x], the next pair of a forward step at x. No test of the region's
// end: a sentinel is the last pair it reaches.
template <int way>
inline index forward_snake_end(const fingerprint* f1, const fingerprint* f2,
                               index x) {
  if (way == one_by_one) {
    // Most steps follow no pair: the loop is kept off their path.
    if (__builtin_expect(f1[x + 1] == f2[x], 0)) {
      // Hides x from the compiler, which would otherwise work out x + 1
      // for this loop on every step, before the test.
      asm("" : "+r"(x));
      do
        ++x;
      while (f1[x + 1] == f2[x]);
    }
    return x;
  }
  for (;;) {
    const int run = equal_run_up[equal_four(f1 + x + 1, f2 + x)];
    x += run;
    if (run < 4)
      return x;
  }
}

// Where the snake from x ends, backwards: f1 and f2 pair f1[x] with f2[x],
// the next pair of a reverse step at x.
template <int way>
inline index reverse_snake_end(const fingerprint* f1, const fingerprint* f2,
                               index x) {
  if (way == one_by_one) {
    if (__builtin_expect(f1[x] == f2[x], 0)) {
      do
        --x;
      while (f1[x] == f2[x]);
    }
    return x;
  }
  for (;;) {
    const int run = equal_run_down[equal_four(f1 + x - 3, f2 + x - 3)];
    x -= run;
    if (run < 4)
      return x;
  }
}

// Where the search's short path should take snakes four pairs at once:
// where many pairs of the region are equal (sentences drawn from a few),
// whether a snake goes on is a toss that the branch predictor loses, while
// four compares and a count of the equal ones cost the same every time.
// 32 pairs spread over the region decide it, one in eight equal or more,
// once a search has gone on long enough for it to matter.
constexpr index level_to_sample = 12;
int four_at_once_pays(const search_frame& s) {
  int equal = 0;
  // Unsigned: nothing here is negative, and the divisions are shifts.
  const std::size_t n = static_cast<std::size_t>(s.n);
  const std::size_t m = static_cast<std::size_t>(s.m);
  for (std::size_t i = 0; i < 32; ++i) {
    const std::size_t x = static_cast<std::size_t>(s.a) + 1 + i * n / 32;
    const std::size_t y =
        static_cast<std::size_t>(s.b) + 1 + (i * 13 % 32) * m / 32;
    equal += s.f1[x] == s.f2[y];
  }
  return equal >= 4;
}

// The vectors outside the diagonals a search has stepped on hold values
// that no step can take and no meeting test can pass: F a position below
// every other, R one above. A step on an edge of its level or of the region
// then enters from its one real neighbour by the same max or min as any
// other step, and a meeting test needs no range: so every step of a level
// takes the same short path.
constexpr diagonal_value forward_unreached = 0;
constexpr diagonal_value reverse_unreached = -1;  // the highest position

// What a form of take_inner_steps makes and tests, for the whole stretch.
enum : int {
  forward_steps = 1,
  forward_test = 2,
  reverse_steps = 4,
  reverse_test = 8,
  // and four_at_once = 16
  form_count = 32
};

// Positions in the copies are never negative: as unsigned 32-bit values
// they index without widening, so the short path reads and writes the
// vectors as such.
using position = std::uint32_t;
inline position* positions(diagonal_value* element) {
  return reinterpret_cast<position*>(element);
}

// The meeting tests a search makes, by the parity of delta. Each sentence
// left unpaired costs one edit, so the edit count D of the region has the
// parity of n + m, and of delta; the searches meet at the first level e with
// 2e >= D. A step's test reads the other search's position on its diagonal:
// of this level if the other's step there comes earlier in the level,
// else of the level before. When delta is odd the two searches step on
// diagonals of opposite parities, so every test reads the other's last
// level, e - 1, and either test can pass first (D = 2e - 1). When delta is
// even they step on the same diagonals, and a test that reads the other's
// position from two levels back, e - 2, could pass only with D <= 2e - 2,
// when the searches would have met a level earlier: it never passes. That
// is the reverse test when delta > 0 (the forward step on j = k + delta is
// after step k) and the forward test when delta <= 0 (the reverse step on k
// is at step k - delta, or just after the forward one when delta is 0).
inline int meeting_tests(index delta) {
  if (delta % 2 != 0)
    return forward_test | reverse_test;
  return delta > 0 ? forward_test : reverse_test;
}

// The steps on diagonals first, first + 2, ... up to last: the search's
// short path, where nearly all of its time goes. What the steps make and
// test is fixed for the stretch by the form; the sentinels end the snakes.
// On a meeting s.k, s.entry and s.x describe the meeting step.
template <int form>
[[gnu::always_inline]] inline meeting take_inner_steps(search_frame& s,
                                                       index first,
                                                       index last) {
  constexpr int way = form & four_at_once;
  // Moving pointers, two diagonals on a step: F[k] and R[j], by which the
  // meeting tests find R[k] and F[j] too, delta elements away; and f2
  // shifted by each diagonal, so that a step finds y + 1 (forwards) or y
  // (backwards) at x. Four steps a turn, then one at a time.
  position* fk = positions(s.forward + first);
  position* rj = positions(s.reverse + first + s.delta);
  const index delta = s.delta;
  const position* const stop = positions(s.forward + last + 1);
  const fingerprint* f1 = s.f1;
  const fingerprint* f2k = s.f2 + first + 1;
  const fingerprint* f2j = s.f2 + first + s.delta;
  index x = 0;
  // The step on the diagonal that fo, ro, f2o and f2p point at. Its
  // positions are read into full-width registers, which index the copies
  // as they are.
  auto step = [&](position* fo, position* ro, const fingerprint* f2o,
                  const fingerprint* f2p) -> meeting {
    if (form & forward_steps) {
      // Enter from the neighbour that reached further: a conditional move,
      // not a branch. A tie takes one sentence of f1 more.
      const index below = fo[-1], above = fo[1];
      x = std::max(below, above + 1);
      x = forward_snake_end<way>(f1, f2o, x);
      *fo = static_cast<position>(x);
      if ((form & forward_test) && static_cast<position>(x) >= ro[-delta])
        return forward_meeting;
    }
    if (form & reverse_steps) {
      // Enter from the one that came back further; a tie gives one
      // sentence of f1 back.
      const index below = ro[-1], above = ro[1];
      x = std::min(below - 1, above);
      x = reverse_snake_end<way>(f1, f2p, x);
      *ro = static_cast<position>(x);
      if ((form & reverse_test) && fo[delta] >= static_cast<position>(x))
        return reverse_meeting;
    }
    return no_meeting;
  };
  meeting met = no_meeting;
  index o = 0;
  const position* const four_stop = stop - 6;
  for (; fk < four_stop; fk += 8, rj += 8, f2k += 8, f2j += 8) {
    met = step(fk, rj, f2k, f2j);
    if (met != no_meeting)
      break;
    met = step(fk + 2, rj + 2, f2k + 2, f2j + 2);
    if (met != no_meeting) {
      o = 2;
      break;
    }
    met = step(fk + 4, rj + 4, f2k + 4, f2j + 4);
    if (met != no_meeting) {
      o = 4;
      break;
    }
    met = step(fk + 6, rj + 6, f2k + 6, f2j + 6);
    if (met != no_meeting) {
      o = 6;
      break;
    }
  }
  if (met == no_meeting) {
    for (; fk < stop; fk += 2, rj += 2, f2k += 2, f2j += 2) {
      met = step(fk, rj, f2k, f2j);
      if (met != no_meeting)
        break;
    }
  }
  if (met == no_meeting)
    return met;
  // The meeting step's entry, from the neighbours it entered from, which
  // no step of the level changes.
  fk += o;
  rj += o;
  s.k = first + (fk - positions(s.forward + first));
  s.x = x;
  s.entry = met == forward_meeting ? std::max(fk[-1], fk[1] + 1)
                                   : std::min(rj[-1] - 1, rj[1]);
  return met;
}

// Every form of take_inner_steps, by its bits; a test without its step is
// no form.
using inner_steps = meeting (*)(search_frame&, index, index);
template <int form>
constexpr inner_steps form_or_none() {
  if constexpr (((form & forward_test) && !(form & forward_steps)) ||
                ((form & reverse_test) && !(form & reverse_steps))) {
    return nullptr;
  } else {
    return take_inner_steps<form>;
  }
}
template <int... forms>
constexpr std::array<inner_steps, form_count> all_forms(
    std::integer_sequence<int, forms...>) {
  return {{form_or_none<forms>()...}};
}
constexpr std::array<inner_steps, form_count> inner_steps_forms =
    all_forms(std::make_integer_sequence<int, form_count>{});

// The steps of level e on diagonals low..high, low of the level's parity,
// each making what `steps` says; `tested` adds the meeting tests of the
// steps it makes.
inline meeting take_steps(search_frame& s, index low, index high, int steps,
                          int tested) {
  if (low > high)
    return no_meeting;
  return inner_steps_forms[steps | (steps * 2 & tested) | s.snakes](s, low,
                                                                    high);
}

// The first diagonal from `from` up on which level e steps.
inline index first_of_level(index from, index e) {
  return from + ((from + e) & 1);
}

// Level e, e >= 1, in the order of its steps: diagonal k from -e up to e,
// the forward step on k inside the region's -n..m, the reverse step on
// j = k + delta inside it too, which is k in -m..n. The diagonals fall into
// at most three stretches: where only one search steps, where both do,
// and again where only one does.
meeting take_level(search_frame& s, index e) {
  const index forward_low = std::max(-e, -s.n);
  const index forward_high = std::min(e, s.m);
  const index reverse_low = std::max(-e, -s.m);
  const index reverse_high = std::min(e, s.n);
  // Until the two searches' diagonals overlap no test can pass.
  const int tested = s.delta <= 2 * e && -s.delta <= 2 * e ? s.tests : 0;
  const index both_low = std::max(forward_low, reverse_low);
  const index both_high = std::min(forward_high, reverse_high);
  meeting met;
  if (forward_low < reverse_low) {
    met = take_steps(s, first_of_level(forward_low, e), both_low - 1,
                     forward_steps, tested);
  } else {
    met = take_steps(s, first_of_level(reverse_low, e), both_low - 1,
                     reverse_steps, tested);
  }
  if (met != no_meeting)
    return met;
  met = take_steps(s, first_of_level(both_low, e), both_high,
                   forward_steps | reverse_steps, tested);
  if (met != no_meeting)
    return met;
  if (forward_high > reverse_high) {
    return take_steps(s, first_of_level(both_high + 1, e), forward_high,
                      forward_steps, tested);
  }
  return take_steps(s, first_of_level(both_high + 1, e), reverse_high,
                    reverse_steps, tested);
}

// Makes level e ready: the sentinel zones a level deeper, and the
// diagonals that it reads and no step has entered unreached.
inline void prepare_level(search_frame& s, index e) {
  grow_sentinel_zone(s, e);
  if (s.unreached_low > -s.n - 1) {
    --s.unreached_low;
    s.forward[s.unreached_low] = forward_unreached;
    s.reverse[s.unreached_low] = reverse_unreached;
  }
  if (s.unreached_high < s.m + 1) {
    ++s.unreached_high;
    s.forward[s.unreached_high] = forward_unreached;
    s.reverse[s.unreached_high] = reverse_unreached;
  }
}

// prepare_level for a whole level, e <= n and e <= m, whose diagonals and
// their neighbours are all inside the region's -n - 1..m + 1: both ends of
// the unreached ones move out.
inline void prepare_whole_level(search_frame& s, index e) {
  assert(s.unreached_low > -s.n - 1 && s.unreached_high < s.m + 1);
  grow_sentinel_zone(s, e);
  --s.unreached_low;
  s.forward[s.unreached_low] = forward_unreached;
  s.reverse[s.unreached_low] = reverse_unreached;
  ++s.unreached_high;
  s.forward[s.unreached_high] = forward_unreached;
  s.reverse[s.unreached_high] = reverse_unreached;
}

// The levels after e up to `last`, each of them whole: both searches step
// on every diagonal from -e to e and make the tests of `tests`. One stretch
// a level, in one loop; e ends at the meeting level or at `last`.
template <int way, int tests>
meeting take_whole_levels(search_frame& s, index& e, index last) {
  constexpr int form = forward_steps | reverse_steps | tests | way;
  while (e < last) {
    ++e;
    prepare_whole_level(s, e);
    const meeting met = take_inner_steps<form>(s, -e, e);
    if (met != no_meeting)
      return met;
  }
  return no_meeting;
}

// take_whole_levels in the form for the search's way and `tests`.
template <int way>
meeting take_whole_levels(search_frame& s, index& e, index last, int tests) {
  switch (tests) {
  case 0:
    return take_whole_levels<way, 0>(s, e, last);
  case forward_test:
    return take_whole_levels<way, forward_test>(s, e, last);
  case reverse_test:
    return take_whole_levels<way, reverse_test>(s, e, last);
  default:
    return take_whole_levels<way, forward_test | reverse_test>(s, e, last);
  }
}
meeting take_whole_levels(search_frame& s, index& e, index last, int tests) {
  return s.snakes == four_at_once
             ? take_whole_levels<four_at_once>(s, e, last, tests)
             : take_whole_levels<one_by_one>(s, e, last, tests);
}

}  // namespace

diagonal_vectors allocate_diagonal_vectors(sentence_number n1,
                                           sentence_number n2) {
  // New documents: the copies are of the ones before. Written first, and
  // kept first by the fence, so that the page is brought in by a write
  // alone: a read first would bring it in twice.
  memory.copied.valid = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::free(memory.forward_allocation);
  std::free(memory.reverse_allocation);
  // Both vectors span diagonals -(n1 + 1) to n2 + 1 around their base.
  const std::size_t elements = static_cast<std::size_t>(n1) + n2 + 3;
  memory.forward_allocation = static_cast<diagonal_value*>(
      std::malloc(elements * sizeof(diagonal_value)));
  memory.reverse_allocation = static_cast<diagonal_value*>(
      std::malloc(elements * sizeof(diagonal_value)));
  if (memory.forward_allocation == nullptr ||
      memory.reverse_allocation == nullptr) {
    fatal_error("Error - not enough memory to process these files", false);
  }
  memory.vectors.forward = memory.forward_allocation + n1 + 1;
  memory.vectors.reverse = memory.reverse_allocation + n1 + 1;
  return memory.vectors;
}

void follow_snakes(snake_following way) {
  memory.chosen_following = way;
}

std::int16_t find_middle_snake(sentence_number a, sentence_number b,
                               sentence_number c, sentence_number d,
                               sentence_number* x_start,
                               sentence_number* y_start, sentence_number* x_end,
                               sentence_number* y_end) {
  const int n = c - a;
  const int m = d - b;
  if (n == 0 || m == 0) {
    *x_start = *x_end = static_cast<sentence_number>((a + c) / 2);
    *y_start = *y_end = static_cast<sentence_number>((b + d) / 2);
    return static_cast<std::int16_t>(n + m);
  }

  copy_region(a, b, c, d);
  copied_region& copied = memory.copied;
  // Positions in f2's copy are shifted so that the region starts at the
  // same place in both.
  const index start = a - copied.a + copied.origin1;
  const index shift = b - copied.b + copied.origin2 - start;
  search_frame s{start,
                 start,
                 start + n,
                 start + m,
                 n,
                 m,
                 m - n,
                 memory.vectors.forward,
                 memory.vectors.reverse,
                 memory.padded,
                 memory.padded + shift,
                 copied.a - copied.origin1,
                 copied.b - copied.origin2 + shift,
                 0,
                 0,
                 0,
                 copied.sentinel1,
                 copied.sentinel2,
                 one_by_one,
                 meeting_tests(m - n),
                 0,
                 0};
  s.before1 = s.f1 + s.a;
  s.after1 = s.f1 + s.c + 1;
  s.before2 = s.f2 + s.b;
  s.after2 = s.f2 + s.d + 1;
  grow_sentinel_zone(s, 0);
  if (memory.chosen_following == snake_following::four_at_once) {
    s.snakes = four_at_once;
  }

  // The diagonals that level e reads, from either vector: the neighbours of
  // its steps and the other search's diagonals that its tests look at, all
  // inside low - e..high + e and the region's -n - 1..m + 1. They are made
  // unreached as the levels come to them; none of them has been stepped on
  // by then.
  s.unreached_low = std::min<index>(0, s.delta) - 1;
  s.unreached_high = std::max<index>(0, s.delta) + 1;
  for (index k = s.unreached_low; k <= s.unreached_high; ++k) {
    s.forward[k] = forward_unreached;
    s.reverse[k] = reverse_unreached;
  }

  // Level 0: the forward step enters at (a, b), the reverse one at (c, d).
  meeting met = no_meeting;
  s.entry = s.a;
  s.x = forward_snake_end<one_by_one>(s.f1, s.f2 + 1, s.a);
  s.forward[0] = static_cast<diagonal_value>(s.x);
  const index x0 = reverse_snake_end<one_by_one>(s.f1, s.f2 + s.delta, s.c);
  s.reverse[s.delta] = static_cast<diagonal_value>(x0);
  if (s.delta == 0 && s.x >= x0) {
    met = reverse_meeting;
    s.entry = s.c;
    s.x = x0;
  }
  // Levels are whole, both searches stepping on every diagonal from -e to
  // e, up to the last one inside the region on both sides; the tests start
  // at the level whose diagonals reach delta.
  const index tested_first = (std::max(s.delta, -s.delta) + 1) / 2;
  const index whole_last = std::min(s.n, s.m);
  const bool sampled = memory.chosen_following == snake_following::as_sampled;
  index e = 0;
  while (met == no_meeting) {
    // The sample reads only the region, which no level changes: taken
    // before the level's preparation as well as after it.
    if (e + 1 == level_to_sample && sampled && four_at_once_pays(s))
      s.snakes = four_at_once;
    if (e + 1 <= whole_last) {
      // Up to the level before the one at which the way of following snakes
      // is chosen, and to the last one without tests.
      index last = whole_last;
      if (sampled && e + 1 < level_to_sample)
        last = std::min(last, level_to_sample - 1);
      if (e + 1 < tested_first) {
        last = std::min(last, tested_first - 1);
        met = take_whole_levels(s, e, last, 0);
      } else {
        met = take_whole_levels(s, e, last, s.tests);
      }
      continue;
    }
    ++e;
    prepare_level(s, e);
    met = take_level(s, e);
  }
  // The sentinel zones past the region, back to the sentences they covered.
  restore_copy(fingerprints1, copied.a, copied.c, copied.origin1, s.c + 1,
               s.c + 1 + e);
  restore_copy(fingerprints2, copied.b, copied.d, copied.origin2,
               s.d + 1 + shift, s.d + 1 + e + shift);
  copied.low1 = a;
  copied.low2 = b;
  // The levels before, and this one up to the meeting step.
  count_bench_steps_searched(e * (e + 1) / 2 + (s.k + e) / 2 + 1);

  // The middle snake is the one that the meeting step has just followed.
  const index diagonal = s.k + (met == forward_meeting ? 0 : s.delta);
  const index low_x = met == forward_meeting ? s.entry : s.x;
  const index high_x = met == forward_meeting ? s.x : s.entry;
  *x_start = static_cast<sentence_number>(low_x + s.to_sentence1);
  *y_start = static_cast<sentence_number>(low_x + diagonal + s.to_sentence2);
  *x_end = static_cast<sentence_number>(high_x + s.to_sentence1);
  *y_end = static_cast<sentence_number>(high_x + diagonal + s.to_sentence2);
  return static_cast<std::int16_t>(e);
}
