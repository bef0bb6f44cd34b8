// compare/test_documents.h - two documents for the engine's tests, set up as
// the run driver sets up the run: fingerprint arrays from sentence 1 and
// the diagonal vectors allocated for their sizes.
#ifndef COMPARE_TEST_DOCUMENTS_H_
#define COMPARE_TEST_DOCUMENTS_H_

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "compare/middle_snake.h"
#include "run/run_state.h"

class test_documents {
 public:
  // Letters stand for sentences: equal letters, equal fingerprints.
  test_documents(const std::string& f1, const std::string& f2)
      : test_documents(from_letters(f1), from_letters(f2)) {}

  test_documents(std::vector<fingerprint> f1, std::vector<fingerprint> f2)
      : first_(with_unused_entry(std::move(f1))),
        second_(with_unused_entry(std::move(f2))) {
    fingerprints1 = first_.data();
    fingerprints2 = second_.data();
    n1 = static_cast<sentence_number>(first_.size() - 1);
    n2 = static_cast<sentence_number>(second_.size() - 1);
    // Left uninitialised by the driver. The junk here makes a search that
    // reads an element it has not written meet at once, or read far outside
    // the fingerprint arrays.
    const diagonal_vectors vectors = allocate_diagonal_vectors(n1, n2);
    for (int k = -(n1 + 1); k <= n2 + 1; ++k) {
      vectors.forward[k] = std::numeric_limits<diagonal_value>::max() - 1;
      vectors.reverse[k] = std::numeric_limits<diagonal_value>::min();
    }
  }

  // The arrays go with the object: the globals must not outlive them, or a
  // later test in the same process takes them for a load's own arrays.
  ~test_documents() {
    fingerprints1 = nullptr;
    fingerprints2 = nullptr;
    n1 = 0;
    n2 = 0;
  }

  test_documents(const test_documents&) = delete;
  test_documents& operator=(const test_documents&) = delete;

 private:
  static std::vector<fingerprint> from_letters(const std::string& letters) {
    std::vector<fingerprint> result;
    for (char letter : letters) {
      result.push_back(0x9E3779B9u * static_cast<unsigned char>(letter));
    }
    return result;
  }

  // Entry 0 is never a sentence; it matches no fingerprint of a test.
  static std::vector<fingerprint> with_unused_entry(
      std::vector<fingerprint> f) {
    f.insert(f.begin(), 0xDEADBEEFu);
    return f;
  }

  std::vector<fingerprint> first_, second_;
};

#endif  // COMPARE_TEST_DOCUMENTS_H_
