// tests/terminal_harness.h - runs the built kesta on a pseudo-terminal of
// the test's own: keys typed, the screen read, the terminal's settings
// compared with those it had before the run.
#ifndef TESTS_TERMINAL_HARNESS_H_
#define TESTS_TERMINAL_HARNESS_H_

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <vector>

// Passes when `text` (a screen, or what a file received) ends with
// `ending`; a failure shows how it does end.
testing::AssertionResult ends_with(const std::string& text,
                                   const std::string& ending);

// How often `part` (not empty) occurs in `text`, the occurrences apart: a
// prompt on a screen, a closing line in listings.
int count_of(const std::string& text, const std::string& part);

struct terminal_options {
  std::vector<std::string> arguments;
  std::string directory;    // where kesta runs; the current one if empty
  std::string output_path;  // standard output; the terminal if empty
  int output_fd = -1;       // or this descriptor (a pipe's end)
  int rows = 25;
  int columns = 80;
  std::string typed_ahead;  // keys typed before kesta starts
  int ignored_signal = 0;   // a signal kesta inherits as ignored
  int blocked_signal = 0;   // a signal kesta inherits as blocked
  // The terminal is an xterm, whatever the test's own environment says,
  // and kesta is asked for no colours (NO_COLOR=1) unless `colours` is
  // true (NO_COLOR unset); `environment` is set after these.
  bool colours = false;
  // NAME=value is set for kesta, NAME alone is unset.
  std::vector<std::string> environment;
  // Run kesta as a job of a small job-control shell, so that Ctrl-Z can
  // stop it: a process group without such a parent can't be stopped.
  bool as_job = false;
};

// One run of kesta on a new pseudo-terminal, led by kesta itself or by
// the shell. The test keeps the terminal's other side open, so that its
// settings can be read while kesta runs and after it ends.
class terminal_run {
 public:
  explicit terminal_run(const terminal_options& options);
  ~terminal_run();
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  bool started() const {
    return leader_ > 0;
  }
  pid_t kesta() const {
    return kesta_;
  }
  const std::string& screen() const {
    return screen_;
  }

  void type(const std::string& keys);
  // Writes `bytes` to the terminal as another program on it writes them
  // (the reader of a pipe that kesta writes into): they reach the screen
  // after everything kesta wrote to it before.
  void write_to_screen(const std::string& bytes);

  // Reads the screen until it holds `text` after position `from`; returns
  // the position just past it, or npos when it never came.
  std::size_t wait_for(const std::string& text, std::size_t from = 0);
  // The same for whichever of `texts` comes first after `from`; *which is
  // its index.
  std::size_t wait_for_first(const std::vector<std::string>& texts,
                             std::size_t from, std::size_t* which);
  // The same from where the last of these waits found its text.
  bool wait_for_next(const std::string& text);

  // Waits for kesta to end and reads all it wrote. Returns the wait
  // status, or -1 when it did not end in time.
  int finish();

  // kesta's next change of state: its wait status (stopped, or how it
  // ended), or -1 when none comes in time. Works after hang_up too.
  int next_state();
  // As a job: waits until kesta stops and returns the signal, or 0.
  int wait_for_stop();
  // As a job: `fg`, the terminal handed back and the job continued.
  void resume();

  // True when the settings are those the terminal had before the run.
  bool settings_kept() const;
  // Waits until kesta's own settings are in force; false if they never are.
  bool wait_for_own_settings();

  // Gives the terminal a new size, as a window resize would.
  bool resize(int rows, int columns = 80);
  void hang_up();

 private:
  [[noreturn]] void run_shell(const terminal_options& options);
  bool read_report(int* value);
  bool read_screen(int timeout_ms);

  bool as_job_;
  int master_ = -1;
  int slave_ = -1;
  int reports_[2] = {-1, -1};   // shell to test: kesta's pid, its states
  int commands_[2] = {-1, -1};  // test to shell: "c" continues the job
  pid_t leader_ = -1;           // the session leader: the shell, or kesta
  pid_t kesta_ = -1;
  bool leader_reaped_ = false;
  bool kesta_ended_ = false;
  std::size_t seen_ = 0;
  struct termios before_;
  std::string screen_;
};

// A terminal's screen as the bytes draw it, for tests that ask what a person
// sees: `columns` by `rows` cells of one byte each. A byte past the last
// column wraps to the next row (the cursor waits there until one comes),
// "\n" below the last row scrolls; it knows "\r", "\n", the bell and
// ESC [ K, and passes over the other ESC [ sequences (colours).
class screen_model {
 public:
  screen_model(int rows, int columns);
  void feed(const std::string& bytes);

  // Rows of the whole output, from the first row on the screen: those that
  // scrolled away (as they were then) and the screen's, blanks at the ends
  // of rows dropped.
  std::vector<std::string> all_rows() const;
  // The number in all_rows() of the screen's top row.
  std::size_t top() const {
    return scrolled_.size();
  }
  int cursor_row() const {
    return row_;
  }
  // The cursor's column; the width while it waits in the last column.
  int cursor_column() const {
    return column_;
  }

 private:
  void new_line();
  int rows_;
  int columns_;
  int row_ = 0;
  int column_ = 0;  // == columns_ while the cursor waits in the last column
  std::vector<std::string> screen_;
  std::vector<std::string> scrolled_;
  std::string sequence_;  // an ESC sequence being read
};

#endif  // TESTS_TERMINAL_HARNESS_H_
