// reading/test_files.h - throwaway directories and files for the reading
// tests: documents are read from real files, as the program reads them.
#ifndef READING_TEST_FILES_H_
#define READING_TEST_FILES_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

#endif  // READING_TEST_FILES_H_
