// tests/program_run.h - runs the built kesta as a user would from a script:
// no controlling terminal, standard output to a regular file (or a path the
// test names), standard error captured.
#ifndef TESTS_PROGRAM_RUN_H_
#define TESTS_PROGRAM_RUN_H_

#include <functional>
#include <string>
#include <vector>

// Only a hang guard: every run ends in seconds unless it hangs.
constexpr int program_hang_seconds = 90;

// How to run it. Standard output goes to output_path (created afresh) or
// to output_fd; standard error is captured through a pipe, so that a
// file-size limit can't cut the console off.
struct program_launch {
  std::vector<std::string> arguments;
  std::string directory;        // where it runs; the current one if empty
  std::string output_path;      // standard output, created afresh
  int output_fd = -1;           // or this descriptor (a pipe's end)
  long file_size_limit = -1;    // RLIMIT_FSIZE, with SIGXFSZ ignored
  bool ignore_sigpipe = false;  // as a parent that ignores SIGPIPE
  bool as_nobody = false;       // drop root, so that permissions count
  std::vector<std::string> environment;  // replaces it when not empty
  std::vector<std::string> wrapper;      // a program that runs kesta
  std::function<void()> while_running;   // called once it has started
};

struct program_result {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, or 0
  bool hung = false;   // killed by the hang guard
  long peak_kb = 0;    // its peak resident memory
  std::string output;  // what standard output received, in the simple form
  std::string errors;  // standard error: the console without a terminal
};

// Runs kesta in a new session (no controlling terminal) as `how` says.
// `output` is left empty: the caller reads its own output path.
program_result launch_program(const program_launch& how);

// The simple form: runs kesta with `arguments` in `directory` (the current
// one when empty), standard output to `output_path`, or to a fresh
// temporary file whose bytes come back in `output`.
program_result run_program(const std::vector<std::string>& arguments,
                           const std::string& directory = "",
                           const std::string& output_path = "");

// A fresh temporary directory, removed by the caller with remove_tree.
std::string make_temporary_directory();
void remove_tree(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// A Unix socket bound at `path`, left there when the socket is closed: a
// name that opens as no file.
bool make_socket_file(const std::string& path);
std::string read_file(const std::string& path);

bool contains(const std::string& text, const std::string& part);
// What follows the header's two file lines in a redirected listing, or ""
// where there are none: the listing as it doesn't depend on the files'
// names, sizes and times.
std::string after_file_lines(const std::string& listing);

#endif  // TESTS_PROGRAM_RUN_H_
