// reading/document_source_test.cpp - what both passes read of a document:
// its form by its first bytes, the same sentences from every form of one
// text (a file, a marked or UTF-16 file, a pipe, a FIFO), the file lines,
// the sentences read again by number, and private copies that nothing
// changes and nothing leaves behind.
#include "reading/document_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "reading/document_loader.h"
#include "reading/document_sentences.h"
#include "reading/sentence_scanner.h"
#include "reading/test_files.h"
#include "run/run_state.h"
#include "screen/console/console_fake.h"
#include "screen/stdout_capture.h"

namespace {

TEST(DocumentSourceTest, ClassifiesTextByItsFirstBytes) {
  static const struct {
    std::string start;
    text_form form;
  } cases[] = {
      {"", text_form::bytes},
      {"Plain text.", text_form::bytes},
      {"\xEF\xBB\xBF", text_form::utf8_marked},
      {"\xEF\xBB\xBFText", text_form::utf8_marked},
      {"\xEF\xBB", text_form::bytes},
      {"\xFF\xFE", text_form::utf16_le},
      {"\xFF\xFEH\0i\0", text_form::utf16_le},
      {"\xFE\xFF", text_form::utf16_be},
      {"\xFF", text_form::bytes},
      {"\xFE\xFE", text_form::bytes},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", text_form::old_binary},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10),
       text_form::old_binary},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A", text_form::bytes},  // cut short
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0", text_form::bytes},
      {"PK\x03\x04", text_form::archive},
      {"PK\x03\x04\x14\x00\x06\x00", text_form::archive},
      {"PK\x05\x06", text_form::bytes},  // an empty archive's end record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.start));
    EXPECT_EQ(c.form, classify_text_form(reinterpret_cast<const unsigned char*>(
                                             c.start.data()),
                                         c.start.size()));
  }
}

// A file on disk shows its own length and the time its contents last
// changed (not when it was last read); nothing of it is read yet.
TEST(DocumentSourceTest, FileShowsItsLengthAndTimeOfLastChange) {
  temp_dir dir;
  std::string path = dir.write("f", utf16_of("Some text.", 0));
  timeval times[2] = {{500000000, 0}, {1000000000, 0}};  // access, change
  ASSERT_EQ(0, utimes(path.c_str(), times));
  document_source source;
  open_document_source(path.c_str(), &source);
  EXPECT_EQ(22, source.shown_length);
  ASSERT_EQ(1, source.shown_time_known);
  std::time_t expected = 1000000000;
  std::tm local{};
  localtime_r(&expected, &local);
  EXPECT_EQ(local.tm_year, source.shown_time.tm_year);
  EXPECT_EQ(local.tm_yday, source.shown_time.tm_yday);
  EXPECT_EQ(local.tm_hour, source.shown_time.tm_hour);
  EXPECT_EQ(local.tm_min, source.shown_time.tm_min);
  EXPECT_EQ(nullptr, source.copy);
  input_file* text = open_document_text(&source);
  EXPECT_NE(nullptr, source.copy);
  keep_document_text(&source, text);
  close_document_source(&source);
}

// A file on disk is read again by name, from its text's start (after a
// UTF-8 mark), as often as the listing opens it, each reading given back.
TEST(DocumentSourceTest, ReopensAFileFromItsTextStartEachTime) {
  temp_dir dir;
  std::string path = dir.write("f", "\xEF\xBB\xBFOne.");
  document_source source;
  open_document_source(path.c_str(), &source);
  input_file* text = open_document_text(&source);
  EXPECT_EQ('O', read_byte(text));
  keep_document_text(&source, text);
  EXPECT_EQ(nullptr, source.copy);
  for (int reading = 0; reading < 3; ++reading) {
    SCOPED_TRACE(reading);
    input_file* again = reopen_document_text(&source);
    EXPECT_EQ(3, input_file_position(again));
    std::string bytes;
    for (int c = read_byte(again); c >= 0; c = read_byte(again))
      bytes += static_cast<char>(c);
    EXPECT_EQ("One.", bytes);
    keep_document_text(&source, again);
  }
  close_document_source(&source);
}

// `count` numbered sentences in paragraphs, with letters beyond ASCII (one
// beyond the first plane), an abbreviation and Windows line ends.
std::string sample_text(int count) {
  std::string text =
      "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cquoted\xE2\x80\x9D "
      "\xF0\x9F\x98\x80 smile.\r\n\r\n";
  for (int i = 1; i <= count; ++i) {
    text += "Sentence " + std::to_string(i) + " cites p. " +
            std::to_string(i % 7) + " here.";
    text += i % 5 == 0 ? "\r\n\r\n" : "  ";
  }
  return text;
}

class DocumentSourceLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_sentence_scanner();
    fake_console_reset();
    options = run_options{};
    console_mode = 0;
  }
  void TearDown() override {
    std::free(fingerprints1);
    std::free(fingerprints2);
    fingerprints1 = nullptr;
    fingerprints2 = nullptr;
  }

  // Loads `name` as f1 or f2, as the run does; returns its file line.
  std::string load(int which, const char* name) {
    fingerprint** array = which == 0 ? &fingerprints1 : &fingerprints2;
    std::free(*array);
    *array = nullptr;
    file_name[which] = name;
    stdout_capture capture;
    sentence_number count = load_document(name, array, 0);
    (which == 0 ? n1 : n2) = count;
    return capture.finish();
  }

  // The sentences of `path`'s bytes read straight through.
  std::vector<std::string> sentences_of(const std::string& path) {
    reset_sentence_scanner();
    std::vector<std::string> sentences;
    input_file* file = open_input_file(path.c_str());
    EXPECT_NE(nullptr, file);
    if (file == nullptr)
      return sentences;
    char buffer[sentence_buffer_size];
    std::int16_t line_feeds;
    while (read_sentence(buffer, sentence_buffer_size, file, &line_feeds))
      sentences.push_back(buffer);
    close_input_file(file);
    return sentences;
  }

  temp_dir dir_;
};

// The date and time fields of a file line for `when`.
std::string shown_time(std::time_t when) {
  std::tm t{};
  localtime_r(&when, &t);
  char fields[40];
  std::snprintf(fields, sizeof fields, "%2d-%02d-%02d  %2d:%02d%c\n",
                t.tm_mon + 1, t.tm_mday, t.tm_year, (t.tm_hour + 11) % 12 + 1,
                t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
  // Standard output's line end, as it reaches a file.
  std::string line_end = fields;
  return line_end.substr(0, line_end.size() - 1) + "\r\n";
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(DocumentSourceLoadTest, EveryFormOfATextLoadsItsSentences) {
  const std::string text = sample_text(3000);
  const std::string plain = dir_.write("plain.txt", text);
  const std::vector<std::string> expected = sentences_of(plain);
  ASSERT_EQ(3001u, expected.size());
  load(1, plain.c_str());
  const std::int32_t plain_capacity = loaded_sentence_capacity();
  const std::string fifo = dir_.path() + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

  enum source_kind { file, pipe_end, late_pipe_end, fifo_writer };
  static const struct {
    const char* what;
    source_kind kind;
    int form;  // 0 plain, 1 marked, 2 UTF-16 LE, 3 UTF-16 BE
    int copied;
  } cases[] = {
      {"a plain file", file, 0, 0},
      {"a file with a UTF-8 mark", file, 1, 0},
      {"a UTF-16 LE file", file, 2, 1},
      {"a UTF-16 BE file", file, 3, 1},
      {"a pipe", pipe_end, 0, 1},
      {"a pipe that writes late", late_pipe_end, 0, 1},
      {"a pipe of UTF-16", pipe_end, 2, 1},
      {"a pipe with a UTF-8 mark", pipe_end, 1, 1},
      {"a FIFO whose writer comes late", fifo_writer, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.form == 0   ? text
                              : c.form == 1 ? "\xEF\xBB\xBF" + text
                                            : utf16_of(text, c.form == 3);
    std::string name = dir_.write("form", bytes);
    pipe_file* writer = nullptr;
    pid_t fifo_child = -1;
    if (c.kind == pipe_end || c.kind == late_pipe_end) {
      writer = new pipe_file(bytes, c.kind == late_pipe_end ? 200 : 0);
      name = writer->path();
    } else if (c.kind == fifo_writer) {
      fifo_child = fork();
      ASSERT_GE(fifo_child, 0);
      if (fifo_child == 0) {
        usleep(200000);
        int fd = open(fifo.c_str(), O_WRONLY);
        pipe_file::write_all(fd, bytes);
        _exit(0);
      }
      name = fifo;
    }
    const std::time_t before = std::time(nullptr);
    const std::string line = load(0, name.c_str());
    const std::time_t after = std::time(nullptr);
    if (writer != nullptr)
      delete writer;
    if (fifo_child > 0)
      waitpid(fifo_child, nullptr, 0);

    // The file line: the file's own length and time, or what a pipe gave
    // and when.
    const std::string start = "   " + name + "  ";
    ASSERT_EQ(0u, line.find(start)) << line;
    EXPECT_EQ(static_cast<long long>(bytes.size()),
              std::stoll(line.substr(start.size())))
        << line;
    if (c.kind != file) {
      EXPECT_TRUE(ends_with(line, shown_time(before)) ||
                  ends_with(line, shown_time(after)))
          << line;
    }

    // The same sentences, and the array grown by the same estimates: the
    // length it goes by is the text's.
    ASSERT_EQ(3001, n1);
    EXPECT_EQ(plain_capacity, loaded_sentence_capacity());
    const loaded_document* record = find_loaded_document(fingerprints1);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(c.copied, record->source.copy != nullptr);
    EXPECT_EQ(1, record->seekable);
    for (int k = 1; k <= n1; ++k)
      ASSERT_EQ(fingerprints2[k], fingerprints1[k]) << k;

    // Read again by number, in order, backwards and at random: the text,
    // never the bytes of a mark or of UTF-16.
    open_document_sentences();
    std::vector<sentence_number> order;
    for (int k = 1; k <= n1; ++k)
      order.push_back(static_cast<sentence_number>(k));
    for (int k = n1; k >= 1; k -= 97)
      order.push_back(static_cast<sentence_number>(k));
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
      order.push_back(static_cast<sentence_number>(
          1 + random() % static_cast<unsigned>(n1)));
    }
    for (sentence_number k : order) {
      read_document_sentence(0, k);
      ASSERT_EQ(expected[k - 1], sentence_buffer) << k;
    }
    close_document_sentences();
  }
}

// Line-feed counts of sentences read in order are the loader's, from a
// private copy as from the file: two or more stand for a paragraph.
TEST_F(DocumentSourceLoadTest, SentencesReadInOrderKeepTheirLineFeeds) {
  const std::string text = sample_text(40);
  // The names stay with the records, as a command line's do.
  const std::string plain = dir_.write("plain.txt", text);
  const std::string utf16 = dir_.write("utf16.txt", utf16_of(text, 0));
  load(0, plain.c_str());
  load(1, utf16.c_str());
  ASSERT_EQ(n1, n2);
  open_document_sentences();
  std::vector<std::string> sentences[2];
  std::vector<sentence_number> line_feeds[2];
  for (int which = 0; which < 2; ++which) {
    for (sentence_number k = 1; k <= n1; ++k) {
      line_feeds[which].push_back(read_document_sentence(which, k));
      sentences[which].push_back(sentence_buffer);
    }
    // The first sentence's count, read after the other document, isn't
    // its own.
    line_feeds[which][0] = 0;
  }
  close_document_sentences();
  EXPECT_EQ(sentences[0], sentences[1]);
  EXPECT_EQ(line_feeds[0], line_feeds[1]);
  for (sentence_number k = 2; k <= n1; ++k)
    EXPECT_EQ(k % 5 == 2, line_feeds[0][k - 1] >= 2) << k;
}

// A file that reports a length of 0 is read from its start, and again from
// its start for a sentence before the last one read.
TEST_F(DocumentSourceLoadTest, GoesBackInAFileThatCantBeSought) {
  const std::string text = "One here.  Two there.  Three.  Four.";
  zero_length_file zero(text);
  const std::string plain =
      dir_.write("plain.txt", zero_length_file::bytes_of(text));
  const std::vector<std::string> expected = sentences_of(plain);
  load(0, zero.path());
  load(1, plain.c_str());
  ASSERT_EQ(4, n1);
  ASSERT_EQ(0, find_loaded_document(fingerprints1)->seekable);
  open_document_sentences();
  for (sentence_number k : {3, 4, 1, 2, 2, 4, 3}) {
    read_document_sentence(0, k);
    EXPECT_EQ(expected[k - 1], sentence_buffer) << k;
  }
  close_document_sentences();
}

// What was compared is what is listed: a private copy doesn't follow the
// file on disk.
TEST_F(DocumentSourceLoadTest, PrivateCopyIsWhatTheListingReads) {
  const std::string text = "Old one.  Old two.  Old three.";
  const std::string path = dir_.write("doc.txt", utf16_of(text, 1));
  const std::string other = dir_.write("other.txt", "Other.");
  load(0, path.c_str());
  load(1, other.c_str());
  dir_.write("doc.txt", utf16_of("New one.  New two.  New three.", 1));
  open_document_sentences();
  read_document_sentence(0, 2);
  EXPECT_STREQ("Old two.", sentence_buffer);
  read_document_sentence(0, 3);
  EXPECT_STREQ("Old three.", sentence_buffer);
  close_document_sentences();
}

// Private copies live in $TMPDIR, unnamed: nothing shows there while they
// are read, and nothing stays once they are closed.
TEST_F(DocumentSourceLoadTest, PrivateCopiesLeaveNothingBehind) {
  temp_dir tmp;
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_tmpdir = saved != nullptr ? saved : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  auto entries = [&] {
    int count = 0;
    DIR* d = opendir(tmp.path().c_str());
    while (dirent* e = readdir(d))
      count += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
    return count;
  };
  pipe_file piped("From a pipe.  Twice.");
  const std::string utf16 = dir_.write("utf16.txt", utf16_of("In UTF-16.", 0));
  load(0, piped.path());
  load(1, utf16.c_str());
  EXPECT_NE(nullptr, find_loaded_document(fingerprints1)->source.copy);
  EXPECT_NE(nullptr, find_loaded_document(fingerprints2)->source.copy);
  EXPECT_EQ(0, entries());
  if (saved != nullptr) {
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

using DocumentSourceDeathTest = DocumentSourceLoadTest;

TEST_F(DocumentSourceDeathTest, EndsTheRunOnDocumentsItCantRead) {
  const std::string old_binary =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
      std::string(504, '\0');
  const std::string doc = dir_.write("old.doc", old_binary);
  pipe_file piped(old_binary);
  static const struct {
    const char* what;
    std::string name;
    const char* message;
  } cases[] = {
      {"an old binary document", doc,
       "Error - file .*/old\\.doc is an old or protected document; save it "
       "as \\.docx, \\.odt or text"},
      {"an old binary document through a pipe", piped.path(),
       "Error - file /dev/fd/[0-9]+ is an old or protected document; save "
       "it as \\.docx, \\.odt or text"},
      {"a directory", dir_.path(),
       "Error - file .* is a folder, not a document"},
      {"nothing", dir_.path() + "/missing",
       "Error - file .*/missing wasn't found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(load(0, c.name.c_str()), testing::ExitedWithCode(1), c.message);
  }
}

// A file on disk that is another by the time the listing opens it again
// ends the run before a sentence is read: rewritten, or another file put in
// its place. The other document, and a file left as it was, open as before.
TEST_F(DocumentSourceDeathTest, FileChangedBeforeTheListingEndsTheRun) {
  const std::string text = sample_text(20);
  const std::string one = dir_.write("one.txt", text);
  const std::string two = dir_.write("two.txt", text);
  enum { unchanged, rewritten, replaced };
  for (int change : {unchanged, rewritten, replaced}) {
    SCOPED_TRACE(change);
    load(0, one.c_str());
    load(1, two.c_str());
    if (change == rewritten) {
      std::string other = text;
      other[0] = 'X';
      timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
      dir_.write("one.txt", other);
      ASSERT_EQ(0, utimes(one.c_str(), times));
    } else if (change == replaced) {
      const std::string copy = dir_.write("copy.txt", text);
      ASSERT_EQ(0, rename(copy.c_str(), one.c_str()));
    }
    if (change == unchanged) {
      open_document_sentences();
      read_document_sentence(0, 1);
      close_document_sentences();
    } else {
      EXPECT_EXIT(open_document_sentences(), testing::ExitedWithCode(1),
                  "Error - file .*/one\\.txt changed during the comparison");
    }
  }
}

TEST_F(DocumentSourceDeathTest, PrivateCopyThatCantBeMadeEndsTheRun) {
  const std::string missing = dir_.path() + "/missing";
  const std::string path = dir_.write("utf16.txt", utf16_of("Text.", 0));
  EXPECT_EXIT(
      {
        setenv("TMPDIR", missing.c_str(), 1);
        load(0, path.c_str());
      },
      testing::ExitedWithCode(1),
      "Error - not enough memory to process these files");
}

}  // namespace
