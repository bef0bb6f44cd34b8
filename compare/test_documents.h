// compare/test_documents.h - two documents for the engine's tests, set up as
// the run driver sets up the run: fingerprint arrays from sentence 1 and
// diagonal vectors of n1 + n2 + 3 elements around their base.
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
    n1 = static_cast<sentence_number>(first_.size() - 1);
    n2 = static_cast<sentence_number>(second_.size() - 1);
    std::size_t elements = static_cast<std::size_t>(n1) + n2 + 3;
    // Left uninitialised by the driver. The junk here makes a search that
    // reads an element it has not written meet at once, or read far outside
    // the fingerprint arrays.
    forward_.assign(elements, std::numeric_limits<diagonal_value>::max() - 1);
    reverse_.assign(elements, std::numeric_limits<diagonal_value>::min());
    install();
  }

  test_documents(const test_documents&) = delete;
  test_documents& operator=(const test_documents&) = delete;

  // Makes these documents the run's again.
  void install() {
    fingerprints1 = first_.data();
    fingerprints2 = second_.data();
    n1 = static_cast<sentence_number>(first_.size() - 1);
    n2 = static_cast<sentence_number>(second_.size() - 1);
    forward_diagonal = forward_.data() + n1 + 1;
    reverse_diagonal = reverse_.data() + n1 + 1;
  }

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
  std::vector<diagonal_value> forward_, reverse_;
};

#endif  // COMPARE_TEST_DOCUMENTS_H_
