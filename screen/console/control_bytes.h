// screen/console/control_bytes.h - the bytes of text from outside the
// program (documents, file names, arguments) that a terminal could take for
// control functions, shown as "?" instead, one for one, so that no count and
// no column changes. Shared by the consoles; touches no terminal itself.
#ifndef SCREEN_CONSOLE_CONTROL_BYTES_H_
#define SCREEN_CONSOLE_CONTROL_BYTES_H_

#include <cstddef>

// How a character set writes the C1 controls.
constexpr int c1_two_bytes = 0;  // UTF-8: 0xC2 0x80 to 0xC2 0x9F
constexpr int c1_one_byte = 1;   // ISO 8859, KOI8 and the like: 0x80 to 0x9F
constexpr int c1_no_form = 2;    // 0x80 to 0x9F are parts of its characters

// The form for the character set that nl_langinfo(CODESET) names. The C
// locale's ASCII counts as UTF-8, as today's terminals are whatever the
// program's locale; the Windows code pages and the East Asian multibyte
// sets use 0x80 to 0x9F for characters, so there those bytes pass.
inline int c1_form_of(const char* codeset) {
  char name[16];  // upper case, without "-" and "_"
  std::size_t n = 0;
  for (const char* p = codeset; *p != '\0' && n + 1 < sizeof name; ++p) {
    char c = *p;
    if (c == '-' || c == '_')
      continue;
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    name[n++] = c;
  }
  name[n] = '\0';
  auto is = [&](const char* other) {
    std::size_t i = 0;
    while (name[i] != '\0' && name[i] == other[i])
      ++i;
    return name[i] == other[i];
  };
  auto starts = [&](const char* prefix) {
    std::size_t i = 0;
    while (prefix[i] != '\0' && name[i] == prefix[i])
      ++i;
    return prefix[i] == '\0';
  };
  if (starts("ISO8859") || starts("KOI8"))
    return c1_one_byte;
  if (is("UTF8") || is("ANSIX3.41968") || is("ASCII") || is("USASCII") ||
      is("646") || is("")) {
    return c1_two_bytes;
  }
  return c1_no_form;
}

// C0 controls and DEL.
inline int is_c0_or_delete(unsigned char c) {
  return c < 32 || c == 127;
}

inline int is_c1_byte(unsigned char c) {
  return c >= 0x80 && c <= 0x9F;
}

// Rewrites text[0..length) in place; with keep_line_feeds a line feed
// stays (standard output's own line ends).
inline void make_text_safe(char* text, std::size_t length, int c1_form,
                           int keep_line_feeds) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (is_c0_or_delete(c)) {
      if (c != '\n' || !keep_line_feeds)
        text[i] = '?';
    } else if (c1_form == c1_one_byte && is_c1_byte(c)) {
      text[i] = '?';
    } else if (c1_form == c1_two_bytes && c == 0xC2 && i + 1 < length &&
               is_c1_byte(static_cast<unsigned char>(text[i + 1]))) {
      text[i] = '?';
      text[++i] = '?';
    }
  }
}

// Outside text a byte at a time, as the pager sends it: in the two-byte
// form a 0xC2 waits until the byte after it shows whether the two are a
// control, even when that byte comes in a later call.
struct text_stream {
  int c1_form;  // c1_two_bytes, c1_one_byte or c1_no_form
  int held;     // 1 while a 0xC2 waits
};

// Puts into `out` what the screen is to receive now for byte c (0, 1 or 2
// bytes) and returns the count.
inline int stream_text_byte(text_stream* stream, unsigned char c, char out[2]) {
  int n = 0;
  if (stream->held) {
    stream->held = 0;
    if (is_c1_byte(c)) {
      out[0] = '?';
      out[1] = '?';
      return 2;
    }
    out[n++] = static_cast<char>(0xC2);
  }
  if (stream->c1_form == c1_two_bytes && c == 0xC2) {
    stream->held = 1;
    return n;
  }
  int control =
      is_c0_or_delete(c) || (stream->c1_form == c1_one_byte && is_c1_byte(c));
  out[n++] = control ? '?' : static_cast<char>(c);
  return n;
}

// Gives up a waiting 0xC2 before other output comes between: the pair is
// broken, so the byte is no control. Returns 1 with it in *out, or 0.
inline int release_held_byte(text_stream* stream, char* out) {
  if (!stream->held)
    return 0;
  stream->held = 0;
  *out = static_cast<char>(0xC2);
  return 1;
}

#endif  // SCREEN_CONSOLE_CONTROL_BYTES_H_
