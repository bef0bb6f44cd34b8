// reading/input_file_test.cpp - the document stream: bytes across buffer
// loads, push-back, position, the end, and which files it opens.
#include "reading/input_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "reading/test_files.h"

namespace {

TEST(InputFileTest, ReadsEveryByteWithPushBackAcrossBufferLoads) {
  temp_dir dir;
  std::string bytes;
  for (int i = 0; i < 3 * input_buffer_size + 5; ++i) {
    bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  }
  input_file* file = open_input_file(dir.write("f", bytes).c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), input_file_length(file));
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    int c = read_byte(file);
    ASSERT_EQ(static_cast<unsigned char>(bytes[i]), c) << i;
    // Pushing back the first byte of a buffer load, the last, and others.
    if (i % 5 == 0 || i % input_buffer_size == 0 ||
        i % input_buffer_size == input_buffer_size - 1) {
      unread_byte(file, c);
      ASSERT_EQ(static_cast<std::int64_t>(i), input_file_position(file)) << i;
      ASSERT_EQ(c, read_byte(file)) << i;
    }
    ASSERT_EQ(static_cast<std::int64_t>(i + 1), input_file_position(file));
  }
  EXPECT_EQ(-1, read_byte(file));
  unread_byte(file, -1);  // the end is not pushed back
  EXPECT_EQ(static_cast<std::int64_t>(i), input_file_position(file));
  EXPECT_EQ(-1, read_byte(file));
  close_input_file(file);
}

// Once met, the end stays, even if the file grows afterwards.
TEST(InputFileTest, StaysAtTheEnd) {
  temp_dir dir;
  std::string path = dir.write("f", "ab");
  input_file* file = open_input_file(path.c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ('a', read_byte(file));
  EXPECT_EQ('b', read_byte(file));
  EXPECT_EQ(-1, read_byte(file));
  dir.write("f", "abcd");
  EXPECT_EQ(-1, read_byte(file));
  close_input_file(file);
}

TEST(InputFileTest, TakesTheTimeOfLastChange) {
  temp_dir dir;
  std::string path = dir.write("f", "x");
  timeval times[2] = {{500000000, 0}, {1000000000, 0}};  // access, change
  ASSERT_EQ(0, utimes(path.c_str(), times));
  input_file* file = open_input_file(path.c_str());
  ASSERT_NE(nullptr, file);
  std::tm when{};
  ASSERT_EQ(1, input_file_modification_time(file, &when));
  std::time_t expected = 1000000000;
  std::tm local{};
  localtime_r(&expected, &local);
  EXPECT_EQ(local.tm_year, when.tm_year);
  EXPECT_EQ(local.tm_yday, when.tm_yday);
  EXPECT_EQ(local.tm_hour, when.tm_hour);
  EXPECT_EQ(local.tm_min, when.tm_min);
  close_input_file(file);
}

TEST(InputFileTest, OpensRegularFilesAndCharacterDevicesOnly) {
  temp_dir dir;
  std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string locked = dir.write("locked", "x");
  ASSERT_EQ(0, chmod(locked.c_str(), 0));
  static const struct {
    std::string name;
    bool opens;
  } cases[] = {
      {dir.write("plain", "text"), true},
      {"/dev/null", true},
      {dir.path(), false},
      {fifo, false},  // and doesn't wait for a writer
      {dir.path() + "/missing", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input_file* file = open_input_file(c.name.c_str());
    EXPECT_EQ(c.opens, file != nullptr);
    if (file != nullptr) close_input_file(file);
  }
  // Root reads it anyway; everyone else is refused.
  input_file* file = open_input_file(locked.c_str());
  EXPECT_EQ(geteuid() == 0, file != nullptr);
  if (file != nullptr) close_input_file(file);
}

TEST(InputFileTest, ReadsACharacterDeviceAsEmpty) {
  input_file* file = open_input_file("/dev/null");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, input_file_length(file));
  EXPECT_EQ(-1, read_byte(file));
  close_input_file(file);
}

}  // namespace
