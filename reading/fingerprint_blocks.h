// reading/fingerprint_blocks.h - the sentence fingerprint taken 16 bytes at
// a time, for the loader's sentence_fingerprint and for the scanner, which
// sums a sentence up as it stores it. Internal to reading/.
#ifndef READING_FINGERPRINT_BLOCKS_H_
#define READING_FINGERPRINT_BLOCKS_H_

#include <cstdint>

#include "run/run_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fingerprint_blocks {

// The fingerprint is h = h x 16807 + s for each byte s, bytes from 128 up
// counting as negative, modulo 2^32.
constexpr fingerprint multiplier = 16807u;

inline fingerprint add_byte(fingerprint h, unsigned char b) {
  return h * multiplier + static_cast<fingerprint>(static_cast<signed char>(b));
}

constexpr fingerprint power(int e) {
  fingerprint p = 1;
  for (int i = 0; i < e; ++i)
    p *= multiplier;
  return p;
}

// 16807 is odd, so it has an inverse modulo 2^32 (Newton's iteration
// doubles the correct low bits each round).
constexpr fingerprint inverse(fingerprint p) {
  fingerprint x = p;
  for (int i = 0; i < 5; ++i)
    x *= 2u - p * x;
  return x;
}

#if defined(__SSE2__)

// A coefficient c splits into 16-bit halves for the signed 16-bit multiply:
// s x c = s x low + 65536 x s x high modulo 2^32 with low the bottom half
// taken as signed and high the top half plus the borrow that makes up for
// it.
constexpr std::int16_t low_half(fingerprint c) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(c & 0xFFFFu));
}
constexpr std::int16_t high_half(fingerprint c) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>((c >> 16) + ((c & 0x8000u) ? 1u : 0u)));
}

// The coefficients of bytes t..t + 7 of a block of 16 followed by `after`
// more bytes: 16807^(15 - t + after) on.
template <std::int16_t (*half)(fingerprint), int t, int after>
inline __m128i coefficients() {
  return _mm_setr_epi16(
      half(power(15 - t + after)), half(power(14 - t + after)),
      half(power(13 - t + after)), half(power(12 - t + after)),
      half(power(11 - t + after)), half(power(10 - t + after)),
      half(power(9 - t + after)), half(power(8 - t + after)));
}

// Four partial sums of the 16 bytes s_t of `v` times 16807^(15 - t +
// after), modulo 2^32, to be added up across the lanes.
template <int after>
inline __m128i block_lanes(__m128i v) {
  // The bytes as signed 16-bit values, the first 8 and the last 8.
  const __m128i first = _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8);
  const __m128i last = _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8);
  const __m128i lows =
      _mm_add_epi32(_mm_madd_epi16(first, coefficients<low_half, 0, after>()),
                    _mm_madd_epi16(last, coefficients<low_half, 8, after>()));
  const __m128i highs =
      _mm_add_epi32(_mm_madd_epi16(first, coefficients<high_half, 0, after>()),
                    _mm_madd_epi16(last, coefficients<high_half, 8, after>()));
  return _mm_add_epi32(lows, _mm_slli_epi32(highs, 16));
}

inline fingerprint add_lanes(__m128i sum) {
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<fingerprint>(_mm_cvtsi128_si32(sum));
}

// The sum of the 16 bytes s_t of `v` times 16807^(15 - t), modulo 2^32:
// what 16 more bytes add to h x 16807^16.
inline fingerprint block_sum(__m128i v) {
  return add_lanes(block_lanes<0>(v));
}

// What 32 more bytes, `a` then `b`, add to h x 16807^32: both blocks
// summed across the lanes at once.
inline fingerprint pair_sum(__m128i a, __m128i b) {
  return add_lanes(_mm_add_epi32(block_lanes<16>(a), block_lanes<0>(b)));
}

// 16807^r, and 16807^-(width - r), for runs of r bytes of a stretch of
// `width`: one block (16) or two (32).
template <int width>
struct run_powers {
  fingerprint up[width + 1], down[width + 1];
};
template <int width>
constexpr run_powers<width> make_run_powers() {
  run_powers<width> p{};
  for (int r = 0; r <= width; ++r) {
    p.up[r] = power(r);
    p.down[r] = 1u;
    for (int i = 0; i < width - r; ++i)
      p.down[r] *= inverse(multiplier);
  }
  return p;
}
inline constexpr run_powers<16> run_power = make_run_powers<16>();
inline constexpr run_powers<32> pair_run_power = make_run_powers<32>();

inline constexpr unsigned char run_keep[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The first `run` bytes of `v` (0 to 16) added to h: their block sum with
// the rest zeroed is 16807^(16 - run) times too large, and 16807 can be
// divided out.
inline fingerprint add_run(fingerprint h, __m128i v, int run) {
  const __m128i kept = _mm_and_si128(
      v,
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(run_keep + 16 - run)));
  return h * run_power.up[run] + block_sum(kept) * run_power.down[run];
}

// The first `run` bytes (16 to 32) of `a` and then `b` added to h, with one
// sum across the lanes for both blocks, as add_run does for one.
inline fingerprint add_pair_run(fingerprint h, __m128i a, __m128i b, int run) {
  const __m128i kept = _mm_and_si128(
      b,
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(run_keep + 32 - run)));
  return h * pair_run_power.up[run] +
         pair_sum(a, kept) * pair_run_power.down[run];
}

#endif  // __SSE2__

}  // namespace fingerprint_blocks

#endif  // READING_FINGERPRINT_BLOCKS_H_
