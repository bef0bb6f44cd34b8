// compare/alignment_test.cpp - the recursive alignment: the match runs it
// hands to its sink on worked regions, their order and soundness on random
// documents, and a long alignment that finds nothing.
#include "compare/alignment.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compare/match_run.h"
#include "compare/middle_snake.h"
#include "compare/test_documents.h"

namespace {

// The runs that align_region hands over, in the order they come.
std::vector<match_run> aligned_runs(sentence_number a, sentence_number b,
                                    sentence_number c, sentence_number d) {
  std::vector<match_run> runs;
  auto record = [](void* context, sentence_number ra, sentence_number rb,
                   sentence_number rc, sentence_number rd) {
    static_cast<std::vector<match_run>*>(context)->push_back({ra, rb, rc, rd});
  };
  align_region(a, b, c, d, match_sink{record, &runs});
  return runs;
}

std::string describe(const std::vector<match_run>& runs) {
  std::string text;
  for (const match_run& r : runs) {
    text += " (" + std::to_string(r.a) + ", " + std::to_string(r.b) + ", " +
            std::to_string(r.c) + ", " + std::to_string(r.d) + ")";
  }
  return text.empty() ? " none" : text;
}

TEST(AlignmentTest, ReportsTheRunsOfWorkedRegions) {
  static const struct {
    const char* f1;
    const char* f2;
    sentence_number a, b, c, d;
    std::vector<match_run> runs;
  } cases[] = {
      // Divided at (4, 1)-(5, 2) in level 3; the part before reports 3 = 1
      // first, the part after meets in level 1 and is not divided.
      {"ABCABBA",
       "CBABAC",
       0,
       0,
       7,
       6,
       {{3, 1, 3, 1}, {5, 2, 5, 2}, {6, 4, 7, 5}}},
      // Sentence 1 of f1 equals sentences 2 and 3 of f2, yet no run.
      {"A", "BAAB", 0, 0, 1, 4, {}},
      // Met in level 2 at the empty snake (0, 1), so divided; the part after
      // it meets in level 1 on the pair 1 = 3.
      {"A", "BBAB", 0, 0, 1, 4, {{1, 3, 1, 3}}},
      // Met in level 2 at the empty snake (2, 2); the part before it,
      // (0, 0, 2, 2), meets in level 1 on the pair 1 = 2.
      {"AB", "CAA", 0, 0, 2, 3, {{1, 2, 1, 2}}},
      // Equal pair by pair: one run, the whole region.
      {"XYABCD", "PQRSTABCD", 2, 5, 6, 9, {{3, 6, 6, 9}}},
      // Identical documents leave the empty region (n1, n1, n1, n1).
      {"ABC", "ABC", 3, 3, 3, 3, {}},
      // A side that runs backwards: no search at all.
      {"ABC", "ABC", 2, 2, 1, 2, {}},
      {"ABC", "ABC", 0, 2, 3, 1, {}},
      // One side empty, halved until nothing is left.
      {"ABCABBA", "CBABAC", 0, 0, 7, 0, {}},
      {"ABCABBA", "CBABAC", 3, 0, 3, 6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.f1) + " / " + c.f2 + " region (" +
                 std::to_string(c.a) + ", " + std::to_string(c.b) + ", " +
                 std::to_string(c.c) + ", " + std::to_string(c.d) + ")");
    test_documents documents(c.f1, c.f2);
    EXPECT_EQ(describe(c.runs), describe(aligned_runs(c.a, c.b, c.c, c.d)));
  }
}

// Checks the runs of the region (a, b, c, d): non-empty, inside it, pairing
// equal sentences, and each after the previous one in both files.
void expect_sound_runs(const std::vector<match_run>& runs, int a, int b, int c,
                       int d) {
  int last_x = a, last_y = b;
  for (const match_run& r : runs) {
    SCOPED_TRACE("run" + describe({r}));
    ASSERT_LE(r.a, r.c);
    ASSERT_EQ(r.c - r.a, r.d - r.b);
    ASSERT_GT(r.a, last_x);
    ASSERT_GT(r.b, last_y);
    ASSERT_LE(r.c, c);
    ASSERT_LE(r.d, d);
    for (int i = 0; i <= r.c - r.a; ++i) {
      ASSERT_EQ(fingerprints1[r.a + i], fingerprints2[r.b + i]);
    }
    last_x = r.c;
    last_y = r.d;
  }
}

// Random documents over alphabets of one to four letters, aligned as the
// run driver does (trims first) and on random regions of their own.
TEST(AlignmentTest, RunsAreInsideRegionEqualAndInFileOrder) {
  std::mt19937 random(19890102);
  int runs_seen = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int alphabet = 1 + static_cast<int>(random() % 4);
    std::string f1, f2;
    for (int i = static_cast<int>(random() % 25); i > 0; --i) {
      f1 += static_cast<char>('A' + random() % alphabet);
    }
    for (int i = static_cast<int>(random() % 25); i > 0; --i) {
      f2 += static_cast<char>('A' + random() % alphabet);
    }
    SCOPED_TRACE(f1 + " / " + f2);
    test_documents documents(f1, f2);

    int s = 1;
    while (s <= n1 && s <= n2 && fingerprints1[s] == fingerprints2[s])
      ++s;
    int t = 0;
    while (n1 - t >= s && n2 - t >= s &&
           fingerprints1[n1 - t] == fingerprints2[n2 - t]) {
      ++t;
    }
    const std::vector<match_run> trimmed =
        aligned_runs(static_cast<sentence_number>(s - 1),
                     static_cast<sentence_number>(s - 1),
                     static_cast<sentence_number>(n1 - t),
                     static_cast<sentence_number>(n2 - t));
    expect_sound_runs(trimmed, s - 1, s - 1, n1 - t, n2 - t);
    runs_seen += static_cast<int>(trimmed.size());

    int a = static_cast<int>(random() % (n1 + 1));
    int c = a + static_cast<int>(random() % (n1 - a + 1));
    int b = static_cast<int>(random() % (n2 + 1));
    int d = b + static_cast<int>(random() % (n2 - b + 1));
    SCOPED_TRACE("region (" + std::to_string(a) + ", " + std::to_string(b) +
                 ", " + std::to_string(c) + ", " + std::to_string(d) + ")");
    const std::vector<match_run> runs = aligned_runs(
        static_cast<sentence_number>(a), static_cast<sentence_number>(b),
        static_cast<sentence_number>(c), static_cast<sentence_number>(d));
    expect_sound_runs(runs, a, b, c, d);
    runs_seen += static_cast<int>(runs.size());
    if (HasFatalFailure())
      return;
  }
  // The inputs are meant to give the checks something to check.
  EXPECT_GT(runs_seen, 1000);
}

TEST(AlignmentTest, LongDocumentsSharingNothingFinish) {
  // No snake anywhere, so no run, and no search either: the region shares
  // no fingerprint.
  std::vector<fingerprint> f1, f2;
  for (fingerprint i = 1; i <= 16000; ++i) {
    f1.push_back(i);
    f2.push_back(100000 + i);
  }
  test_documents documents(f1, f2);
  EXPECT_EQ(" none", describe(aligned_runs(0, 0, 16000, 16000)));
}

// The alignment with every region searched, as align_region did before it
// learnt to leave out regions whose sides share no fingerprint.
void align_by_searching(sentence_number a, sentence_number b, sentence_number c,
                        sentence_number d, std::vector<match_run>* runs) {
  for (;;) {
    if (c < a || d < b)
      return;
    sentence_number xs, ys, xe, ye;
    const int level = find_middle_snake(a, b, c, d, &xs, &ys, &xe, &ye);
    if (level > 1)
      align_by_searching(a, b, xs, ys, runs);
    const int length = xe - xs;
    if (length >= 2 ||
        (length == 1 && fingerprints1[xe] == fingerprints2[ye])) {
      runs->push_back({static_cast<sentence_number>(xs + 1),
                       static_cast<sentence_number>(ys + 1), xe, ye});
    }
    if (level <= 1)
      return;
    a = xe;
    b = ye;
  }
}

// Documents in which most sentences occur once, so that long stretches share
// nothing, with a few sentences in common here and there: leaving out the
// regions that share nothing must not change the runs.
TEST(AlignmentTest, LeavesOutOnlySearchesThatCouldFindNothing) {
  std::mt19937 random(64);
  for (int trial = 0; trial < 60; ++trial) {
    static const double shares[] = {0, 0.002, 0.02, 0.2, 0.6};
    const double share = shares[trial % 5];
    std::uniform_real_distribution<double> chance(0, 1);
    std::vector<fingerprint> f1, f2;
    const int size1 = static_cast<int>(random() % 700);
    const int size2 = static_cast<int>(random() % 700);
    for (int i = 0; i < size1; ++i)
      f1.push_back(1000 + i);
    for (int i = 0; i < size2; ++i) {
      f2.push_back(size1 > 0 && chance(random) < share
                       ? f1[random() % size1]
                       : 100000 + static_cast<fingerprint>(i));
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << size1
                                    << " x " << size2 << ", share " << share);
    test_documents documents(f1, f2);
    std::vector<match_run> searched;
    align_by_searching(0, 0, n1, n2, &searched);
    EXPECT_EQ(describe(searched), describe(aligned_runs(0, 0, n1, n2)));
  }
}

}  // namespace
