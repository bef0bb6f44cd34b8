// reading/utf16_text_test.cpp - UTF-16 in both byte orders as UTF-8: pairs,
// surrogates without their other half, and pieces cut anywhere.
#include "reading/utf16_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The code units as bytes in the given order.
std::string units(const std::vector<unsigned>& code_units, int big_endian) {
  std::string bytes;
  for (unsigned u : code_units) {
    char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Decodes `bytes` cut into pieces of at most `piece` bytes.
std::string decode(const std::string& bytes, int big_endian,
                   std::size_t piece) {
  utf16_decoder decoder;
  start_utf16(&decoder, big_endian);
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    std::size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
    std::vector<unsigned char> out(utf16_decoded_bound(n));
    std::size_t written = decode_utf16(
        &decoder, reinterpret_cast<const unsigned char*>(bytes.data() + at), n,
        out.data());
    EXPECT_LE(written, out.size());
    text.append(reinterpret_cast<const char*>(out.data()), written);
  }
  unsigned char out[utf16_finish_bound];
  text.append(reinterpret_cast<const char*>(out), finish_utf16(&decoder, out));
  return text;
}

TEST(Utf16TextTest, DecodesCodeUnitsInEitherOrder) {
  const std::string replacement = "\xEF\xBF\xBD";
  static const struct {
    const char* what;
    std::vector<unsigned> code_units;
    std::string utf8;
  } cases[] = {
      {"nothing", {}, ""},
      {"ASCII and line ends", {'H', 'i', '.', '\r', '\n'}, "Hi.\r\n"},
      {"a 0 unit is a 0 byte", {'a', 0, 'b'}, std::string("a\0b", 3)},
      {"two bytes", {0xE9, 0x7F, 0x80, 0x7FF}, "\xC3\xA9\x7F\xC2\x80\xDF\xBF"},
      {"three bytes",
       {0x800, 0x201C, 0xFFFF},
       "\xE0\xA0\x80\xE2\x80\x9C\xEF\xBF\xBF"},
      {"a pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"the first and last pairs",
       {0xD800, 0xDC00, 0xDBFF, 0xDFFF},
       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"a high surrogate before a letter", {0xD83D, 'x'}, replacement + "x"},
      {"two high surrogates, then a low",
       {0xD83D, 0xD83D, 0xDE00},
       replacement + "\xF0\x9F\x98\x80"},
      {"a low surrogate alone", {'a', 0xDE00, 'b'}, "a" + replacement + "b"},
      {"a high surrogate at the end", {'a', 0xD83D}, "a" + replacement},
      // The most that one unit can give: a waiting high surrogate left
      // unpaired, and a character of three bytes.
      {"the bound",
       {0xD83D, 0xFFFF, 0xD83D, 0xFFFF},
       replacement + "\xEF\xBF\xBF" + replacement + "\xEF\xBF\xBF"},
  };
  for (const auto& c : cases) {
    for (int big_endian = 0; big_endian < 2; ++big_endian) {
      SCOPED_TRACE(std::string(c.what) + (big_endian ? ", BE" : ", LE"));
      const std::string bytes = units(c.code_units, big_endian);
      // Cut anywhere, even inside a unit or between a pair's halves.
      for (std::size_t piece = 1; piece <= bytes.size() + 1; ++piece)
        EXPECT_EQ(c.utf8, decode(bytes, big_endian, piece)) << piece;
    }
  }
}

TEST(Utf16TextTest, LastByteThatCompletesNoUnitIsReplaced) {
  for (int big_endian = 0; big_endian < 2; ++big_endian) {
    SCOPED_TRACE(big_endian);
    std::string bytes = units({'o', 'k'}, big_endian) + "Z";
    EXPECT_EQ("ok\xEF\xBF\xBD", decode(bytes, big_endian, 1));
    EXPECT_EQ("ok\xEF\xBF\xBD", decode(bytes, big_endian, 5));
    // A high surrogate and then half a unit: two replacements.
    bytes = units({0xD83D}, big_endian) + "Z";
    EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", decode(bytes, big_endian, 2));
  }
}

}  // namespace
