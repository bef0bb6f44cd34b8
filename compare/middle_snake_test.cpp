// compare/middle_snake_test.cpp - the middle-snake search: its meeting level
// and snake on worked regions, and on random regions its contract and its
// agreement with the plain rules.
#include "compare/middle_snake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "compare/test_documents.h"

namespace {

struct region {
  sentence_number a, b, c, d;
};

struct snake_result {
  std::int16_t level;
  sentence_number x_start, y_start, x_end, y_end;
};

snake_result search(const region& r) {
  snake_result s{};
  s.level = find_middle_snake(r.a, r.b, r.c, r.d, &s.x_start, &s.y_start,
                              &s.x_end, &s.y_end);
  return s;
}

TEST(MiddleSnakeTest, FindsTheMiddleSnakesOfWorkedRegions) {
  static const struct {
    const char* f1;
    const char* f2;
    region r;
    snake_result expected;
  } cases[] = {
      // Meets in the first forward step of edit level 3.
      {"ABCABBA", "CBABAC", {0, 0, 7, 6}, {3, 4, 1, 5, 2}},
      // Meets in a reverse step with the empty snake at (0, 1), although the
      // forward search had followed the pair 1 = 2.
      {"A", "BAAB", {0, 0, 1, 4}, {2, 0, 1, 0, 1}},
      // A tie of the neighbours in the forward entry on diagonal 0 of level
      // 2, F[1] = F[-1] = 1, enters from diagonal 1: the empty snake at
      // (2, 2), not the pair 2 = 2 that diagonal -1 would give.
      {"AAB", "CA", {0, 0, 3, 2}, {2, 2, 2, 2, 2}},
      // A tie in the reverse entry on diagonal -2 of level 2,
      // R[-1] = R[-3] = 3, enters from diagonal -3: the empty snake at
      // (2, 0), not the pair 3 = 1 that diagonal -1 would give.
      {"AAAA", "AB", {0, 0, 4, 2}, {2, 2, 0, 2, 0}},
      // The parts into which the two worked regions are divided.
      {"ABCABBA", "CBABAC", {0, 0, 4, 1}, {2, 2, 0, 3, 1}},
      {"ABCABBA", "CBABAC", {5, 2, 7, 6}, {1, 5, 3, 7, 5}},
      {"A", "BAAB", {0, 1, 1, 4}, {1, 1, 3, 1, 3}},
      // Equal pair by pair: the reverse step of level 0 sees the F[0] that
      // the forward step has just written, and the whole region is the snake.
      {"XYABCD", "PQRSTABCD", {2, 5, 6, 9}, {0, 2, 5, 6, 9}},
      {"ABC", "ABC", {0, 0, 3, 3}, {0, 0, 0, 3, 3}},
      // One side empty: answered at once, halfway along.
      {"ABCABBA", "CBABAC", {0, 0, 2, 0}, {2, 1, 0, 1, 0}},
      {"ABCABBA", "CBABAC", {3, 1, 4, 1}, {1, 3, 1, 3, 1}},
      {"ABCABBA", "CBABAC", {5, 5, 5, 5}, {0, 5, 5, 5, 5}},
      {"ABCABBA", "CBABAC", {1, 0, 1, 5}, {5, 1, 2, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.f1) + " / " + c.f2 + " region (" +
                 std::to_string(c.r.a) + ", " + std::to_string(c.r.b) + ", " +
                 std::to_string(c.r.c) + ", " + std::to_string(c.r.d) + ")");
    test_documents documents(c.f1, c.f2);
    snake_result s = search(c.r);
    EXPECT_EQ(c.expected.level, s.level);
    EXPECT_EQ(c.expected.x_start, s.x_start);
    EXPECT_EQ(c.expected.y_start, s.y_start);
    EXPECT_EQ(c.expected.x_end, s.x_end);
    EXPECT_EQ(c.expected.y_end, s.y_end);
  }
}

TEST(MiddleSnakeTest, LongSearchWithoutSnakesMeetsLate) {
  // 300 sentences against 300 others: with no snake anywhere the searches
  // can meet only once their edits add up to N + M = 600, which is in the
  // first reverse step of level 300, on diagonal -300 at (300, 0).
  std::vector<fingerprint> f1, f2;
  for (fingerprint i = 1; i <= 300; ++i) {
    f1.push_back(i);
    f2.push_back(1000 + i);
  }
  test_documents documents(f1, f2);
  snake_result s = search({0, 0, 300, 300});
  EXPECT_EQ(300, s.level);
  EXPECT_EQ(300, s.x_start);
  EXPECT_EQ(0, s.y_start);
  EXPECT_EQ(300, s.x_end);
  EXPECT_EQ(0, s.y_end);
}

// The search taken step by step as its rules say, without any short path,
// on vectors that know which diagonals this search has written.
class rules_model {
 public:
  snake_result search(const region& r) {
    const int a = r.a, b = r.b, c = r.c, d = r.d, n = c - a, m = d - b;
    if (n == 0 || m == 0) {
      return {static_cast<std::int16_t>(n + m),
              static_cast<sentence_number>((a + c) / 2),
              static_cast<sentence_number>((b + d) / 2),
              static_cast<sentence_number>((a + c) / 2),
              static_cast<sentence_number>((b + d) / 2)};
    }
    const int delta = m - n;
    std::map<int, int> forward, reverse;
    forward[1] = a - 1;
    reverse[delta + 1] = c;
    int forward_low = 0, forward_high = -32768;
    int reverse_low = delta, reverse_high = -32768;
    for (int e = 0; e <= std::max(n, m); ++e) {
      for (int k = -e; k <= e; k += 2) {
        if (-n <= k && k <= m) {
          int x;
          if (k == -e || k == -n) {
            x = read(forward, k + 1) + 1;
          } else if (k == e || k == m) {
            x = read(forward, k - 1);
          } else if (read(forward, k + 1) < read(forward, k - 1)) {
            x = read(forward, k - 1);
          } else {
            x = read(forward, k + 1) + 1;
          }
          int y = x + k + b - a, length = 0;
          while (x < c && y < d &&
                 fingerprints1[x + 1] == fingerprints2[y + 1]) {
            ++x, ++y, ++length;
          }
          forward[k] = x;
          if (k < forward_low) {
            forward_low = k;
          } else if (k > forward_high) {
            forward_high = k;
          }
          if (reverse_low <= k && k <= reverse_high && x >= read(reverse, k)) {
            // With delta even, the reverse step on k comes later in the
            // level when delta <= 0: this test reads the reverse search's
            // position from two levels back, which the search relies on
            // never being reached.
            EXPECT_FALSE(delta % 2 == 0 && delta <= 0)
                << "forward test against a reverse position of level e - 2";
            return result(e, x - length, y - length, x, y);
          }
        }
        const int j = k + delta;
        if (-n <= j && j <= m) {
          int x;
          if (k == -e || j == -n) {
            x = read(reverse, j + 1);
          } else if (k == e || j == m) {
            x = read(reverse, j - 1) - 1;
          } else if (read(reverse, j + 1) >= read(reverse, j - 1)) {
            x = read(reverse, j - 1) - 1;
          } else {
            x = read(reverse, j + 1);
          }
          int y = x + j + b - a, length = 0;
          while (x > a && y > b && fingerprints1[x] == fingerprints2[y]) {
            --x, --y, ++length;
          }
          reverse[j] = x;
          if (j < reverse_low) {
            reverse_low = j;
          } else if (j > reverse_high) {
            reverse_high = j;
          }
          if (forward_low <= j && j <= forward_high && read(forward, j) >= x) {
            // Likewise the forward step on j comes later when delta > 0.
            EXPECT_FALSE(delta % 2 == 0 && delta > 0)
                << "reverse test against a forward position of level e - 2";
            return result(e, x, y, x + length, y + length);
          }
        }
      }
    }
    ADD_FAILURE() << "the searches never met";
    return {};
  }

 private:
  static int read(const std::map<int, int>& vector, int diagonal) {
    auto element = vector.find(diagonal);
    if (element == vector.end()) {
      ADD_FAILURE() << "diagonal " << diagonal << " read before it was written";
      return 0;
    }
    return element->second;
  }

  static snake_result result(int e, int xs, int ys, int xe, int ye) {
    return {static_cast<std::int16_t>(e), static_cast<sentence_number>(xs),
            static_cast<sentence_number>(ys), static_cast<sentence_number>(xe),
            static_cast<sentence_number>(ye)};
  }
};

// Every way the search may follow snakes.
constexpr snake_following ways[] = {snake_following::as_sampled,
                                    snake_following::one_by_one,
                                    snake_following::four_at_once};

// The search's short paths must not change a thing: the same meeting level
// and snake as the rules taken one by one, on random regions of
// random documents, each searched with snakes followed as sampled, one pair
// at a time and four at once. Small alphabets make long snakes and make
// the sampling take four at once, larger ones leave it one by one. Some
// alphabets sit at the top of the fingerprints' range, or at both ends,
// where the search has to look harder for sentinels that equal nothing on
// the other side.
TEST(MiddleSnakeTest, FollowsTheRulesStepByStepOnRandomRegions) {
  std::mt19937 random(16300);
  rules_model model;
  for (int trial = 0; trial < 1500; ++trial) {
    const int alphabet = trial % 4 == 3 ? 20 + static_cast<int>(random() % 40)
                                        : 1 + static_cast<int>(random() % 5);
    const int longest = trial % 10 == 0 || trial % 10 == 3 ? 150 : 30;
    auto draw = [&]() -> fingerprint {
      const fingerprint v = random() % alphabet;
      switch (trial % 3) {
      case 0:
        return v;
      case 1:
        return UINT32_MAX - v;
      default:
        return v % 2 ? UINT32_MAX - v / 2 : v / 2;
      }
    };
    std::vector<fingerprint> f1, f2;
    for (int i = static_cast<int>(random() % longest); i > 0; --i) {
      f1.push_back(draw());
    }
    for (int i = static_cast<int>(random() % longest); i > 0; --i) {
      f2.push_back(draw());
    }
    test_documents documents(f1, f2);
    for (int r = 0; r < 3; ++r) {
      region g{0, 0, n1, n2};
      if (r > 0) {
        g.a = static_cast<sentence_number>(random() % (n1 + 1));
        g.c = static_cast<sentence_number>(g.a + random() % (n1 - g.a + 1));
        g.b = static_cast<sentence_number>(random() % (n2 + 1));
        g.d = static_cast<sentence_number>(g.b + random() % (n2 - g.b + 1));
      }
      for (snake_following way : ways) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " region (" +
                     std::to_string(g.a) + ", " + std::to_string(g.b) + ", " +
                     std::to_string(g.c) + ", " + std::to_string(g.d) +
                     "), way " + std::to_string(static_cast<int>(way)));
        follow_snakes(way);
        snake_result expected = model.search(g);
        snake_result s = search(g);
        follow_snakes(snake_following::as_sampled);
        ASSERT_EQ(expected.level, s.level);
        ASSERT_EQ(expected.x_start, s.x_start);
        ASSERT_EQ(expected.y_start, s.y_start);
        ASSERT_EQ(expected.x_end, s.x_end);
        ASSERT_EQ(expected.y_end, s.y_end);
      }
    }
  }
}

// The searches of a region's parts, made in the alignment's order after the
// region's own search and after one another, follow the rules just as a
// search of a part alone does: what one search leaves behind must not change
// the next one's result.
TEST(MiddleSnakeTest, PartsSearchedInTheAlignmentsOrderFollowTheRules) {
  std::mt19937 random(2718);
  rules_model model;
  int searches = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int alphabet = 1 + static_cast<int>(random() % (trial % 2 ? 40 : 5));
    std::vector<fingerprint> f1, f2;
    for (int i = static_cast<int>(random() % 120); i > 0; --i)
      f1.push_back(static_cast<fingerprint>(random() % alphabet));
    for (int i = static_cast<int>(random() % 120); i > 0; --i)
      f2.push_back(static_cast<fingerprint>(random() % alphabet));
    test_documents documents(f1, f2);
    follow_snakes(ways[trial % 3]);
    std::function<void(region)> divide = [&](region g) {
      for (;;) {
        if (g.c < g.a || g.d < g.b)
          return;
        SCOPED_TRACE("trial " + std::to_string(trial) + " region (" +
                     std::to_string(g.a) + ", " + std::to_string(g.b) + ", " +
                     std::to_string(g.c) + ", " + std::to_string(g.d) + ")");
        const snake_result expected = model.search(g);
        const snake_result s = search(g);
        ++searches;
        ASSERT_EQ(expected.level, s.level);
        ASSERT_EQ(expected.x_start, s.x_start);
        ASSERT_EQ(expected.y_start, s.y_start);
        ASSERT_EQ(expected.x_end, s.x_end);
        ASSERT_EQ(expected.y_end, s.y_end);
        if (s.level > 1)
          divide({g.a, g.b, s.x_start, s.y_start});
        if (s.level <= 1)
          return;
        g.a = s.x_end;
        g.b = s.y_end;
      }
    };
    divide({0, 0, n1, n2});
    follow_snakes(snake_following::as_sampled);
  }
  // Enough searches of parts to have something to check.
  EXPECT_GT(searches, 3000);
}

// The search's contract on random regions of random documents over small
// alphabets, where snakes are frequent.
TEST(MiddleSnakeTest, SnakeLiesInsideRegionAndPairsEqualSentences) {
  std::mt19937 random(20240601);
  for (int trial = 0; trial < 3000; ++trial) {
    const int alphabet = 1 + static_cast<int>(random() % 4);
    std::string f1, f2;
    for (int i = static_cast<int>(random() % 14); i > 0; --i) {
      f1 += static_cast<char>('A' + random() % alphabet);
    }
    for (int i = static_cast<int>(random() % 14); i > 0; --i) {
      f2 += static_cast<char>('A' + random() % alphabet);
    }
    test_documents documents(f1, f2);
    auto pick = [&](int size, sentence_number* low, sentence_number* high) {
      int x = static_cast<int>(random() % (size + 1));
      int y = static_cast<int>(random() % (size + 1));
      *low = static_cast<sentence_number>(x < y ? x : y);
      *high = static_cast<sentence_number>(x < y ? y : x);
    };
    region r;
    pick(n1, &r.a, &r.c);
    pick(n2, &r.b, &r.d);
    SCOPED_TRACE(f1 + " / " + f2 + " region (" + std::to_string(r.a) + ", " +
                 std::to_string(r.b) + ", " + std::to_string(r.c) + ", " +
                 std::to_string(r.d) + ")");
    snake_result s = search(r);
    const int n = r.c - r.a, m = r.d - r.b;
    ASSERT_LE(r.a, s.x_start);
    ASSERT_LE(s.x_start, s.x_end);
    ASSERT_LE(s.x_end, r.c);
    ASSERT_LE(r.b, s.y_start);
    ASSERT_LE(s.y_start, s.y_end);
    ASSERT_LE(s.y_end, r.d);
    ASSERT_EQ(s.x_end - s.x_start, s.y_end - s.y_start);
    for (int i = 1; i <= s.x_end - s.x_start; ++i) {
      ASSERT_EQ(fingerprints1[s.x_start + i], fingerprints2[s.y_start + i]);
    }
    if (n == 0 || m == 0) {
      ASSERT_EQ(n + m, s.level);
    } else {
      ASSERT_LE(s.level, n > m ? n : m);
    }
  }
}

}  // namespace
