// fuzz/scanner_fuzzer.cpp - any bytes, with or without -e and with any buffer
// size, cut into sentences; checks what every sentence must be and that the
// scanner's shared state never changes a sentence's text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "reading/input_file.h"
#include "reading/sentence_scanner.h"
#include "run/run_state.h"

namespace {

// Below 32767 line feeds, so that no line-feed count is clamped.
constexpr std::size_t largest_document = 32000;

struct sentence {
  std::string text;
  int line_feeds;
  std::int64_t consumed;  // stream position after the call
  bool at_limit;          // cut at the buffer limit
};

bool is_text(unsigned char c) {
  return c > 32;
}

// The bytes stored: a 0 may stand as the last byte of a sentence cut at the
// limit, so the length is read from where the terminating 0 went. The byte
// at size - 1 is set to 1 before each call.
std::size_t stored_length(const char* buffer, int size) {
  std::size_t n = std::strlen(buffer);
  if (n == static_cast<std::size_t>(size - 2) && buffer[size - 1] == '\0') {
    return n + 1;
  }
  return n;
}

// Reads one sentence into an exact-size heap buffer (so that a write past
// its end is caught) and checks its form. Returns 0 at the end.
int read_checked(input_file* stream, int size, sentence* out) {
  char* buffer = static_cast<char*>(std::malloc(size));
  std::memset(buffer, 'x', size - 1);
  buffer[size - 1] = 1;
  std::int16_t line_feeds = -1;
  std::int64_t before = input_file_position(stream);
  int got = read_sentence(buffer, static_cast<std::int16_t>(size), stream,
                          &line_feeds);
  if (!got) {
    for (int i = 0; i < size - 1; ++i) {
      REQUIRE(buffer[i] == 'x', "buffer touched at the end of the stream");
    }
    std::free(buffer);
    return 0;
  }
  REQUIRE(got == 1, "read_sentence returned neither 0 nor 1");
  REQUIRE(input_file_position(stream) > before, "a sentence consumed nothing");
  std::size_t n = stored_length(buffer, size);
  REQUIRE(n >= 1, "empty sentence");
  REQUIRE(n <= static_cast<std::size_t>(size - 1), "sentence over the limit");
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  REQUIRE(is_text(bytes[0]), "sentence begins with a blank byte");
  // The last byte of a sentence cut at the limit is stored whatever it is.
  std::size_t free_form = n == static_cast<std::size_t>(size - 1) ? n - 1 : n;
  for (std::size_t i = 0; i < free_form; ++i) {
    REQUIRE(is_text(bytes[i]) || bytes[i] == ' ',
            "blank byte other than a space inside a sentence");
    REQUIRE(!(bytes[i] == ' ' && bytes[i - 1] == ' '), "two spaces in a row");
  }
  REQUIRE(line_feeds >= 0, "negative line-feed count");
  out->text.assign(buffer, n);
  out->line_feeds = line_feeds;
  out->consumed = input_file_position(stream);
  out->at_limit = n == static_cast<std::size_t>(size - 1);
  std::free(buffer);
  return 1;
}

std::vector<sentence> read_alone(const memory_document& document, int size) {
  reset_sentence_scanner();
  input_file* stream = open_input_file(document.path().c_str());
  REQUIRE(stream != nullptr, "memory document can't be opened");
  std::vector<sentence> all;
  sentence s;
  while (read_checked(stream, size, &s))
    all.push_back(s);
  sentence again;
  REQUIRE(!read_checked(stream, size, &again), "a sentence after the end");
  close_input_file(stream);
  return all;
}

// Every text byte of the input reaches exactly one sentence, in order, and
// a sentence's line-feed count is the number of line feeds between the
// previous sentence's last text byte and its own first one; one fewer where
// that byte is an abbreviation's period and the line feed after it (or the
// carriage return and line feed) was dropped as the blank that follows an
// abbreviation. After a sentence
// cut at the limit, line feeds stored in it as spaces are not counted; the
// one stored last is.
void check_against_input(const std::uint8_t* input, std::size_t length,
                         const std::vector<sentence>& sentences) {
  std::vector<std::size_t> text_at;  // input offsets of the text bytes
  for (std::size_t i = 0; i < length; ++i) {
    if (is_text(input[i]))
      text_at.push_back(i);
  }
  std::size_t next_text = 0;
  std::size_t after_previous = 0;  // offset after the previous last text byte
  const sentence* previous = nullptr;
  for (const sentence& s : sentences) {
    std::size_t first = 0, last = 0, texts = 0;
    for (unsigned char c : s.text) {
      if (!is_text(c))
        continue;
      REQUIRE(next_text < text_at.size(), "more text out than in");
      REQUIRE(input[text_at[next_text]] == c, "text byte changed or moved");
      if (texts++ == 0)
        first = text_at[next_text];
      last = text_at[next_text];
      ++next_text;
    }
    std::size_t from = after_previous;
    int between = 0;
    if (previous != nullptr && previous->at_limit) {
      from = static_cast<std::size_t>(previous->consumed);
      between = previous->text.back() == '\n';
    }
    for (std::size_t i = from; i < first; ++i)
      between += input[i] == '\n';
    // Within the input: the byte at `first` is a text byte.
    bool dropped =
        previous != nullptr && !previous->at_limit &&
        input[after_previous - 1] == '.' &&
        (input[after_previous] == '\n' ||
         (input[after_previous] == '\r' && input[after_previous + 1] == '\n'));
    REQUIRE(s.line_feeds == between || (dropped && s.line_feeds == between - 1),
            "line-feed count " + std::to_string(s.line_feeds) + ", " +
                std::to_string(between) + " line feeds between the texts");
    after_previous = last + 1;
    previous = &s;
  }
  REQUIRE(next_text == text_at.size(), "text bytes lost");
}

// A Windows file reads as the same text with line feeds: the input without
// its carriage returns, and that with one before every line feed, give the
// same sentences and line-feed counts, up to the first sentence cut at the
// limit in either form; of that one, the bytes that the ordinary rules
// stored. Past them the cut falls elsewhere.
void check_windows_twin(memory_document* lf, memory_document* crlf,
                        const std::uint8_t* input, std::size_t length,
                        int size) {
  std::vector<std::uint8_t> unix_form, windows_form;
  for (std::size_t i = 0; i < length; ++i) {
    if (input[i] == '\r')
      continue;
    unix_form.push_back(input[i]);
    if (input[i] == '\n')
      windows_form.push_back('\r');
    windows_form.push_back(input[i]);
  }
  lf->set(unix_form.data(), unix_form.size());
  crlf->set(windows_form.data(), windows_form.size());
  const std::vector<sentence> want = read_alone(*lf, size);
  const std::vector<sentence> got = read_alone(*crlf, size);
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    REQUIRE(i < want.size() && i < got.size(),
            "a sentence more or fewer with Windows line ends");
    // The byte stored at the limit may be the carriage return, or the line
    // feed after one that the other form doesn't have.
    std::size_t compared = want[i].at_limit || got[i].at_limit
                               ? static_cast<std::size_t>(size - 2)
                               : std::string::npos;
    REQUIRE(want[i].text.compare(0, compared, got[i].text, 0, compared) == 0,
            "sentence " + std::to_string(i + 1) +
                " differs with Windows line ends");
    REQUIRE(want[i].line_feeds == got[i].line_feeds,
            "sentence " + std::to_string(i + 1) +
                ": another line-feed count with Windows line ends");
    if (want[i].at_limit || got[i].at_limit)
      return;
  }
}

// Reads the two documents alternately, as the listing pass reads f1 and f2:
// the texts are those read alone, and so are the line-feed counts but for
// the first sentence after each switch.
void check_alternating(const memory_document& one, const memory_document& two,
                       int size, const std::uint8_t* pattern,
                       std::size_t pattern_length) {
  const std::vector<sentence> alone[2] = {read_alone(one, size),
                                          read_alone(two, size)};
  reset_sentence_scanner();
  input_file* streams[2] = {open_input_file(one.path().c_str()),
                            open_input_file(two.path().c_str())};
  REQUIRE(streams[0] != nullptr && streams[1] != nullptr,
          "memory document can't be opened");
  std::size_t read[2] = {0, 0};
  int last = -1;
  for (std::size_t step = 0;; ++step) {
    int which = pattern_length
                    ? (pattern[step % pattern_length] >> (step % 7)) & 1
                    : step & 1;
    if (read[which] > alone[which].size())
      which ^= 1;
    if (read[which] > alone[which].size())
      break;
    sentence s;
    int got = read_checked(streams[which], size, &s);
    if (read[which] == alone[which].size()) {
      REQUIRE(!got, "a sentence more when read alternately");
    } else {
      REQUIRE(got, "a sentence fewer when read alternately");
      const sentence& expected = alone[which][read[which]];
      REQUIRE(s.text == expected.text, "text depends on the other stream");
      REQUIRE(which != last || s.line_feeds == expected.line_feeds,
              "line-feed count changed without a switch");
    }
    ++read[which];
    last = which;
  }
  close_input_file(streams[0]);
  close_input_file(streams[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1 || size > largest_document + 1)
    return 0;
  static memory_document* one = new memory_document;
  static memory_document* two = new memory_document;
  // First byte: bit 0 is -e; with bit 1 the buffer is 2 to 65 bytes, so that
  // short inputs reach the limit; otherwise it is the program's 2000.
  options.empty_lines_ignored = data[0] & 1;
  int buffer_size = (data[0] & 2) ? 2 + (data[0] >> 2) : sentence_buffer_size;
  const std::uint8_t* text = data + 1;
  std::size_t length = size - 1;

  one->set(text, length);
  check_against_input(text, length, read_alone(*one, buffer_size));

  // The second document is the first with its halves swapped; the first
  // half of the text also sets the order of reading.
  std::vector<std::uint8_t> swapped(text + length / 2, text + length);
  swapped.insert(swapped.end(), text, text + length / 2);
  two->set(swapped.data(), swapped.size());
  check_alternating(*one, *two, buffer_size, text, length / 2);
  check_windows_twin(one, two, text, length, buffer_size);
  options.empty_lines_ignored = 0;
  return 0;
}
