// reading/input_file_test.cpp - the document stream: bytes across buffer
// loads, push-back, position, seeking, the end, the file's identity, and
// which files it opens.
#include "reading/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

// A stream made in the memory of one closed before starts afresh: at the
// new file's start, with its length, and not at the old one's end; a failed
// opening leaves the memory to be used again.
TEST(InputFileTest, OpensAgainInTheMemoryOfAClosedStream) {
  temp_dir dir;
  std::string long_bytes(input_buffer_size + 100, 'x');
  input_file* file = open_input_file(dir.write("long", long_bytes).c_str());
  ASSERT_NE(nullptr, file);
  while (read_byte(file) >= 0) {
  }
  close_input_descriptor(file);
  EXPECT_EQ(nullptr, open_input_file((dir.path() + "/missing").c_str(), file));
  input_file* again = open_input_file(dir.write("short", "abc").c_str(), file);
  ASSERT_EQ(file, again);
  EXPECT_EQ(3, input_file_length(again));
  EXPECT_EQ(0, input_file_position(again));
  EXPECT_EQ('a', read_byte(again));
  EXPECT_EQ('b', read_byte(again));
  EXPECT_EQ('c', read_byte(again));
  EXPECT_EQ(-1, read_byte(again));
  EXPECT_EQ(3, input_file_position(again));
  close_input_descriptor(again);
  free_input_memory(again);
  free_input_memory(nullptr);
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

TEST(InputFileTest, SeeksToPositionsItGave) {
  temp_dir dir;
  std::string bytes;
  for (int i = 0; i < 3 * input_buffer_size + 5; ++i) {
    bytes += static_cast<char>((i * 11 + i / 256) & 0xFF);
  }
  input_file* file = open_input_file(dir.write("f", bytes).c_str());
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(1, input_file_can_seek(file));
  // Back into an earlier load, on within the load being read, into a later
  // load, to the very end and back to the start, reading a few bytes after
  // each: the next byte is the one at the position.
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  constexpr std::int64_t load = input_buffer_size;
  const std::int64_t targets[] = {0,
                                  1,
                                  load - 1,
                                  load,
                                  load + 1,
                                  100,
                                  load + 808,
                                  load + 809,
                                  load + 808,
                                  2 * load + 3616,
                                  3 * load + 4,
                                  3 * load - 1,
                                  3 * load,
                                  3 * load + 1,
                                  3,
                                  3 * load + 5};
  for (std::int64_t target : targets) {
    SCOPED_TRACE(target);
    seek_input_file(file, target);
    EXPECT_EQ(target, input_file_position(file));
    for (std::int64_t i = target; i < target + 3 && i < size; ++i) {
      ASSERT_EQ(static_cast<unsigned char>(bytes[i]), read_byte(file)) << i;
    }
    if (target + 3 > size) {
      EXPECT_EQ(-1, read_byte(file));
    }
  }
  // A pushed-back byte is not consumed: its position is where it is read
  // again.
  seek_input_file(file, load - 2);
  int c = read_byte(file);
  EXPECT_EQ(static_cast<unsigned char>(bytes[load - 2]), c);
  EXPECT_EQ(static_cast<unsigned char>(bytes[load - 1]), read_byte(file));
  c = read_byte(file);  // the first byte of the next load
  unread_byte(file, c);
  std::int64_t at = input_file_position(file);
  EXPECT_EQ(load, at);
  seek_input_file(file, 0);
  seek_input_file(file, at);
  EXPECT_EQ(c, read_byte(file));
  close_input_file(file);
}

// After a seek the first load is short, ending on a page boundary, and the
// loads after it full ones: read on to the end from any position, the bytes
// come as they stand in the file, none lost or repeated at a load's edge.
TEST(InputFileTest, ReadsOnToTheEndFromASeek) {
  temp_dir dir;
  std::string bytes;
  for (int i = 0; i < 2 * input_buffer_size + 4100; ++i) {
    bytes += static_cast<char>((i * 7 + i / 4096) & 0xFF);
  }
  input_file* file = open_input_file(dir.write("f", bytes).c_str());
  ASSERT_NE(nullptr, file);
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  // Near page boundaries, at the start, and within a load just read.
  const std::int64_t targets[] = {5000,     0,    4095, 4096,
                                  3071,     3072, 3073, 8191 - 1024,
                                  size - 1, size, 9000, 9500};
  for (std::int64_t target : targets) {
    SCOPED_TRACE(target);
    seek_input_file(file, target);
    for (std::int64_t i = target; i < size; ++i) {
      ASSERT_EQ(static_cast<unsigned char>(bytes[i]), read_byte(file)) << i;
      ASSERT_EQ(i + 1, input_file_position(file));
    }
    EXPECT_EQ(-1, read_byte(file));
    seek_input_file(file, 9000);
    EXPECT_EQ(static_cast<unsigned char>(bytes[9000]), read_byte(file));
  }
  close_input_file(file);
}

// After a seek the end is behind it again: reads go on from the position,
// whether it lies in the bytes already read or not.
TEST(InputFileTest, SeekingClearsTheEnd) {
  temp_dir dir;
  std::string path = dir.write("f", "ab");
  input_file* file = open_input_file(path.c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ('a', read_byte(file));
  EXPECT_EQ('b', read_byte(file));
  EXPECT_EQ(-1, read_byte(file));
  std::FILE* more = std::fopen(path.c_str(), "ab");
  ASSERT_NE(nullptr, more);
  std::fputs("cd", more);
  std::fclose(more);
  EXPECT_EQ(-1, read_byte(file));  // the end stays until a seek
  seek_input_file(file, 2);        // where the buffer stands: no system call
  EXPECT_EQ('c', read_byte(file));
  EXPECT_EQ('d', read_byte(file));
  EXPECT_EQ(-1, read_byte(file));
  seek_input_file(file, 1);  // behind the buffer
  EXPECT_EQ('b', read_byte(file));
  EXPECT_EQ('c', read_byte(file));
  close_input_file(file);
}

TEST(InputFileTest, SeeksOnlyRegularFilesThatReportALength) {
  temp_dir dir;
  static const struct {
    std::string name;
    int can_seek;
  } cases[] = {
      {dir.write("text", "Some text."), 1},
      {dir.write("empty", ""), 0},
      {"/dev/null", 0},          // a character device
      {"/proc/self/status", 0},  // reports a length of 0, yet holds text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input_file* file = open_input_file(c.name.c_str());
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(c.can_seek, input_file_can_seek(file));
    close_input_file(file);
  }
}

TEST(InputFileTest, TellsWhetherTheFileIsStillTheOneSeen) {
  temp_dir dir;
  std::string path = dir.write("f", "Some text.");
  input_file* file = open_input_file(path.c_str());
  ASSERT_NE(nullptr, file);
  const file_identity seen = input_file_identity(file);
  EXPECT_EQ(10, seen.size);
  EXPECT_EQ(1, input_file_unchanged(file, seen));
  // Each field counts, the times to the nanosecond.
  static const struct {
    const char* field;
    void (*change)(file_identity*);
  } fields[] = {
      {"device", [](file_identity* i) { ++i->device; }},
      {"inode", [](file_identity* i) { ++i->inode; }},
      {"size", [](file_identity* i) { ++i->size; }},
      {"modified, seconds", [](file_identity* i) { ++i->modified.tv_sec; }},
      {"modified, nanoseconds",
       [](file_identity* i) { i->modified.tv_nsec ^= 1; }},
      {"changed, seconds", [](file_identity* i) { ++i->changed.tv_sec; }},
      {"changed, nanoseconds",
       [](file_identity* i) { i->changed.tv_nsec ^= 1; }},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    file_identity other = seen;
    f.change(&other);
    EXPECT_EQ(0, input_file_unchanged(file, other));
  }

  // The same bytes written again under other times.
  dir.write("f", "Some text.");
  timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
  EXPECT_EQ(0, input_file_unchanged(file, seen));
  close_input_file(file);

  // Another file of the same bytes and times put in its place: the name
  // now opens another inode.
  file = open_input_file(path.c_str());
  ASSERT_NE(nullptr, file);
  const file_identity before = input_file_identity(file);
  close_input_file(file);
  std::string other = dir.write("g", "Some text.");
  ASSERT_EQ(0, utimensat(AT_FDCWD, other.c_str(), times, 0));
  ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
  file = open_input_file(path.c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, input_file_unchanged(file, before));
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
    if (file != nullptr)
      close_input_file(file);
  }
  // Root reads it anyway; everyone else is refused.
  input_file* file = open_input_file(locked.c_str());
  EXPECT_EQ(geteuid() == 0, file != nullptr);
  if (file != nullptr)
    close_input_file(file);
}

TEST(InputFileTest, ReadsACharacterDeviceAsEmpty) {
  input_file* file = open_input_file("/dev/null");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0, input_file_length(file));
  EXPECT_EQ(-1, read_byte(file));
  close_input_file(file);
}

}  // namespace
