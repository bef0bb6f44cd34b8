// screen/pager_test.cpp - the pager and the status line on the recording
// console: keys typed at chosen moments, the screen's bytes compared.
#include "screen/pager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "screen/console/console.h"
#include "screen/console/console_fake.h"
#include "screen/console/control_bytes.h"
#include "screen/status_line.h"
#include "screen/stdout_capture.h"

namespace {

const std::string prompt =
    "<attr 70>\r\n   Enter=>next page, space=>next line, s=>scroll, "
    "ESC=>quit - any key pauses <attr 07>";
const std::string erased_prompt = prompt + "\r<eol>";

std::string line(int k) {
  return "Line " + std::to_string(k);
}

// Listing text of lines 1 to count, each ended by a line feed.
std::string listing(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k)
    text += line(k) + "\n";
  return text;
}

// What the screen shows for listing(count) when the prompt takes the place
// of the line ends after the lines in `prompts` and each is answered.
std::string screen(int count, const std::set<int>& prompts) {
  std::string text;
  for (int k = 1; k <= count; ++k) {
    text += line(k) + (prompts.count(k) ? erased_prompt : "\r\n");
  }
  return text;
}

// Console mode is run-wide state: other modules' tests expect it off.
class restores_console_mode : public testing::Test {
 protected:
  void TearDown() override {
    console_mode = 0;
  }
};
using PagerTest = restores_console_mode;
using OutputChannelTest = restores_console_mode;
using StatusLineTest = restores_console_mode;

// A quit ends the process with exit code 0, which would pass for success:
// outside death tests, an end of the run while text is paged fails instead.
int paging;
void fail_on_quit() {
  if (!paging)
    return;
  static const char message[] = "the run ended while a listing was paged\n";
  if (write(2, message, sizeof message - 1) < 0)
    _exit(1);
  _exit(1);
}

// Pages `text`, which must not end the run.
void page(const std::string& text) {
  static const int registered = std::atexit(fail_on_quit);
  (void)registered;
  paging = 1;
  emit_text(text.c_str());
  paging = 0;
}

// Starts a run in console mode on a fresh fake console.
void start(const std::string& typed_ahead = "", int rows = 25,
           int has_terminal = 1, int columns = 80) {
  console_mode = 1;
  fake_console_reset(typed_ahead, rows, has_terminal, columns);
  reset_output_channel();
  set_up_console_attributes();
}

// Escapes `text` for a death test's extended regular expression, which must
// match the whole of what was written.
std::string exactly(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "$";
}

TEST_F(PagerTest, PromptKeysSetTheNextPage) {
  static const struct {
    const char* name;
    std::string answers;  // typed only when a prompt waits
    int rows;
    int lines;
    std::set<int> prompts;  // lines whose line end the prompt replaces
  } cases[] = {
      // The header's 3 lines count, so the first prompt takes the place of
      // the 21st line end; Enter gives a full page of 24.
      {"enter", "\r\r\r", 25, 70, {21, 45, 69}},
      {"upper-case s is any key", "SS", 25, 50, {21, 45}},
      {"space shows one more line", "   \r\r", 25, 50, {21, 22, 23, 24, 48}},
      {"s scrolls on", "s", 25, 300, {21}},
      // The cursor key's second byte waits and pauses at the next line end.
      {"cursor key", std::string("\0H\r\r", 4), 25, 50, {21, 22, 46}},
      // A page follows the terminal's height: rows - 1 line ends.
      {"24 rows", "\r \r", 24, 50, {20, 43, 44}},
      {"40 rows", "\r \r", 40, 80, {36, 75, 76}},
      // Too small to page by its height: held to 5 rows.
      {"3 rows", "\r\r\r", 3, 10, {1, 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("", c.rows);
    fake_console_type(c.answers);
    page(listing(c.lines));
    EXPECT_EQ(screen(c.lines, c.prompts), fake_console_output());
  }
}

TEST_F(PagerTest, ScrollReturnsAfter16324LineEnds) {
  start();
  fake_console_type("s\r");
  int lines = 21 + 16324 + 3;
  page(listing(lines));
  EXPECT_EQ(screen(lines, {21, 21 + 16324}), fake_console_output());
}

TEST_F(PagerTest, KeyTypedDuringListingPausesAtNextLineEnd) {
  start();
  // Typed while "Line 6" is half written.
  std::size_t middle_of_6 = (screen(5, {}) + "Lin").size();
  fake_console_type("x", middle_of_6);
  fake_console_type("\r\r");
  page(listing(40));
  EXPECT_EQ(screen(40, {6, 30}), fake_console_output());
}

TEST_F(PagerTest, KeyTypedBeforeListingPausesAtFirstLineEnd) {
  start("x");
  fake_console_type("\r\r");
  page(listing(40));
  EXPECT_EQ(screen(40, {1, 25}), fake_console_output());
}

TEST_F(PagerTest, EscapeAtKeyCheckEndsRunWithNothingMoreWritten) {
  static const int typed_after[] = {0, 5};  // lines shown before ESC
  for (int shown : typed_after) {
    SCOPED_TRACE(shown);
    std::string before = screen(shown, {}) + line(shown + 1);
    EXPECT_EXIT(
        {
          start();
          fake_console_type("\033", screen(shown, {}).size() + 1);
          emit_text(listing(40).c_str());
        },
        testing::ExitedWithCode(0), exactly(before));
  }
}

TEST_F(PagerTest, EscapeOrCtrlCAtPromptEndsRunWithThePromptErased) {
  for (const char* key : {"\033", "\003"}) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    EXPECT_EXIT(
        {
          start();
          fake_console_type(key);
          emit_text(listing(40).c_str());
        },
        testing::ExitedWithCode(0),
        exactly(screen(20, {}) + line(21) + erased_prompt));
  }
}

// The terminal gone at the prompt, or found by the key check of a scroll:
// never the end of a completed comparison, which exit code 0 would claim.
TEST_F(PagerTest, HangUpEndsRunBySighupOrWithExitCode1) {
  const std::string at_prompt = screen(20, {}) + line(21) + prompt;
  // After "s", lines 22 to 26; the terminal goes while line 27 is written.
  std::string scrolled = screen(20, {}) + line(21) + erased_prompt;
  for (int k = 22; k <= 26; ++k)
    scrolled += line(k) + "\r\n";
  const std::size_t gone_at = scrolled.size() + 1;
  const std::string in_scroll = scrolled + line(27);
  static const struct {
    const char* name;
    int ignored;  // SIGHUP ignored at start, as under nohup
    int at_prompt;
  } cases[] = {{"at the prompt", 0, 1},
               {"at the prompt, SIGHUP ignored", 1, 1},
               {"at a key check", 0, 0},
               {"at a key check, SIGHUP ignored", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& shown = c.at_prompt ? at_prompt : in_scroll;
    auto run = [&]() {
      start();
      if (c.at_prompt) {
        fake_console_hang_up(fake_key_when_asked, c.ignored);
      } else {
        fake_console_type("s");
        fake_console_hang_up(gone_at, c.ignored);
      }
      emit_text(listing(40).c_str());
    };
    if (c.ignored) {
      EXPECT_EXIT(run(), testing::ExitedWithCode(1),
                  exactly(shown + "<hang-up>"));
    } else {
      EXPECT_EXIT(run(), testing::KilledBySignal(SIGHUP),
                  exactly(shown + "<hang-up>"));
    }
  }
}

TEST_F(PagerTest, LongLinesCountTheir81stByteAsALineEnd) {
  const std::string a80(80, 'a');
  const std::string b100(100, 'b');
  // 18 lines, a line of exactly 80 bytes (one line end) and one of 100
  // (two): the prompt replaces the 100-byte line's line feed.
  start();
  fake_console_type("\r");
  page(listing(18) + a80 + "\n" + b100 + "\nafter\n");
  EXPECT_EQ(screen(18, {}) + a80 + "\r\n" + b100 + erased_prompt + "after\r\n",
            fake_console_output());

  // A key waiting at the 81st byte pauses before it, and that byte then
  // starts the erased prompt line.
  start();
  fake_console_type("x", a80.size());
  fake_console_type("\r");
  page(a80 + "cd\n");
  EXPECT_EQ(a80 + erased_prompt + "cd\r\n", fake_console_output());
}

TEST_F(PagerTest, WithoutKeyboardListingRunsToItsEnd) {
  start("x", 25, 0);
  page(listing(100));
  EXPECT_EQ(screen(100, {}), fake_console_output());
}

TEST_F(PagerTest, PromptColoursAreTheNormalOnesSwapped) {
  static const struct {
    int normal;
    const char* prompt;
  } cases[] = {{0x07, "<attr 70>"}, {0x1E, "<attr 61>"}, {0x8F, "<attr 70>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normal);
    start();
    console_set_attr(c.normal);  // what the console reports at start
    set_up_console_attributes();
    fake_console_reset("x");
    fake_console_type("\r");
    page("a\nb\n");
    const std::string& out = fake_console_output();
    ASSERT_EQ(0u, out.find(std::string("a") + c.prompt + "\r\n   Enter"));
    char normal[16];
    std::snprintf(normal, sizeof normal, "<attr %02X>", c.normal);
    EXPECT_NE(std::string::npos, out.find(std::string("pauses ") + normal))
        << out;
  }
}

// The prompt line as written on a terminal `columns` wide: the longest of
// its three forms that leaves the cursor on the row, the shortest cut to
// the width less one below 18 columns.
std::string prompt_at(int columns, const std::string& start = "\r\n") {
  static const char* const forms[] = {
      "   Enter=>next page, space=>next line, s=>scroll, ESC=>quit - any key "
      "pauses ",
      "   Enter=>page, space=>line, s=>scroll, ESC=>quit", "Enter/space/s/ESC"};
  std::string line = forms[2];
  for (const char* form : forms) {
    if (static_cast<int>(std::strlen(form)) <= columns - 1) {
      line = form;
      break;
    }
  }
  if (static_cast<int>(line.size()) > columns - 1)
    line.resize(columns > 1 ? static_cast<std::size_t>(columns - 1) : 0);
  return "<attr 70>" + start + line + "<attr 07>";
}

// What the screen gets for `text` when a prompt, answered by a key that
// erases it, comes before each byte at the offsets in `prompts`: before a
// line feed it takes that line feed's place.
std::string paged(const std::string& text, const std::set<std::size_t>& prompts,
                  int columns) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (prompts.count(i)) {
      out += prompt_at(columns) + "\r<eol>";
      if (text[i] == '\n')
        continue;
    }
    out += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
  }
  return out;
}

// `count` lines of `length` bytes, each with its line feed.
std::string lines_of(int count, std::size_t length, char fill = 'a') {
  std::string text;
  for (int k = 0; k < count; ++k)
    text += std::string(length, fill) + "\n";
  return text;
}

TEST_F(PagerTest, NarrowTerminalCountsRowsAsItWrapsThem) {
  // 7 rows: a page is 6 line ends, the first 3 of them the header's. On a
  // terminal W wide a byte past column W starts a row and is its column 1.
  const std::string two = "x\nx\n";
  static const struct {
    const char* name;
    int columns;
    std::string text;
    std::set<std::size_t> prompts;  // offsets of the bytes they come before
  } cases[] = {
      // The cursor waits in column 40: a line of 40 and its line feed are
      // one row, so the line feeds of lines 3 and 9 are line ends 3 and 9.
      {"lines of exactly the width",
       40,
       lines_of(10, 40),
       {3 * 41 - 1, 9 * 41 - 1}},
      // Each line two rows: line end 3 is line 2's wrap, before its 41st
      // byte, which is then column 1 of the emptied prompt line. Line ends
      // 6 later: line 5's wrap, and line 8's.
      {"lines one byte wider",
       40,
       lines_of(10, 41),
       {42 + 40, 4 * 42 + 40, 7 * 42 + 40}},
      // The prompt falls on the wrap before byte 41 of the first long line:
      // that byte is column 1, so byte 81 wraps again (line end 1), then
      // its line feed (2), the next line's three (3-5), and the third
      // line's first wrap is line end 6.
      {"wrapped byte after a prompt is column 1",
       40,
       two + lines_of(3, 81),
       {4 + 40, 4 + 2 * 82 + 40}},
      {"33 columns", 33, lines_of(6, 34), {35 + 33, 4 * 35 + 33}},
      // Below 80, 79 is narrow too: a line of 80 bytes wraps once.
      {"79 columns", 79, lines_of(6, 80), {81 + 79, 4 * 81 + 79}},
      // From 80 columns on, the rule of 80: the 81st byte is a line end and
      // is not counted in its new line, however wide the terminal; so byte
      // 161 is column 80 of that line, and a line of 161 is two line ends.
      {"100 columns", 100, lines_of(6, 100), {101 + 80, 4 * 101 + 80}},
      {"80 columns", 80, lines_of(6, 161), {162 + 80, 4 * 162 + 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("", 7, 1, c.columns);
    fake_console_type(std::string(c.prompts.size(), '\r'));
    page(c.text);
    EXPECT_EQ(paged(c.text, c.prompts, c.columns), fake_console_output());
  }
}

TEST_F(PagerTest, NarrowTerminalGetsAShorterPromptOfOneRow) {
  // Each form keeps every key; it takes the row less its last column, so
  // that the cursor stays on it.
  static const struct {
    int columns;
    const char* shown;
  } cases[] = {
      {200,
       "   Enter=>next page, space=>next line, s=>scroll, ESC=>quit - "
       "any key pauses "},
      {78,
       "   Enter=>next page, space=>next line, s=>scroll, ESC=>quit - "
       "any key pauses "},
      {77, "   Enter=>page, space=>line, s=>scroll, ESC=>quit"},
      {50, "   Enter=>page, space=>line, s=>scroll, ESC=>quit"},
      {49, "Enter/space/s/ESC"},
      {30, "Enter/space/s/ESC"},
      {18, "Enter/space/s/ESC"},
      {17, "Enter/space/s/ES"},
      {2, "E"},
      {1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    start("", 25, 1, c.columns);
    fake_console_type("\r");
    // Lines of one byte, one row each however narrow the terminal.
    page(lines_of(22, 1, 'x'));
    std::string lines;
    for (int k = 0; k < 20; ++k)
      lines += "x\r\n";
    EXPECT_EQ(lines + "x<attr 70>\r\n" + c.shown + "<attr 07>\r<eol>x\r\n",
              fake_console_output());
    EXPECT_EQ(prompt_at(c.columns),
              "<attr 70>\r\n" + std::string(c.shown) + "<attr 07>");
  }
}

TEST_F(PagerTest, PromptIsWrittenAgainWhenRunGoesOnAfterStop) {
  for (int columns : {80, 40}) {
    SCOPED_TRACE(columns);
    start("", 25, 1, columns);
    // Twice before the key: each time the prompt comes back where the
    // cursor is, after the shell's lines.
    fake_console_continue_when_asked();
    fake_console_continue_when_asked();
    fake_console_type(" \r");
    page(listing(22));
    const std::string again = prompt_at(columns, "\r");
    EXPECT_EQ(screen(20, {}) + line(21) + prompt_at(columns) + again + again +
                  "\r<eol>" + line(22) + prompt_at(columns) + "\r<eol>",
              fake_console_output());
  }
  // A continue that no prompt waits for is no key: the listing runs on.
  start();
  fake_console_continue_when_asked();
  page(listing(5));
  EXPECT_EQ(screen(5, {}), fake_console_output());
}

TEST_F(PagerTest, ControlBytesOfTheTextShowAsQuestionMarks) {
  const std::string c1 = "\xC2\x85";  // NEL in UTF-8
  static const struct {
    const char* name;
    int form;
    int has_terminal;
    std::vector<std::string> emits;  // sent one after another
    std::string screen;
  } cases[] = {
      {"DEL and UTF-8 C1",
       c1_two_bytes,
       1,
       {"a\x7F"
        "b" +
        c1 + "c\xC2\x9F\n"},
       "a?b??c??\r\n"},
      // A lone 0x9B is no control in UTF-8, nor are 0xC2 and a letter; of
      // 0xC2 0xC2 0x9B only the second pair is.
      {"not C1 in UTF-8",
       c1_two_bytes,
       1,
       {"\x9B\xC2"
        "A\xC2\xC2\x9B\xC3\xA9\n"},
       "\x9B\xC2"
       "A\xC2??\xC3\xA9\r\n"},
      {"pair split between two texts",
       c1_two_bytes,
       1,
       {"a\xC2", "\x85z\n"},
       "a??z\r\n"},
      {"0xC2 before a line end",
       c1_two_bytes,
       1,
       {"a\xC2", "\n\x85\n"},
       "a\xC2\r\n\x85\r\n"},
      {"8-bit set",
       c1_one_byte,
       1,
       {"\x7F" + c1 + "\x9B\xE9\n"},
       "?\xC2??\xE9\r\n"},
      {"set without C1 bytes",
       c1_no_form,
       1,
       {"\x7F" + c1 + "\x9B\n"},
       "?" + c1 + "\x9B\r\n"},
      {"no terminal: plain text",
       c1_two_bytes,
       0,
       {"\x7F" + c1 + "\n"},
       "\x7F" + c1 + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("", 25, c.has_terminal);
    fake_console_set_c1_form(c.form);
    for (const std::string& text : c.emits)
      page(text);
    EXPECT_EQ(c.screen, fake_console_output());
  }

  // Other output breaks a pair: the 0xC2 goes out first.
  start();
  page("a\xC2");
  show_status("x");
  page("\x85\n");
  EXPECT_EQ("a\xC2\r<eol>x\r\x85\r\n", fake_console_output());

  // One for one: a line of 20 pairs is 40 bytes, one row on 40 columns.
  start("", 7, 1, 40);
  fake_console_type("\r");
  std::string pairs;
  for (int i = 0; i < 20; ++i)
    pairs += c1;
  page(pairs + "\n" + pairs + "\n" + pairs + "\nz\n");
  const std::string shown(40, '?');
  EXPECT_EQ(
      shown + "\r\n" + shown + "\r\n" + shown + prompt_at(40) + "\r<eol>z\r\n",
      fake_console_output());
}

// Marks as the layout sends them, around `text`.
std::string deleted(const std::string& text) {
  return mark_deleted + text + mark_end;
}

// The screen without its colour changes.
std::string without_colours(std::string screen) {
  for (const char* change :
       {"<colour 0>", "<colour 1>", "<colour 2>", "<colour 3>"}) {
    for (std::size_t at; (at = screen.find(change)) != std::string::npos;) {
      screen.erase(at, std::strlen(change));
    }
  }
  return screen;
}

TEST_F(PagerTest, MarksChangeTheColourAndAreCountedNowhere) {
  // Lines of 80 columns, each with marks: one line end apiece, the prompts
  // where a listing without marks has them. A moved sentence's stretch
  // follows the green one at once and ends with the line.
  std::string text;
  for (int k = 1; k <= 60; ++k) {
    text += std::string(30, 'a') + deleted(std::string(20, 'b')) +
            mark_inserted + std::string(15, 'c') + mark_moved +
            std::string(15, 'd') + "\n";
  }
  std::string plain;
  for (char c : text) {
    if (c != mark_deleted && c != mark_inserted && c != mark_moved &&
        c != mark_end) {
      plain += c;
    }
  }
  start();
  fake_console_type("\r\r");
  page(plain);
  const std::string unmarked = fake_console_output();

  start();
  fake_console_allow_colour(1);
  EXPECT_EQ(1, listing_marks_shown());
  fake_console_type("\r\r");
  page(text);
  const std::string marked = fake_console_output();
  EXPECT_EQ(unmarked, without_colours(marked));
  EXPECT_EQ(0u, marked.find(std::string(30, 'a') + "<colour 1>" +
                            std::string(20, 'b') + "<colour 0><colour 2>" +
                            std::string(15, 'c') + "<colour 3>" +
                            std::string(15, 'd') + "<colour 0>\r\n"))
      << marked;

  // Where colours can't be shown the marks are no text either.
  start();
  EXPECT_EQ(0, listing_marks_shown());
  fake_console_type("\r\r");
  page(text);
  EXPECT_EQ(unmarked, fake_console_output());
}

TEST_F(PagerTest, LineFeedAndStatusLineEndAStretch) {
  start();
  fake_console_allow_colour(1);
  page(mark_deleted + std::string("ab\ncd"));
  show_status("Computing differences");
  page(mark_inserted + std::string("ef"));
  show_status("");
  EXPECT_EQ(
      "<colour 1>ab<colour 0>\r\ncd\r<eol>Computing differences\r"
      "<colour 2>ef<colour 0>\r<eol>\r",
      fake_console_output());
}

TEST_F(PagerTest, StretchThatAPromptInterruptsGoesOnInItsColour) {
  // Line 21's 81st byte is the 21st line end: the prompt comes between its
  // 80th and 81st bytes, inside the stretch.
  const std::string long_line =
      std::string(70, 'a') + deleted(std::string(20, 'b')) + " end\n";
  const std::string stretch = "<colour 0>" + erased_prompt + "<colour 1>";
  start();
  fake_console_allow_colour(1);
  fake_console_type("\r");
  page(listing(20) + long_line);
  EXPECT_EQ(screen(20, {}) + std::string(70, 'a') + "<colour 1>" +
                std::string(10, 'b') + stretch + std::string(10, 'b') +
                "<colour 0> end\r\n",
            fake_console_output());

  // A key typed while the stretch is shown pauses it the same way.
  start();
  fake_console_allow_colour(1);
  fake_console_type("x", 75);
  fake_console_type("\r");
  page(long_line);
  EXPECT_EQ(std::string(70, 'a') + "<colour 1>" + std::string(10, 'b') +
                stretch + std::string(10, 'b') + "<colour 0> end\r\n",
            fake_console_output());
}

TEST_F(PagerTest, QuitInsideAStretchLeavesTheNormalColour) {
  const std::string line = deleted(std::string(100, 'b')) + "\n";
  const std::string shown = "<colour 1>" + std::string(80, 'b');
  // ESC at the key check of the 81st byte: the console is given back in
  // its own colour.
  EXPECT_EXIT(
      {
        start();
        fake_console_allow_colour(1);
        fake_console_type("\033", 0);
        emit_text(line.c_str());
      },
      testing::ExitedWithCode(0), exactly(shown + "<colour 0>"));
  // ESC or Ctrl-C at a prompt there: the prompt already has it.
  for (const char* key : {"\033", "\003"}) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    EXPECT_EXIT(
        {
          start();
          fake_console_allow_colour(1);
          fake_console_type(key);
          emit_text((listing(20) + line).c_str());
        },
        testing::ExitedWithCode(0),
        exactly(screen(20, {}) + shown + "<colour 0>" + erased_prompt));
  }
}

TEST_F(OutputChannelTest, RedirectedListingGoesUnpagedToStandardOutput) {
  console_mode = 0;
  fake_console_reset("x");
  reset_output_channel();
  stdout_capture capture;
  emit_text(listing(100).c_str());
  emit_text("100% sure\n");
  EXPECT_EQ(screen(100, {}) + "100% sure\r\n", capture.finish());
  EXPECT_EQ("", fake_console_output());
}

TEST_F(OutputChannelTest, FailedWriteEndsRunWithOutputError) {
  EXPECT_EXIT(
      {
        console_mode = 0;
        fake_console_reset();
        int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        // More than a buffer's worth, so the write goes out here.
        emit_text(listing(2000).c_str());
      },
      testing::ExitedWithCode(1), "Error - output failed, disk probably full");
}

TEST_F(StatusLineTest, WritesOnlyWhenTextChanges) {
  const std::string long_name = "Reading file " + std::string(90, 'n');
  const std::string cut = long_name.substr(0, 79);
  static const struct {
    const char* name;
    std::vector<std::string> texts;
    std::string screen;
  } cases[] = {
      {"clear when nothing shown", {""}, ""},
      {"same text twice",
       {"Reading file a", "Reading file a"},
       "\r<eol>Reading file a\r"},
      {"change and clear",
       {"Reading file a", "Computing differences", "", ""},
       "\r<eol>Reading file a\r\r<eol>Computing differences\r\r<eol>\r"},
      {"long text cut to 79",
       {long_name, long_name, cut},
       "\r<eol>" + cut + "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console_mode = 0;
    fake_console_reset();
    reset_output_channel();
    for (const auto& text : c.texts)
      show_status(text.c_str());
    EXPECT_EQ(c.screen, fake_console_output());
  }
}

TEST_F(StatusLineTest, CutToOneRowOfTheTerminal) {
  const std::string text = "Reading file " + std::string(90, 'n');
  static const struct {
    int columns;
    std::size_t shown;  // min(79, columns - 1)
  } cases[] = {{200, 79}, {80, 79}, {79, 78}, {40, 39}, {30, 29}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    console_mode = 0;
    fake_console_reset("", 25, 1, c.columns);
    reset_output_channel();
    show_status(text.c_str());
    show_status("");
    EXPECT_EQ("\r<eol>" + text.substr(0, c.shown) + "\r\r<eol>\r",
              fake_console_output());
  }
}

TEST_F(StatusLineTest, TellsConsoleWhileItShows) {
  console_mode = 0;
  fake_console_reset();
  reset_output_channel();
  EXPECT_EQ(0, fake_console_status_shown());
  show_status("Reading file a");
  EXPECT_EQ(1, fake_console_status_shown());
  show_status("Computing differences");
  EXPECT_EQ(1, fake_console_status_shown());
  show_status("");
  EXPECT_EQ(0, fake_console_status_shown());
}

TEST_F(StatusLineTest, RetiredStatusLineIsErasedAndShowsNoMore) {
  // For a pipe's reader on the same screen: erased once, silent after.
  console_mode = 0;
  fake_console_reset();
  reset_output_channel();
  show_status("Computing differences");
  retire_status_line();
  EXPECT_EQ(0, fake_console_status_shown());
  show_status("Reading file a");
  show_status("");
  EXPECT_EQ("\r<eol>Computing differences\r\r<eol>\r", fake_console_output());
  // With nothing shown, retiring writes nothing.
  fake_console_reset();
  reset_output_channel();
  retire_status_line();
  show_status("Reading file a");
  EXPECT_EQ("", fake_console_output());
}

TEST_F(StatusLineTest, ControlBytesOfANameShowAsQuestionMarks) {
  console_mode = 0;
  fake_console_reset();
  reset_output_channel();
  show_status("Reading file a\033]0;title\007\x7F\xC2\x9B\n.txt");
  EXPECT_EQ("\r<eol>Reading file a?]0;title?????.txt\r", fake_console_output());
}

TEST_F(StatusLineTest, NothingShownWithoutTerminal) {
  for (int mode : {0, 1}) {
    console_mode = mode;
    fake_console_reset("", 25, 0);
    reset_output_channel();
    show_status("Reading file a");
    show_status("");
    EXPECT_EQ("", fake_console_output());
  }
}

}  // namespace
