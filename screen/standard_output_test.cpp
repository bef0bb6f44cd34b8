// screen/standard_output_test.cpp - what reaches descriptor 1, write by
// write: line ends as 13 10, and whole blocks but the last.
#include "screen/standard_output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "screen/stdout_capture.h"

namespace {

// Each write() to a sequenced-packet socket arrives as one message, so the
// messages read back are the writes that were made.
class standard_output_writes {
 public:
  standard_output_writes() {
    std::fflush(stdout);
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets_));
    int room = 1 << 22;
    setsockopt(sockets_[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(sockets_[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    saved_ = dup(1);
    dup2(sockets_[0], 1);
  }
  ~standard_output_writes() {
    restore();
  }

  // Puts descriptor 1 back and returns the writes made since the start.
  std::vector<std::string> writes() {
    restore();
    std::vector<std::string> out;
    std::vector<char> message(1 << 16);
    for (;;) {
      ssize_t n =
          recv(sockets_[1], message.data(), message.size(), MSG_DONTWAIT);
      if (n <= 0)
        break;
      out.emplace_back(message.data(), static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0)
      return;
    dup2(saved_, 1);
    close(saved_);
    close(sockets_[0]);
    saved_ = -1;
  }
  int sockets_[2] = {-1, -1};
  int saved_ = -1;
};

// The blocks as they should go out: the bytes, each line feed as 13 10,
// cut into whole blocks of 8192 and what is left.
std::vector<std::string> blocks_of(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts)
    all += as_file_bytes(text);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < all.size(); at += 8192)
    out.push_back(all.substr(at, 8192));
  return out;
}

TEST(StandardOutputTest, WritesLineEndsAsCrLfInWholeBlocks) {
  set_up_standard_output(0);
  flush_standard_output();
  std::mt19937 random(8192);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    // Lines of every length, runs of line ends, and texts far longer than a
    // block, so that line ends fall on and around every block boundary.
    std::string text;
    int length = static_cast<int>(random() % (i % 100 == 0 ? 30000 : 200));
    for (int j = 0; j < length; ++j) {
      unsigned r = random() % 40;
      text += r == 0 ? '\n' : r == 1 ? '\r' : static_cast<char>('a' + r % 26);
    }
    if (random() % 5 == 0)
      text += std::string(random() % 4, '\n');
    texts.push_back(text);
  }
  standard_output_writes capture;
  for (const std::string& text : texts) {
    write_standard_output(text.data(), text.size());
  }
  flush_standard_output();
  std::vector<std::string> got = capture.writes();
  std::vector<std::string> want = blocks_of(texts);
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(want[i].size(), got[i].size()) << "write " << i;
    ASSERT_EQ(want[i], got[i]) << "write " << i;
  }
}

// Text put straight into the block, mixed with text that goes through
// write_standard_output, leaves in the same writes as the same bytes given
// to write_standard_output alone.
TEST(StandardOutputTest, TextPutInTheBlockLeavesWhereWrittenTextWould) {
  set_up_standard_output(0);
  flush_standard_output();
  std::mt19937 random(4093);
  struct piece {
    int way;  // 0 write_standard_output, 1 put_line_text, 2 put_line_end
    std::string text;
  };
  std::vector<piece> pieces;
  for (int i = 0; i < 4000; ++i) {
    const int way = static_cast<int>(random() % 3);
    std::string text;
    if (way == 2) {
      text = "\n";
    } else {
      // Pieces around a block's length too, so that one is split.
      int length = static_cast<int>(random() % (i % 150 == 0 ? 20000 : 90));
      for (int j = 0; j < length; ++j) {
        unsigned r = random() % 30;
        text += way == 0 && r == 0 ? '\n' : static_cast<char>('a' + r % 26);
      }
    }
    pieces.push_back({way, text});
  }
  standard_output_writes capture;
  std::vector<std::string> texts;
  for (const piece& p : pieces) {
    texts.push_back(p.text);
    if (p.way == 0)
      write_standard_output(p.text.data(), p.text.size());
    else if (p.way == 1)
      put_line_text(p.text.data(), p.text.size());
    else
      put_line_end();
  }
  flush_standard_output();
  std::vector<std::string> got = capture.writes();
  std::vector<std::string> want = blocks_of(texts);
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(want[i], got[i]) << "write " << i;
  }
}

__attribute__((format(printf, 1, 2))) std::string formatted(const char* format,
                                                            ...) {
  va_list args;
  va_start(args, format);
  char text[4096];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return std::string(text, static_cast<std::size_t>(n));
}

// print_standard_output gives what the C library's printf gives, for the
// conversions it formats itself and for those it leaves to the library.
TEST(StandardOutputTest, PrintsAsPrintfFormats) {
  set_up_standard_output(0);
  const std::string long_name(700, 'n');  // past the formatting's own room
  struct print_case {
    const char* what;
    std::function<void()> print;
    std::function<std::string()> expected;
  };
#define PRINT_CASE(...)                                        \
  print_case {                                                 \
#__VA_ARGS__, [&] { print_standard_output(__VA_ARGS__); },   \
        [&] { return formatted(__VA_ARGS__); } \
  }
  const print_case cases[] = {
      PRINT_CASE("   %s  %9lld  %2d-%02d-%02d  %2d:%02d%c\n", "a.txt     ",
                 12345LL, 3, 7, 89, 2, 5, 'p'),
      PRINT_CASE("   %s  %9lld  %2d-%02d-%02d  %2d:%02d%c\n", "100%s%d.txt",
                 1234567890123LL, 12, 25, 105, 12, 30, 'a'),
      PRINT_CASE("   %s  %9lld\n", long_name.c_str(), 0LL),
      PRINT_CASE("%d|%d|%d|%ld|%lld|%lld", 0, INT_MIN, INT_MAX, LONG_MIN,
                 LLONG_MIN, LLONG_MAX),
      PRINT_CASE("%05d|%-5d|%5d|%-4d|%02d|%2d|%1d", -42, -42, -42, 7, 123, -1,
                 0),
      PRINT_CASE("%-6s|%6s|%s|%3c|%-3c|%c", "ab", "ab", "", 'x', 'y', 'z'),
      PRINT_CASE("100%% %i%%%s", 5, "\n\n"),
      PRINT_CASE("no conversions at all\n"),
      PRINT_CASE("%s", ""),
      // Left to the C library.
      PRINT_CASE("%x %u %.3s %+d % d %*d %5.2f", 255u, 4000000000u, "abcdef", 5,
                 6, 4, 7, 3.14159),
      PRINT_CASE("%s and then %hd", "text", static_cast<short>(-3)),
  };
#undef PRINT_CASE
  for (const print_case& c : cases) {
    SCOPED_TRACE(c.what);
    flush_standard_output();
    standard_output_writes capture;
    c.print();
    flush_standard_output();
    std::string got;
    for (const std::string& w : capture.writes())
      got += w;
    EXPECT_EQ(as_file_bytes(c.expected()), got);
  }
}

}  // namespace
