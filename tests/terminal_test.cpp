// tests/terminal_test.cpp - kesta on a terminal of its own: the built
// program runs under a pseudo-terminal made here, the test types keys and
// reads what the screen receives, and checks the terminal's settings after.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

#include "tests/program_run.h"

namespace {

constexpr int guard_ms = 20000;  // only a failing run waits this long

// What the parent sees of the terminal once the run is over: written after
// the child's last byte, so all of the child's output is read before it.
const char end_marker[] = "\x01end of run\x01";

struct run_options {
  std::vector<std::string> arguments;
  int rows = 25;
  std::string directory;      // where kesta runs; the current one if empty
  std::string output_path;    // standard output; the terminal if empty
  std::string typed_ahead;    // keys typed before kesta starts
  int ignored_signal = 0;     // a signal kesta inherits as ignored
  // Run kesta as a job of a small job-control shell, so that Ctrl-Z can
  // stop it (a process group without such a parent would not stop).
  int job_control = 0;
};

// One run of kesta as the session leader of a new pseudo-terminal. The
// test keeps the terminal's other side open too, so its settings can be
// read at any time.
class terminal_run {
 public:
  explicit terminal_run(const run_options& options) {
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    tcgetattr(slave_, &before_);
    // Typed before the program runs: echoed at once, then waiting.
    if (!options.typed_ahead.empty()) type(options.typed_ahead);
    job_control_ = options.job_control;
    if (job_control_ && (pipe(events_) != 0 || pipe(commands_) != 0)) return;
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(126);
      if (job_control_) run_shell(options);
      exec_kesta(options);
    }
    if (job_control_) {
      close(events_[1]);
      close(commands_[0]);
      pid_t job = -1;
      if (read_event(&job, sizeof job)) {
        job_ = job;
      } else {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
      }
    }
  }

  ~terminal_run() {
    if (child_ > 0 && !ended_) {
      if (job_control_ && job_ > 0) kill(job_, SIGKILL);
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (job_control_) {
      close(events_[0]);
      close(commands_[1]);
    }
  }

  bool started() const { return child_ > 0; }
  // The process that runs kesta.
  pid_t pid() const { return job_control_ ? job_ : child_; }
  const std::string& screen() const { return screen_; }

  void type(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
      ssize_t n = write(master_, keys.data() + done, keys.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  // Reads the screen until it holds `text` after position `from`; returns
  // the position just past it, or npos when it never came.
  std::size_t wait_for(const std::string& text, std::size_t from = 0) {
    for (int waited = 0; waited < guard_ms; waited += 10) {
      std::size_t at = screen_.find(text, from);
      if (at != std::string::npos) return at + text.size();
      if (!read_screen(10)) break;
    }
    std::size_t at = screen_.find(text, from);
    return at == std::string::npos ? at : at + text.size();
  }

  // Waits for the program to end and reads the rest of the screen. Returns
  // the wait status, or -1 when it did not end in time.
  int finish() {
    for (int waited = 0; waited < guard_ms; waited += 10) {
      int status;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = 1;
        // Written by us after the child's last byte, so reading up to it
        // reads everything the child wrote.
        if (write(slave_, end_marker, sizeof end_marker - 1) < 0) return -1;
        std::size_t end = wait_for(end_marker);
        if (end == std::string::npos) return -1;
        screen_.resize(end - (sizeof end_marker - 1));
        if (job_control_ && !read_job_status(&status)) return -1;
        return status;
      }
      read_screen(10);
    }
    return -1;
  }

  // 1 when the terminal's settings are those it had before the run.
  int settings_kept() const {
    struct termios now;
    if (tcgetattr(slave_, &now) != 0) return 0;
    return same_settings(before_, now);
  }

  // Waits until the settings differ from those before the run (the program
  // has put its own in force); 0 when they never do.
  int wait_for_changed_settings() {
    for (int waited = 0; waited < guard_ms; ++waited) {
      if (!settings_kept()) return 1;
      read_screen(1);
    }
    return 0;
  }

  // With job control: waits until the shell reports kesta stopped and
  // returns the signal that stopped it, or 0.
  int wait_for_stop() {
    int status;
    if (!read_job_status(&status) || !WIFSTOPPED(status)) return 0;
    return WSTOPSIG(status);
  }

  // With job control: `fg`, the terminal given back and the job continued.
  void resume() {
    if (write(commands_[1], "c", 1) != 1) ADD_FAILURE() << "shell gone";
  }

  // Waits for the end of a program whose terminal is gone; the wait
  // status, or -1.
  int wait_exit() {
    for (int waited = 0; waited < guard_ms; ++waited) {
      int status;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = 1;
        if (job_control_ && !read_job_status(&status)) return -1;
        return status;
      }
      struct pollfd none = {-1, 0, 0};
      poll(&none, 1, 1);
    }
    return -1;
  }

  // Gives the terminal a new height, as a window resize would.
  int resize(int rows) {
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    return ioctl(master_, TIOCSWINSZ, &size) == 0;
  }

  void hang_up() {
    close(master_);
    master_ = -1;
  }

 private:
  static int same_settings(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
  }

  int read_event(void* data, std::size_t size) {
    struct pollfd p = {events_[0], POLLIN, 0};
    while (poll(&p, 1, guard_ms) < 0 && errno == EINTR) {
    }
    return read(events_[0], data, size) == static_cast<ssize_t>(size);
  }

  int read_job_status(int* status) {
    for (int waited = 0; waited < guard_ms; waited += 10) {
      struct pollfd p = {events_[0], POLLIN, 0};
      if (poll(&p, 1, 10) > 0) return read_event(status, sizeof *status);
      read_screen(0);  // keeps the screen flowing while we wait
    }
    return 0;
  }

  // The session leader as a shell: kesta runs in a process group of its
  // own in the foreground; each change of the job's state is reported to
  // the test, which answers a stop with "c" for `fg`.
  [[noreturn]] void run_shell(const run_options& options) {
    close(events_[0]);
    close(commands_[1]);
    signal(SIGTTOU, SIG_IGN);  // a shell may take the terminal back
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
      exec_kesta(options);
    }
    setpgid(job, job);
    tcsetpgrp(0, job);
    if (write(events_[1], &job, sizeof job) != sizeof job) _exit(126);
    for (;;) {
      int status;
      if (waitpid(job, &status, WUNTRACED) != job) _exit(126);
      if (WIFSTOPPED(status)) tcsetpgrp(0, getpgrp());
      if (write(events_[1], &status, sizeof status) != sizeof status) {
        _exit(126);
      }
      if (!WIFSTOPPED(status)) _exit(0);
      char command;
      if (read(commands_[0], &command, 1) != 1) _exit(126);
      tcsetpgrp(0, job);
      kill(-job, SIGCONT);
    }
  }

  [[noreturn]] void exec_kesta(const run_options& options) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE}) {
      signal(s, SIG_DFL);
    }
    if (options.ignored_signal != 0) signal(options.ignored_signal, SIG_IGN);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
      _exit(126);
    }
    if (!options.output_path.empty()) {
      int out = open(options.output_path.c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(126);
      dup2(out, 1);
      close(out);
    }
    std::vector<std::string> copies(options.arguments);
    std::string program = KESTA_BINARY;
    std::vector<char*> argv = {&program[0]};
    for (auto& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  // Reads what the screen received within timeout_ms; 0 on an error.
  int read_screen(int timeout_ms) {
    struct pollfd p = {master_, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char block[4096];
    ssize_t n = read(master_, block, sizeof block);
    if (n > 0) screen_.append(block, static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && errno == EAGAIN);
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  int ended_ = 0;
  int job_control_ = 0;
  pid_t job_ = -1;
  int events_[2] = {-1, -1};    // shell to test: the job's pid, its states
  int commands_[2] = {-1, -1};  // test to shell: "c" continues the job
  struct termios before_;
  std::string screen_;
};

int exit_code(int status) {
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Console text without a terminal, as the terminal receives it in console
// mode: every line end is "\r\n".
std::string with_returns(const std::string& plain) {
  std::string text;
  for (char c : plain) {
    if (c == '\n') text += '\r';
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
    run_options options;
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
  static const std::vector<std::vector<std::string>> errors = {
      {"-x", "a", "b"}, {"a"}};
  for (const auto& arguments : errors) {
    SCOPED_TRACE(arguments[0]);
    program_result plain = run_program(arguments);
    run_options options;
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
  run_options options;
  options.arguments = {"absent.txt", "other.txt"};
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(1, exit_code(run.finish()));
  const std::string& screen = run.screen();
  // Standard output is the screen itself: the header, then the message.
  EXPECT_EQ(0u, screen.find("\r\nKESTA version 1.2")) << screen;
  std::string ending = "\a\r\n" + message + "\r\n";
  ASSERT_GE(screen.size(), ending.size());
  EXPECT_EQ(ending, screen.substr(screen.size() - ending.size()));
  EXPECT_EQ(screen.find(message), screen.rfind(message));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, RedirectedRunLeavesTerminalAsItWas) {
  // Standard output to a file: the terminal keeps its own output
  // processing, so each "\n" of console text shows as "\r\r\n".
  std::string dir = make_temporary_directory();
  run_options options;
  options.arguments = {"absent.txt", "other.txt"};
  options.output_path = dir + "/out";
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(1, exit_code(run.finish()));
  const std::string message = "Error - file absent.txt wasn't found";
  std::string ending = "\a\r\r\n" + message + "\r\r\n";
  const std::string& screen = run.screen();
  ASSERT_GE(screen.size(), ending.size()) << screen;
  EXPECT_EQ(ending, screen.substr(screen.size() - ending.size()));
  std::string output = read_file(dir + "/out");
  std::string last_line = message + "\r\n";
  ASSERT_GE(output.size(), last_line.size());
  EXPECT_EQ(last_line, output.substr(output.size() - last_line.size()));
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
       status("Reading file f1.txt") + cleared +
           status("Reading file f2.txt") + cleared +
           status("Computing differences") + cleared},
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
    run_options options;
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
      if (!long_word.empty() && k == 10) text += " " + long_word;
      text += ".\n";
    }
    write_file(dir + "/f2.txt", text);
  }
  ~paged_documents() { remove_tree(dir); }

  run_options options(int rows = 25) const {
    run_options o;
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

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos;
       at += part.size()) {
    ++n;
  }
  return n;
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
    const std::string& screen = run.screen();
    ASSERT_GE(screen.size(), ending.size());
    EXPECT_EQ(ending, screen.substr(screen.size() - ending.size()));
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
  EXPECT_NE(std::string::npos,
            run.screen().find(paged_listing(100, {19, 48})))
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
  for (int k = 1; k <= 100; ++k) plain += sentence(k) + "\n";
  EXPECT_EQ(plain, r.errors);
}

TEST(TerminalTest, QuitAtPromptEndsRunWithLineEnd) {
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
    std::string ending = sentence(19) + prompt + "\r\n";
    const std::string& screen = run.screen();
    ASSERT_GE(screen.size(), ending.size());
    EXPECT_EQ(ending, screen.substr(screen.size() - ending.size()));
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
  std::string ending = sentence(19) + prompt + erased + sentence(20);
  const std::string& screen = run.screen();
  ASSERT_GE(screen.size(), ending.size());
  EXPECT_EQ(ending, screen.substr(screen.size() - ending.size()));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, KeyTypedBeforeStartPausesAtFirstLineEnd) {
  paged_documents documents(100);
  {
    run_options options = documents.options();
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
    run_options options = documents.options();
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
  static const char* const sequences[] = {
      "\033[B",    "\033OA",   "\033[1;5C", "\033[6~",
      "\033[15~",  "\033[[A",  "\033[Z",    "\033[200~"};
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
    EXPECT_NE(std::string::npos,
              run.screen().find(paged_listing(60, {19, 20})))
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
    ASSERT_TRUE(run.wait_for_changed_settings());
    kill(run.pid(), signal_number);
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
  run_options options = documents.options();
  options.job_control = 1;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  std::size_t at = run.wait_for(prompt);
  ASSERT_NE(std::string::npos, at);
  ASSERT_TRUE(run.wait_for_changed_settings());
  run.type("\032");  // Ctrl-Z works at the prompt too
  EXPECT_EQ(SIGTSTP, run.wait_for_stop());
  EXPECT_TRUE(run.settings_kept());
  run.resume();
  // Back in the foreground, kesta puts its settings in force again: a
  // space is taken at once and not echoed.
  ASSERT_TRUE(run.wait_for_changed_settings());
  run.type(" ");
  ASSERT_NE(std::string::npos, run.wait_for(prompt, at));
  run.type("\033");
  EXPECT_EQ(0, exit_code(run.finish()));
  std::string ending = sentence(19) + prompt + erased + sentence(20) +
                       prompt + "\r\n";
  const std::string& screen = run.screen();
  ASSERT_GE(screen.size(), ending.size());
  EXPECT_EQ(ending, screen.substr(screen.size() - ending.size()));
  EXPECT_TRUE(run.settings_kept());
}

TEST(TerminalTest, IgnoredHangUpStaysIgnoredAndLostTerminalReadsAsEscape) {
  paged_documents documents(100);
  run_options options = documents.options();
  options.ignored_signal = SIGHUP;  // as under nohup
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  ASSERT_NE(std::string::npos, run.wait_for(prompt));
  kill(run.pid(), SIGHUP);
  // With the terminal gone the prompt's read fails: that quits, it doesn't
  // spin.
  run.hang_up();
  int status = run.wait_exit();
  EXPECT_EQ(0, exit_code(status)) << status;
}

}  // namespace
