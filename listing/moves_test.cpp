// listing/moves_test.cpp - which removed and added sentences pair as moved:
// a table of listings, the bound, and random documents against the rule
// read literally.
#include "listing/moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compare/match_run.h"

namespace {

// A document written as one letter per sentence: its fingerprints from
// index 1, a letter's fingerprint being the letter.
std::vector<fingerprint> prints_of(const std::string& letters) {
  std::vector<fingerprint> prints(1, 0);
  for (char c : letters)
    prints.push_back(static_cast<unsigned char>(c));
  return prints;
}

// The runs must be what report_match receives: equal sentences in file
// order, from sentence 1 to the ends of both documents.
void check_runs(const std::vector<match_run>& runs,
                const std::vector<fingerprint>& one,
                const std::vector<fingerprint>& two) {
  int last1 = 0, last2 = 0;
  for (const match_run& r : runs) {
    ASSERT_TRUE(r.a > last1 && r.b > last2 && r.c - r.a == r.d - r.b);
    for (int k = 0; k <= r.c - r.a; ++k)
      ASSERT_EQ(one[r.a + k], two[r.b + k]);
    last1 = r.c;
    last2 = r.d;
  }
  ASSERT_EQ(one.size() - 1, std::size_t(last1));
  ASSERT_EQ(two.size() - 1, std::size_t(last2));
}

// A document's letters with each moved sentence in brackets: "A[B]CDE".
std::string shown(int which, const std::string& letters) {
  std::string out;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    const bool moved =
        sentence_moved(which, static_cast<sentence_number>(k + 1));
    out += moved ? "[" + letters.substr(k, 1) + "]" : letters.substr(k, 1);
  }
  return out;
}

TEST(MovesTest, PairsRemovedAndAddedCopiesInOtherEntries) {
  // Upper and lower case are different sentences.
  static const struct {
    const char* name;
    std::string f1, f2;
    std::vector<match_run> runs;
    std::string f1_shown, f2_shown;
  } cases[] = {
      {"moved down",
       "ABCDE",
       "ACDBE",
       {{1, 1, 1, 1}, {3, 2, 4, 3}, {5, 5, 5, 5}},
       "A[B]CDE",
       "ACD[B]E"},
      {"moved up",
       "ACDBE",
       "ABCDE",
       {{1, 1, 1, 1}, {2, 3, 3, 4}, {5, 5, 5, 5}},
       "ACD[B]E",
       "A[B]CDE"},
      {"a sentence and its copy moved: the first with the first",
       "BACBD",
       "ABCDB",
       {{1, 1, 0, 0}, {2, 1, 2, 1}, {3, 3, 3, 3}, {5, 4, 5, 4}, {6, 6, 5, 5}},
       "[B]AC[B]D",
       "A[B]CD[B]"},
      {"two sentences moved past each other",
       "ABCDEF",
       "ADEBCF",
       {{1, 1, 1, 1}, {4, 2, 5, 3}, {6, 6, 6, 6}},
       "A[B][C]DEF",
       "ADE[B][C]F"},
      {"deleted twice and inserted once: the first removed copy moves",
       "AXBXC",
       "ABCX",
       {{1, 1, 1, 1}, {3, 2, 3, 2}, {5, 3, 5, 3}, {6, 5, 5, 4}},
       "A[X]BXC",
       "ABC[X]"},
      {"deleted once and inserted twice: the first added copy moves",
       "AXBC",
       "ABXCX",
       {{1, 1, 1, 1}, {3, 2, 3, 2}, {4, 4, 4, 4}, {5, 6, 4, 5}},
       "A[X]BC",
       "AB[X]CX"},
      {"moved and edited: another sentence, not moved",
       "ABCDE",
       "ACDbE",
       {{1, 1, 1, 1}, {3, 2, 4, 3}, {5, 5, 5, 5}},
       "ABCDE",
       "ACDbE"},
      {"moved and edited into a Changed entry: word marks there, no move",
       "ABCDYE",
       "ACDbE",
       {{1, 1, 1, 1}, {3, 2, 4, 3}, {6, 5, 6, 5}},
       "ABCDYE",
       "ACDbE"},
      {"out of a Deleted entry into a Changed one",
       "ABCDYE",
       "ACDXBE",
       {{1, 1, 1, 1}, {3, 2, 4, 3}, {6, 6, 6, 6}},
       "A[B]CDYE",
       "ACDX[B]E"},
      {"out of a Changed entry into an Inserted one",
       "ACDXBE",
       "ABCDYE",
       {{1, 1, 1, 1}, {2, 3, 3, 4}, {6, 6, 6, 6}},
       "ACDX[B]E",
       "A[B]CDYE"},
      {"from one Changed entry into another",
       "APBCDQE",
       "ARCDSBE",
       {{1, 1, 1, 1}, {4, 3, 5, 4}, {7, 7, 7, 7}},
       "AP[B]CDQE",
       "ARCDS[B]E"},
      {"equal sentences inside one entry",
       "ABXC",
       "AXYC",
       {{1, 1, 1, 1}, {4, 4, 4, 4}},
       "ABXC",
       "AXYC"},
      {"a copy inside one entry pairs there; the other stays inserted",
       "AXBC",
       "AXYCX",
       {{1, 1, 1, 1}, {4, 4, 4, 4}, {5, 6, 4, 5}},
       "AXBC",
       "AXYCX"},
      {"nothing removed or added", "ABC", "ABC", {{1, 1, 3, 3}}, "ABC", "ABC"},
      {"everything changed, one entry",
       "ABC",
       "CBA",
       {{1, 1, 0, 0}, {4, 4, 3, 3}},
       "ABC",
       "CBA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<fingerprint> one = prints_of(c.f1);
    const std::vector<fingerprint> two = prints_of(c.f2);
    check_runs(c.runs, one, two);
    if (HasFatalFailure())
      return;
    const auto pairs = std::count(c.f1_shown.begin(), c.f1_shown.end(), '[');
    EXPECT_EQ(pairs,
              find_moved_sentences(c.runs.data(),
                                   static_cast<std::int32_t>(c.runs.size()),
                                   one.data(), two.data()));
    EXPECT_EQ(c.f1_shown, shown(0, c.f1));
    EXPECT_EQ(c.f2_shown, shown(1, c.f2));
  }
}

// X, then `removed` sentences of its own, then M, against M, `added`
// sentences of its own, then X: X moves from the Deleted entry before M
// to the Inserted one after it.
TEST(MovesTest, NoMovesPastTheBound) {
  static const struct {
    int removed, added, moved;
  } cases[] = {
      {8192, 8190, 1},  // 16384 sentences removed and added, X's included
      {8192, 8191, 0},  // 16385
      {100, 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed + c.added + 2);
    std::vector<fingerprint> one = {0, 'X'}, two = {0, 'M'};
    for (int k = 0; k < c.removed; ++k)
      one.push_back(1000 + k);
    one.push_back('M');
    for (int k = 0; k < c.added; ++k)
      two.push_back(100000 + k);
    two.push_back('X');
    const auto n1 = static_cast<sentence_number>(one.size() - 1);
    const auto n2 = static_cast<sentence_number>(two.size() - 1);
    const std::vector<match_run> runs = {
        {1, 1, 0, 0},
        {n1, 1, n1, 1},
        {static_cast<sentence_number>(n1 + 1),
         static_cast<sentence_number>(n2 + 1), n1, n2}};
    check_runs(runs, one, two);
    EXPECT_EQ(c.moved,
              find_moved_sentences(runs.data(), 3, one.data(), two.data()));
    EXPECT_EQ(c.moved, sentence_moved(0, 1));
    EXPECT_EQ(c.moved, sentence_moved(1, n2));
  }
}

// The pairing read literally, sentence by sentence: first, in each entry,
// each removed sentence takes the first added one of its entry with its
// fingerprint still free; then each removed sentence left, in file order,
// takes the first added one left with its fingerprint in another entry.
struct listed_sentence {
  fingerprint print;
  int entry;
  sentence_number number;
  bool taken;
};

void pair_plainly(std::vector<listed_sentence>& removed,
                  std::vector<listed_sentence>& added,
                  std::vector<unsigned char>& moved1,
                  std::vector<unsigned char>& moved2) {
  for (auto& r : removed) {
    for (auto& a : added) {
      if (!a.taken && a.entry == r.entry && a.print == r.print) {
        a.taken = r.taken = true;
        break;
      }
    }
  }
  for (auto& r : removed) {
    if (r.taken)
      continue;
    for (auto& a : added) {
      if (!a.taken && a.entry != r.entry && a.print == r.print) {
        a.taken = r.taken = true;
        moved1[r.number] = moved2[a.number] = 1;
        break;
      }
    }
  }
}

// On random documents, aligned by a random common sequence: the marks are
// those of the rule read literally, and every mark pairs a removed and an
// added sentence of one fingerprint in different entries.
TEST(MovesTest, RandomListingsPairAsTheRuleReadLiterally) {
  std::mt19937 random(99);
  int moves = 0;
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    const int letters = 2 + static_cast<int>(random() % 8);
    std::vector<fingerprint> one(1, 0), two(1, 0);
    for (int k = 1 + static_cast<int>(random() % 30); k > 0; --k)
      one.push_back(fingerprint('A' + random() % letters));
    for (int k = static_cast<int>(random() % 30); k > 0; --k)
      two.push_back(fingerprint('A' + random() % letters));
    // Equal sentences taken as they come, some passed by; adjacent pairs
    // are sometimes one run, sometimes two.
    std::vector<match_run> runs = {{1, 1, 0, 0}};
    std::size_t i = 1, j = 1;
    while (i < one.size() && j < two.size()) {
      if (one[i] == two[j] && random() % 4 != 0) {
        const auto a = static_cast<sentence_number>(i);
        const auto b = static_cast<sentence_number>(j);
        match_run& last = runs.back();
        if (last.c == a - 1 && last.d == b - 1 && last.a <= last.c &&
            random() % 2) {
          ++last.c, ++last.d;
        } else {
          runs.push_back({a, b, a, b});
        }
        ++i, ++j;
      } else if (random() % 2) {
        ++i;
      } else {
        ++j;
      }
    }
    const auto n1 = static_cast<sentence_number>(one.size() - 1);
    const auto n2 = static_cast<sentence_number>(two.size() - 1);
    runs.push_back({static_cast<sentence_number>(n1 + 1),
                    static_cast<sentence_number>(n2 + 1), n1, n2});
    check_runs(runs, one, two);
    if (HasFatalFailure())
      return;
    const std::int32_t pairs = find_moved_sentences(
        runs.data(), static_cast<std::int32_t>(runs.size()), one.data(),
        two.data());

    std::vector<listed_sentence> removed, added;
    std::vector<int> entry1(one.size(), -1), entry2(two.size(), -1);
    int last1 = 0, last2 = 0;
    for (std::size_t e = 0; e < runs.size(); ++e) {
      for (int s = last1 + 1; s < runs[e].a; ++s) {
        removed.push_back({one[s], int(e), sentence_number(s), false});
        entry1[s] = int(e);
      }
      for (int s = last2 + 1; s < runs[e].b; ++s) {
        added.push_back({two[s], int(e), sentence_number(s), false});
        entry2[s] = int(e);
      }
      last1 = runs[e].c;
      last2 = runs[e].d;
    }
    std::vector<unsigned char> expected1(one.size(), 0);
    std::vector<unsigned char> expected2(two.size(), 0);
    pair_plainly(removed, added, expected1, expected2);

    // The k-th moved copy of a fingerprint in f1 and the k-th in f2.
    std::vector<std::vector<int>> moved1(64), moved2(64);
    for (std::size_t s = 1; s < one.size(); ++s) {
      const int got = sentence_moved(0, sentence_number(s));
      EXPECT_EQ(expected1[s], got) << "f1 " << s;
      if (got) {
        EXPECT_NE(-1, entry1[s]) << "f1 " << s << " is in a run";
        moved1[one[s] - 'A'].push_back(int(s));
      }
    }
    for (std::size_t s = 1; s < two.size(); ++s) {
      const int got = sentence_moved(1, sentence_number(s));
      EXPECT_EQ(expected2[s], got) << "f2 " << s;
      if (got) {
        EXPECT_NE(-1, entry2[s]) << "f2 " << s << " is in a run";
        moved2[two[s] - 'A'].push_back(int(s));
      }
    }
    std::int32_t marked_pairs = 0;
    for (int letter = 0; letter < letters; ++letter) {
      ASSERT_EQ(moved1[letter].size(), moved2[letter].size());
      for (std::size_t k = 0; k < moved1[letter].size(); ++k) {
        EXPECT_NE(entry1[moved1[letter][k]], entry2[moved2[letter][k]]);
        ++moves;
        ++marked_pairs;
      }
    }
    EXPECT_EQ(marked_pairs, pairs);
  }
  EXPECT_GT(moves, 1000);
}

}  // namespace
