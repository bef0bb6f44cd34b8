// compare/poll_schedule_test.cpp - the poll schedule: a poll on every
// period-th unit, counted one by one or in bulk alike; and the steps of a
// search that is left out, told without making it.
#include "compare/poll_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "compare/middle_snake.h"
#include "compare/test_documents.h"
#include "screen/console/console_fake.h"

namespace {

TEST(PollScheduleTest, PollsOnEveryPeriodthUnit) {
  for (int period : {1, 2, 3, 252, 10002}) {
    SCOPED_TRACE(testing::Message() << "period " << period);
    poll_schedule schedule(period);
    fake_console_reset();
    for (int unit = 1; unit <= 3 * period; ++unit) {
      EXPECT_EQ(period - (unit - 1) % period, schedule.units_to_poll());
      schedule.count_one();
      ASSERT_EQ(unit / period, fake_console_polls()) << "unit " << unit;
    }
  }
}

// Work counted in bulk must poll as often as the same units counted one by
// one, and leave the count where they leave it.
TEST(PollScheduleTest, CountsInBulkAsOneByOne) {
  static const struct {
    int period, before, units;
  } cases[] = {
      {10002, 0, 0},
      {10002, 0, 10001},
      {10002, 0, 10002},
      {10002, 10001, 1},
      {10002, 10001, 10002},
      {10002, 5000, 45151},
      {252, 251, 1},
      {252, 100, 252 * 7},
      {252, 0, 252 * 3 + 251},
      {1, 0, 5},
      {2, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << ", " << c.before
                                    << " counted, " << c.units << " more");
    poll_schedule one_by_one(c.period), bulk(c.period);
    for (int i = 0; i < c.before; ++i) {
      one_by_one.count_one();
      bulk.count_one();
    }
    fake_console_reset();
    for (int i = 0; i < c.units; ++i)
      one_by_one.count_one();
    const int polls = fake_console_polls();
    fake_console_reset();
    bulk.count(c.units);
    EXPECT_EQ(polls, fake_console_polls());
    EXPECT_EQ(one_by_one.units_to_poll(), bulk.units_to_poll());
  }
}

struct snake_result {
  std::int16_t level;
  sentence_number x_start, y_start, x_end, y_end;
};

// Where the search of a region whose sides share no fingerprint meets, and
// after how many steps, told without making the search: the same level and
// empty snake, and the same polls with the counter left at the same place.
TEST(PollScheduleTest, PredictsTheSearchOfARegionThatSharesNothing) {
  std::vector<std::pair<int, int>> shapes;
  for (int n = 1; n <= 40; ++n) {
    for (int m = 1; m <= 40; ++m)
      shapes.push_back({n, m});
  }
  std::mt19937 random(31);
  for (int i = 0; i < 60; ++i) {
    shapes.push_back({1 + static_cast<int>(random() % 1500),
                      1 + static_cast<int>(random() % 1500)});
  }
  shapes.push_back({1, 3000});
  shapes.push_back({3000, 1});
  shapes.push_back({2999, 3000});
  for (const auto& shape : shapes) {
    const int n = shape.first, m = shape.second;
    SCOPED_TRACE(testing::Message() << n << " x " << m);
    // Sentences 1..5 of each side lie before the region.
    std::vector<fingerprint> f1, f2;
    for (int i = 0; i < n + 5; ++i)
      f1.push_back(1000000 + i);
    for (int i = 0; i < m + 5; ++i)
      f2.push_back(2000000 + i);
    test_documents documents(f1, f2);
    reset_search_poll_counter();
    fake_console_reset();
    snake_result s;
    s.level = find_middle_snake(5, 5, static_cast<sentence_number>(n + 5),
                                static_cast<sentence_number>(m + 5), &s.x_start,
                                &s.y_start, &s.x_end, &s.y_end);
    const int polls_made = fake_console_polls();
    const int search_left = steps_to_next_poll();

    documents.install();
    const unmatched_search u = predict_unmatched_search(
        static_cast<sentence_number>(n), static_cast<sentence_number>(m));
    EXPECT_EQ(s.level, u.level);
    EXPECT_EQ(s.x_start, u.x + 5);
    EXPECT_EQ(s.y_start, u.y + 5);
    EXPECT_EQ(s.x_start, s.x_end);
    EXPECT_EQ(s.y_start, s.y_end);
    reset_search_poll_counter();
    fake_console_reset();
    search_polls.count(u.steps);
    EXPECT_EQ(polls_made, fake_console_polls());
    EXPECT_EQ(search_left, steps_to_next_poll());
    if (HasFailure())
      return;
  }
}

}  // namespace
