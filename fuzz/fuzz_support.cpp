// fuzz/fuzz_support.cpp - memory documents and the failure report.
#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Keeps each document in an anonymous memory file whose descriptor and path last as long as the
// object, and ends the process with abort when a check fails, so that a failure shows as a crash.
void fuzz_failure(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line,
               what.c_str());
  std::abort();
}

memory_document::memory_document() {
  fd_ = memfd_create("document", MFD_CLOEXEC);
  REQUIRE(fd_ >= 0, "memfd_create failed");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

memory_document::~memory_document() {
  close(fd_);
}

void memory_document::set(const std::uint8_t* bytes, std::size_t length) {
  // Without this, a shorter document would keep the tail of a longer one before it.
  REQUIRE(ftruncate(fd_, 0) == 0, "ftruncate failed");
  std::size_t done = 0;
  while (done < length) {
    ssize_t n =
        pwrite(fd_, bytes + done, length - done, static_cast<off_t>(done));
    // Zero fails too, or the loop could spin without progress.
    REQUIRE(n > 0, "pwrite failed");
    done += static_cast<std::size_t>(n);
  }
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (unsigned char c : text) {
    // As c is unsigned, bytes from 0x80 up belong to words.
    if (c <= 32) {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(c);
    }
  }
  if (!word.empty())
    words.push_back(word);
  return words;
}
