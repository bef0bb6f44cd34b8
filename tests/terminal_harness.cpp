// tests/terminal_harness.cpp - kesta under a pseudo-terminal made by the
// test, optionally as a job of a small job-control shell.
#include "tests/terminal_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "tests/program_run.h"

namespace {

using steady = std::chrono::steady_clock;

// Only a hang guard: a passing run never waits this long.
steady::time_point hang_deadline() {
  return steady::now() + std::chrono::seconds(program_hang_seconds);
}

// The wait loops test this after looking for their result, so something that arrives just before
// the limit still counts.
bool past(steady::time_point deadline) {
  return steady::now() > deadline;
}

void pause_ms(int ms) {
  poll(nullptr, 0, ms);
}

// Runs in a forked child and ends by replacing it. Exit code 126 means the setup failed, 127 that
// execv did, so a test can tell both from kesta's own codes.
[[noreturn]] void start_kesta(const terminal_options& options) {
  sigset_t mask;
  sigemptyset(&mask);
  if (options.blocked_signal != 0)
    sigaddset(&mask, options.blocked_signal);
  // SIG_SETMASK replaces the mask inherited from the test instead of adding to it. The mask
  // survives execv, which is how kesta starts with the signal blocked.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // The test's own dispositions must not leak into the run; the shell
  // ignores SIGTTOU.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTOU, SIGPIPE}) {
    std::signal(s, SIG_DFL);
  }
  // After the loop above, so that the ignored signal wins when it is one of those just reset.
  // Ignored signals stay ignored across execv.
  if (options.ignored_signal != 0)
    std::signal(options.ignored_signal, SIG_IGN);
  // Signals such as SIGQUIT dump core by default, and the tests end kesta by them.
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // Done before the output file is opened, so a relative output_path is taken from this directory.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    _exit(126);
  }
  if (!options.output_path.empty()) {
    int out =
        open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
      _exit(126);
    dup2(out, 1);
    close(out);
  } else if (options.output_fd >= 0) {
    // The copy made by dup2 does not inherit close-on-exec, so a pipe end opened with O_CLOEXEC
    // stays open in kesta as descriptor 1.
    dup2(options.output_fd, 1);
  }
  setenv("TERM", "xterm", 1);
  if (options.colours) {
    unsetenv("NO_COLOR");
  } else {
    setenv("NO_COLOR", "1", 1);
  }
  for (const std::string& setting : options.environment) {
    // Splits at the first "=": "A=b=c" sets A to "b=c", and "A=" sets it to an empty value, which
    // differs from unsetting it.
    std::size_t equals = setting.find('=');
    if (equals == std::string::npos) {
      unsetenv(setting.c_str());
      continue;
    }
    setenv(setting.substr(0, equals).c_str(),
           setting.substr(equals + 1).c_str(), 1);
  }
  std::vector<std::string> words = {KESTA_BINARY};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  // Holds pointers into the strings of `words`, which must not change from here until execv.
  std::vector<char*> argv;
  for (auto& w : words)
    argv.push_back(&w[0]);
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

testing::AssertionResult ends_with(const std::string& text,
                                   const std::string& ending) {
  if (text.size() >= ending.size() &&
      text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
    return testing::AssertionSuccess();
  }
  // Shows 40 bytes more than the expected ending, enough to see what stands in its place without
  // printing a whole listing.
  std::size_t shown = ending.size() + 40;
  std::string tail =
      text.size() > shown ? text.substr(text.size() - shown) : text;
  return testing::AssertionFailure()
         << "ends with " << testing::PrintToString(tail) << "\nnot with  "
         << testing::PrintToString(ending);
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  // Steps past the whole match, so "aa" counts twice in "aaaa". An empty part would not move `at`
  // on, hence the rule that it isn't empty.
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos;
       at += part.size()) {
    ++n;
  }
  return n;
}

// An early return leaves leader_ at -1, which started() reports as false; the destructor still
// closes whatever was opened.
terminal_run::terminal_run(const terminal_options& options)
    : as_job_(options.as_job) {
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    return;
  // Non-blocking, so that neither type() nor read_screen() can hang in a system call; both treat
  // EAGAIN as "not now".
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tcgetattr(slave_, &before_);
  // Typed before the program runs: echoed at once, then waiting.
  if (!options.typed_ahead.empty())
    type(options.typed_ahead);
  // Close-on-exec: kesta must not hold the shell's pipes.
  if (pipe2(reports_, O_CLOEXEC) != 0 || pipe2(commands_, O_CLOEXEC) != 0) {
    return;
  }
  leader_ = fork();
  if (leader_ == 0) {
    // The test must hold the sole copy of this side: with one open in the child, hang_up() would
    // not take the terminal away.
    close(master_);
    // Starts a new session with the slave as its controlling terminal and as descriptors 0, 1 and
    // 2. Ctrl-C, Ctrl-Z and hang-up signals depend on that.
    if (login_tty(slave_) != 0)
      _exit(126);
    if (as_job_)
      run_shell(options);
    start_kesta(options);
  }
  if (leader_ < 0)
    return;
  // With the test's copies of the shell's ends closed, a shell that dies shows up as end of file
  // in read_report().
  close(reports_[1]);
  close(commands_[0]);
  reports_[1] = commands_[0] = -1;
  kesta_ = leader_;
  if (as_job_) {
    int job = -1;
    // The shell's first report is the job's pid; the later ones are wait statuses. Without it the
    // shell is killed and reaped here, and the run counts as not started.
    if (read_report(&job)) {
      kesta_ = job;
    } else {
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
      leader_ = -1;
    }
  }
}

terminal_run::~terminal_run() {
  if (leader_ > 0) {
    // As a job, the shell exits by itself after reporting kesta's end, so the wait below finishes
    // without a kill. Without a shell both pids are the same process.
    if (!kesta_ended_) {
      kill(kesta_, SIGKILL);
      kill(leader_, SIGKILL);
    }
    if (!leader_reaped_)
      waitpid(leader_, nullptr, 0);
  }
  for (int fd : {master_, slave_, reports_[0], reports_[1], commands_[0],
                 commands_[1]}) {
    if (fd >= 0)
      close(fd);
  }
}

void terminal_run::type(const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    // The terminal may take just part of the keys; `done` marks where the next write goes on.
    ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "typing failed: " << std::strerror(errno);
      return;
    }
  }
}

void terminal_run::write_to_screen(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(slave_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      ADD_FAILURE() << "writing to the screen failed: " << std::strerror(errno);
      return;
    }
  }
}

std::size_t terminal_run::wait_for(const std::string& text, std::size_t from) {
  steady::time_point deadline = hang_deadline();
  for (;;) {
    // Searches again from `from`, not just in the newest bytes, because the text can arrive split
    // over two reads.
    std::size_t at = screen_.find(text, from);
    if (at != std::string::npos)
      return at + text.size();
    if (past(deadline) || !read_screen(10))
      break;
  }
  std::size_t at = screen_.find(text, from);
  return at == std::string::npos ? at : at + text.size();
}

std::size_t terminal_run::wait_for_first(const std::vector<std::string>& texts,
                                         std::size_t from, std::size_t* which) {
  steady::time_point deadline = hang_deadline();
  for (;;) {
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::size_t at = screen_.find(texts[i], from);
      // Keeps the earliest match, not the first in the list: found at 50 and 30, the second wins
      // and *which becomes 1. At equal positions the lower index stays.
      if (at != std::string::npos &&
          (first == std::string::npos || at < first)) {
        first = at;
        *which = i;
      }
    }
    if (first != std::string::npos)
      return first + texts[*which].size();
    if (past(deadline) || !read_screen(10))
      return std::string::npos;
  }
}

bool terminal_run::wait_for_next(const std::string& text) {
  std::size_t end = wait_for(text, seen_);
  if (end == std::string::npos)
    return false;
  // Moved on success alone, so a failed wait can be followed by another from the same place.
  seen_ = end;
  return true;
}

int terminal_run::finish() {
  steady::time_point deadline = hang_deadline();
  int status;
  while (waitpid(leader_, &status, WNOHANG) != leader_) {
    if (past(deadline))
      return -1;
    // Keeps emptying the screen; otherwise kesta could block on a full terminal and not reach its
    // end.
    read_screen(10);
  }
  leader_reaped_ = true;
  if (!as_job_)
    kesta_ended_ = true;
  // Written by the test after the leader's last byte, so reading up to it
  // reads everything kesta wrote.
  static const char marker[] = "\x01end of run\x01";
  const std::size_t length = sizeof marker - 1;
  if (write(slave_, marker, length) < 0)
    return -1;
  std::size_t end = wait_for(marker);
  if (end == std::string::npos)
    return -1;
  // Cuts the marker off again, so that screen() holds what the run wrote and nothing of the
  // test's.
  screen_.resize(end - length);
  // As a job, the status reaped above is the shell's. kesta's own was reported before the shell
  // exited and still waits in the pipe.
  return as_job_ ? next_state() : status;
}

int terminal_run::next_state() {
  steady::time_point deadline = hang_deadline();
  for (;;) {
    int status;
    if (as_job_) {
      struct pollfd p = {reports_[0], POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        if (!read_report(&status))
          return -1;
        if (!WIFSTOPPED(status))
          kesta_ended_ = true;
        return status;
      }
    } else if (waitpid(leader_, &status, WNOHANG | WUNTRACED) == leader_) {
      if (!WIFSTOPPED(status))
        leader_reaped_ = kesta_ended_ = true;
      return status;
    } else {
      // read_screen() returns at once after hang_up(), so this pause is what keeps the loop from
      // spinning.
      pause_ms(10);
    }
    if (past(deadline))
      return -1;
    read_screen(0);  // kesta must not block on a full screen
  }
}

int terminal_run::wait_for_stop() {
  int status = next_state();
  // 0 stands both for no change in time and for a kesta that ended instead of stopping.
  return status != -1 && WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
}

void terminal_run::resume() {
  // The shell reads one byte after each stop it reports, so call this after wait_for_stop(). A
  // byte sent earlier would continue the next stop at once.
  if (write(commands_[1], "c", 1) != 1)
    ADD_FAILURE() << "shell gone";
}

bool terminal_run::settings_kept() const {
  // Compared field by field, as the structure may hold padding or members that don't matter here.
  struct termios now;
  return tcgetattr(slave_, &now) == 0 && now.c_iflag == before_.c_iflag &&
         now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag &&
         now.c_lflag == before_.c_lflag &&
         std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0 &&
         cfgetispeed(&now) == cfgetispeed(&before_) &&
         cfgetospeed(&now) == cfgetospeed(&before_);
}

bool terminal_run::wait_for_own_settings() {
  steady::time_point deadline = hang_deadline();
  while (settings_kept()) {
    if (past(deadline))
      return false;
    read_screen(1);
  }
  return true;
}

bool terminal_run::resize(int rows, int columns) {
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // When the size really changes, the kernel sends SIGWINCH to the terminal's foreground process
  // group.
  return ioctl(master_, TIOCSWINSZ, &size) == 0;
}

void terminal_run::hang_up() {
  close(master_);
  // Makes read_screen() fail from now on and keeps the destructor from closing the descriptor
  // twice. Use next_state() after this: finish() needs its marker to come back through the master.
  master_ = -1;
}

// The session leader as a shell: kesta runs in a process group of its own
// in the foreground; the test hears its pid, then each change of its
// state, and answers a stop with "c" for `fg`.
void terminal_run::run_shell(const terminal_options& options) {
  close(reports_[0]);
  // If the shell kept this end, its read for a command would not see end of file when the test
  // goes away.
  close(commands_[1]);
  std::signal(SIGTTOU, SIG_IGN);  // the shell takes the terminal back
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    // The job is still in the background here and may do this because it inherited the ignored
    // SIGTTOU; start_kesta() sets the default again.
    tcsetpgrp(0, getpid());
    start_kesta(options);
  }
  // Parent and child both set the group and the foreground, so it doesn't matter which of them
  // runs first.
  setpgid(job, job);
  tcsetpgrp(0, job);
  auto report = [this](int value) {
    if (write(reports_[1], &value, sizeof value) != sizeof value)
      _exit(126);
  };
  report(job);
  for (;;) {
    int status;
    if (waitpid(job, &status, WUNTRACED) != job)
      _exit(126);
    // Before the report, so that the shell is already in the foreground when the test hears of the
    // stop.
    if (WIFSTOPPED(status))
      tcsetpgrp(0, getpgrp());
    report(status);
    if (!WIFSTOPPED(status))
      _exit(0);
    char command;
    if (read(commands_[0], &command, 1) != 1)
      _exit(126);
    // The terminal goes back before SIGCONT; a job continued in the background could be stopped
    // again as soon as it changed the settings.
    tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
}

bool terminal_run::read_report(int* value) {
  struct pollfd p = {reports_[0], POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, program_hang_seconds * 1000)) < 0 &&
         errno == EINTR) {
  }
  if (ready <= 0)
    return false;
  // A closed pipe gives 0 bytes, which counts as failure like a short read.
  return read(reports_[0], value, sizeof *value) ==
         static_cast<ssize_t>(sizeof *value);
}

// Reads what the screen received within timeout_ms; false on an error or
// when the terminal is gone.
bool terminal_run::read_screen(int timeout_ms) {
  if (master_ < 0)
    return false;
  struct pollfd p = {master_, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  // A timeout or an interrupted poll is no error: the callers go on until their own deadline.
  if (ready <= 0)
    return ready == 0 || errno == EINTR;
  char block[4096];
  ssize_t n = read(master_, block, sizeof block);
  if (n > 0)
    screen_.append(block, static_cast<std::size_t>(n));
  return n > 0 || (n < 0 && errno == EAGAIN);
}

screen_model::screen_model(int rows, int columns)
    : rows_(rows), columns_(columns), screen_(static_cast<std::size_t>(rows)) {}

void screen_model::new_line() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // The top row moves to scrolled_, so a row keeps its number in all_rows() when the screen
  // scrolls. The column stays as it is; "\r" alone resets it.
  scrolled_.push_back(screen_.front());
  screen_.erase(screen_.begin());
  screen_.emplace_back();
}

void screen_model::feed(const std::string& bytes) {
  for (char c : bytes) {
    // Kept between calls, so a sequence split over two feeds is still read as one.
    if (!sequence_.empty()) {
      sequence_ += c;
      // ESC [ parameters, then a final byte from "@" to "~".
      if (sequence_.size() == 2 && c != '[') {
        sequence_.clear();
      } else if (sequence_.size() > 2 && c >= '@' && c <= '~') {
        if (c == 'K') {
          std::string& line = screen_[static_cast<std::size_t>(row_)];
          // A cursor waiting past the edge stands on the last column: with 80 columns and column_
          // 80, the erase starts at 79.
          std::size_t from = static_cast<std::size_t>(
              column_ < columns_ ? column_ : columns_ - 1);
          if (line.size() > from)
            line.resize(from);
        }
        sequence_.clear();
      }
      continue;
    }
    switch (c) {
    case '\033':
      sequence_ = "\033";
      break;
    case '\r':
      column_ = 0;
      break;
    case '\n':
      new_line();
      break;
    case '\a':
      break;
    default: {
      // Wraps when the next byte comes, not when the row fills: 80 bytes and "\r\n" on 80 columns
      // take one row, an 81st byte starts a second.
      if (column_ == columns_) {
        column_ = 0;
        new_line();
      }
      std::string& line = screen_[static_cast<std::size_t>(row_)];
      std::size_t at = static_cast<std::size_t>(column_);
      // Rows are stored just as long as what was written; a cursor beyond the end fills the gap
      // with blanks.
      if (line.size() <= at)
        line.resize(at + 1, ' ');
      line[at] = c;
      ++column_;
    }
    }
  }
}

std::vector<std::string> screen_model::all_rows() const {
  std::vector<std::string> rows = scrolled_;
  rows.insert(rows.end(), screen_.begin(), screen_.end());
  for (std::string& row : rows) {
    // A row of blanks alone gives npos and becomes empty.
    std::size_t end = row.find_last_not_of(' ');
    row.resize(end == std::string::npos ? 0 : end + 1);
  }
  return rows;
}
