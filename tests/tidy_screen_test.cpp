// tests/tidy_screen_test.cpp - what kesta leaves on the screen: a pipe's
// reader writing to the same screen, every way out of a paged listing, a
// terminal that knows no escape sequences, and narrow terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_run.h"
#include "tests/terminal_harness.h"

namespace {

int exit_code(int status) {
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string erased = "\r\033[K";

// The prompt's three forms, and the form a terminal `columns` wide gets.
// clang-format off
const std::string long_prompt =
    "   Enter=>next page, space=>next line, s=>scroll, ESC=>quit - any key pauses ";
const std::string medium_prompt =
    "   Enter=>page, space=>line, s=>scroll, ESC=>quit";
const std::string short_prompt = "Enter/space/s/ESC";
// clang-format on

std::string prompt_text(int columns) {
  for (const std::string* text : {&long_prompt, &medium_prompt}) {
    if (static_cast<int>(text->size()) <= columns - 1)
      return *text;
  }
  return short_prompt.substr(0, static_cast<std::size_t>(columns - 1));
}

// As an xterm receives it, below the listing.
std::string prompt_on(int columns) {
  return "\033[0;7m\r\n" + prompt_text(columns) + "\033[0m";
}

// A prompt as the screen received it: where its bytes begin and end, and
// its text between the attribute changes.
struct shown_prompt {
  std::size_t begin = std::string::npos;
  std::size_t end = std::string::npos;
  std::string text;
};

// Waits for the next prompt after `from`, whatever its text; end is npos
// when none comes.
shown_prompt wait_for_prompt(terminal_run& run, std::size_t from = 0) {
  static const std::string inverse = "\033[0;7m\r\n", normal = "\033[0m";
  shown_prompt prompt;
  std::size_t text = run.wait_for(inverse, from);
  if (text == std::string::npos)
    return prompt;
  prompt.end = run.wait_for(normal, text);
  if (prompt.end == std::string::npos)
    return prompt;
  prompt.begin = text - inverse.size();
  prompt.text = run.screen().substr(text, prompt.end - normal.size() - text);
  return prompt;
}

std::string sentence(int k) {
  return "  >Sentence " + std::to_string(k) + " here.";
}

// f1 empty, f2 sentences 1 to count, one to a line with -o: sentence k
// ends the listing's line end k + 2, so that at 25 rows the first prompt
// takes the line end after sentence 19.
struct paged_documents {
  std::string dir = make_temporary_directory();
  explicit paged_documents(int count) {
    write_file(dir + "/f1.txt", "");
    std::string text;
    for (int k = 1; k <= count; ++k)
      text += "Sentence " + std::to_string(k) + " here.\n";
    write_file(dir + "/f2.txt", text);
  }
  ~paged_documents() {
    remove_tree(dir);
  }
  terminal_options options(int rows = 25, int columns = 80) const {
    terminal_options o;
    o.arguments = {"-o", "f1.txt", "f2.txt"};
    o.directory = dir;
    o.rows = rows;
    o.columns = columns;
    return o;
  }
};

// Passes when the screen, replayed, leaves the cursor at the start of an
// empty row, where a shell's prompt or message starts a line of its own,
// and no row holds any part of the pager's prompt.
testing::AssertionResult leaves_a_fresh_line(const std::string& screen,
                                             int rows, int columns) {
  screen_model model(rows, columns);
  model.feed(screen);
  std::vector<std::string> all = model.all_rows();
  const std::string& row =
      all[model.top() + static_cast<std::size_t>(model.cursor_row())];
  if (model.cursor_column() != 0 || !row.empty()) {
    return testing::AssertionFailure()
           << "the cursor is at column " << model.cursor_column()
           << " of the row " << testing::PrintToString(row);
  }
  for (const std::string& r : all) {
    if (r.find("Enter") != std::string::npos)
      return testing::AssertionFailure() << "a prompt stays: " << r;
  }
  return testing::AssertionSuccess();
}

// Two documents whose listing (some 260 KiB) is far larger than a pipe
// holds: a reader gets its first bytes while the comparison goes on.
struct long_listing_documents {
  std::string dir = make_temporary_directory();
  long_listing_documents() {
    std::string one, two;
    for (int k = 1; k <= 3000; ++k) {
      one +=
          "Old sentence number " + std::to_string(k) + " of the first file.\n";
      two += "New sentence number " + std::to_string(k) + " of the second.\n";
    }
    write_file(dir + "/f1.txt", one);
    write_file(dir + "/f2.txt", two);
  }
  ~long_listing_documents() {
    remove_tree(dir);
  }
};

// Rows that hold a status text.
std::vector<std::string> status_rows(const std::vector<std::string>& rows) {
  std::vector<std::string> found;
  for (const std::string& row : rows) {
    if (row.find("Computing") != std::string::npos ||
        row.find("Reading file") != std::string::npos) {
      found.push_back(row);
    }
  }
  return found;
}

// What a pipe's reader takes from a listing and writes to the screen.
struct pipe_reader {
  const char* name;
  std::size_t lines;     // lines it writes (head -3)
  const char* matching;  // or, when not null, only the first line with this
};

// Reads lines from `fd` as `reader` does and returns what it writes.
std::string read_as(const pipe_reader& reader, int fd) {
  std::string taken, written;
  std::size_t lines = 0;
  char block[4096];
  for (;;) {
    std::size_t end;
    while ((end = taken.find('\n')) != std::string::npos) {
      std::string line = taken.substr(0, end + 1);
      taken.erase(0, end + 1);
      if (reader.matching == nullptr ||
          line.find(reader.matching) != std::string::npos) {
        written += line;
        if (++lines == reader.lines)
          return written;
      }
    }
    ssize_t n = read(fd, block, sizeof block);
    if (n <= 0)
      return written;
    taken.append(block, static_cast<std::size_t>(n));
  }
}

TEST(TidyScreenTest, PipeReaderWritesOnAScreenWithoutStatusText) {
  // The reader writes to the terminal that shows the status line, from the
  // moment the first bytes reach the pipe; kesta then ends by SIGPIPE.
  static const pipe_reader readers[] = {{"head -3", 3, nullptr},
                                        {"grep -m1 Changed", 1, "Changed"}};
  long_listing_documents documents;
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    int listing[2];
    ASSERT_EQ(0, pipe2(listing, O_CLOEXEC));
    terminal_options options;
    options.arguments = {"f1.txt", "f2.txt"};
    options.directory = documents.dir;
    options.output_fd = listing[1];
    terminal_run run(options);
    close(listing[1]);
    ASSERT_TRUE(run.started());
    const std::string written = read_as(reader, listing[0]);
    run.write_to_screen(written);
    close(listing[0]);
    int status = run.finish();
    ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
    EXPECT_EQ(SIGPIPE, WTERMSIG(status));
    screen_model model(25, 80);
    model.feed(run.screen());
    const std::vector<std::string> rows = model.all_rows();
    EXPECT_EQ(std::vector<std::string>{}, status_rows(rows)) << run.screen();
    // The reader's lines stand whole, each on a row of its own.
    std::set<std::string> shown(rows.begin(), rows.end());
    if (reader.matching != nullptr) {
      EXPECT_TRUE(shown.count("Changed sentences 1-3000")) << run.screen();
    } else {
      EXPECT_NE(std::string::npos, run.screen().find("\nKESTA version 1.2"));
    }
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TidyScreenTest, ShortListingIntoAPipeShowsTheStatusAsIntoAFile) {
  // Its bytes reach the pipe only at the end, after the status line was
  // cleared: the terminal gets what it gets when the listing goes to a file.
  std::string dir = make_temporary_directory();
  write_file(dir + "/f1.txt", "One sentence.  Two sentences.\n");
  write_file(dir + "/f2.txt", "One sentence.  Three.\n");
  std::vector<std::string> screens;
  for (bool into_pipe : {false, true}) {
    SCOPED_TRACE(into_pipe ? "pipe" : "file");
    int listing[2];
    ASSERT_EQ(0, pipe2(listing, O_CLOEXEC));
    terminal_options options;
    options.arguments = {"f1.txt", "f2.txt"};
    options.directory = dir;
    if (into_pipe) {
      options.output_fd = listing[1];
    } else {
      options.output_path = dir + "/out";
    }
    terminal_run run(options);
    close(listing[1]);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(0, exit_code(run.finish()));
    screens.push_back(run.screen());
    close(listing[0]);
  }
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_NE(std::string::npos, screens[1].find("Computing differences"));
  remove_tree(dir);
}

// The reader runs as it would in a shell, under tmux: 80 by 25, the whole
// pane and its history read back once the pipeline has ended.
class tmux_pane {
 public:
  // A server of its own for each pane: one that is still going away after
  // kill-server refuses a new session.
  explicit tmux_pane(const std::string& dir)
      : socket_(dir + "/tmux-" + std::to_string(++made_)) {}
  ~tmux_pane() {
    tmux("kill-server");
  }

  static bool available() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
  }

  // Runs `script` with sh in a new pane; returns every row the pane holds
  // once the script has printed `done`, or "" when it never does.
  std::string run(const std::string& script, const std::string& done) {
    if (tmux("new-session -d -x 80 -y 25 \"sh '" + script + "'\"") != 0)
      return "";
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(program_hang_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string pane = capture();
      if (pane.find(done) != std::string::npos)
        return pane;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

 private:
  int tmux(const std::string& command) {
    std::string line =
        "tmux -S '" + socket_ + "' -f /dev/null " + command + " 2>/dev/null";
    return std::system(line.c_str());
  }
  std::string capture() {
    std::string line =
        "tmux -S '" + socket_ + "' capture-pane -p -S - 2>/dev/null";
    std::string pane;
    FILE* out = popen(line.c_str(), "r");
    if (out == nullptr)
      return pane;
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, out)) > 0)
      pane.append(block, n);
    pclose(out);
    return pane;
  }
  static int made_;
  std::string socket_;
};

int tmux_pane::made_;

TEST(TidyScreenTest, PipedListingLeavesNoStatusTextInTmux) {
  if (!tmux_pane::available())
    GTEST_SKIP() << "tmux is not installed";
  static const struct {
    const char* reader;
    const char* shown;  // a row the reader's output makes
  } readers[] = {{"head -3", "KESTA version 1.2"},
                 {"grep -m1 Changed", "Changed sentences 1-3000"}};
  long_listing_documents documents;
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.reader);
    const std::string script = documents.dir + "/run.sh";
    write_file(script, "cd '" + documents.dir + "'\n'" +
                           std::string(KESTA_BINARY) + "' f1.txt f2.txt | " +
                           reader.reader + "\necho pipeline-ended\nsleep 60\n");
    tmux_pane pane(documents.dir);
    const std::string shown = pane.run(script, "pipeline-ended");
    ASSERT_NE("", shown);
    EXPECT_EQ(std::string::npos, shown.find("Computing")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("Reading file")) << shown;
    // The pipeline starts on the pane's first row.
    EXPECT_NE(std::string::npos,
              ("\n" + shown).find("\n" + std::string(reader.shown)))
        << shown;
  }
}

// At the prompt: ESC and Ctrl-C as keys, and each signal that ends the run.
TEST(TidyScreenTest, QuitAtThePromptErasesIt) {
  static const struct {
    const char* name;
    const char* key;  // typed, or
    int signal;       // sent
  } quits[] = {{"ESC", "\033", 0},       {"Ctrl-C", "\003", 0},
               {"SIGTERM", "", SIGTERM}, {"SIGINT", "", SIGINT},
               {"SIGHUP", "", SIGHUP},   {"SIGQUIT", "", SIGQUIT}};
  paged_documents documents(100);
  for (const auto& quit : quits) {
    SCOPED_TRACE(quit.name);
    terminal_run run(documents.options());
    ASSERT_TRUE(run.started());
    ASSERT_NE(std::string::npos, run.wait_for(prompt_on(80)));
    ASSERT_TRUE(run.wait_for_own_settings());
    if (quit.signal != 0) {
      kill(run.kesta(), quit.signal);
    } else {
      run.type(quit.key);
    }
    int status = run.finish();
    if (quit.signal != 0) {
      ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
      EXPECT_EQ(quit.signal, WTERMSIG(status));
    } else {
      EXPECT_EQ(0, exit_code(status)) << status;
    }
    // The prompt is erased where it stood, below the last listing line.
    EXPECT_TRUE(ends_with(run.screen(), sentence(19) + prompt_on(80) + erased));
    EXPECT_TRUE(leaves_a_fresh_line(run.screen(), 25, 80));
    EXPECT_TRUE(run.settings_kept());
  }
}

TEST(TidyScreenTest, QuitWhileTheListingRunsEndsItsLine) {
  {
    // ESC during a scroll takes effect at the next line end, before it is
    // written: kesta writes it.
    paged_documents documents(100);
    terminal_run run(documents.options());
    ASSERT_TRUE(run.started());
    ASSERT_NE(std::string::npos, run.wait_for(prompt_on(80)));
    run.type("s\033");
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_TRUE(ends_with(run.screen(), sentence(19) + prompt_on(80) + erased +
                                            sentence(20) + "\r\n"));
    EXPECT_TRUE(leaves_a_fresh_line(run.screen(), 25, 80));
    EXPECT_TRUE(run.settings_kept());
  }
  // A signal while a long listing scrolls, most likely while kesta waits
  // on the full terminal in the middle of a line: wherever it stopped, the
  // shell gets a fresh line.
  static const struct {
    const char* name;
    int signal;
    bool typed;
  } signals[] = {{"SIGTERM", SIGTERM, false},
                 {"SIGHUP", SIGHUP, false},
                 {"Ctrl-C", SIGINT, true}};
  paged_documents documents(8000);
  for (const auto& sig : signals) {
    SCOPED_TRACE(sig.name);
    terminal_run run(documents.options());
    ASSERT_TRUE(run.started());
    std::size_t at = run.wait_for(prompt_on(80));
    ASSERT_NE(std::string::npos, at);
    run.type("s");
    ASSERT_NE(std::string::npos, run.wait_for(sentence(100), at));
    if (sig.typed) {
      run.type("\003");
    } else {
      kill(run.kesta(), sig.signal);
    }
    int status = run.finish();
    ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
    EXPECT_EQ(sig.signal, WTERMSIG(status));
    EXPECT_EQ(std::string::npos, run.screen().find("Comparison complete"));
    EXPECT_TRUE(leaves_a_fresh_line(run.screen(), 25, 80));
    EXPECT_TRUE(run.settings_kept());
  }
}

// TERM=dumb, empty or unset: no ESC byte reaches the screen, whatever the
// run does. The prompt is plain, and a row is erased by spaces.
TEST(TidyScreenTest, TerminalWithoutEscapeSequencesGetsNone) {
  static const struct {
    const char* name;
    std::vector<std::string> environment;
  } terms[] = {{"TERM=dumb", {"TERM=dumb"}},
               {"TERM empty", {"TERM="}},
               {"TERM unset", {"TERM"}}};
  const std::string prompt = "\r\n" + long_prompt;
  const std::string prompt_erased =
      "\r" + std::string(long_prompt.size(), ' ') + "\r";
  paged_documents documents(100);
  std::string dir = make_temporary_directory();
  write_file(dir + "/f1.txt", "One sentence.  Two sentences.\n");
  write_file(dir + "/f2.txt", "One sentence.  Three.\n");
  for (const auto& term : terms) {
    SCOPED_TRACE(term.name);
    {
      // Paged, in colour if colours were wanted: every prompt key, then ESC
      // at the last prompt.
      terminal_options options = documents.options();
      options.environment = term.environment;
      options.colours = true;
      terminal_run run(options);
      ASSERT_TRUE(run.started());
      std::size_t at = 0;
      for (const char* key : {"\r", " ", "\033"}) {
        at = run.wait_for(prompt, at);
        ASSERT_NE(std::string::npos, at) << run.screen();
        run.type(key);
      }
      EXPECT_EQ(0, exit_code(run.finish()));
      EXPECT_EQ(std::string::npos, run.screen().find('\033')) << run.screen();
      EXPECT_TRUE(ends_with(run.screen(), sentence(43) + prompt +
                                              prompt_erased + sentence(44) +
                                              prompt + prompt_erased));
      // The status line, cleared before the listing.
      EXPECT_NE(std::string::npos,
                run.screen().find("Computing differences\r\r" +
                                  std::string(21, ' ') + "\r"));
      EXPECT_TRUE(leaves_a_fresh_line(run.screen(), 25, 80));
      EXPECT_TRUE(run.settings_kept());
    }
    {
      // A signal at the prompt.
      terminal_options options = documents.options();
      options.environment = term.environment;
      terminal_run run(options);
      ASSERT_TRUE(run.started());
      ASSERT_NE(std::string::npos, run.wait_for(prompt));
      ASSERT_TRUE(run.wait_for_own_settings());
      kill(run.kesta(), SIGTERM);
      int status = run.finish();
      ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
      EXPECT_EQ(std::string::npos, run.screen().find('\033')) << run.screen();
      EXPECT_TRUE(ends_with(run.screen(), prompt + prompt_erased));
      EXPECT_TRUE(run.settings_kept());
    }
    {
      // Redirected: the status line alone, each text erased by as many
      // spaces as it has characters.
      terminal_options options;
      options.arguments = {"f1.txt", "f2.txt"};
      options.directory = dir;
      options.output_path = dir + "/out";
      options.environment = term.environment;
      terminal_run run(options);
      ASSERT_TRUE(run.started());
      EXPECT_EQ(0, exit_code(run.finish()));
      auto shown_then_erased = [](const std::string& text) {
        return "\r" + text + "\r\r" + std::string(text.size(), ' ') + "\r\r";
      };
      EXPECT_EQ(shown_then_erased("Reading file f1.txt") +
                    shown_then_erased("Reading file f2.txt") +
                    shown_then_erased("Computing differences"),
                run.screen());
    }
  }
  remove_tree(dir);
}

// Below 78 columns the prompt takes the longest form that leaves the cursor
// on its row, down to 17 characters, and below 18 columns it is cut.
TEST(TidyScreenTest, NarrowTerminalGetsAPromptWithAllItsKeys) {
  static const struct {
    int columns;
    std::string shown;
  } cases[] = {
      {80, long_prompt},
      {78, long_prompt},
      {77, medium_prompt},
      {50, medium_prompt},
      {49, short_prompt},
      {40, short_prompt},
      {20, short_prompt},
      {18, short_prompt},
      {17, short_prompt.substr(0, 16)},
      {10, short_prompt.substr(0, 9)},
  };
  paged_documents documents(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    ASSERT_EQ(c.shown, prompt_text(c.columns));
    terminal_run run(documents.options(25, c.columns));
    ASSERT_TRUE(run.started());
    const std::string prompt = "\033[0;7m\r\n" + c.shown + "\033[0m";
    shown_prompt first = wait_for_prompt(run);
    ASSERT_NE(std::string::npos, first.end) << run.screen();
    EXPECT_EQ(c.shown, first.text);
    // The same keys: space shows one more row, then the prompt is back.
    run.type(" ");
    shown_prompt again = wait_for_prompt(run, first.end);
    ASSERT_NE(std::string::npos, again.end) << run.screen();
    EXPECT_EQ(c.shown, again.text);
    const std::string between =
        run.screen().substr(first.end, again.begin - first.end);
    EXPECT_EQ(0u, between.find(erased)) << between;
    EXPECT_EQ(std::string::npos, between.find("\r\n")) << between;
    run.type("\033");
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_TRUE(ends_with(run.screen(), prompt + erased));
    EXPECT_TRUE(leaves_a_fresh_line(run.screen(), 25, c.columns));
    EXPECT_TRUE(run.settings_kept());
  }
}

// Words of 1 to `longest` letters, in sentences that run on and in
// paragraphs, made the same way on every run.
std::string prose(int sentences, int longest) {
  std::string text;
  unsigned state = 22;
  auto next = [&state](unsigned range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  for (int s = 1; s <= sentences; ++s) {
    int words = 2 + static_cast<int>(next(14));
    for (int w = 0; w < words; ++w) {
      int length = 1 + static_cast<int>(next(static_cast<unsigned>(longest)));
      if (w > 0)
        text += ' ';
      for (int i = 0; i < length; ++i)
        text += static_cast<char>('a' + (s + w + i) % 26);
    }
    // Most end in a period and run on; some end their line; some end a
    // paragraph.
    unsigned end = next(10);
    text += end < 8 ? ".  " : end == 8 ? "\n" : ".\n\n";
  }
  return text + "\n";
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\r') {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// A listing on a narrow terminal is laid out for its width: no row reaches
// the last column, so the terminal cuts no word, and paging it with Enter
// loses no row.
TEST(TidyScreenTest, NarrowTerminalListingCutsNoWord) {
  static const struct {
    int columns;
    int rows;
    int longest;  // the longest word: at most width - 5, always fits
  } sizes[] = {{40, 15, 30}, {26, 12, 21}, {79, 25, 60}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" +
                 std::to_string(size.rows));
    std::string dir = make_temporary_directory();
    const std::string text = prose(60, size.longest);
    write_file(dir + "/f1.txt", "");
    write_file(dir + "/f2.txt", text);
    terminal_options options;
    options.arguments = {"f1.txt", "f2.txt"};
    options.directory = dir;
    options.rows = size.rows;
    options.columns = size.columns;
    terminal_run run(options);
    ASSERT_TRUE(run.started());
    const std::vector<std::string> stops = {"\033[0;7m",
                                            "Comparison complete\r\n"};
    // Where each prompt ends: what the screen shows then is what the
    // reader sees.
    std::vector<std::size_t> prompt_ends;
    std::size_t at = 0, which = 0;
    for (;;) {
      at = run.wait_for_first(stops, at, &which);
      ASSERT_NE(std::string::npos, at) << run.screen();
      if (which == 1)
        break;
      shown_prompt prompt = wait_for_prompt(run, at - stops[0].size());
      ASSERT_NE(std::string::npos, prompt.end) << run.screen();
      at = prompt.end;
      prompt_ends.push_back(at);
      run.type("\r");
    }
    EXPECT_EQ(0, exit_code(run.finish()));
    EXPECT_GE(prompt_ends.size(), 3u);
    screen_model model(size.rows, size.columns);
    std::map<std::size_t, std::set<std::string>> seen;
    std::size_t fed = 0, last_prompt_row = 0;
    for (std::size_t end : prompt_ends) {
      model.feed(run.screen().substr(fed, end - fed));
      fed = end;
      std::vector<std::string> now = model.all_rows();
      for (std::size_t g = model.top(); g < now.size(); ++g)
        seen[g].insert(now[g]);
      last_prompt_row =
          model.top() + static_cast<std::size_t>(model.cursor_row());
    }
    model.feed(run.screen().substr(fed));
    std::vector<std::string> rows = model.all_rows();
    std::size_t first = 0;
    while (first < rows.size() && rows[first] != "Inserted before sentence 1")
      ++first;
    ASSERT_LT(first, rows.size()) << run.screen();
    // Rows that reach the last column (the terminal would wrap what
    // follows), that don't start with the indentation, or that scrolled
    // away unseen.
    std::vector<std::string> too_long, unindented, unseen;
    std::string listed;
    for (std::size_t g = first + 1; g < rows.size(); ++g) {
      const std::string& row = rows[g];
      if (row == "Comparison complete")
        break;
      if (row.size() >= static_cast<std::size_t>(size.columns))
        too_long.push_back(row);
      if (!row.empty() && row.compare(0, 3, "   ") != 0)
        unindented.push_back(row);
      if (g < last_prompt_row && !seen[g].count(row))
        unseen.push_back(row);
      listed += row + "\n";
    }
    EXPECT_EQ(std::vector<std::string>{}, too_long);
    EXPECT_EQ(std::vector<std::string>{}, unindented);
    EXPECT_EQ(std::vector<std::string>{}, unseen);
    EXPECT_EQ(words_of(text), words_of(listed));
    EXPECT_TRUE(run.settings_kept());

    // Redirected, the listing is laid out for 80 columns as always.
    options.output_path = dir + "/out";
    terminal_run redirected(options);
    ASSERT_TRUE(redirected.started());
    EXPECT_EQ(0, exit_code(redirected.finish()));
    program_result plain = run_program({"f1.txt", "f2.txt"}, dir);
    const std::string file = read_file(dir + "/out");
    auto listing_of = [](const std::string& out) {
      std::size_t at = out.find("Compare files:");
      return at == std::string::npos ? out : out.substr(at);
    };
    EXPECT_EQ(listing_of(plain.output), listing_of(file));
    remove_tree(dir);
  }
}

TEST(TidyScreenTest, ResizeTakesEffectFromTheNextSentence) {
  // Sentences of some 100 bytes, one to a line (-o): two lines of the
  // listing on 80 columns, three on 40. The terminal narrows at the first
  // prompt; every sentence that starts after it is laid out for 40.
  std::string dir = make_temporary_directory();
  std::string text;
  for (int k = 1; k <= 40; ++k) {
    text += "Sentence " + std::to_string(k) +
            " tells of the harbour lamps that were lit by hand every evening "
            "of the long year.\n";
  }
  write_file(dir + "/f1.txt", "");
  write_file(dir + "/f2.txt", text);
  terminal_options options;
  options.arguments = {"-o", "f1.txt", "f2.txt"};
  options.directory = dir;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  shown_prompt prompt = wait_for_prompt(run);
  ASSERT_NE(std::string::npos, prompt.end) << run.screen();
  ASSERT_TRUE(run.resize(25, 40));
  run.type("s");
  EXPECT_EQ(0, exit_code(run.finish()));
  // The listing's lines as sent, the prompt and its erasing taken out,
  // each with whether it came after the prompt.
  std::string screen = run.screen();
  ASSERT_EQ(erased, screen.substr(prompt.end, erased.size()));
  screen.replace(prompt.begin, prompt.end + erased.size() - prompt.begin,
                 "\r\n");
  std::size_t before = 0, after = 0;
  for (std::size_t start = screen.find("Inserted before sentence 1"), end;
       (end = screen.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = screen.substr(start, end - start);
    if (line.find("Comparison complete") != std::string::npos)
      break;
    const bool later = start > prompt.begin;
    EXPECT_LE(line.size(), later ? 39u : 79u) << line;
    (later ? after : before) += line.size() > 39;
  }
  // Lines of the wide layout before the prompt, none after it but the rest
  // of the sentence it came in.
  EXPECT_GE(before, 5u);
  EXPECT_LE(after, 1u);
  EXPECT_TRUE(run.settings_kept());
  remove_tree(dir);
}

TEST(TidyScreenTest, FolderGivenAsADocumentIsNamedAFolder) {
  std::string dir = make_temporary_directory();
  write_file(dir + "/f2.txt", "One sentence.\n");
  static const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{".", "f2.txt"}, "Error - file . is a folder, not a document"},
      {{"f2.txt", "/tmp"}, "Error - file /tmp is a folder, not a document"},
      {{"absent.txt", "f2.txt"}, "Error - file absent.txt wasn't found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    for (bool redirected : {false, true}) {
      terminal_options options;
      options.arguments = c.arguments;
      options.directory = dir;
      if (redirected)
        options.output_path = dir + "/out";
      terminal_run run(options);
      ASSERT_TRUE(run.started());
      EXPECT_EQ(1, exit_code(run.finish()));
      // The terminal's own output processing adds a "\r" when the listing
      // goes to a file.
      const std::string line_end = redirected ? "\r\r\n" : "\r\n";
      EXPECT_TRUE(
          ends_with(run.screen(), "\a" + line_end + c.message + line_end));
      if (redirected) {
        EXPECT_TRUE(ends_with(read_file(dir + "/out"), c.message + "\r\n"));
      }
    }
  }
  remove_tree(dir);
}

}  // namespace
