// reading/document_loader_test.cpp - the file line, the fingerprint array and
// its growth, the positions recorded for the listing pass, the sentence
// limit and the loader's errors.
#include "reading/document_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reading/input_file.h"
#include "reading/sentence_scanner.h"
#include "reading/test_files.h"
#include "run/run_state.h"
#include "screen/console/console_fake.h"
#include "screen/standard_output.h"

namespace {

// n sentences "a." of three bytes each.
std::string sentences_of_a(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "a. ";
  return text;
}

class DocumentLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_sentence_scanner();
    fake_console_reset();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_)
      saved_tz_ = tz;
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
    if (!set_up)
      set_up_standard_output(0);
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

TEST(SentenceFingerprintTest, EqualsOneMultiplyAndAddPerByteAtEveryLength) {
  std::mt19937 random(16807);
  for (int length = 0; length <= 300; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string text;
      for (int i = 0; i < length; ++i) {
        text += static_cast<char>(1 + random() % 255);
      }
      fingerprint h = 0;
      for (char c : text) {
        h = h * 16807u + static_cast<fingerprint>(static_cast<signed char>(c));
      }
      ASSERT_EQ(h, sentence_fingerprint(text.c_str())) << "length " << length;
    }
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
      {1901, 12, 20, 9, 7, "12-20-01   9:07a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date_and_time);
    make_file("doc1.asc", std::string(12345, ' '), c.year, c.month, c.day,
              c.hour, c.minute);
    EXPECT_EQ(
        std::string("   doc1.asc          12345  ") + c.date_and_time + "\r\n",
        load("doc1.asc", 12));
  }
}

TEST_F(DocumentLoaderTest, PadsTheNameByAtMostFortySpaces) {
  make_file("doc.txt", "");
  static const struct {
    int width;
    int spaces;
  } cases[] = {{-3, 0}, {0, 0},   {6, 0},   {7, 0},
               {8, 1},  {47, 40}, {48, 40}, {32767, 40}};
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
  for (int i = 0; i < 2499; ++i)
    worked += sentence24;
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
    std::string bytes =
        c.sentences == 2499 ? worked : sentences_of_a(c.sentences);
    make_file(c.name, bytes);
    load(c.name);
    ASSERT_EQ(c.sentences, count_);
    EXPECT_EQ(c.capacity, loaded_sentence_capacity());
    fingerprint each = sentence_fingerprint(
        c.sentences == 2499 ? sentence24.substr(0, 23).c_str() : "a.");
    int wrong = 0;
    for (int k = 1; k <= count_; ++k)
      wrong += array_[k] != each;
    EXPECT_EQ(0, wrong);
  }
}

TEST_F(DocumentLoaderTest, RecordsThePositionAfterEverySentence) {
  // "a. " 3000 times: sentence k ends with the period at 3k - 2, and the
  // blank after it is pushed back. The positions grow with the array.
  make_file("3000", sentences_of_a(3000));
  load("3000");
  ASSERT_EQ(3000, count_);
  const loaded_document* record = find_loaded_document(array_);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(array_, record->fingerprints);
  EXPECT_EQ(1, record->seekable);
  EXPECT_EQ(9000, record->identity.size);
  EXPECT_EQ(0u, record->positions[0]);
  int wrong = 0;
  for (int k = 1; k <= count_; ++k) {
    wrong += record->positions[k] != static_cast<stream_position>(3 * k - 1);
  }
  EXPECT_EQ(0, wrong);
}

// The listing reads files that can't be sought from the start, as it must.
TEST_F(DocumentLoaderTest, MarksFilesThatCantBeSought) {
  static const struct {
    const char* name;
    int seekable;
  } cases[] = {
      {"text.txt", 1},
      {"/proc/self/status", 0},  // a length of 0, yet sentences
      {"/dev/null", 0},
  };
  make_file("text.txt", "Some text. More.");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.name);
    const loaded_document* record = find_loaded_document(array_);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(c.seekable, record->seekable);
  }
}

TEST_F(DocumentLoaderTest, KeepsTheRecordsOfTheLastTwoLoads) {
  make_file("one", "One.");
  make_file("two", "Two. Two.");
  make_file("three", "Three. Three. Three.");
  fingerprint* arrays[3] = {};
  standard_output_of([&] {
    load_document("one", &arrays[0], 0);
    load_document("two", &arrays[1], 0);
  });
  ASSERT_NE(nullptr, find_loaded_document(arrays[0]));
  ASSERT_NE(nullptr, find_loaded_document(arrays[1]));
  EXPECT_EQ(4, find_loaded_document(arrays[0])->identity.size);
  EXPECT_EQ(9, find_loaded_document(arrays[1])->identity.size);
  standard_output_of([&] { load_document("three", &arrays[2], 0); });
  EXPECT_EQ(nullptr, find_loaded_document(arrays[0]));
  ASSERT_NE(nullptr, find_loaded_document(arrays[1]));
  ASSERT_NE(nullptr, find_loaded_document(arrays[2]));
  EXPECT_EQ(20, find_loaded_document(arrays[2])->identity.size);
  EXPECT_EQ(nullptr, find_loaded_document(nullptr));
  for (fingerprint* array : arrays)
    std::free(array);
}

// Reading on from the position recorded after sentence k - 1 gives sentence
// k and stops where the loader stopped after it, whatever the scanner read
// before: a pushed-back byte (a blank after a mark, the byte after an
// abbreviation's dropped blank, the line feed of an empty line) is read
// again. The scanner's state carried over from other reading only feeds
// that sentence's line-feed count, and the previous significant byte, which
// its first text byte overwrites; the sentence after it reads as when
// reading straight through.
TEST_F(DocumentLoaderTest, ReadingOnFromARecordedPositionGivesTheNextSentence) {
  const std::string cut = std::string(2500, 'a') + ".\n\n" +
                          std::string(1998, 'b') + "\n\nc.\n" +
                          std::string(1998, 'd') + "\n";
  const std::string paragraphs =
      "Title\n\nBody text\n \t\r\n\n\nMore text.\r\n\r\nThen. \n\nEnd\n\n\n";
  const struct {
    const char* name;
    std::string bytes;
    int empty_lines_ignored;
  } documents[] = {
      {"marks and the blanks after them", "One. Two?\tThree!\r\nFour.  Five",
       0},
      {"abbreviations",
       "Go home etc. The end.  Ask etc.\n\nNext one.\nSee Mr. Smith etc.\tThen"
       " p. 5 etc.\n",
       0},
      {"empty lines", paragraphs, 0},
      {"empty lines with -e", paragraphs, 1},
      {"the buffer limit", cut, 0},
      {"the buffer limit with -e", cut, 1},
      {"lone marks", ". . .\n\n! ?\n\n\n.", 0},
  };
  // Reading a sentence of each leaves the scanner in another state: its
  // current byte a line feed (also pushed back), a mark, the end of file, a
  // line feed stored at the buffer limit.
  const std::string carried_by[] = {"", "Para\n\nMore", "Text. End.", "x",
                                    std::string(1998, 'e') + "\nf"};
  for (const auto& d : documents) {
    SCOPED_TRACE(d.name);
    options.empty_lines_ignored = d.empty_lines_ignored;
    make_file("doc.txt", d.bytes);
    load("doc.txt");
    ASSERT_GT(count_, 2);
    const loaded_document* record = find_loaded_document(array_);
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(1, record->seekable);
    char buffer[sentence_buffer_size];
    std::int16_t line_feeds = 0;

    // Straight through, from a fresh scanner, as the loader read it.
    std::vector<std::int16_t> straight(count_ + 1);
    reset_sentence_scanner();
    input_file* file = open_input_file("doc.txt");
    ASSERT_NE(nullptr, file);
    for (int k = 1; k <= count_; ++k) {
      ASSERT_EQ(
          1, read_sentence(buffer, sentence_buffer_size, file, &straight[k]));
      ASSERT_EQ(array_[k], last_sentence_fingerprint()) << k;
      ASSERT_EQ(record->positions[k], input_file_position(file)) << k;
    }
    close_input_file(file);

    for (const std::string& other : carried_by) {
      SCOPED_TRACE(testing::Message()
                   << "after reading " << other.size() << " bytes elsewhere");
      dir_.write("carried.txt", other);
      for (int k = 1; k <= count_; ++k) {
        reset_sentence_scanner();
        input_file* elsewhere = open_input_file("carried.txt");
        ASSERT_NE(nullptr, elsewhere);
        read_sentence(buffer, sentence_buffer_size, elsewhere, &line_feeds);
        close_input_file(elsewhere);

        file = open_input_file("doc.txt");
        ASSERT_NE(nullptr, file);
        seek_input_file(file, record->positions[k - 1]);
        ASSERT_EQ(
            1, read_sentence(buffer, sentence_buffer_size, file, &line_feeds));
        EXPECT_EQ(array_[k], last_sentence_fingerprint()) << k;
        EXPECT_EQ(record->positions[k], input_file_position(file)) << k;
        if (k < count_) {
          ASSERT_EQ(1, read_sentence(buffer, sentence_buffer_size, file,
                                     &line_feeds));
          EXPECT_EQ(array_[k + 1], last_sentence_fingerprint()) << k + 1;
          EXPECT_EQ(straight[k + 1], line_feeds) << k + 1;
          EXPECT_EQ(record->positions[k + 1], input_file_position(file))
              << k + 1;
        } else {
          EXPECT_EQ(0, read_sentence(buffer, sentence_buffer_size, file,
                                     &line_feeds));
        }
        close_input_file(file);
      }
    }
  }
  options = run_options{};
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
      {"folder", "Error - file folder is a folder, not a document"},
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
      {60000, 30000, 2600, 5354},  // 204 x 2600 / 100 + 50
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
    SCOPED_TRACE(testing::Message()
                 << c.length << " " << c.position << " " << c.k);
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
      {0, 1499, 500, 560},     // length unknown
      {1000, 2000, 500, 560},  // grown to twice its length
      {1000, 0, 500, 560},     // nothing consumed
      {-1, 1000, 500, 560},   {0, 100000, 16000, 16300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.length << " " << c.position << " " << c.k);
    EXPECT_EQ(c.capacity,
              estimate_sentence_capacity(c.length, c.position, c.k));
  }
  std::mt19937_64 random(16300);
  for (int i = 0; i < 100000; ++i) {
    std::int64_t length =
        static_cast<std::int64_t>(random() >> (random() % 64));
    std::int64_t position =
        static_cast<std::int64_t>(random() >> (random() % 64));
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
    if (k > position)
      continue;
    std::int32_t t = length * 102 / position;
    if (t > INT32_MAX / k)
      continue;
    t = t * k / 100 + 50;
    if (t > 16300)
      t = 16300;
    ASSERT_EQ(t, estimate_sentence_capacity(length, position, k))
        << length << " " << position << " " << k;
  }
}

}  // namespace
