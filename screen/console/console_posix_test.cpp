// screen/console/console_posix_test.cpp - the terminal console itself, run
// in a child on a pseudo-terminal made here: what the terminal receives
// when a signal comes while held-back console text is being written; and
// the bytes of outside text that the console shows as "?"; and when words
// are coloured and how every end of a run takes the colour back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "screen/console/colour_choice.h"
#include "screen/console/console.h"
#include "screen/console/control_bytes.h"

namespace {

// Only a hang guard: a passing test never waits this long.
constexpr auto hang_guard = std::chrono::seconds(60);

// The state letter of process `pid` ('R' running, 'S' asleep), or 0.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size())
    return 0;
  return line[name_end + 2];
}

// True while `signal_number` is queued for `pid` and not yet delivered.
bool signal_pending(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      if ((mask >> (signal_number - 1)) & 1)
        return true;
    }
  }
  return false;
}

template <class condition>
bool wait_until(condition holds) {
  auto deadline = std::chrono::steady_clock::now() + hang_guard;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

const std::string held = "text held back";

// The child: the pseudo-terminal as its controlling terminal, the console
// opened in console mode, `held` queued, then the prompt's attribute set,
// which writes the held text first.
[[noreturn]] void run_console(const char* terminal_name, int ready) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::signal(SIGCONT, SIG_DFL);
  setsid();
  if (open(terminal_name, O_RDWR) < 0)
    _exit(2);
  console_open(1);
  for (char c : held)
    console_putc(c);
  if (write(ready, "r", 1) != 1)
    _exit(2);
  console_set_attr(0x70);
  console_set_attr(0x07);
  console_close();
  _exit(0);
}

// A SIGCONT handler (the console's, putting its settings back after a stop)
// that ran while the held text was on its way out wrote it a second time.
TEST(ConsolePosixTest, SignalWhileHeldTextIsWrittenLeavesItWrittenOnce) {
  if (process_state(getpid()) == 0)
    GTEST_SKIP() << "no /proc to watch";
  int master, slave;
  ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // Output stopped: the child's first write to the terminal waits there.
  ASSERT_EQ(0, tcflow(slave, TCOOFF));
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const std::string name = ttyname(slave);
  pid_t child = fork();
  if (child == 0) {
    close(master);
    close(ready[0]);
    run_console(name.c_str(), ready[1]);
  }
  ASSERT_GT(child, 0);
  close(ready[1]);
  char byte;
  EXPECT_EQ(1, read(ready[0], &byte, 1));
  // Asleep now means in the write of the held text: nothing else after the
  // report can wait.
  EXPECT_TRUE(wait_until([&] { return process_state(child) == 'S'; }));
  kill(child, SIGCONT);
  // Delivered, and the child asleep again: inside the handler's own write,
  // or back in the interrupted one.
  EXPECT_TRUE(wait_until([&] {
    return !signal_pending(child, SIGCONT) && process_state(child) == 'S';
  }));
  ASSERT_EQ(0, tcflow(slave, TCOON));

  std::string screen;
  int status = -1;
  auto read_screen = [&] {
    char block[256];
    ssize_t n;
    while ((n = read(master, block, sizeof block)) > 0) {
      screen.append(block, static_cast<std::size_t>(n));
    }
  };
  EXPECT_TRUE(wait_until([&] {
    read_screen();
    return waitpid(child, &status, WNOHANG) == child;
  }));
  read_screen();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The row that the text leaves open is ended at the close.
  EXPECT_EQ(held + "\033[0;7m" + "\033[0m" + "\r\n", screen);
  close(master);
  close(slave);
  close(ready[0]);
}

TEST(ColourChoiceTest, NoColorAndTermDecide) {
  static const struct {
    const char* no_color;  // null: unset
    const char* term;
    int wanted;
  } cases[] = {
      {nullptr, "xterm", 1}, {nullptr, "xterm-256color", 1},
      {nullptr, "linux", 1}, {"", "xterm", 1},   // set but empty
      {"1", "xterm", 0},     {"0", "xterm", 0},  // any value counts
      {nullptr, "dumb", 0},  {nullptr, nullptr, 0},
      {nullptr, "", 0},      {"yes", "dumb", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.no_color ? c.no_color : "(unset)")
                                    << " " << (c.term ? c.term : "(unset)"));
    EXPECT_EQ(c.wanted, colour_wanted(c.no_color, c.term));
  }
}

enum colour_ending { closed, interrupted, stopped_and_closed, flushed };

// The child: the pseudo-terminal as its controlling terminal and, unless
// stdout_elsewhere, as its standard output; the console opened in console
// mode with TERM and NO_COLOR as given, a word in the deletion colour, and
// then the run's end. For `flushed` it tells `ready` when its output is
// written and waits for a byte on `go` before it goes on.
[[noreturn]] void run_coloured(const char* terminal_name, const char* term,
                               const char* no_color, int stdout_elsewhere,
                               colour_ending ending, int ready, int go) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGINT, SIGTSTP, SIGCONT})
    std::signal(s, SIG_DFL);
  setsid();
  int fd = open(terminal_name, O_RDWR);
  if (fd < 0)
    _exit(2);
  if (stdout_elsewhere)
    fd = open("/dev/null", O_WRONLY);
  dup2(fd, 1);
  setenv("TERM", term, 1);
  if (no_color != nullptr) {
    setenv("NO_COLOR", no_color, 1);
  } else {
    unsetenv("NO_COLOR");
  }
  console_open(1);
  console_set_colour(console_colour_deleted);
  for (char c : std::string("word"))
    console_put_text(c);
  if (ending == flushed) {
    // Ctrl-C as a terminal may send it: what was not yet shown is thrown
    // away (by the test, here), the colour's end with it.
    console_set_colour(console_colour_normal);
    char byte = 0;
    if (write(ready, "r", 1) != 1 || read(go, &byte, 1) != 1)
      _exit(2);
    raise(SIGINT);
  }
  if (ending == interrupted)
    raise(SIGINT);
  // A session leader's group can't be stopped: the console gives the
  // terminal back, goes on at once and takes it again.
  if (ending == stopped_and_closed)
    raise(SIGTSTP);
  console_close();
  _exit(0);
}

TEST(ConsolePosixTest, ColourOnlyOnItsTerminalAndGivenBackAtEveryEnd) {
  // Every end but the one that drops "word" unwritten ends the row that
  // "word" leaves open, in the terminal's own colour; after Ctrl-C, which
  // may have thrown the word away, the line end is written all the same.
  static const struct {
    const char* name;
    const char* term;
    const char* no_color;
    int stdout_elsewhere;
    colour_ending ending;
    int signal;  // that the child ends by, or 0 for exit code 0
    std::string screen;
  } cases[] = {
      {"closed", "xterm", nullptr, 0, closed, 0, "\033[31mword\033[39m\r\n"},
      // What was held back is dropped; the colour is not left on.
      {"interrupted", "xterm", nullptr, 0, interrupted, SIGINT,
       "\033[31m\033[39m"},
      {"stopped, going on, closed", "xterm", nullptr, 0, stopped_and_closed, 0,
       "\033[31m\033[39m\033[31mword\033[39m\r\n"},
      {"output thrown away by Ctrl-C", "xterm", nullptr, 0, flushed, SIGINT,
       "\033[39m\r\n"},
      {"NO_COLOR", "xterm", "1", 0, closed, 0, "word\r\n"},
      {"NO_COLOR empty", "xterm", "", 0, closed, 0, "\033[31mword\033[39m\r\n"},
      {"TERM=dumb", "dumb", nullptr, 0, interrupted, SIGINT, ""},
      {"standard output not the terminal", "xterm", nullptr, 1, closed, 0,
       "word\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int master, slave;
    ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const std::string name = ttyname(slave);
    int ready[2], go[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(go));
    pid_t child = fork();
    if (child == 0) {
      close(master);
      close(slave);
      run_coloured(name.c_str(), c.term, c.no_color, c.stdout_elsewhere,
                   c.ending, ready[1], go[0]);
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    close(go[0]);
    if (c.ending == flushed) {
      char byte;
      EXPECT_EQ(1, read(ready[0], &byte, 1));
      EXPECT_EQ(0, tcflush(master, TCIFLUSH));
      EXPECT_EQ(1, write(go[1], "g", 1));
    }
    // Read only once the child has ended: its few bytes never fill the
    // terminal, and what it throws away is not read before.
    int status = -1;
    EXPECT_TRUE(
        wait_until([&] { return waitpid(child, &status, WNOHANG) == child; }));
    std::string screen;
    char block[256];
    for (ssize_t n; (n = read(master, block, sizeof block)) > 0;) {
      screen.append(block, static_cast<std::size_t>(n));
    }
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
          << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(c.screen, screen);
    for (int fd : {master, slave, ready[0], go[1]})
      close(fd);
  }
}

// The character sets as nl_langinfo(CODESET) names them.
TEST(ControlBytesTest, CharacterSetDecidesTheFormOfC1Controls) {
  static const struct {
    const char* codeset;
    int form;
  } cases[] = {
      {"UTF-8", c1_two_bytes},
      {"utf8", c1_two_bytes},
      {"ANSI_X3.4-1968", c1_two_bytes},  // the C and POSIX locales
      {"ASCII", c1_two_bytes},
      {"", c1_two_bytes},
      {"ISO-8859-1", c1_one_byte},
      {"ISO-8859-15", c1_one_byte},
      {"iso88595", c1_one_byte},
      {"KOI8-R", c1_one_byte},
      {"KOI8-U", c1_one_byte},
      // 0x80 to 0x9F are characters here, or parts of them.
      {"CP1252", c1_no_form},
      {"GB18030", c1_no_form},
      {"EUC-JP", c1_no_form},
      {"BIG5", c1_no_form},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeset);
    EXPECT_EQ(c.form, c1_form_of(c.codeset));
  }
}

TEST(ControlBytesTest, ControlsOfAWholeTextBecomeQuestionMarks) {
  static const struct {
    const char* name;
    std::string text;
    int form;
    int keep_line_feeds;
    std::string shown;
  } cases[] = {
      {"C0 and DEL",
       std::string("a\0\033[2J\r\n\t\x7F"
                   "b",
                   11),
       c1_two_bytes, 0,
       std::string("a?"
                   "?[2J????b")},
      {"line feeds kept", "a\nb\033\n", c1_two_bytes, 1, "a\nb?\n"},
      {"UTF-8 C1 pairs", "\xC2\x80\xC2\x9F\xC2\xA0\xC2\xC2\x9B\x9B\xC2",
       c1_two_bytes, 0, "????\xC2\xA0\xC2??\x9B\xC2"},
      {"8-bit C1 bytes", "\x80\x9F\xA0\xC2\x85\xFF", c1_one_byte, 0,
       "??\xA0\xC2?\xFF"},
      {"no C1 form", "\x7F\xC2\x85\x9B", c1_no_form, 0, "?\xC2\x85\x9B"},
      // Accents, dashes and curly quotes in UTF-8 are untouched.
      {"ordinary UTF-8", "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C", c1_two_bytes,
       0, "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    make_text_safe(&text[0], text.size(), c.form, c.keep_line_feeds);
    EXPECT_EQ(c.shown, text);
  }
}

}  // namespace
