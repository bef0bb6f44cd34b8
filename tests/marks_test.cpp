// tests/marks_test.cpp - the changed words of a Changed entry in colour, as
// the screen of a pseudo-terminal receives them; where and how colours are
// left out; and every way out of a coloured stretch leaving the terminal's
// own colour.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/terminal_harness.h"

namespace {

const std::string red = "\033[31m";
const std::string green = "\033[32m";
const std::string cyan = "\033[36m";
const std::string normal = "\033[39m";
const std::string erased = "\r\033[K";

int exit_code(int status) {
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The prompt as a terminal `columns` (18 or more) wide receives it.
std::string prompt_on(int columns) {
  std::string line =
      columns >= 78   ? "   Enter=>next page, space=>next line, s=>scroll, "
                        "ESC=>quit - any key pauses "
      : columns >= 50 ? "   Enter=>page, space=>line, s=>scroll, ESC=>quit"
                      : "Enter/space/s/ESC";
  return "\033[0;7m\r\n" + line + "\033[0m";
}

std::string without_colours(std::string screen) {
  for (const std::string& colour : {red, green, cyan, normal}) {
    for (std::size_t at; (at = screen.find(colour)) != std::string::npos;) {
      screen.erase(at, colour.size());
    }
  }
  return screen;
}

bool has_colour(const std::string& screen) {
  return screen.find(red) != std::string::npos ||
         screen.find(green) != std::string::npos ||
         screen.find(cyan) != std::string::npos;
}

// A screen whose listing went out as the comparison went on, as it is when
// the comparison comes first, as it does where marks show: "Computing
// differences" is shown and cleared once, before the first entry, and no
// more after each entry.
std::string compared_first(std::string screen) {
  const std::string shown_and_cleared =
      erased + "Computing differences\r" + erased + "\r";
  const std::size_t first = screen.find(shown_and_cleared);
  if (first == std::string::npos)
    return screen;
  for (std::size_t at; (at = screen.find(shown_and_cleared,
                                         first + shown_and_cleared.size())) !=
                       std::string::npos;) {
    screen.erase(at, shown_and_cleared.size());
  }
  return screen;
}

// What the screen got from the file lines on; the lines before hold the
// time of the run.
std::string after_header(const std::string& screen) {
  std::size_t at = screen.find("Compare files:");
  return at == std::string::npos ? screen : screen.substr(at);
}

// The rows a 25 by 80 terminal shows for `screen`, from the file lines on.
std::vector<std::string> shown_rows(const std::string& screen) {
  screen_model model(25, 80);
  model.feed(screen);
  std::vector<std::string> rows = model.all_rows();
  std::size_t at = 0;
  while (at < rows.size() && rows[at] != "Compare files:")
    ++at;
  return std::vector<std::string>(rows.begin() + static_cast<long>(at),
                                  rows.end());
}

// The last SGR sequence the screen received: its parameters and "m".
std::string last_sgr(const std::string& screen) {
  std::size_t at = screen.rfind("\033[");
  while (at != std::string::npos) {
    std::size_t end = screen.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && screen[end] == 'm') {
      return screen.substr(at + 2, end - at - 1);
    }
    at = at == 0 ? std::string::npos : screen.rfind("\033[", at - 1);
  }
  return "";
}

class MarksTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temporary_directory();
  }
  void TearDown() override {
    remove_tree(dir_);
  }

  void write(const std::string& f1, const std::string& f2) {
    write_file(dir_ + "/f1.txt", f1);
    write_file(dir_ + "/f2.txt", f2);
  }

  terminal_options options(bool colours) const {
    terminal_options o;
    o.arguments = {"f1.txt", "f2.txt"};
    o.directory = dir_;
    o.colours = colours;
    return o;
  }

  // Runs kesta to its end, answering every prompt with `answer`; returns
  // the screen.
  std::string run_to_end(const terminal_options& o, const char* answer = "s") {
    terminal_run run(o);
    EXPECT_TRUE(run.started());
    if (!run.started())
      return "";
    const std::vector<std::string> stops = {prompt_on(o.columns),
                                            "Comparison complete\r\n"};
    std::size_t at = 0, which = 0;
    while (o.output_path.empty() &&
           (at = run.wait_for_first(stops, at, &which)) != std::string::npos &&
           which == 0) {
      run.type(answer);
    }
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_TRUE(run.settings_kept());
    return run.screen();
  }

  std::string dir_;
};

// The changed words, between colour changes; everything else as before.
TEST_F(MarksTest, ChangedWordsReachTheScreenInColour) {
  static const struct {
    const char* name;
    const char* f1;
    const char* f2;
    std::string entry;
  } cases[] = {
      {"one word replaced", "Alpha one.  It rose about 9 percent.\n",
       "Alpha one.  It rose about 11 percent.\n",
       "\r\nChanged sentence 2\r\n   It rose about " + red + "9" + normal +
           " percent.\r\nTo\r\n   It rose about " + green + "11" + normal +
           " percent.\r\n"},
      // A run of words is one stretch, its spaces in it; at a line end it
      // stops, and it starts again after the indentation. The shared "of
      // the", short beside the changes around it, joins them.
      {"a stretch across a line end",
       "Alpha one.  The old harbour district of the town opened on time last "
       "spring and drew more visitors than any other branch.\n",
       "Alpha one.  The new reading rooms and the garden cafe at the back of "
       "the building together drew more visitors than any other branch.\n",
       "\r\nChanged sentence 2\r\n   The " + red +
           "old harbour district of the town opened on time last spring and" +
           normal +
           " drew\r\n   more visitors than any other branch.\r\nTo"
           "\r\n   The " +
           green +
           "new reading rooms and the garden cafe at the back of the building" +
           normal + "\r\n   " + green + "together" + normal +
           " drew more visitors than any other branch.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.f1, c.f2);
    const std::string marked = run_to_end(options(true));
    EXPECT_NE(std::string::npos, marked.find(c.entry)) << marked;
    EXPECT_EQ(after_header(compared_first(run_to_end(options(false)))),
              after_header(without_colours(marked)));
  }
}

// The sample drafts: the word replaced in red and green, the sentence
// moved from after sentence 5 to after sentence 7 in cyan in both places,
// and the status line cleared for good once the listing starts. NO_COLOR
// and a redirected listing give the bytes they always gave.
TEST_F(MarksTest, SamplesShowTheMovedSentenceInBothPlaces) {
  write(
      read_file(std::string(KESTA_SOURCE_DIR) + "/samples/report-draft1.txt"),
      read_file(std::string(KESTA_SOURCE_DIR) + "/samples/report-draft2.txt"));
  auto listing = [](const std::string& deleted, const std::string& inserted,
                    const std::string& moved, const std::string& end,
                    const std::string& after_entry) {
    const std::string moved_sentence = moved +
                                       "It now seats 40 readers at a time." +
                                       (moved.empty() ? "" : end);
    return "\r\nChanged sentence 3\r\n"
           "   Mr. Hale, our chief librarian, counted 12,480 visitors between "
           "January and\r\n"
           "   December, about " +
           deleted + "9" + end +
           " percent more than the year before.\r\n"
           "To\r\n"
           "   Mr. Hale, our chief librarian, counted 12,480 visitors between "
           "January and\r\n"
           "   December, about " +
           inserted + "11" + end + " percent more than the year before.\r\n" +
           after_entry + "\r\nDeleted sentence 6\r\n   " + moved_sentence +
           "\r\n" + after_entry + "\r\nInserted after sentence 7\r\n   " +
           moved_sentence + "\r\n" + after_entry +
           "\r\nInserted after sentence 10\r\n"
           "   A reading club for children starts in the spring.  It will "
           "meet every second\r\n"
           "   Tuesday at 4 p.m. in the reading room.\r\n" +
           after_entry + "\r\nComparison complete\r\n";
  };
  const std::string computing = erased + "Computing differences\r";
  const std::string cleared = erased + "\r";
  auto from_the_comparison = [&](const std::string& screen) {
    const std::size_t at = screen.find(computing);
    return at == std::string::npos ? screen : screen.substr(at);
  };

  const std::string marked = run_to_end(options(true));
  EXPECT_EQ(computing + cleared + listing(red, green, cyan, normal, ""),
            from_the_comparison(marked));
  EXPECT_EQ(marked.find(computing), marked.rfind(computing));

  const std::string today = computing + cleared + computing + cleared +
                            listing("", "", "", "", computing + cleared);
  EXPECT_EQ(today, from_the_comparison(run_to_end(options(false))));
  terminal_options no_color = options(true);
  no_color.environment = {"NO_COLOR=1"};
  EXPECT_EQ(today, from_the_comparison(run_to_end(no_color)));

  terminal_options redirected = options(true);
  redirected.output_path = dir_ + "/out";
  run_to_end(redirected);
  const std::string file = read_file(dir_ + "/out");
  const std::size_t entries = file.find("\r\nChanged sentence 3");
  ASSERT_NE(std::string::npos, entries) << file;
  EXPECT_EQ(listing("", "", "", "", ""), file.substr(entries));
}

// A prompt that falls inside a stretch (a word too long for a line of a
// 40-column terminal, which its edge wraps) has the normal colour; the
// stretch's colour is back after it. Space brings a prompt at every row.
TEST_F(MarksTest, PromptInsideAStretchLeavesItsColourAndTakesItBack) {
  std::string f1 = "Alpha one.\n", f2 = "Alpha one.\n";
  for (int k = 1; k <= 20; ++k) {
    f1 += "Old harbour-lamps-were-lit-by-hand-every-evening-of-year-" +
          std::to_string(k) + " stood.\n";
    f2 += "New readers-came-to-the-garden-cafe-on-each-morning-of-week-" +
          std::to_string(k) + " stood.\n";
  }
  write(f1, f2);
  terminal_options marked_options = options(true);
  marked_options.rows = 9;
  marked_options.columns = 40;
  const std::string marked = run_to_end(marked_options, " ");
  EXPECT_NE(std::string::npos,
            marked.find(normal + prompt_on(40) + erased + red))
      << marked;
  terminal_options plain_options = marked_options;
  plain_options.colours = false;
  EXPECT_EQ(after_header(compared_first(run_to_end(plain_options, " "))),
            after_header(without_colours(marked)));
}

TEST_F(MarksTest, NoColoursWhereTheyAreNotWanted) {
  write("Alpha one.  It rose about 9 percent.\n",
        "Alpha one.  It rose about 11 percent.\n");
  const std::string marked = run_to_end(options(true));
  ASSERT_TRUE(has_colour(marked)) << marked;
  static const struct {
    const char* name;
    std::vector<std::string> environment;
  } cases[] = {
      {"NO_COLOR set", {"NO_COLOR=1"}},
      {"TERM=dumb", {"TERM=dumb"}},
      {"no TERM", {"TERM="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_options o = options(true);
    o.environment = c.environment;
    const std::string screen = run_to_end(o);
    if (c.environment[0] == "NO_COLOR=1") {
      EXPECT_EQ(after_header(without_colours(marked)),
                after_header(compared_first(screen)));
      continue;
    }
    // A terminal that takes no escape sequences gets none, and shows the
    // same rows.
    EXPECT_EQ(std::string::npos, screen.find('\033')) << screen;
    EXPECT_EQ(shown_rows(without_colours(marked)), shown_rows(screen));
  }

  // Console mode with the listing on the terminal, standard output
  // elsewhere: it is not the terminal's.
  {
    terminal_options o = options(true);
    o.output_path = "/dev/null";
    const std::string screen = run_to_end(o);
    EXPECT_NE(std::string::npos, screen.find("To\r\n")) << screen;
    EXPECT_FALSE(has_colour(screen)) << screen;
    o.colours = false;
    EXPECT_EQ(run_to_end(o), screen);
  }

  // Redirected: the file gets the listing as it always did.
  std::vector<std::string> files;
  for (bool colours : {true, false}) {
    terminal_options o = options(colours);
    o.output_path = dir_ + "/out";
    const std::string screen = run_to_end(o);
    EXPECT_FALSE(has_colour(screen)) << screen;
    files.push_back(after_header(read_file(dir_ + "/out")));
    EXPECT_EQ(std::string::npos, files.back().find('\033'));
  }
  EXPECT_NE(std::string::npos, files[0].find("To\r\n"));
  EXPECT_EQ(files[1], files[0]);
  program_result redirected = run_program({"f1.txt", "f2.txt"}, dir_);
  EXPECT_EQ(files[1], after_header(redirected.output));
}

TEST_F(MarksTest, EntryPastTheLimitIsShownWithoutColours) {
  // 1200 sentences of some 60 bytes: about 72 KiB of f1 alone.
  std::string f1 = "Alpha one.\n", f2 = "Alpha one.\n";
  for (int k = 1; k <= 1200; ++k) {
    f1 += "Old sentence number " + std::to_string(k) + " of the first file.\n";
    f2 += "New sentence number " + std::to_string(k) + " of the second.\n";
  }
  write(f1, f2);
  const std::string marked = run_to_end(options(true));
  EXPECT_NE(std::string::npos, marked.find("Changed sentences 2-1201"));
  EXPECT_FALSE(has_colour(marked));
  EXPECT_EQ(after_header(compared_first(run_to_end(options(false)))),
            after_header(marked));
}

// Every entry changed: sentence k of f1 against sentence k of f2, a word
// apart, with a shared sentence between them.
std::string every_entry_changed(int entries, const char* word) {
  std::string text = "Alpha one.\n";
  for (int k = 1; k <= entries; ++k) {
    text += "The " + std::string(word) +
            " harbour lamps of the old town were lit at dusk in year " +
            std::to_string(k) + ".\nShared sentence " + std::to_string(k) +
            ".\n";
  }
  return text;
}

// True when the screen ends with `tail` and, before it, in a stretch: its
// colour set on the last row shown and not put back.
bool ends_inside_a_stretch(const std::string& screen, const std::string& tail,
                           const std::string& colour) {
  if (!ends_with(screen, tail))
    return false;
  const std::string before = screen.substr(0, screen.size() - tail.size());
  const std::size_t set = before.rfind(colour);
  const std::size_t last_erased = before.rfind(erased);
  return set != std::string::npos &&
         before.find("\r\n", set) == std::string::npos &&
         before.find(normal, set) == std::string::npos &&
         (last_erased == std::string::npos || last_erased < set);
}

TEST_F(MarksTest, QuitInsideAStretchLeavesTheNormalColour) {
  // Nothing shared: f1's part is all one colour but at its line feeds. On
  // 40 columns each line of the listing takes two rows, and the row wrap
  // is a line end of the pager inside the stretch. With 9 rows the first
  // prompt takes such a wrap; with 10 rows it takes a line feed, and ESC
  // after "s" waits for the next wrap's key check.
  std::string f1 = "Alpha one.\n", f2 = "Alpha one.\n";
  for (int k = 1; k <= 10; ++k) {
    f1 += "Old harbour lamps were lit by hand every evening in year" +
          std::to_string(k) + ".\n";
    f2 += "New readers came to the garden cafe each morning during week" +
          std::to_string(k) + ".\n";
  }
  write(f1, f2);
  static const struct {
    const char* name;
    int rows;
    const char* keys;
    bool at_prompt;
  } cases[] = {
      {"ESC at a prompt inside a stretch", 9, "\033", true},
      {"Ctrl-C at a prompt inside a stretch", 9, "\003", true},
      {"ESC at a key check inside a stretch", 10, "s\033", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_options o = options(true);
    o.rows = c.rows;
    o.columns = 40;
    terminal_run run(o);
    ASSERT_TRUE(run.started());
    ASSERT_NE(std::string::npos, run.wait_for(prompt_on(40))) << run.screen();
    run.type(c.keys);
    EXPECT_EQ(0, exit_code(run.finish()));
    // The normal colour comes back before the prompt, or at the end, where
    // the prompt is erased or the line shown is ended.
    std::string tail =
        normal + (c.at_prompt ? prompt_on(40) + erased : std::string("\r\n"));
    EXPECT_TRUE(ends_inside_a_stretch(run.screen(), tail, red)) << run.screen();
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST_F(MarksTest, CtrlCWhileTheListingRunsLeavesTheNormalColour) {
  // Long enough that the listing can't end while the test isn't reading:
  // kesta waits on the full terminal when Ctrl-C comes, most likely inside
  // a stretch; wherever it is, the screen ends in the normal colour.
  write(every_entry_changed(3000, "old"), every_entry_changed(3000, "new"));
  terminal_run run(options(true));
  ASSERT_TRUE(run.started());
  std::size_t at = run.wait_for(prompt_on(80));
  ASSERT_NE(std::string::npos, at);
  run.type("s");
  ASSERT_NE(std::string::npos, run.wait_for("in year 100.", at));
  run.type("\003");
  int status = run.finish();
  ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGINT, WTERMSIG(status));
  EXPECT_TRUE(has_colour(run.screen()));
  const std::string last = last_sgr(run.screen());
  EXPECT_TRUE(last == "39m" || last == "0m") << last;
  EXPECT_TRUE(run.settings_kept());
}

}  // namespace
