// tests/program_run.cpp - runs the built kesta without a terminal.
#include "tests/program_run.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string make_temporary_directory() {
  char pattern[] = "/tmp/kesta-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

void remove_tree(const std::string& path) {
  if (path.rfind("/tmp/kesta-test-", 0) != 0) return;
  std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0) return;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

program_result run_program(const std::vector<std::string>& arguments,
                           const std::string& directory,
                           const std::string& output_path) {
  std::string scratch = make_temporary_directory();
  std::string out_path = output_path.empty() ? scratch + "/out" : output_path;
  std::string err_path = scratch + "/err";
  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: the console is standard error
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string program = KESTA_BINARY;
    argv.push_back(&program[0]);
    std::vector<std::string> copies(arguments);
    for (auto& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  program_result result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.output = output_path.empty() ? read_file(out_path) : "";
  result.errors = read_file(err_path);
  remove_tree(scratch);
  return result;
}
