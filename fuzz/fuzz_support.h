// fuzz/fuzz_support.h - what the fuzz targets share: documents held in memory
// files, a check that stops the run with its reason, and the replay entry.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stops the process with `what` when `condition` fails. Not assert: the
// plain build compiles assertions out, and its replay must still catch a
// broken property.
#define REQUIRE(condition, what)              \
  do {                                        \
    if (!(condition))                         \
      fuzz_failure(__FILE__, __LINE__, what); \
  } while (0)

[[noreturn]] void fuzz_failure(const char* file, int line,
                               const std::string& what);

// The words of `text` as the listing's words are: runs of bytes above 32,
// the rule written out here so that the targets don't take it from the code
// they check.
std::vector<std::string> words_of(const std::string& text);

// A document kept in a memory file, reachable by a path (/proc/self/fd/N)
// so that it is opened the way the program opens any document.
class memory_document {
 public:
  memory_document();
  ~memory_document();
  memory_document(const memory_document&) = delete;
  memory_document& operator=(const memory_document&) = delete;

  // Replaces the contents with `length` bytes of `bytes`.
  void set(const std::uint8_t* bytes, std::size_t length);
  const std::string& path() const {
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

#endif  // FUZZ_FUZZ_SUPPORT_H_
