// tests/terminal_test.cpp - kesta on a terminal of its own: the built
// program runs under a pseudo-terminal made here, the test types keys and
// reads what the screen receives, and checks the terminal's settings after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/terminal_harness.h"

namespace {

int exit_code(int status) {
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Console text without a terminal, as the terminal receives it in console
// mode: every line end is "\r\n".
std::string with_returns(const std::string& plain) {
  std::string text;
  for (char c : plain) {
    if (c == '\n')
      text += '\r';
    text += c;
  }
  return text;
}

TEST(TerminalTest, HelpScreensReachScreenByteForByte) {
  static const std::vector<std::vector<std::string>> requests = {{"?"}, {}};
  for (const auto& arguments : requests) {
    SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments[0]);
    program_result plain = run_program(arguments);
    ASSERT_NE("", plain.errors);
    terminal_options options;
    options.arguments = arguments;
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(1, exit_code(run.finish()));
    // Output processing is off: the screen gets "\r\n", not "\r\r\n".
    EXPECT_EQ(with_returns(plain.errors), run.screen());
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, ArgumentErrorRingsAndShowsUsageOnScreen) {
  static const std::vector<std::vector<std::string>> errors = {{"-x", "a", "b"},
                                                               {"a"}};
  for (const auto& arguments : errors) {
    SCOPED_TRACE(arguments[0]);
    program_result plain = run_program(arguments);
    terminal_options options;
    options.arguments = arguments;
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(1, exit_code(run.finish()));
    // Without a terminal the bell is dropped; the screen gets it first.
    EXPECT_EQ("\a" + with_returns(plain.errors), run.screen());
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, MissingFileMessageShownOnceOnScreen) {
  const std::string message = "Error - file absent.txt wasn't found";
  terminal_options options;
  options.arguments = {"absent.txt", "other.txt"};
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(1, exit_code(run.finish()));
  const std::string& screen = run.screen();
  // Standard output is the screen itself: the header, then the message.
  EXPECT_EQ(0u, screen.find("\r\nKESTA version 1.2")) << screen;
  std::string ending = "\a\r\n" + message + "\r\n";
  EXPECT_TRUE(ends_with(screen, ending));
  EXPECT_EQ(screen.find(message), screen.rfind(message));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, RedirectedRunLeavesTerminalAsItWas) {
  // Standard output to a file: the terminal keeps its own output
  // processing, so each "\n" of console text shows as "\r\r\n".
  std::string dir = make_temporary_directory();
  terminal_options options;
  options.arguments = {"absent.txt", "other.txt"};
  options.output_path = dir + "/out";
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(1, exit_code(run.finish()));
  const std::string message = "Error - file absent.txt wasn't found";
  std::string ending = "\a\r\r\n" + message + "\r\r\n";
  EXPECT_TRUE(ends_with(run.screen(), ending));
  std::string output = read_file(dir + "/out");
  std::string last_line = message + "\r\n";
  EXPECT_TRUE(ends_with(output, last_line));
  EXPECT_TRUE(run.settings_kept());
  remove_tree(dir);
}

TEST(TerminalTest, StatusLineShowsActivityWhileListingGoesToFile) {
  const std::string long_name(100, 'n');
  // Each text is written once, the cursor left at the line's start.
  auto status = [](const std::string& text) {
    return "\r\033[K" + text + "\r";
  };
  const std::string cleared = status("");
  static const struct {
    const char* name;
    std::vector<std::string> files;
    int exit_code;
    std::string screen;
  } cases[] = {
      {"completed run",
       {"f1.txt", "f2.txt"},
       0,
       status("Reading file f1.txt") + cleared + status("Reading file f2.txt") +
           cleared + status("Computing differences") + cleared},
      {"long name cut to one screen line",
       {long_name, "f2.txt"},
       0,
       status(("Reading file " + long_name).substr(0, 79)) + cleared +
           status("Reading file f2.txt") + cleared +
           status("Computing differences") + cleared},
      // The status is cleared before the bell and the message; the
      // terminal's own output processing turns "\n" into "\r\n".
      {"error while reading",
       {"f1.txt", "absent.txt"},
       1,
       status("Reading file f1.txt") + cleared +
           "\a\r\r\nError - file absent.txt wasn't found\r\r\n"},
  };
  std::string dir = make_temporary_directory();
  write_file(dir + "/f1.txt", "One sentence.  Two sentences.\n");
  write_file(dir + "/f2.txt", "One sentence.  Three.\n");
  write_file(dir + "/" + long_name, "One sentence.\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_options options;
    options.arguments = c.files;
    options.directory = dir;
    options.output_path = dir + "/out";
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(c.exit_code, exit_code(run.finish()));
    EXPECT_EQ(c.screen, run.screen());
    EXPECT_NE(std::string::npos,
              read_file(dir + "/out").find("\r\nCompare files:\r\n"));
    EXPECT_TRUE(run.settings_kept());
  }
  remove_tree(dir);
}

const std::string prompt =
    "\033[0;7m\r\n   Enter=>next page, space=>next line, s=>scroll, "
    "ESC=>quit - any key pauses \033[0m";
const std::string erased = "\r\033[K";

std::string sentence(int k) {
  return "  >Sentence " + std::to_string(k) + " here.";
}

// A listing of `count` lines on the screen: f1 empty, f2 sentences 1 to
// count, one to a line (-o). Its line ends are the blank line before the
// heading, the heading's and one per sentence, so sentence k ends line end
// k + 2.
struct paged_documents {
  std::string dir = make_temporary_directory();
  explicit paged_documents(int count, const std::string& long_word = "") {
    write_file(dir + "/f1.txt", "");
    std::string text;
    for (int k = 1; k <= count; ++k) {
      text += "Sentence " + std::to_string(k) + " here";
      if (!long_word.empty() && k == 10)
        text += " " + long_word;
      text += ".\n";
    }
    write_file(dir + "/f2.txt", text);
  }
  ~paged_documents() {
    remove_tree(dir);
  }

  terminal_options options(int rows = 25) const {
    terminal_options o;
    o.arguments = {"-o", "f1.txt", "f2.txt"};
    o.rows = rows;
    o.directory = dir;
    return o;
  }
};

// The listing as the screen shows it when the prompt takes the place of the
// line ends after the sentences in `prompts`, each answered by a key that
// erases it.
std::string paged_listing(int count, const std::set<int>& prompts) {
  std::string text = "\r\nInserted before sentence 1\r\n";
  for (int k = 1; k <= count; ++k) {
    text += sentence(k) + (prompts.count(k) ? prompt + erased : "\r\n");
  }
  return text;
}

TEST(TerminalTest, PromptKeysPageTheListing) {
  static const struct {
    const char* name;
    int rows;
    std::vector<std::string> answers;  // one per prompt, the last "s"
    std::set<int> prompts;             // sentences whose line end it takes
  } cases[] = {
      // The header's three lines count: the first prompt takes the 21st
      // line end. Enter gives a page of 24, space one line more, "S" is
      // any key, "s" scrolls to the end.
      {"25 rows", 25, {"\r", " ", "S", "s"}, {19, 43, 44, 68}},
      // A page is the terminal's height less one line.
      {"30 rows", 30, {"\r", " ", "s"}, {24, 53, 54}},
      {"24 rows", 24, {"\r", "s"}, {18, 41}},
  };
  paged_documents documents(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_run run(documents.options(c.rows));
    ASSERT_TRUE(run.started());
    std::size_t at = 0;
    for (const auto& key : c.answers) {
      at = run.wait_for(prompt, at);
      ASSERT_NE(std::string::npos, at) << run.screen();
      run.type(key);
    }
    EXPECT_EQ(0, exit_code(run.finish()));
    // Exact: nothing typed is echoed, every prompt is erased.
    EXPECT_NE(std::string::npos,
              run.screen().find(paged_listing(100, c.prompts)))
        << run.screen();
    EXPECT_EQ(static_cast<int>(c.prompts.size()),
              count_of(run.screen(), prompt));
    // The status line is cleared before the listing and at its end.
    EXPECT_NE(std::string::npos,
              run.screen().find(erased + "\r" + paged_listing(1, {})));
    std::string ending = "\r\033[KComputing differences\r" + erased +
                         "\r\r\nComparison complete\r\n";
    EXPECT_TRUE(ends_with(run.screen(), ending));
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, PageFollowsResizedTerminal) {
  paged_documents documents(100);
  terminal_run run(documents.options(25));
  ASSERT_TRUE(run.started());
  std::size_t at = run.wait_for(prompt);
  ASSERT_NE(std::string::npos, at);
  ASSERT_TRUE(run.resize(30));
  run.type("\r");
  ASSERT_NE(std::string::npos, run.wait_for(prompt, at));
  run.type("s");
  EXPECT_EQ(0, exit_code(run.finish()));
  // A page of 29 line ends after the first prompt.
  EXPECT_NE(std::string::npos, run.screen().find(paged_listing(100, {19, 48})))
      << run.screen();
}

TEST(TerminalTest, ConsoleModeWithoutTerminalListsPlainTextUnpaged) {
  // Standard output a character device but no terminal at all (a job run
  // with its output thrown away): the listing goes to standard error.
  paged_documents documents(100);
  program_result r =
      run_program({"-o", "f1.txt", "f2.txt"}, documents.dir, "/dev/null");
  EXPECT_EQ(0, r.exit_code);
  std::string plain = "\nInserted before sentence 1\n";
  for (int k = 1; k <= 100; ++k)
    plain += sentence(k) + "\n";
  EXPECT_EQ(plain, r.errors);
}

TEST(TerminalTest, QuitAtPromptEndsRunWithThePromptErased) {
  // ESC, Ctrl-C (a key while the prompt waits), and ESC followed at once by
  // another key, which is still ESC.
  static const char* const keys[] = {"\033", "\003", "\033x"};
  paged_documents documents(100);
  for (const char* key : keys) {
    SCOPED_TRACE(static_cast<int>(key[1]));
    terminal_run run(documents.options());
    ASSERT_TRUE(run.started());
    ASSERT_NE(std::string::npos, run.wait_for(prompt));
    run.type(key);
    int status = run.finish();
    EXPECT_EQ(0, exit_code(status)) << status;
    // The shell's prompt takes the prompt's row.
    std::string ending = sentence(19) + prompt + erased;
    EXPECT_TRUE(ends_with(run.screen(), ending));
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, EscapeDuringListingEndsRunAtNextLineEnd) {
  paged_documents documents(100);
  terminal_run run(documents.options());
  ASSERT_TRUE(run.started());
  ASSERT_NE(std::string::npos, run.wait_for(prompt));
  // "s" answers the prompt; ESC waits for the next line end's key check.
  run.type("s\033");
  EXPECT_EQ(0, exit_code(run.finish()));
  // The line shown is ended, for the shell's prompt.
  std::string ending = sentence(19) + prompt + erased + sentence(20) + "\r\n";
  EXPECT_TRUE(ends_with(run.screen(), ending));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, KeyTypedBeforeStartPausesAtFirstLineEnd) {
  paged_documents documents(100);
  {
    terminal_options options = documents.options();
    options.typed_ahead = "x";
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    std::size_t at = run.wait_for(prompt);
    ASSERT_NE(std::string::npos, at);
    run.type("\r");
    ASSERT_NE(std::string::npos, run.wait_for(prompt, at));
    run.type("s");
    EXPECT_EQ(0, exit_code(run.finish()));
    // The prompt takes the listing's first line end, the blank line.
    std::string listing = paged_listing(100, {23});
    listing.replace(0, 2, prompt + erased);
    EXPECT_NE(std::string::npos, run.screen().find(listing)) << run.screen();
    EXPECT_TRUE(run.settings_kept());
  }
  {
    // ESC ends the run before any of the listing is shown.
    terminal_options options = documents.options();
    options.typed_ahead = "\033";
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_EQ(std::string::npos, run.screen().find("Inserted"));
    EXPECT_EQ(std::string::npos, run.screen().find("Enter=>"));
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, CursorKeyAnswersPromptAndPausesAtNextLineEnd) {
  // Each whole sequence is one key of two bytes: 0 answers the prompt (a
  // full page), the second byte pauses at the next line end.
  static const char* const sequences[] = {"\033[B",  "\033OA",   "\033[1;5C",
                                          "\033[6~", "\033[15~", "\033[[A",
                                          "\033[Z",  "\033[200~"};
  paged_documents documents(60);
  for (const char* sequence : sequences) {
    SCOPED_TRACE(sequence + 1);
    terminal_run run(documents.options());
    ASSERT_TRUE(run.started());
    std::size_t at = run.wait_for(prompt);
    ASSERT_NE(std::string::npos, at);
    run.type(sequence);
    ASSERT_NE(std::string::npos, run.wait_for(prompt, at)) << run.screen();
    run.type("s");
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_NE(std::string::npos, run.screen().find(paged_listing(60, {19, 20})))
        << run.screen();
    EXPECT_EQ(2, count_of(run.screen(), prompt));
  }
}

TEST(TerminalTest, LineOfMoreThan80BytesCountsTwice) {
  // Sentence 10 gets a word of 100 bytes: laid out as "  >" and a line of
  // 104 bytes, three line ends in all, so the first prompt comes two
  // sentences early.
  const std::string word(100, 'w');
  paged_documents documents(40, word);
  terminal_run run(documents.options());
  ASSERT_TRUE(run.started());
  ASSERT_NE(std::string::npos, run.wait_for(prompt));
  run.type("s");
  EXPECT_EQ(0, exit_code(run.finish()));
  std::string long_sentence = "  >Sentence 10 here\r\n   " + word + ".\r\n";
  EXPECT_NE(std::string::npos,
            run.screen().find(long_sentence + sentence(11) + "\r\n"));
  EXPECT_NE(std::string::npos,
            run.screen().find(sentence(17) + prompt + erased + sentence(18)))
      << run.screen();
}

TEST(TerminalTest, EndingSignalsRestoreSettingsAndEndByTheSignal) {
  paged_documents documents(100);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    terminal_run run(documents.options());
    ASSERT_TRUE(run.started());
    ASSERT_NE(std::string::npos, run.wait_for(prompt));
    ASSERT_TRUE(run.wait_for_own_settings());
    kill(run.kesta(), signal_number);
    int status = run.finish();
    ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
    EXPECT_EQ(signal_number, WTERMSIG(status));
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, CtrlCDuringListingInterrupts) {
  // Long enough that the listing can't end while the test isn't reading:
  // kesta waits on the full terminal when Ctrl-C comes.
  paged_documents documents(8000);
  terminal_run run(documents.options());
  ASSERT_TRUE(run.started());
  std::size_t at = run.wait_for(prompt);
  ASSERT_NE(std::string::npos, at);
  run.type("s");
  ASSERT_NE(std::string::npos, run.wait_for(sentence(100), at));
  run.type("\003");
  int status = run.finish();
  ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGINT, WTERMSIG(status));
  EXPECT_EQ(std::string::npos, run.screen().find("Comparison complete"));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, CtrlZStopsWithSettingsRestoredAndFgResumes) {
  paged_documents documents(100);
  terminal_options options = documents.options();
  options.as_job = true;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  std::size_t at = run.wait_for(prompt);
  ASSERT_NE(std::string::npos, at);
  ASSERT_TRUE(run.wait_for_own_settings());
  run.type("\032");  // Ctrl-Z works at the prompt too
  EXPECT_EQ(SIGTSTP, run.wait_for_stop());
  EXPECT_TRUE(run.settings_kept());
  run.resume();
  // Back in the foreground, kesta puts its settings in force again: a
  // space is taken at once and not echoed.
  ASSERT_TRUE(run.wait_for_own_settings());
  run.type(" ");
  ASSERT_NE(std::string::npos, run.wait_for(prompt, at));
  run.type("\033");
  EXPECT_EQ(0, exit_code(run.finish()));
  // The prompt is written again on the line where the shell left the
  // cursor.
  const std::string again =
      "\033[0;7m\r   Enter=>next page, space=>next line, s=>scroll, "
      "ESC=>quit - any key pauses \033[0m";
  std::string ending =
      sentence(19) + prompt + again + erased + sentence(20) + prompt + erased;
  EXPECT_TRUE(ends_with(run.screen(), ending));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, IgnoredHangUpStaysIgnoredAndLostTerminalEndsWithCode1) {
  paged_documents documents(100);
  terminal_options options = documents.options();
  options.ignored_signal = SIGHUP;  // as under nohup
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  ASSERT_NE(std::string::npos, run.wait_for(prompt));
  kill(run.kesta(), SIGHUP);
  // With the terminal gone the prompt's read fails: the run ends there, it
  // doesn't spin, and the listing it couldn't show is no success.
  run.hang_up();
  int status = run.next_state();
  EXPECT_EQ(1, exit_code(status)) << status;
}

// Regression: end of input at the prompt was taken for ESC, a quit that
// ends a completed comparison with exit code 0. The read may see the
// terminal gone before SIGHUP arrives, and a SIGHUP that the parent left
// blocked never does; the scroll's key check meets the same. With SIGHUP
// blocked, or ignored (nohup), the old code ended with 0 every time.
TEST(TerminalTest, HangUpAtPromptOrDuringScrollIsNoCompletedRun) {
  // Long enough that the scroll can't end while the test isn't reading:
  // kesta waits on the full terminal when it goes.
  paged_documents documents(8000);
  static const struct {
    const char* name;
    bool scrolling;     // "s" typed, the terminal goes during the listing
    int blocked;        // a signal kesta inherits as blocked
    int ignored;        // a signal kesta inherits as ignored
    int ending_signal;  // the signal that ends it, or 0 for exit code 1
  } cases[] = {
      {"at the prompt", false, 0, 0, SIGHUP},
      {"at the prompt, SIGHUP blocked", false, SIGHUP, 0, SIGHUP},
      {"at the prompt, SIGHUP ignored", false, 0, SIGHUP, 0},
      {"scrolling", true, 0, 0, SIGHUP},
      {"scrolling, SIGHUP blocked", true, SIGHUP, 0, SIGHUP},
      {"scrolling, SIGHUP ignored", true, 0, SIGHUP, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal_options options = documents.options();
    options.blocked_signal = c.blocked;
    options.ignored_signal = c.ignored;
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    std::size_t at = run.wait_for(prompt);
    ASSERT_NE(std::string::npos, at);
    if (c.scrolling) {
      run.type("s");
      ASSERT_NE(std::string::npos, run.wait_for(sentence(100), at));
    }
    run.hang_up();
    int status = run.next_state();
    ASSERT_NE(-1, status) << "still running after the hang-up";
    if (c.ending_signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ending_signal)
          << status;
    } else {
      EXPECT_EQ(1, exit_code(status)) << status;
    }
  }
}

// The prompt as a terminal `columns` (18 or more) wide receives it: below
// 78 columns a shorter form, below 50 the shortest. `start` is "\r\n"
// below the listing, "\r" when it is written again.
std::string prompt_on(int columns, const std::string& start = "\r\n") {
  std::string line =
      columns >= 78   ? "   Enter=>next page, space=>next line, s=>scroll, "
                        "ESC=>quit - any key pauses "
      : columns >= 50 ? "   Enter=>page, space=>line, s=>scroll, ESC=>quit"
                      : "Enter/space/s/ESC";
  return "\033[0;7m" + start + line + "\033[0m";
}

// Sentences k = 1 to `lengths.size()`, each laid out by -o on 80 columns as
// one line of lengths[k - 1] bytes: "  >", "Line k", filler, ".".
std::string sentences_of_lengths(const std::vector<std::size_t>& lengths) {
  std::string text;
  for (std::size_t k = 1; k <= lengths.size(); ++k) {
    std::string s = "Line " + std::to_string(k) + " ";
    s.resize(lengths[k - 1] - 4, 'w');
    text += s + ".\n";
  }
  return text;
}

// The rows that -o makes of `sentence` (words one space apart) on a
// terminal `columns` wide: lines laid out for that width (from 20 to 80),
// each wrapped again where the terminal's edge cuts a word too long for a
// line. Blanks at the rows' ends are dropped, as screen_model drops them.
std::vector<std::string> rows_of_sentence(const std::string& sentence,
                                          int columns) {
  const int width = (columns > 80 ? 80 : columns < 20 ? 20 : columns) - 1;
  std::vector<std::string> lines = {"  >"};
  int column = 3;
  std::size_t start = 0;
  while (start < sentence.size()) {
    std::size_t end = sentence.find(' ', start);
    if (end == std::string::npos)
      end = sentence.size();
    const int length = static_cast<int>(end - start);
    if (column + length + 1 > width) {
      lines.push_back("   ");
      column = 3;
    }
    if (column != 3) {
      lines.back() += ' ';
      ++column;
    }
    lines.back() += sentence.substr(start, end - start);
    column += length;
    start = end + 1;
  }
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    for (std::size_t from = 0; from < line.size(); from += columns) {
      std::string row = line.substr(from, static_cast<std::size_t>(columns));
      row.resize(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
  }
  return rows;
}

// Pages a listing to its end under a terminal of `rows` by `columns`,
// answering every prompt with Enter, and checks what a person saw: every
// row of the listing was on the screen at some prompt, or comes after the
// last one and fits on the screen with it; each page after the first
// brought rows - 1 new rows. (The closing line, which the pager doesn't
// count, may then scroll the last page's first rows away, as the header
// scrolls its first lines away.)
// `document` holds the sentences, one to a line.
void expect_paged_without_loss(const std::string& document, int rows,
                               int columns) {
  std::string dir = make_temporary_directory();
  write_file(dir + "/f1.txt", "");
  write_file(dir + "/f2.txt", document);
  terminal_options options;
  options.arguments = {"-o", "f1.txt", "f2.txt"};
  options.rows = rows;
  options.columns = columns;
  options.directory = dir;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  const std::string shown_prompt = prompt_on(columns);
  const std::vector<std::string> stops = {shown_prompt,
                                          "Comparison complete\r\n"};
  std::size_t at = 0;
  std::size_t which = 0;
  int prompts = 0;
  for (;;) {
    at = run.wait_for_first(stops, at, &which);
    ASSERT_NE(std::string::npos, at) << run.screen();
    if (which == 1)
      break;
    ++prompts;
    run.type("\r");
  }
  EXPECT_EQ(0, exit_code(run.finish()));
  EXPECT_TRUE(run.settings_kept());
  EXPECT_GE(prompts, 3);

  // Replays the screen, noting at each prompt which row shows what.
  screen_model model(rows, columns);
  std::map<std::size_t, std::set<std::string>> seen;
  std::vector<std::size_t> tops;
  std::size_t last_prompt_row = 0;
  const std::string& bytes = run.screen();
  std::size_t done = 0;
  for (std::size_t p; (p = bytes.find(shown_prompt, done)) != std::string::npos;
       done = p + shown_prompt.size()) {
    model.feed(bytes.substr(done, p + shown_prompt.size() - done));
    std::vector<std::string> now = model.all_rows();
    for (std::size_t g = model.top(); g < now.size(); ++g)
      seen[g].insert(now[g]);
    tops.push_back(model.top());
    last_prompt_row =
        model.top() + static_cast<std::size_t>(model.cursor_row());
  }
  model.feed(bytes.substr(done));
  ASSERT_EQ(static_cast<std::size_t>(prompts), tops.size());
  for (std::size_t k = 1; k < tops.size(); ++k) {
    EXPECT_EQ(static_cast<std::size_t>(rows - 1), tops[k] - tops[k - 1])
        << "page " << k + 1;
  }

  // The listing as rows of the terminal's width.
  std::vector<std::string> listing = {"Inserted before sentence 1"};
  for (std::size_t start = 0, end;
       (end = document.find('\n', start)) != std::string::npos;
       start = end + 1) {
    for (const std::string& row :
         rows_of_sentence(document.substr(start, end - start), columns)) {
      listing.push_back(row);
    }
  }
  std::vector<std::string> all = model.all_rows();
  std::size_t first = 0;
  while (first < all.size() && all[first] != listing[0])
    ++first;
  ASSERT_LE(first + listing.size(), all.size());
  for (std::size_t i = 0; i < listing.size(); ++i) {
    std::size_t g = first + i;
    ASSERT_EQ(listing[i], all[g]) << "row " << i;
    if (g < last_prompt_row) {
      EXPECT_TRUE(seen[g].count(all[g])) << "scrolled away unseen: " << all[g];
    }
  }
  EXPECT_LE(first + listing.size() - last_prompt_row,
            static_cast<std::size_t>(rows));
  remove_tree(dir);
}

TEST(TerminalTest, NarrowTerminalPagesWithNoLineLost) {
  // Lines of 40 to 79 bytes on 80 columns, in a cycle: on a narrow terminal
  // they are laid out for its width, and a word too long for such a line
  // wraps at the terminal's edge.
  std::vector<std::size_t> mixed;
  for (int k = 0; k < 90; ++k)
    mixed.push_back(40 + (k * 7) % 40);
  static const struct {
    int columns;
    int rows;
  } sizes[] = {{40, 15}, {40, 24}, {33, 12}, {33, 25}, {80, 25}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" +
                 std::to_string(size.rows));
    expect_paged_without_loss(sentences_of_lengths(mixed), size.rows,
                              size.columns);
  }
}

TEST(TerminalTest, LinesOfExactlyTheWidthFillThePage) {
  // The cursor waits in the last column: each such line is one row, so a
  // page is rows - 1 rows. A sentence of one word of width - 3 bytes is
  // laid out as "  >" and a line of the indentation and the word, which
  // fills the row.
  static const struct {
    int columns;
    int rows;
  } sizes[] = {{40, 15}, {40, 24}, {33, 12}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" +
                 std::to_string(size.rows));
    std::string document;
    for (int k = 1; k <= 100; ++k) {
      std::string word = "Line" + std::to_string(k);
      word.resize(static_cast<std::size_t>(size.columns - 4), 'w');
      document += word + ".\n";
    }
    expect_paged_without_loss(document, size.rows, size.columns);
  }
}

TEST(TerminalTest, StatusLineOnNarrowTerminalIsOneRowAndErased) {
  const std::string long_name(100, 'n');
  std::string dir = make_temporary_directory();
  write_file(dir + "/" + long_name, "One sentence.\n");
  write_file(dir + "/f2.txt", "One sentence.  Three.\n");
  terminal_options options;
  options.arguments = {long_name, "f2.txt"};
  options.directory = dir;
  options.output_path = dir + "/out";
  options.columns = 30;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(0, exit_code(run.finish()));
  auto status = [](const std::string& text) {
    return "\r\033[K" + text + "\r";
  };
  const std::string cleared = status("");
  // 29 characters: the cursor stays on the row.
  EXPECT_EQ(status(("Reading file " + long_name).substr(0, 29)) + cleared +
                status("Reading file f2.txt") + cleared +
                status("Computing differences") + cleared,
            run.screen());
  screen_model model(25, 30);
  model.feed(run.screen());
  EXPECT_EQ(0, model.cursor_row());
  EXPECT_EQ(0u, model.top());
  for (const std::string& row : model.all_rows())
    EXPECT_EQ("", row);
  EXPECT_TRUE(run.settings_kept());
  remove_tree(dir);
}

// A document that never ends: a terminal of the test's own that sends no
// line, so that kesta waits while "Reading file" shows.
struct slow_document {
  int master = -1;
  std::string name;
  slow_document() {
    int slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      return;
    name = ttyname(slave);
    close(slave);
  }
  ~slow_document() {
    if (master >= 0)
      close(master);
  }
};

TEST(TerminalTest, SignalThatEndsRunErasesStatusLine) {
  slow_document slow;
  ASSERT_NE("", slow.name);
  std::string dir = make_temporary_directory();
  write_file(dir + "/f2.txt", "One sentence.\n");
  static const struct {
    const char* name;
    int number;
    bool typed;  // Ctrl-C typed rather than sent
  } signals[] = {{"Ctrl-C", SIGINT, true},    {"SIGINT", SIGINT, false},
                 {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false},
                 {"SIGQUIT", SIGQUIT, false}, {"SIGPIPE", SIGPIPE, false}};
  for (bool redirected : {false, true}) {
    for (const auto& sig : signals) {
      // Without console mode the terminal's own settings stay, and its
      // Ctrl-C is the same SIGINT.
      SCOPED_TRACE(std::string(sig.name) +
                   (redirected ? ", listing to a file" : ", console mode"));
      terminal_options options;
      options.arguments = {slow.name, "f2.txt"};
      options.directory = dir;
      if (redirected)
        options.output_path = dir + "/out";
      terminal_run run(options);
      ASSERT_TRUE(run.started());
      // Its "\r" is still held back while the document is read.
      const std::string shown = "\r\033[KReading file " + slow.name;
      ASSERT_NE(std::string::npos, run.wait_for(shown)) << run.screen();
      if (sig.typed) {
        run.type("\003");
      } else {
        kill(run.kesta(), sig.number);
      }
      int status = run.finish();
      ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
      EXPECT_EQ(sig.number, WTERMSIG(status));
      // The terminal's own echo of a typed Ctrl-C, where its settings are
      // the user's, stands on the same row and is erased with it.
      std::string echo = sig.typed && redirected ? "^C" : "";
      EXPECT_TRUE(ends_with(run.screen(), shown + echo + "\r\033[K"));
      EXPECT_TRUE(run.settings_kept());
    }
  }
  remove_tree(dir);
}

TEST(TerminalTest, StatusLineErasedWhenPipedListingEndsBySignal) {
  // A listing far larger than a pipe holds, while "Computing differences"
  // shows: kesta waits on the pipe, or finds it closed. The status line is
  // erased before the first bytes go into the pipe, or by the signal when
  // it comes before them.
  std::string dir = make_temporary_directory();
  std::string one, two;
  for (int k = 1; k <= 4000; ++k) {
    one += "Old sentence number " + std::to_string(k) + " of the first file.\n";
    two += "New sentence number " + std::to_string(k) + " of the second.\n";
  }
  write_file(dir + "/f1.txt", one);
  write_file(dir + "/f2.txt", two);
  static const struct {
    const char* what;
    bool reader_gone;    // the pipe closed before the start
    int ignored_signal;  // as a parent that ignores SIGPIPE
    int ending;          // the signal kesta ends by
  } cases[] = {
      {"SIGINT while the listing waits on the pipe", false, 0, SIGINT},
      {"closed pipe", true, 0, SIGPIPE},
      {"closed pipe, SIGPIPE ignored: a failed write", true, SIGPIPE, SIGPIPE},
  };
  // Its "\r" is still held back while the listing is written.
  const std::string computing = "\r\033[KComputing differences";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int listing[2];
    ASSERT_EQ(0, pipe2(listing, O_CLOEXEC));
    if (c.reader_gone)
      close(listing[0]);
    terminal_options options;
    options.arguments = {"f1.txt", "f2.txt"};
    options.directory = dir;
    options.output_fd = listing[1];
    options.ignored_signal = c.ignored_signal;
    terminal_run run(options);
    close(listing[1]);
    ASSERT_TRUE(run.started());
    ASSERT_NE(std::string::npos, run.wait_for(computing)) << run.screen();
    if (!c.reader_gone)
      kill(run.kesta(), SIGINT);
    int status = run.finish();
    ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
    EXPECT_EQ(c.ending, WTERMSIG(status));
    const std::string& screen = run.screen();
    EXPECT_TRUE(ends_with(screen, computing + "\r\033[K") ||
                ends_with(screen, computing + "\r\r\033[K\r"))
        << testing::PrintToString(screen);
    EXPECT_TRUE(run.settings_kept());
    if (!c.reader_gone)
      close(listing[0]);
  }
  remove_tree(dir);
}

TEST(TerminalTest, PromptComesBackAfterStopAndContinueAtIt) {
  paged_documents documents(100);
  for (int columns : {80, 40}) {
    SCOPED_TRACE(columns);
    terminal_options options = documents.options();
    options.columns = columns;
    options.as_job = true;
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    std::size_t at = run.wait_for(prompt_on(columns));
    ASSERT_NE(std::string::npos, at);
    ASSERT_TRUE(run.wait_for_own_settings());
    run.type("\032");
    EXPECT_EQ(SIGTSTP, run.wait_for_stop());
    run.resume();
    // Written again, in the prompt's colours, before any key.
    std::size_t again = run.wait_for(prompt_on(columns, "\r"), at);
    ASSERT_NE(std::string::npos, again) << run.screen();
    run.type(" ");
    ASSERT_NE(std::string::npos, run.wait_for(prompt_on(columns), again));
    run.type("\033");
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_TRUE(ends_with(run.screen(), sentence(19) + prompt_on(columns) +
                                            prompt_on(columns, "\r") + erased +
                                            sentence(20) + prompt_on(columns) +
                                            erased));
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TerminalTest, StopWhileListingRunsWritesNoPrompt) {
  // Long enough to wait on the full terminal when Ctrl-Z comes.
  paged_documents documents(8000);
  terminal_options options = documents.options();
  options.as_job = true;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  std::size_t at = run.wait_for(prompt);
  ASSERT_NE(std::string::npos, at);
  run.type("s");
  ASSERT_NE(std::string::npos, run.wait_for(sentence(100), at));
  run.type("\032");
  EXPECT_EQ(SIGTSTP, run.wait_for_stop());
  run.resume();
  ASSERT_TRUE(run.wait_for_own_settings());
  run.type("\033");  // ends the run at the next line end
  EXPECT_EQ(0, exit_code(run.finish()));
  EXPECT_EQ(1, count_of(run.screen(), "Enter=>next page"));
  EXPECT_TRUE(run.settings_kept());
}

// The locales the test can run kesta in: UTF-8, C, and an 8-bit one if one
// is installed.
std::vector<std::string> locales_of(const std::string& wanted) {
  std::vector<std::string> found;
  FILE* list = popen("locale -a 2>/dev/null", "r");
  if (list == nullptr)
    return found;
  char line[256];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
      name.pop_back();
    }
    std::string lower;
    for (char c : name) {
      lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lower.find(wanted) != std::string::npos)
      found.push_back(name);
  }
  pclose(list);
  return found;
}

TEST(TerminalTest, ControlBytesOfDocumentsReachScreenAsQuestionMarks) {
  // NEL and CSI in UTF-8's form, a lone 0x9B, DEL, and an accent.
  const std::string text =
      "Sentence \xC2\x85 one \x7F two \x9B three \xC2\x9B[2J caf\xC3\xA9.\n";
  std::vector<std::string> eight_bit = locales_of("iso8859");
  std::vector<std::string> koi8 = locales_of("koi8");
  eight_bit.insert(eight_bit.end(), koi8.begin(), koi8.end());
  std::vector<std::string> utf8 = locales_of("utf");
  struct locale_case {
    std::string locale;
    std::string shown;
  };
  std::vector<locale_case> cases = {
      {"C", "Sentence ?? one ? two \x9B three ??[2J caf\xC3\xA9."},
      {"POSIX", "Sentence ?? one ? two \x9B three ??[2J caf\xC3\xA9."}};
  if (!utf8.empty()) {
    cases.push_back(
        {utf8[0], "Sentence ?? one ? two \x9B three ??[2J caf\xC3\xA9."});
  }
  if (!eight_bit.empty()) {
    cases.push_back({eight_bit[0],
                     "Sentence \xC2? one ? two ? three \xC2?[2J caf\xC3\xA9."});
  }
  std::string dir = make_temporary_directory();
  write_file(dir + "/f1.txt", "");
  write_file(dir + "/f2.txt", text);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    terminal_options options;
    options.arguments = {"-o", "f1.txt", "f2.txt"};
    options.directory = dir;
    options.environment = {"LC_ALL=" + c.locale};
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_NE(std::string::npos, run.screen().find("  >" + c.shown + "\r\n"))
        << run.screen();
    EXPECT_TRUE(run.settings_kept());
  }
  if (eight_bit.empty()) {
    std::printf("no 8-bit locale installed: that case was not run\n");
  }
  // Redirected, the listing holds the document's bytes.
  program_result r = run_program({"-o", "f1.txt", "f2.txt"}, dir);
  EXPECT_EQ(0, r.exit_code);
  std::string line = text.substr(0, text.size() - 1);
  EXPECT_NE(std::string::npos, r.output.find("  >" + line + "\r\n"));
  remove_tree(dir);
}

TEST(TerminalTest, ControlBytesOfNamesReachScreenAsQuestionMarks) {
  // ESC, a bell and a C1 CSI in the names: none may act on the terminal.
  const std::string name =
      "a\033]0;title\007\xC2\x9B"
      "2J.txt";
  const std::string shown = "a?]0;title???2J.txt";
  std::string dir = make_temporary_directory();
  write_file(dir + "/" + name, "One sentence.\n");
  write_file(dir + "/f2.txt", "One sentence.  Two.\n");
  static const struct {
    const char* what;
    bool redirected;
  } modes[] = {{"console mode", false}, {"listing to a file", true}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    // The file line of the header, the status line, and an error message.
    for (bool missing : {false, true}) {
      terminal_options options;
      options.arguments = {missing ? "x" + name : name, "f2.txt"};
      options.directory = dir;
      if (mode.redirected)
        options.output_path = dir + "/out";
      terminal_run run(options);
      ASSERT_TRUE(run.started());
      EXPECT_EQ(missing ? 1 : 0, exit_code(run.finish()));
      const std::string& screen = run.screen();
      EXPECT_EQ(std::string::npos, screen.find("\033]")) << screen;
      EXPECT_EQ(std::string::npos, screen.find("\xC2\x9B")) << screen;
      EXPECT_EQ(std::string::npos, screen.find("title\007")) << screen;
      if (missing) {
        EXPECT_NE(std::string::npos,
                  screen.find("Error - file x" + shown + " wasn't found"));
      } else {
        EXPECT_NE(std::string::npos, screen.find("Reading file " + shown));
      }
      if (mode.redirected) {
        // The file holds the name as it is.
        std::string out = read_file(dir + "/out");
        if (missing) {
          EXPECT_TRUE(
              ends_with(out, "Error - file x" + name + " wasn't found\r\n"));
        } else {
          EXPECT_NE(std::string::npos, out.find("\r\n   " + name + "  "));
        }
      } else if (!missing) {
        EXPECT_NE(std::string::npos, screen.find("\r\n   " + shown + "  "));
      }
      EXPECT_TRUE(run.settings_kept());
    }
  }
  // An argument: the message on the screen, then the usage screen.
  terminal_options options;
  options.arguments = {"-\033[31m", "a", "b"};
  options.directory = dir;
  options.output_path = dir + "/out";
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(1, exit_code(run.finish()));
  EXPECT_NE(std::string::npos,
            run.screen().find("Error - argument '-?[31m' is invalid"));
  EXPECT_TRUE(ends_with(read_file(dir + "/out"),
                        "Error - argument '-\033[31m' is invalid\r\n"));
  remove_tree(dir);
}

}  // namespace
