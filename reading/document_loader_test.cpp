// reading/document_loader_test.cpp - the file line, the fingerprint array and
// its growth, the sentence limit and the loader's errors.
#include "reading/document_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "listing/console/console_fake.h"
#include "listing/standard_output.h"
#include "reading/abbreviations.h"
#include "reading/sentence_scanner.h"
#include "reading/test_files.h"

namespace {

// n sentences "a." of three bytes each.
std::string sentences_of_a(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "a. ";
  return text;
}

class DocumentLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    build_abbreviation_dictionary();
    reset_sentence_scanner();
    fake_console_reset();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
    // Short names as typed, as on a command line.
    char* cwd = getcwd(nullptr, 0);
    saved_cwd_ = cwd;
    std::free(cwd);
    ASSERT_EQ(0, chdir(dir_.path().c_str()));
  }
  void TearDown() override {
    std::free(array_);
    ASSERT_EQ(0, chdir(saved_cwd_.c_str()));
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Writes `name` with `bytes` and the given time of last change (UTC).
  void make_file(const std::string& name, const std::string& bytes,
                 int year = 1989, int month = 3, int day = 7, int hour = 14,
                 int minute = 5) {
    dir_.write(name, bytes);
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = 33;
    timeval times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
    ASSERT_EQ(0, utimes(name.c_str(), times));
  }

  // What `run` writes to standard output, as the bytes that reach a file.
  std::string standard_output_of(const std::function<void()>& run) {
    static int set_up = 0;
    if (!set_up) set_up_standard_output(0);
    set_up = 1;
    std::fflush(stdout);
    int saved = dup(1);
    int fd = open("stdout.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_LE(0, saved);
    EXPECT_LE(0, fd);
    dup2(fd, 1);
    close(fd);
    run();
    flush_standard_output();
    dup2(saved, 1);
    close(saved);
    std::ifstream in("stdout.out", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Loads `name`; returns what it wrote. The array is the caller's to keep
  // in the program; a test that loads many files gives each back.
  std::string load(const char* name, int width = 0) {
    std::free(array_);
    array_ = nullptr;
    return standard_output_of([&] {
      count_ = load_document(name, &array_, static_cast<std::int16_t>(width));
    });
  }

  temp_dir dir_;
  std::string saved_cwd_;
  std::string saved_tz_;
  bool had_tz_ = false;
  std::int16_t count_ = -1;
  fingerprint* array_ = nullptr;
};

TEST(SentenceFingerprintTest, MultipliesAndAddsSignedBytes) {
  static const struct {
    const char* text;
    fingerprint expected;
  } cases[] = {
      {"", 0},
      {"abc", 1631942562u},
      {"\xe9", 0xFFFFFFE9u},
      {"a\xe9", 97u * 16807u - 23u},
      {"\x80\x01", 0xFFFFFF80u * 16807u + 1u},
      {"abcd", 397487378u},
      {"abcde", 1896216867u},
      {"\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9", 796616777u},
      {"Mr. Smith went to Washington.", 1823996281u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, sentence_fingerprint(c.text));
  }
}

TEST_F(DocumentLoaderTest, WritesTheFileLine) {
  static const struct {
    int year, month, day, hour, minute;
    const char* date_and_time;
  } cases[] = {
      {1989, 3, 7, 14, 5, " 3-07-89   2:05p"},
      {2005, 12, 25, 0, 30, "12-25-105  12:30a"},
      {1999, 1, 31, 12, 0, " 1-31-99  12:00p"},
      {2024, 10, 1, 13, 5, "10-01-124   1:05p"},
      {1980, 6, 9, 11, 59, " 6-09-80  11:59a"},
      {2000, 2, 29, 23, 59, " 2-29-100  11:59p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date_and_time);
    make_file("doc1.asc", std::string(12345, ' '), c.year, c.month, c.day,
              c.hour, c.minute);
    EXPECT_EQ(std::string("   doc1.asc          12345  ") + c.date_and_time +
                  "\r\n",
              load("doc1.asc", 12));
  }
}

TEST_F(DocumentLoaderTest, PadsTheNameByAtMostFortySpaces) {
  make_file("doc.txt", "");
  static const struct {
    int width;
    int spaces;
  } cases[] = {{-3, 0}, {0, 0},   {6, 0},    {7, 0},
               {8, 1},  {47, 40}, {48, 40},  {32767, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ("   doc.txt" + std::string(c.spaces, ' ') +
                  "          0   3-07-89   2:05p\r\n",
              load("doc.txt", c.width));
  }
}

TEST_F(DocumentLoaderTest, StoresOneFingerprintPerSentence) {
  make_file("doc.txt", "One. Two?\n\nThree\n");
  EXPECT_NE("", load("doc.txt"));
  ASSERT_EQ(3, count_);
  EXPECT_EQ(sentence_fingerprint("One."), array_[1]);
  EXPECT_EQ(sentence_fingerprint("Two?"), array_[2]);
  EXPECT_EQ(sentence_fingerprint("Three "), array_[3]);
  EXPECT_NE(std::string::npos,
            fake_console_output().find("Reading file doc.txt"));
}

TEST_F(DocumentLoaderTest, LoadsNoSentencesFromBlankFiles) {
  static const char* const contents[] = {"", " \r\n\t\x1a\n"};
  for (const char* bytes : contents) {
    SCOPED_TRACE(bytes);
    make_file("blank.txt", bytes);
    load("blank.txt");
    EXPECT_EQ(0, count_);
    EXPECT_NE(nullptr, array_);
  }
}

// The array starts with room for 500 sentences and grows, at sentence 500
// first, by an estimate from the share of the file read so far.
TEST_F(DocumentLoaderTest, GrowsTheArrayByItsEstimate) {
  // 24-byte sentences after one blank: sentence 500 ends where 12000 bytes
  // are consumed (the blank after it is pushed back); 60000 bytes in all.
  const std::string sentence24 = std::string(22, 'b') + ". ";
  std::string worked = " ";
  for (int i = 0; i < 2499; ++i) worked += sentence24;
  worked += std::string(60000 - worked.size(), ' ');
  ASSERT_EQ(60000u, worked.size());

  static const struct {
    const char* name;
    int sentences;
    std::int32_t capacity;
  } cases[] = {
      {"499", 499, 500},
      // 1500 x 102 / 1499 x 500 / 100 + 50
      {"500", 500, 560},
      // 60000 x 102 / 12000 x 500 / 100 + 50
      {"worked", 2499, 2600},
      {"16300", 16300, 16300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.sentences == 2499 ? worked : sentences_of_a(c.sentences);
    make_file(c.name, bytes);
    load(c.name);
    ASSERT_EQ(c.sentences, count_);
    EXPECT_EQ(c.capacity, loaded_sentence_capacity());
    fingerprint each = sentence_fingerprint(c.sentences == 2499
                                                ? sentence24.substr(0, 23).c_str()
                                                : "a.");
    int wrong = 0;
    for (int k = 1; k <= count_; ++k) wrong += array_[k] != each;
    EXPECT_EQ(0, wrong);
  }
}

TEST_F(DocumentLoaderTest, PollsOncePer252SentencesAcrossFiles) {
  make_file("100", sentences_of_a(100));
  make_file("152", sentences_of_a(152));
  make_file("504", sentences_of_a(504));
  fake_console_reset();
  load("100");
  load("152");
  EXPECT_EQ(1, fake_console_polls());
  fake_console_reset();
  load("504");
  EXPECT_EQ(2, fake_console_polls());
}

using DocumentLoaderDeathTest = DocumentLoaderTest;

TEST_F(DocumentLoaderDeathTest, RefusesASentenceBeyond16300) {
  make_file("big.txt", sentences_of_a(16301));
  EXPECT_EXIT(load("big.txt"), testing::ExitedWithCode(1),
              "Error - more than 16300 sentences in file big\\.txt");
}

TEST_F(DocumentLoaderDeathTest, EndsTheRunOnAFileItCannotRead) {
  ASSERT_EQ(0, mkdir("folder", 0700));
  static const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"nothing.txt", "Error - file nothing\\.txt wasn't found"},
      {"folder", "Error - file folder wasn't found"},
      // Reading a process's memory from address 0 fails.
      {"/proc/self/mem", "Error - file /proc/self/mem couldn't be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(load(c.name), testing::ExitedWithCode(1), c.message);
  }
}

TEST(SentenceCapacityTest, EstimatesFromTheShareRead) {
  static const struct {
    std::int64_t length, position;
    std::int32_t k, capacity;
  } cases[] = {
      {60000, 12000, 500, 2600},
      {1500, 1499, 500, 560},
      {1000, 1000, 500, 560},
      {60000, 30000, 2600, 5354},   // 204 x 2600 / 100 + 50
      // Where length x 102 fits in 32 bits, and just past it.
      {21053761, 10526880, 500, 1070},
      {21053762, 10526881, 500, 1070},
      {21053761, 20000, 500, 16300},
      // Several GB.
      {5000000000, 2500000000, 500, 1070},
      {5000000000, 4999999999, 16000, 16300},
      {INT64_MAX, INT64_MAX / 3, 500, 1580},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.position << " "
                                    << c.k);
    EXPECT_EQ(c.capacity,
              estimate_sentence_capacity(c.length, c.position, c.k));
  }
}

// The estimate assumes the position never passes the length; a file that
// grows as it is read, or whose length reads 0 (under /proc), breaks that.
// Room for sentence k must still be there.
TEST(SentenceCapacityTest, StaysAboveKWhateverTheLengthAndPosition) {
  static const struct {
    std::int64_t length, position;
    std::int32_t k, capacity;
  } cases[] = {
      {0, 1499, 500, 560},        // length unknown
      {1000, 2000, 500, 560},     // grown to twice its length
      {1000, 0, 500, 560},        // nothing consumed
      {-1, 1000, 500, 560},
      {0, 100000, 16000, 16300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.position << " "
                                    << c.k);
    EXPECT_EQ(c.capacity,
              estimate_sentence_capacity(c.length, c.position, c.k));
  }
  std::mt19937_64 random(16300);
  for (int i = 0; i < 100000; ++i) {
    std::int64_t length = static_cast<std::int64_t>(random() >> (random() % 64));
    std::int64_t position = static_cast<std::int64_t>(random() >> (random() % 64));
    auto k = static_cast<std::int32_t>(500 + random() % 15800);
    std::int32_t capacity = estimate_sentence_capacity(length, position, k);
    ASSERT_GT(capacity, k) << length << " " << position;
    ASSERT_LE(capacity, 16300) << length << " " << position;
  }
}

// Wider arithmetic changes nothing where 32 bits hold every step.
TEST(SentenceCapacityTest, MatchesThirtyTwoBitArithmeticWhereItFits) {
  std::mt19937 random(1989);
  for (int i = 0; i < 100000; ++i) {
    auto length = static_cast<std::int32_t>(1 + random() % 21053761);
    auto position = static_cast<std::int32_t>(1 + random() % length);
    auto k = static_cast<std::int32_t>(500 + random() % 15800);
    if (k > position) continue;
    std::int32_t t = length * 102 / position;
    if (t > INT32_MAX / k) continue;
    t = t * k / 100 + 50;
    if (t > 16300) t = 16300;
    ASSERT_EQ(t, estimate_sentence_capacity(length, position, k))
        << length << " " << position << " " << k;
  }
}

}  // namespace
