// tests/program_run.cpp - runs the built kesta without a terminal.
#include "tests/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Starts the test binary in a child process and gathers its exit code, signal, peak memory and
// standard error, with small file helpers for the tests around it. launch_program forks, sets up
// descriptors, limits and identity in the child, then reads the error pipe until it closes or the
// hang guard fires, and reaps the child. run_program wraps it with a scratch directory that holds
// the output until it is read back.
std::string make_temporary_directory() {
  char pattern[] = "/tmp/kesta-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

void remove_tree(const std::string& path) {
  // Refuses any path without the test prefix, including the empty string that a failed mkdtemp
  // leaves.
  if (path.rfind("/tmp/kesta-test-", 0) != 0)
    return;
  std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0)
    return;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool make_socket_file(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that exactly fills sun_path is refused too, since the copy below includes the
  // terminating null.
  if (path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  bool bound =
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

program_result launch_program(const program_launch& how) {
  int errors[2];
  // Close-on-exec drops both original pipe ends at exec; the dup2 copy on descriptor 2 doesn't
  // inherit the flag and stays open.
  if (pipe2(errors, O_CLOEXEC) != 0)
    return program_result{};
  pid_t child = fork();
  if (child == 0) {
    setsid();
    if (!how.directory.empty() && chdir(how.directory.c_str()) != 0)
      _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = how.output_fd >= 0 ? how.output_fd
                                 : open(how.output_path.c_str(),
                                        O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
      _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(errors[1], 2);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (how.file_size_limit >= 0) {
      // Ignored signals stay ignored across exec, so a write past the limit fails with EFBIG
      // instead of killing the program.
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit size = {static_cast<rlim_t>(how.file_size_limit),
                            static_cast<rlim_t>(how.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0)
        _exit(126);
    }
    std::signal(SIGPIPE, how.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    // Groups go first and the user last: after setuid the process no longer has the privilege to
    // change the others.
    if (how.as_nobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
                          setuid(65534) != 0)) {
      _exit(126);
    }
    std::vector<std::string> words(how.wrapper);
    words.push_back(KESTA_BINARY);
    words.insert(words.end(), how.arguments.begin(), how.arguments.end());
    // These pointers lead into the strings of words and environment, so neither vector may change
    // before the exec.
    std::vector<char*> argv, envp;
    for (auto& w : words)
      argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> environment(how.environment);
    for (auto& e : environment)
      envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // Without an environment of its own the program inherits this one.
    if (how.environment.empty()) {
      execvp(argv[0], argv.data());
    } else {
      execve(argv[0], argv.data(), envp.data());
    }
    _exit(127);
  }
  // While the parent held this write end, read would never report end of file.
  close(errors[1]);
  program_result result;
  if (child < 0) {
    close(errors[0]);
    return result;
  }
  // Runs before the error pipe is drained, so the callback must not wait for a program blocked on
  // a full pipe.
  if (how.while_running)
    how.while_running();
  time_t deadline = time(nullptr) + program_hang_seconds;
  for (;;) {
    struct pollfd p = {errors[0], POLLIN, 0};
    // The one-second timeout brings a silent program to the deadline check.
    int ready = poll(&p, 1, 1000);
    if (ready > 0) {
      char chunk[4096];
      ssize_t n = read(errors[0], chunk, sizeof chunk);
      if (n > 0) {
        result.errors.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || errno != EINTR)
        break;
    }
    if (time(nullptr) > deadline) {
      kill(child, SIGKILL);
      result.hung = true;
      break;
    }
  }
  close(errors[0]);
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Failed setup in the child shows up here as 126, a failed exec as 127.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.peak_kb = usage.ru_maxrss;
  return result;
}

program_result run_program(const std::vector<std::string>& arguments,
                           const std::string& directory,
                           const std::string& output_path) {
  std::string scratch = make_temporary_directory();
  program_launch how;
  how.arguments = arguments;
  how.directory = directory;
  how.output_path = output_path.empty() ? scratch + "/out" : output_path;
  program_result result = launch_program(how);
  // Must come before remove_tree, which deletes the scratch file.
  if (output_path.empty())
    result.output = read_file(how.output_path);
  remove_tree(scratch);
  return result;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string after_file_lines(const std::string& listing) {
  std::size_t at = listing.find("\r\nCompare files:\r\n");
  if (at == std::string::npos)
    return "";
  // Steps over the 18 bytes of the heading and its line ends, to the first file line; each pass
  // below then skips one line.
  at += 18;
  for (int line = 0; line < 2; ++line) {
    at = listing.find("\r\n", at);
    if (at == std::string::npos)
      return "";
    at += 2;
  }
  return listing.substr(at);
}
