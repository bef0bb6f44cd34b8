// reading/test_files.h - throwaway directories and files for the reading
// tests: documents are read from real files, as the program reads them.
#ifndef READING_TEST_FILES_H_
#define READING_TEST_FILES_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A fresh directory, removed with everything in it when the object goes.
class temp_dir {
 public:
  temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/kesta-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    if (made == nullptr)
      std::abort();
    path_ = made;
  }
  ~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const {
    return path_;
  }

  // Writes `bytes` to the file `name` in the directory; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string file = path_ + "/" + name;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr ||
        std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
      std::abort();
    }
    return file;
  }

 private:
  std::string path_;
};

// A document that reports a length of 0, as those under /proc do, and so is
// read from its start: the environment of a child process (/proc/PID/
// environ) that holds one entry, "D=" and the text, and a 0 byte after it.
class zero_length_file {
 public:
  explicit zero_length_file(const std::string& text) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
      std::abort();
    pid_ = fork();
    if (pid_ < 0)
      std::abort();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      std::string entry = "D=" + text;
      char* const argv[] = {const_cast<char*>("cat"), nullptr};
      char* const envp[] = {&entry[0], nullptr};
      execve("/bin/cat", argv, envp);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    // Once cat echoes a line, it runs with its environment in place.
    char echoed[2];
    if (write(input_, "x\n", 2) != 2 || read(out[0], echoed, 2) != 2)
      std::abort();
    close(out[0]);
    path_ = "/proc/" + std::to_string(pid_) + "/environ";
  }
  ~zero_length_file() {
    close(input_);  // cat ends at the end of its input
    waitpid(pid_, nullptr, 0);
  }
  zero_length_file(const zero_length_file&) = delete;
  zero_length_file& operator=(const zero_length_file&) = delete;

  const char* path() const {
    return path_.c_str();
  }
  // The bytes it holds.
  static std::string bytes_of(const std::string& text) {
    return "D=" + text + std::string(1, '\0');
  }

 private:
  pid_t pid_;
  int input_;
  std::string path_;
};

// A child process that writes `bytes` into a pipe and ends; path() names the
// pipe's reading end as a file (/dev/fd/N), as a shell's <(...) does.
class pipe_file {
 public:
  explicit pipe_file(const std::string& bytes, int delay_ms = 0) {
    int ends[2];
    if (pipe(ends) != 0)
      std::abort();
    pid_ = fork();
    if (pid_ < 0)
      std::abort();
    if (pid_ == 0) {
      close(ends[0]);
      usleep(static_cast<useconds_t>(delay_ms) * 1000);
      write_all(ends[1], bytes);
      _exit(0);
    }
    close(ends[1]);
    read_end_ = ends[0];
    path_ = "/dev/fd/" + std::to_string(read_end_);
  }
  ~pipe_file() {
    close(read_end_);
    waitpid(pid_, nullptr, 0);
  }
  pipe_file(const pipe_file&) = delete;
  pipe_file& operator=(const pipe_file&) = delete;

  const char* path() const {
    return path_.c_str();
  }

  static void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        _exit(1);
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  pid_t pid_;
  int read_end_;
  std::string path_;
};

// UTF-8 as UTF-16 in either byte order, with its mark.
inline std::string utf16_of(const std::string& utf8, int big_endian) {
  std::vector<unsigned> units;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    unsigned c;
    int more;
    if (b < 0x80) {
      c = b;
      more = 0;
    } else if (b < 0xE0) {
      c = b & 0x1F;
      more = 1;
    } else if (b < 0xF0) {
      c = b & 0x0F;
      more = 2;
    } else {
      c = b & 0x07;
      more = 3;
    }
    ++i;
    for (int k = 0; k < more; ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
    if (c >= 0x10000) {
      units.push_back(0xD800 + ((c - 0x10000) >> 10));
      units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units.push_back(c);
    }
  }
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (unsigned u : units) {
    char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

#endif  // READING_TEST_FILES_H_
