// tests/program_run.h - runs the built kesta as a user would from a script:
// no controlling terminal, standard output to a regular file (or a path the
// test names), standard error captured.
#ifndef TESTS_PROGRAM_RUN_H_
#define TESTS_PROGRAM_RUN_H_

#include <string>
#include <vector>

struct program_result {
  int exit_code;       // -1 when the program did not exit normally
  int signal;          // the signal that ended it, or 0
  std::string output;  // what standard output received (empty if not a file)
  std::string errors;  // standard error: the console without a terminal
};

// Runs kesta with `arguments` in directory `directory` (the current one when
// empty). Standard output goes to `output_path`, a fresh temporary file when
// empty.
program_result run_program(const std::vector<std::string>& arguments,
                           const std::string& directory = "",
                           const std::string& output_path = "");

// A fresh temporary directory, removed by the caller with remove_tree.
std::string make_temporary_directory();
void remove_tree(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

#endif  // TESTS_PROGRAM_RUN_H_
