// listing/console/console_posix_test.cpp - the terminal console itself, run
// in a child on a pseudo-terminal made here: what the terminal receives
// when a signal comes while held-back console text is being written; and
// the bytes of outside text that the console shows as "?".
#include "listing/console/console.h"

#include <gtest/gtest.h>

#include "listing/console/control_bytes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Only a hang guard: a passing test never waits this long.
constexpr auto hang_guard = std::chrono::seconds(60);

// The state letter of process `pid` ('R' running, 'S' asleep), or 0.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return 0;
  return line[name_end + 2];
}

// True while `signal_number` is queued for `pid` and not yet delivered.
bool signal_pending(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      if ((mask >> (signal_number - 1)) & 1) return true;
    }
  }
  return false;
}

template <class condition>
bool wait_until(condition holds) {
  auto deadline = std::chrono::steady_clock::now() + hang_guard;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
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
  if (open(terminal_name, O_RDWR) < 0) _exit(2);
  console_open(1);
  for (char c : held) console_putc(c);
  if (write(ready, "r", 1) != 1) _exit(2);
  console_set_attr(0x70);
  console_set_attr(0x07);
  console_close();
  _exit(0);
}

// A SIGCONT handler (the console's, putting its settings back after a stop)
// that ran while the held text was on its way out wrote it a second time.
TEST(ConsolePosixTest, SignalWhileHeldTextIsWrittenLeavesItWrittenOnce) {
  if (process_state(getpid()) == 0) GTEST_SKIP() << "no /proc to watch";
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
  EXPECT_EQ(held + "\033[0;7m" + "\033[0m", screen);
  close(master);
  close(slave);
  close(ready[0]);
}

// The character sets as nl_langinfo(CODESET) names them.
TEST(ControlBytesTest, CharacterSetDecidesTheFormOfC1Controls) {
  static const struct {
    const char* codeset;
    int form;
  } cases[] = {
      {"UTF-8", c1_two_bytes},         {"utf8", c1_two_bytes},
      {"ANSI_X3.4-1968", c1_two_bytes},  // the C and POSIX locales
      {"ASCII", c1_two_bytes},         {"", c1_two_bytes},
      {"ISO-8859-1", c1_one_byte},     {"ISO-8859-15", c1_one_byte},
      {"iso88595", c1_one_byte},       {"KOI8-R", c1_one_byte},
      {"KOI8-U", c1_one_byte},
      // 0x80 to 0x9F are characters here, or parts of them.
      {"CP1252", c1_no_form},          {"GB18030", c1_no_form},
      {"EUC-JP", c1_no_form},          {"BIG5", c1_no_form},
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
      {"C0 and DEL", std::string("a\0\033[2J\r\n\t\x7F" "b", 11), c1_two_bytes,
       0, std::string("a?" "?[2J????b")},
      {"line feeds kept", "a\nb\033\n", c1_two_bytes, 1, "a\nb?\n"},
      {"UTF-8 C1 pairs", "\xC2\x80\xC2\x9F\xC2\xA0\xC2\xC2\x9B\x9B\xC2",
       c1_two_bytes, 0, "????\xC2\xA0\xC2??\x9B\xC2"},
      {"8-bit C1 bytes", "\x80\x9F\xA0\xC2\x85\xFF", c1_one_byte, 0,
       "??\xA0\xC2?\xFF"},
      {"no C1 form", "\x7F\xC2\x85\x9B", c1_no_form, 0, "?\xC2\x85\x9B"},
      // Accents, dashes and curly quotes in UTF-8 are untouched.
      {"ordinary UTF-8", "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C", c1_two_bytes, 0,
       "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    make_text_safe(&text[0], text.size(), c.form, c.keep_line_feeds);
    EXPECT_EQ(c.shown, text);
  }
}

}  // namespace
