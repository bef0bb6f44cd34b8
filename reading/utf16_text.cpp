// reading/utf16_text.cpp - UTF-16 to UTF-8, one code unit at a time.
#include "reading/utf16_text.h"

namespace {

// Carries text across pieces cut at arbitrary points by keeping the unfinished part in the
// decoder: half a code unit in held_byte, half a surrogate pair in high. start_utf16 must run
// first, as it marks both as empty. decode_utf16 then joins bytes into units and hands each to
// put_unit, which pairs surrogates and encodes through put_utf8. finish_utf16 flushes what still
// waits.
constexpr unsigned replacement = 0xFFFD;

inline bool is_high_surrogate(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool is_low_surrogate(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

unsigned char* put_utf8(unsigned c, unsigned char* out) {
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return out;
}

// At most 6 bytes: a waiting high surrogate that this unit leaves unpaired,
// and this unit.
unsigned char* put_unit(utf16_decoder* d, unsigned unit, unsigned char* out) {
  if (d->high != 0) {
    unsigned high = d->high;
    // Cleared on both outcomes, so that a second high surrogate in a row can take the place of the
    // first below.
    d->high = 0;
    if (is_low_surrogate(unit)) {
      // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return put_utf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
    }
    out = put_utf8(replacement, out);
  }
  if (is_high_surrogate(unit)) {
    d->high = unit;
    return out;
  }
  return put_utf8(is_low_surrogate(unit) ? replacement : unit, out);
}

}  // namespace

void start_utf16(utf16_decoder* decoder, int big_endian) {
  *decoder = utf16_decoder{big_endian, -1, 0};
}

std::size_t decode_utf16(utf16_decoder* d, const unsigned char* bytes,
                         std::size_t length, unsigned char* out) {
  unsigned char* start = out;
  std::size_t i = 0;
  // An empty piece leaves the held byte waiting; otherwise bytes[0] completes its unit, and the
  // loop below starts at 1.
  if (d->held_byte >= 0 && length > 0) {
    unsigned first = static_cast<unsigned>(d->held_byte);
    unsigned unit =
        d->big_endian ? first << 8 | bytes[0] : bytes[0] << 8 | first;
    d->held_byte = -1;
    out = put_unit(d, unit, out);
    i = 1;
  }
  for (; i + 2 <= length; i += 2) {
    unsigned unit = d->big_endian ? bytes[i] << 8 | bytes[i + 1]
                                  : bytes[i + 1] << 8 | bytes[i];
    out = put_unit(d, unit, out);
  }
  if (i < length)
    d->held_byte = bytes[i];
  return static_cast<std::size_t>(out - start);
}

std::size_t finish_utf16(utf16_decoder* d, unsigned char* out) {
  unsigned char* start = out;
  if (d->high != 0)
    out = put_utf8(replacement, out);
  // Comes after the surrogate because its byte arrived later; with both waiting, three bytes each
  // fill utf16_finish_bound.
  if (d->held_byte >= 0)
    out = put_utf8(replacement, out);
  d->high = 0;
  d->held_byte = -1;
  return static_cast<std::size_t>(out - start);
}
