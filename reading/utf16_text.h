// reading/utf16_text.h - UTF-16 text turned into UTF-8 as its bytes arrive,
// in pieces of any length.
#ifndef READING_UTF16_TEXT_H_
#define READING_UTF16_TEXT_H_

#include <cstddef>

struct utf16_decoder {
  int big_endian;  // 1: each code unit's high byte comes first
  int held_byte;   // the first byte of a code unit not yet complete, or -1
  unsigned high;   // a high surrogate waiting for its low half, or 0
};

// The most bytes that decode_utf16 writes for `length` bytes, and that
// finish_utf16 writes.
constexpr std::size_t utf16_decoded_bound(std::size_t length) {
  return 3 * length + 3;
}
constexpr std::size_t utf16_finish_bound = 6;

void start_utf16(utf16_decoder* decoder, int big_endian);

// Writes the UTF-8 form of the code units that `bytes` completes to `out`
// (room for utf16_decoded_bound(length) bytes) and returns how many bytes it
// wrote. A surrogate pair becomes its one character; a surrogate without
// its other half becomes U+FFFD. A unit's first byte, or a high surrogate,
// at the end of `bytes` waits for the next piece.
std::size_t decode_utf16(utf16_decoder* decoder, const unsigned char* bytes,
                         std::size_t length, unsigned char* out);

// At the end of the text: a high surrogate still waiting, and a last byte
// that completes no unit, each become U+FFFD. Returns the bytes written to
// `out` (room for utf16_finish_bound).
std::size_t finish_utf16(utf16_decoder* decoder, unsigned char* out);

#endif  // READING_UTF16_TEXT_H_
