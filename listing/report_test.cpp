// listing/report_test.cpp - the entries of the listing for given match runs,
// with the sentences read again from real files (gone to by position where
// the file can be sought), and the listing pass's checks that the documents
// are still the ones loaded.
#include "listing/report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compare/match_run.h"
#include "listing/word_diff.h"
#include "reading/document_loader.h"
#include "reading/sentence_scanner.h"
#include "reading/test_files.h"
#include "run/run_state.h"
#include "screen/console/console_fake.h"
#include "screen/pager.h"
#include "screen/status_line.h"
#include "screen/stdout_capture.h"

namespace {

void write_document(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

class ReportTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kesta-report-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    directory_ = pattern;
    path_[0] = directory_ + "/f1.txt";
    path_[1] = directory_ + "/f2.txt";
    file_name[0] = path_[0].c_str();
    file_name[1] = path_[1].c_str();
    options = run_options{};
    console_mode = 0;
    fake_console_reset();
  }

  void TearDown() override {
    std::remove(path_[0].c_str());
    std::remove(path_[1].c_str());
    rmdir(directory_.c_str());
    release_fingerprints();
    options = run_options{};
    console_mode = 0;
  }

  // The run keeps its arrays to the end; the tests load many documents.
  static void release_fingerprints() {
    std::free(fingerprints1);
    std::free(fingerprints2);
    fingerprints1 = nullptr;
    fingerprints2 = nullptr;
  }

  // Writes both documents and loads them as the run does, the file lines
  // kept out of the listing.
  void load(const std::string& f1, const std::string& f2) {
    write_document(path_[0], f1);
    write_document(path_[1], f2);
    load_files(path_[0].c_str(), path_[1].c_str());
  }

  // Loads the two files named as f1 and f2.
  void load_files(const char* name1, const char* name2) {
    release_fingerprints();
    file_name[0] = name1;
    file_name[1] = name2;
    reset_sentence_scanner();
    stdout_capture header;
    n1 = load_document(file_name[0], &fingerprints1, 6);
    n2 = load_document(file_name[1], &fingerprints2, 6);
    header.finish();
  }

  // The listing pass over `runs`, as the bytes that reach standard output.
  std::string report(const std::vector<match_run>& runs) {
    stdout_capture capture;
    open_listing_files();
    for (const auto& r : runs)
      report_match(r.a, r.b, r.c, r.d);
    close_listing_files();
    return capture.finish();
  }

  // The listing pass over `runs` in console mode, as the screen receives
  // it, with colours or without. No terminal: no prompts, no status line.
  std::string screen(const std::vector<match_run>& runs, int colours) {
    console_mode = 1;
    fake_console_reset("", 25, 0);
    fake_console_allow_colour(colours);
    reset_output_channel();
    open_listing_files();
    for (const auto& r : runs)
      report_match(r.a, r.b, r.c, r.d);
    close_listing_files();
    console_mode = 0;
    return fake_console_output();
  }

  // The same, the runs held until the last and then listed, as the run
  // does where marks show: moved sentences are marked too.
  std::string screen_held(const std::vector<match_run>& runs, int colours) {
    console_mode = 1;
    fake_console_reset("", 25, 0);
    fake_console_allow_colour(colours);
    reset_output_channel();
    open_listing_files();
    for (const auto& r : runs)
      held_matches.report(held_matches.context, r.a, r.b, r.c, r.d);
    list_held_matches(listing_matches);
    close_listing_files();
    console_mode = 0;
    return fake_console_output();
  }

  std::string directory_;
  std::string path_[2];
};

const char* const five1 =
    "Alpha one.  Beta two.  Gamma three.  Delta four.  Epsilon five.\n";
const char* const five2 =
    "Alpha one.  Gamma three.  New text here.  Delta four.  Zeta six.\n";
const std::vector<match_run> five_runs = {
    {1, 1, 1, 1}, {3, 2, 3, 2}, {4, 4, 4, 4}, {6, 6, 5, 5}};
// The listing of five1 against five2 by five_runs.
std::string five_listing() {
  return as_file_bytes(
      "\n"
      "Deleted sentence 2\n"
      "   Beta two.\n"
      "\n"
      "Inserted after sentence 3\n"
      "   New text here.\n"
      "\n"
      "Changed sentence 5\n"
      "   Epsilon five.\n"
      "To\n"
      "   Zeta six.\n");
}

TEST_F(ReportTest, ListsTheGapsBetweenRuns) {
  load(five1, five2);
  ASSERT_EQ(5, n1);
  ASSERT_EQ(5, n2);
  EXPECT_EQ(five_listing(), report(five_runs));
}

TEST_F(ReportTest, ListAllAddsTheUnchangedRuns) {
  options.list_all = 1;
  load(five1, five2);
  EXPECT_EQ(as_file_bytes("\n"
                          "Unchanged sentence 1\n"
                          "   Alpha one.\n"
                          "\n"
                          "Deleted sentence 2\n"
                          "   Beta two.\n"
                          "\n"
                          "Unchanged sentence 3\n"
                          "   Gamma three.\n"
                          "\n"
                          "Inserted after sentence 3\n"
                          "   New text here.\n"
                          "\n"
                          "Unchanged sentence 4\n"
                          "   Delta four.\n"
                          "\n"
                          "Changed sentence 5\n"
                          "   Epsilon five.\n"
                          "To\n"
                          "   Zeta six.\n"),
            report(five_runs));
}

// A table row: the documents, the runs found, the options, and the
// listing expected.
struct listing_case {
  const char* name;
  const char* f1;
  const char* f2;
  std::vector<match_run> runs;
  run_options given;
  const char* expected;
};

TEST_F(ReportTest, NamesEntriesByTheSentencesOfF1) {
  const char* const three = "Alpha one.  Beta two.  Gamma three.\n";
  static const listing_case cases[] = {
      {"sentences added at the start",
       "Beta two.  Gamma three.\n",
       three,
       {{1, 1, 0, 0}, {1, 2, 2, 3}},
       {0, 0, 0},
       "\nInserted before sentence 1\n   Alpha one.\n"},
      {"sentences added at the start of an empty document",
       "",
       three,
       {{1, 1, 0, 0}, {1, 4, 0, 3}},
       {0, 0, 0},
       "\nInserted before sentence 1\n"
       "   Alpha one.  Beta two.  Gamma three.\n"},
      {"sentences removed from the end",
       three,
       "Alpha one.\n",
       {{1, 1, 1, 1}, {4, 2, 3, 1}},
       {0, 0, 0},
       "\nDeleted sentences 2-3\n   Beta two.  Gamma three.\n"},
      {"sentences added at the end",
       "Alpha one.\n",
       three,
       {{1, 1, 1, 1}, {2, 4, 1, 3}},
       {0, 0, 0},
       "\nInserted after sentence 1\n   Beta two.  Gamma three.\n"},
      {"all sentences changed",
       "Old one.  Old two.\n",
       "New one.\n",
       {{1, 1, 0, 0}, {3, 2, 2, 1}},
       {0, 0, 0},
       "\nChanged sentences 1-2\n   Old one.  Old two.\nTo\n   New one.\n"},
      {"identical documents",
       three,
       three,
       {{1, 1, 3, 3}, {4, 4, 3, 3}},
       {0, 0, 0},
       ""},
      {"identical documents with -a",
       three,
       three,
       {{1, 1, 3, 3}, {4, 4, 3, 3}},
       {1, 0, 0},
       "\nUnchanged sentences 1-3\n   Alpha one.  Beta two.  Gamma three.\n"},
      {"identical one-sentence documents with -a",
       "Alpha one.\n",
       "Alpha one.\n",
       {{1, 1, 1, 1}, {2, 2, 1, 1}},
       {1, 0, 0},
       "\nUnchanged sentence 1\n   Alpha one.\n"},
      {"adjacent runs give only their unchanged entries",
       three,
       three,
       {{1, 1, 1, 1}, {2, 2, 3, 3}, {4, 4, 3, 3}},
       {1, 0, 0},
       "\nUnchanged sentence 1\n   Alpha one.\n"
       "\nUnchanged sentences 2-3\n   Beta two.  Gamma three.\n"},
      {"percent signs and bytes above 127 pass unchanged",
       "Alpha one.  We are 100% sure.\n",
       "Alpha one.  Caf\xe9 %s %d.\n",
       {{1, 1, 1, 1}, {3, 3, 2, 2}},
       {0, 0, 0},
       "\nChanged sentence 2\n   We are 100% sure.\nTo\n   Caf\xe9 %s %d.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options = c.given;
    load(c.f1, c.f2);
    EXPECT_EQ(as_file_bytes(c.expected), report(c.runs));
  }
}

// Headings carry sentence numbers of one to five digits, alone and as
// ranges whose ends differ in width.
TEST_F(ReportTest, HeadingsCarryNumbersOfEveryWidth) {
  std::string text;
  for (int k = 1; k <= 10001; ++k)
    text += "N" + std::to_string(k) + ".\n";
  load(text, text);
  ASSERT_EQ(10001, n1);
  EXPECT_EQ(as_file_bytes("\n"
                          "Changed sentences 9-11\n"
                          "   N9.  N10.  N11.\n"
                          "To\n"
                          "   N9.  N10.  N11.\n"
                          "\n"
                          "Deleted sentences 99-100\n"
                          "   N99.  N100.\n"
                          "\n"
                          "Inserted after sentence 998\n"
                          "   N998.  N999.\n"
                          "\n"
                          "Changed sentence 1000\n"
                          "   N1000.\n"
                          "To\n"
                          "   N1001.\n"
                          "\n"
                          "Changed sentences 9998-10000\n"
                          "   N9998.  N9999.  N10000.\n"
                          "To\n"
                          "   N9999.\n"
                          "\n"
                          "Inserted after sentence 10001\n"
                          "   N10001.\n"),
            report({{1, 1, 8, 8},
                    {12, 12, 98, 98},
                    {101, 99, 998, 997},
                    {999, 1000, 999, 1000},
                    {1001, 1002, 9997, 9998},
                    {10001, 10000, 10001, 10000},
                    {10002, 10002, 10001, 10001}}));
}

TEST_F(ReportTest, BlankLineMarksAParagraphInsideARange) {
  static const listing_case cases[] = {
      {"paragraph inside the range",
       "Alpha one.  Beta two.  Gamma three.\n\nDelta four.  Epsilon five.\n",
       "Alpha one.  Beta two.  New text here.  More new text.  Epsilon "
       "five.\n",
       {{1, 1, 2, 2}, {5, 5, 5, 5}, {6, 6, 5, 5}},
       {0, 0, 0},
       "\nChanged sentences 3-4\n   Gamma three.\n\n   Delta four.\n"
       "To\n   New text here.  More new text.\n"},
      {"no blank lines with -o",
       "Alpha one.  Beta two.  Gamma three.\n\nDelta four.  Epsilon five.\n",
       "Alpha one.  Beta two.  New text here.  More new text.  Epsilon "
       "five.\n",
       {{1, 1, 2, 2}, {5, 5, 5, 5}, {6, 6, 5, 5}},
       {0, 1, 0},
       "\nChanged sentences 3-4\n  >Gamma three.\n  >Delta four.\n"
       "To\n  >New text here.\n  >More new text.\n"},
      {"blank lines still count with -e",
       "Alpha one.\r\n\r\nBeta two.\r\n\r\n\r\nGamma three.\r\n",
       "Alpha one.\n",
       {{1, 1, 1, 1}, {4, 2, 3, 1}},
       {0, 0, 1},
       "\nDeleted sentences 2-3\n   Beta two.\n\n   Gamma three.\n"},
      {"a sentence cut by an empty line ends its line",
       "Alpha one.  Title\n\nBody text.\n",
       "Alpha one.\n",
       {{1, 1, 1, 1}, {4, 2, 3, 1}},
       {0, 0, 0},
       "\nDeleted sentences 2-3\n   Title\n\n   Body text.\n"},
      {"a single line feed is no paragraph",
       "Alpha one.\nBeta two.\nGamma three.\n",
       "Alpha one.\n",
       {{1, 1, 1, 1}, {4, 2, 3, 1}},
       {0, 0, 0},
       "\nDeleted sentences 2-3\n   Beta two.  Gamma three.\n"},
      {"an abbreviation's period takes one line feed of the empty line",
       "Alpha one.  Go home etc.\n\nNext paragraph.\n",
       "Alpha one.\n",
       {{1, 1, 1, 1}, {4, 2, 3, 1}},
       {0, 0, 0},
       "\nDeleted sentences 2-3\n   Go home etc.  Next paragraph.\n"},
      {"no blank line before the first sentence of a range",
       "Alpha one.\n\nBeta two.\n",
       "Alpha one.\n\nGamma three.\n",
       {{1, 1, 1, 1}, {3, 3, 2, 2}},
       {0, 0, 0},
       "\nChanged sentence 2\n   Beta two.\nTo\n   Gamma three.\n"},
      {"unchanged range keeps its paragraphs with -a",
       "Alpha one.\n\nBeta two.\n",
       "Alpha one.\n\nBeta two.\n",
       {{1, 1, 2, 2}, {3, 3, 2, 2}},
       {1, 0, 0},
       "\nUnchanged sentences 1-2\n   Alpha one.\n\n   Beta two.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options = c.given;
    load(c.f1, c.f2);
    EXPECT_EQ(as_file_bytes(c.expected), report(c.runs));
  }
}

TEST_F(ReportTest, ClearsTheStatusLineOnlyInConsoleMode) {
  load(five1, five2);
  show_status("Computing differences");

  fake_console_reset();
  report({{1, 1, 1, 1}, {3, 2, 3, 2}});
  // Redirected: the status stays up while the listing goes to the file,
  // and close_listing_files clears it.
  EXPECT_EQ("\r<eol>\r", fake_console_output());

  show_status("Computing differences");
  stdout_capture capture;
  open_listing_files();
  report_match(1, 1, 1, 1);
  console_mode = 1;
  fake_console_reset();
  report_match(3, 2, 3, 2);
  console_mode = 0;
  EXPECT_EQ("", capture.finish());
  const std::string screen = fake_console_output();
  close_listing_files();
  // In console mode the listing goes to the screen: the status line is
  // cleared before it and shown again after it.
  std::size_t deleted = screen.find("Deleted sentence 2");
  ASSERT_NE(std::string::npos, deleted) << screen;
  EXPECT_EQ(0u, screen.find("\r<eol>\r")) << screen;
  EXPECT_EQ(screen.size() - std::strlen("\r<eol>Computing differences\r"),
            screen.rfind("\r<eol>Computing differences\r"))
      << screen;
  EXPECT_NE(std::string::npos, screen.find("Beta two.", deleted)) << screen;
}

using ReportDeathTest = ReportTest;

TEST_F(ReportDeathTest, DocumentGoneBeforeTheListing) {
  load(five1, five2);
  std::remove(path_[1].c_str());
  EXPECT_EXIT(open_listing_files(), testing::ExitedWithCode(1),
              "Error - file .*/f2\\.txt wasn't found");
}

TEST_F(ReportDeathTest, DocumentChangedSinceLoading) {
  static const struct {
    const char* name;
    int which;
    const char* now;  // the document's text at listing time
    int list_all;
  } cases[] = {
      {"f2 has fewer sentences", 1, "Alpha one.  Gamma three.\n", 0},
      {"f1 is empty now", 0, "", 0},
      {"a skipped sentence of f1 differs", 0,
       "Alpha 1.  Beta two.  Gamma three.  Delta four.  Epsilon five.\n", 0},
      {"a deleted sentence differs", 0,
       "Alpha one.  Beta 2.  Gamma three.  Delta four.  Epsilon five.\n", 0},
      {"a sentence of f2 skipped between entries differs", 1,
       "Alpha one.  Gamma three.  New text here.  Delta 4.  Zeta six.\n", 0},
      {"an unchanged sentence differs with -a", 0,
       "Alpha 1.  Beta two.  Gamma three.  Delta four.  Epsilon five.\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options.list_all = c.list_all;
    load(five1, five2);
    write_document(path_[c.which], c.now);
    std::string pattern = std::string("Error - file .*/f") +
                          (c.which == 0 ? "1" : "2") +
                          "\\.txt changed during the comparison";
    EXPECT_EXIT(report(five_runs), testing::ExitedWithCode(1), pattern);
  }
}

TEST_F(ReportDeathTest, FingerprintsThatDontMatchTheFile) {
  load(five1, five2);
  fingerprints2[5] ^= 1;  // "Zeta six." as if it had been read otherwise
  EXPECT_EXIT(report(five_runs), testing::ExitedWithCode(1),
              "Error - file .*/f2\\.txt changed during the comparison");
}

// The sentences before a listed range are gone past by position, unread,
// where the file can be sought; a file that reports a length of 0 is read
// through them, each checked against its fingerprint, as before.
TEST_F(ReportDeathTest, PassesOverUnlistedSentencesUnreadWhereItSeeks) {
  load(five1, five2);
  fingerprints2[4] ^= 1;  // "Delta four.", which no entry lists
  EXPECT_EQ(five_listing(), report(five_runs));

  zero_length_file read1(five1), read2(five2);
  load_files(read1.path(), read2.path());
  ASSERT_EQ(5, n2);
  fingerprints2[4] ^= 1;
  EXPECT_EXIT(report(five_runs), testing::ExitedWithCode(1),
              "Error - file /proc/.*/environ changed during the comparison");
}

// Where sentences are passed over unread, the file's identity vouches for
// them: a change that no sentence read shows is caught by the file's
// device, inode, size and times, at reopening or at the end of the listing.
// A file read through every sentence up to its last listed one needs only
// the fingerprints, as before.
TEST_F(ReportDeathTest, CatchesAChangeThatNoSentenceReadShows) {
  enum moment { before_listing, during_listing };
  enum change_kind { rewritten, touched, grown };
  static const struct {
    const char* name;
    int which;
    moment when;
    change_kind change;
    std::vector<match_run> runs;
    int caught;
  } cases[] = {
      // five_runs pass over sentences 1, 3 and 4 of f1 and 1, 2 and 4 of f2.
      {"a sentence passed over, rewritten to the same length", 1,
       before_listing, rewritten, five_runs, 1},
      {"only the times changed", 0, before_listing, touched, five_runs, 1},
      {"a sentence passed over, rewritten while listing", 0, during_listing,
       rewritten, five_runs, 1},
      {"touched while listing", 1, during_listing, touched, five_runs, 1},
      {"grown at its end while listing", 0, during_listing, grown, five_runs,
       1},
      // Every sentence listed: nothing is passed over.
      {"grown at its end while listed through",
       0,
       during_listing,
       grown,
       {{1, 1, 0, 0}, {6, 6, 5, 5}},
       0},
  };
  const char* const rewritten_text[2] = {
      "Alpha one.  Beta two.  Gamma THREE.  Delta four.  Epsilon five.\n",
      "Alpha one.  Gamma three.  New text here.  Delta FOUR.  Zeta six.\n"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(five1, five2);
    const std::string path = path_[c.which];
    auto change = [&] {
      if (c.change == rewritten) {
        write_document(path, rewritten_text[c.which]);
      } else if (c.change == grown) {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        std::fputs("More text.\n", file);
        std::fclose(file);
      }
      if (c.change != grown) {
        // A time the loader can't have seen, whatever the clock's grain.
        timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
      }
    };
    std::string pattern = std::string("Error - file .*/f") +
                          (c.which == 0 ? "1" : "2") +
                          "\\.txt changed during the comparison";
    EXPECT_EXIT(
        {
          stdout_capture capture;
          if (c.when == before_listing) {
            change();
            open_listing_files();  // where it must be caught
            std::exit(0);
          }
          open_listing_files();
          for (std::size_t i = 0; i < c.runs.size(); ++i) {
            // Between the entries that pass over sentences of f1 (before
            // run 1) and those that pass over sentences of f2 (before the
            // last).
            if (c.when == during_listing && i == 2)
              change();
            const match_run& r = c.runs[i];
            report_match(r.a, r.b, r.c, r.d);
          }
          if (c.when == during_listing && c.runs.size() <= 2)
            change();
          close_listing_files();
          capture.finish();
          std::exit(0);
        },
        testing::ExitedWithCode(c.caught), c.caught ? pattern.c_str() : "");
  }
}

TEST_F(ReportTest, ListsSentencesCutAtTheBufferLimit) {
  // 2500 letters give a sentence of 1999 and one of 501 and the period; the
  // listing pass must cut them as the loader did to pass its checks.
  const std::string a1999(1999, 'a');
  const std::string a501(501, 'a');
  const std::string letters = a1999 + a501;
  load("Alpha\tone.\r\n\r\n" + letters + ".  Mr. Smith left.\n",
       "Other.  " + letters + ".  etc. The end\n");
  ASSERT_EQ(4, n1);
  ASSERT_EQ(5, n2);
  EXPECT_EQ(as_file_bytes("\nChanged sentences 1-4\n"
                          "   Alpha one.\n"
                          "\n"
                          "   \n"
                          "   " +
                          a1999 +
                          "\n"
                          "   \n"
                          "   " +
                          a501 +
                          ".\n"
                          "   Mr. Smith left.\n"
                          "To\n"
                          "   Other. \n"
                          "   " +
                          a1999 +
                          "\n"
                          "   \n"
                          "   " +
                          a501 +
                          ".\n"
                          "   etc.  The end\n"),
            report({{1, 1, 0, 0}, {5, 6, 4, 5}}));
}

// Documents with every way the scanner ends a sentence: a mark and the
// blank after it, an abbreviation whose blank is dropped before a capital
// or an empty line, an empty line, the buffer limit (with a line feed as the
// last byte it takes), and the end of the file; and paragraph breaks.
std::string document_of_every_end(std::mt19937& random) {
  static const char* const pieces[] = {
      "Alpha one.",    "Is it?",          "Yes!",       "Go home etc.",
      "etc. The end.", "Mr. Smith left.", "Title",      "p. 5 and more.",
      ". . .",         "3.14 is pi.",     "U.S. Army.", "the end"};
  static const char* const gaps[] = {" ",        "  ",         "\n",     "\n\n",
                                     "\r\n\r\n", " \t\r\n \n", "\n\n\n", "\t"};
  std::string text;
  int count = 1 + static_cast<int>(random() % 25);
  for (int i = 0; i < count; ++i) {
    if (i > 0)
      text += gaps[random() % 8];
    if (random() % 12 == 0) {
      text +=
          std::string(1990 + random() % 20, 'w') + (random() % 2 ? "\n" : ".");
    } else {
      text += pieces[random() % 12];
    }
  }
  if (random() % 2)
    text += "\n";
  return text;
}

// Runs in file order, with gaps of 0 to 2 sentences between them, the
// last one empty at the end of both files.
std::vector<match_run> random_runs(int count1, int count2,
                                   std::mt19937& random) {
  std::vector<match_run> runs;
  int last1 = 0, last2 = 0;
  for (;;) {
    int a = last1 + 1 + static_cast<int>(random() % 3);
    int b = last2 + 1 + static_cast<int>(random() % 3);
    int length = static_cast<int>(random() % 4);
    if (a + length - 1 > count1 || b + length - 1 > count2)
      break;
    last1 = a + length - 1;
    last2 = b + length - 1;
    runs.push_back({static_cast<sentence_number>(a),
                    static_cast<sentence_number>(b),
                    static_cast<sentence_number>(last1),
                    static_cast<sentence_number>(last2)});
  }
  runs.push_back({static_cast<sentence_number>(count1 + 1),
                  static_cast<sentence_number>(count2 + 1),
                  static_cast<sentence_number>(count1),
                  static_cast<sentence_number>(count2)});
  return runs;
}

// Going to the first sentence of a range by its position gives the
// listing that reading through the sentences before it gives, under every
// option: the same sentences, and the same paragraph breaks inside ranges.
TEST_F(ReportTest, SeekingListsWhatReadingThroughLists) {
  std::mt19937 random(1602);
  for (int round = 0; round < 96; ++round) {
    options = run_options{round % 2, (round / 2) % 2, (round / 4) % 2};
    const std::string text1 = document_of_every_end(random);
    const std::string text2 = document_of_every_end(random);
    zero_length_file read1(text1), read2(text2);
    load_files(read1.path(), read2.path());
    const int count1 = n1, count2 = n2;
    const std::vector<match_run> runs = random_runs(count1, count2, random);
    const std::string read_through = report(runs);

    load(zero_length_file::bytes_of(text1), zero_length_file::bytes_of(text2));
    ASSERT_EQ(count1, n1);
    ASSERT_EQ(count2, n2);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ": -a " << options.list_all << ", -o "
                 << options.one_per_line << ", -e "
                 << options.empty_lines_ignored);
    ASSERT_EQ(read_through, report(runs));
  }
}

struct random_sentence {
  std::string text;
  int paragraph;
};

std::vector<random_sentence> random_document(std::mt19937& random) {
  static const char* const words[] = {"harbour",  "lamp", "reading", "of",
                                      "visitors", "the",  "budget",  "roof",
                                      "quietly",  "a",    "opening", "new"};
  static const char* const last_words[] = {"afternoon.", "libraries.",
                                           "volunteers.", "everything."};
  std::vector<random_sentence> sentences;
  int count = static_cast<int>(random() % 14);
  for (int i = 0; i < count; ++i) {
    std::string text = "Then";  // never a title or an initial
    int length = static_cast<int>(random() % 30);
    for (int w = 0; w < length; ++w) {
      text += std::string(" ") + words[random() % 12];
    }
    text += std::string(" ") + last_words[random() % 4];
    sentences.push_back({text, i > 0 && random() % 4 == 0});
  }
  return sentences;
}

std::string document_bytes(const std::vector<random_sentence>& sentences) {
  std::string bytes;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (i > 0) {
      bytes += sentences[i].paragraph ? "\n\n" : (i % 3 ? "  " : "\n");
    }
    bytes += sentences[i].text;
  }
  return bytes + "\n";
}

// Maximal runs of a longest common subsequence, cut at random into
// adjacent runs as the alignment may hand them over.
std::vector<match_run> common_runs(const std::vector<random_sentence>& f1,
                                   const std::vector<random_sentence>& f2,
                                   std::mt19937& random) {
  std::size_t n = f1.size(), m = f2.size();
  std::vector<std::vector<int>> longest(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      longest[i][j] = f1[i].text == f2[j].text
                          ? longest[i + 1][j + 1] + 1
                          : std::max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  std::vector<match_run> runs = {{1, 1, 0, 0}};
  std::size_t i = 0, j = 0;
  while (i < n && j < m) {
    if (f1[i].text == f2[j].text) {
      match_run& back = runs.back();
      if (back.c == static_cast<int>(i) && back.d == static_cast<int>(j) &&
          random() % 4 != 0) {
        ++back.c;
        ++back.d;
      } else {
        auto a = static_cast<sentence_number>(i + 1);
        auto b = static_cast<sentence_number>(j + 1);
        runs.push_back({a, b, a, b});
      }
      ++i;
      ++j;
    } else if (longest[i + 1][j] >= longest[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  auto end1 = static_cast<sentence_number>(n),
       end2 = static_cast<sentence_number>(m);
  runs.push_back({static_cast<sentence_number>(end1 + 1),
                  static_cast<sentence_number>(end2 + 1), end1, end2});
  return runs;
}

int is_text_line(const std::string& line) {
  return line.compare(0, 3, "   ") == 0 || line.compare(0, 3, "  >") == 0;
}

// The sentences of listed text lines: every word that ends in a period
// ends one. Returns the sentences, each with 1 when a blank line stood
// before it.
std::vector<random_sentence> sentences_of(
    const std::vector<std::string>& lines) {
  std::vector<random_sentence> sentences;
  std::string text;
  int blank_before = 0;
  for (const auto& line : lines) {
    if (line.empty()) {
      blank_before = 1;
      continue;
    }
    EXPECT_TRUE(is_text_line(line)) << line;
    std::istringstream in(line.substr(3));
    std::string word;
    while (in >> word) {
      if (text.empty()) {
        sentences.push_back({"", blank_before});
        blank_before = 0;
      }
      text += (text.empty() ? "" : " ") + word;
      if (word.back() == '.') {
        sentences.back().text = text;
        text.clear();
      }
    }
  }
  EXPECT_EQ("", text) << "a listed sentence lost its end";
  return sentences;
}

// Reads an entry's heading: its kind and the sentences of f1 it names
// (first = n + 1 and last = n for an insertion after sentence n).
int parse_heading(const std::string& heading, std::string* kind, int* first,
                  int* last) {
  char word[16];
  int after;
  if (std::sscanf(heading.c_str(), "Inserted after sentence %d", &after) == 1 ||
      (heading == "Inserted before sentence 1" && (after = 0) == 0)) {
    *kind = "Inserted";
    *first = after + 1;
    *last = after;
    return 1;
  }
  if (std::sscanf(heading.c_str(), "%15s sentences %d-%d", word, first, last) ==
      3) {
    *kind = word;
    return *first < *last;
  }
  if (std::sscanf(heading.c_str(), "%15s sentence %d", word, first) == 2) {
    *kind = word;
    *last = *first;
    return 1;
  }
  return 0;
}

TEST_F(ReportTest, ListingTurnsF1IntoF2) {
  std::mt19937 random(4077);
  for (int round = 0; round < 120; ++round) {
    options.list_all = round % 2;
    options.one_per_line = (round / 2) % 2;
    std::vector<random_sentence> f1 = random_document(random);
    std::vector<random_sentence> f2;  // f1 with sentences dropped and added
    for (const auto& s : f1) {
      int choice = static_cast<int>(random() % 6);
      if (choice == 0)
        continue;
      if (choice == 1) {
        for (const auto& t : random_document(random))
          f2.push_back(t);
      }
      f2.push_back(s);
    }
    if (random() % 2) {
      for (const auto& t : random_document(random))
        f2.push_back(t);
    }
    load(document_bytes(f1), document_bytes(f2));
    ASSERT_EQ(static_cast<int>(f1.size()), n1);
    ASSERT_EQ(static_cast<int>(f2.size()), n2);
    std::string bytes = report(common_runs(f1, f2, random));

    std::string text;
    for (char c : bytes) {
      if (c != '\r')
        text += c;
    }
    SCOPED_TRACE(text);
    ASSERT_EQ(as_file_bytes(text), bytes);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);

    // Apply the entries to f1, which must give f2.
    std::vector<random_sentence> rebuilt;
    int next1 = 1;  // the next sentence of f1 not yet accounted for
    std::size_t k = 0;
    while (k < lines.size()) {
      ASSERT_EQ("", lines[k]);
      ASSERT_LT(k + 1, lines.size());
      std::string heading = lines[k + 1];
      k += 2;
      std::string kind;
      int first, last;
      ASSERT_TRUE(parse_heading(heading, &kind, &first, &last)) << heading;
      std::vector<std::string> old_text, new_text;
      std::vector<std::string>* into =
          kind == "Inserted" ? &new_text : &old_text;
      // A blank line inside an entry is followed by more text.
      while (k < lines.size() &&
             (!lines[k].empty() ||
              (k + 1 < lines.size() && is_text_line(lines[k + 1])))) {
        if (lines[k] == "To" && kind == "Changed") {
          into = &new_text;
        } else {
          into->push_back(lines[k]);
        }
        ++k;
      }
      EXPECT_EQ(kind == "Changed" || kind == "Inserted", !new_text.empty())
          << heading;
      // Sentences between entries are unchanged, listed only with -a.
      if (options.list_all) {
        EXPECT_EQ(next1, first) << heading;
      }
      for (; next1 < first; ++next1)
        rebuilt.push_back(f1[next1 - 1]);
      std::vector<random_sentence> listed1 = sentences_of(old_text);
      ASSERT_EQ(static_cast<std::size_t>(last - first + 1), listed1.size())
          << heading;
      for (int i = first; i <= last; ++i) {
        const random_sentence& s = listed1[i - first];
        EXPECT_EQ(f1[i - 1].text, s.text);
        int blank = !options.one_per_line && i > first && f1[i - 1].paragraph;
        EXPECT_EQ(blank, s.paragraph) << heading << ", sentence " << i;
        if (kind == "Unchanged")
          rebuilt.push_back(f1[i - 1]);
      }
      next1 = last + 1;
      for (const auto& s : sentences_of(new_text))
        rebuilt.push_back(s);
    }
    for (; next1 <= n1; ++next1)
      rebuilt.push_back(f1[next1 - 1]);
    ASSERT_EQ(f2.size(), rebuilt.size());
    for (std::size_t i = 0; i < f2.size(); ++i) {
      EXPECT_EQ(f2[i].text, rebuilt[i].text) << "sentence " << i + 1;
    }
  }
}

// --- Marks -----------------------------------------------------------------

// A screen with its colour changes as the recording console writes them,
// shorter: "{-" and "{+" for the deletion and insertion colours, "{=" for
// the moved one, "}" for the normal one.
std::string readable(const std::string& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen.compare(i, 8, "<colour ") == 0 && i + 9 < screen.size()) {
      char n = screen[i + 8];
      text += n == '1' ? "{-" : n == '2' ? "{+" : n == '3' ? "{=" : "}";
      i += 9;
    } else {
      text += screen[i];
    }
  }
  return text;
}

TEST_F(ReportTest, ChangedEntriesMarkTheWordsThatChanged) {
  static const listing_case cases[] = {
      {"one word replaced",
       "Alpha one.  It rose about 9 percent.\n",
       "Alpha one.  It rose about 11 percent.\n",
       {{1, 1, 1, 1}, {3, 3, 2, 2}},
       {0, 0, 0},
       "\r\nChanged sentence 2\r\n   It rose about {-9} percent.\r\n"
       "To\r\n   It rose about {+11} percent.\r\n"},
      // A kept word ends a stretch; the two parts' sentences are one
      // sequence of words, paragraph breaks and all.
      {"parts of several sentences",
       "Alpha one.  Beta two.\n\nGamma three.  Omega end.\n",
       "Alpha one.  Beta too.  Gamma three more.  Omega end.\n",
       {{1, 1, 1, 1}, {4, 4, 4, 4}, {5, 5, 4, 4}},
       {0, 0, 0},
       "\r\nChanged sentences 2-3\r\n   Beta {-two.}\r\n\r\n"
       "   Gamma {-three.}\r\nTo\r\n   Beta {+too.}  Gamma {+three more.}\r\n"},
      {"nothing shared",
       "Old one.  Old two.\n",
       "New words.\n",
       {{1, 1, 0, 0}, {3, 2, 2, 1}},
       {0, 0, 0},
       "\r\nChanged sentences 1-2\r\n   {-Old one.  Old two.}\r\nTo\r\n"
       "   {+New words.}\r\n"},
      // Cut otherwise, the same words: nothing to mark.
      {"every word shared",
       "Alpha one.  Title\n\nBody text.\n",
       "Alpha one.  Title Body text.\n",
       {{1, 1, 1, 1}, {4, 3, 3, 2}},
       {0, 0, 0},
       "\r\nChanged sentences 2-3\r\n   Title\r\n\r\n   Body text.\r\nTo\r\n"
       "   Title Body text.\r\n"},
      {"one sentence to a line",
       "Alpha one.  Beta two.  Gamma three.\n",
       "Alpha one.  Beta too.  Gamma three.\n",
       {{1, 1, 1, 1}, {3, 3, 3, 3}, {4, 4, 3, 3}},
       {0, 1, 0},
       "\r\nChanged sentence 2\r\n  >Beta {-two.}\r\nTo\r\n"
       "  >Beta {+too.}\r\n"},
      // Deleted, Inserted and Unchanged entries are as they are.
      {"other entries",
       five1,
       five2,
       five_runs,
       {1, 0, 0},
       "\r\nUnchanged sentence 1\r\n   Alpha one.\r\n"
       "\r\nDeleted sentence 2\r\n   Beta two.\r\n"
       "\r\nUnchanged sentence 3\r\n   Gamma three.\r\n"
       "\r\nInserted after sentence 3\r\n   New text here.\r\n"
       "\r\nUnchanged sentence 4\r\n   Delta four.\r\n"
       "\r\nChanged sentence 5\r\n   {-Epsilon five.}\r\nTo\r\n"
       "   {+Zeta six.}\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options = c.given;
    load(c.f1, c.f2);
    EXPECT_EQ(c.expected, readable(screen(c.runs, 1)));
  }
}

TEST_F(ReportTest, MovedSentencesAreMarkedWholeInBothPlaces) {
  static const listing_case cases[] = {
      {"from a Deleted entry to an Inserted one",
       "Alpha one.  Beta two.  Gamma three.  Delta four.\n",
       "Alpha one.  Gamma three.  Beta two.  Delta four.\n",
       {{1, 1, 1, 1}, {3, 2, 3, 2}, {4, 4, 4, 4}, {5, 5, 4, 4}},
       {0, 0, 0},
       "\r\nDeleted sentence 2\r\n   {=Beta two.}\r\n"
       "\r\nInserted after sentence 3\r\n   {=Beta two.}\r\n"},
      {"one sentence to a line, and the unchanged ones",
       "Alpha one.  Beta two.  Gamma three.  Delta four.\n",
       "Alpha one.  Gamma three.  Beta two.  Delta four.\n",
       {{1, 1, 1, 1}, {3, 2, 3, 2}, {4, 4, 4, 4}, {5, 5, 4, 4}},
       {1, 1, 0},
       "\r\nUnchanged sentence 1\r\n  >Alpha one.\r\n"
       "\r\nDeleted sentence 2\r\n  >{=Beta two.}\r\n"
       "\r\nUnchanged sentence 3\r\n  >Gamma three.\r\n"
       "\r\nInserted after sentence 3\r\n  >{=Beta two.}\r\n"
       "\r\nUnchanged sentence 4\r\n  >Delta four.\r\n"},
      // Left out of the word alignment, the moved sentence leaves "It rose"
      // shared; a sentence after a moved one on its line goes on marked.
      {"out of one Changed entry into another",
       "Alpha one.  Beta two.  It rose 9 percent.  Gamma three.  Delta "
       "four.  Omega end.\n",
       "Alpha one.  It rose 11 percent.  Gamma three.  Delta fore.  Beta "
       "two.  Omega end.\n",
       {{1, 1, 1, 1}, {4, 3, 4, 3}, {6, 6, 6, 6}, {7, 7, 6, 6}},
       {0, 0, 0},
       "\r\nChanged sentences 2-3\r\n   {=Beta two.}  It rose {-9} "
       "percent.\r\nTo\r\n   It rose {+11} percent.\r\n"
       "\r\nChanged sentence 5\r\n   Delta {-four.}\r\nTo\r\n"
       "   Delta {+fore.  {=Beta two.}\r\n"},
      {"equal sentences inside one entry are no move",
       "Alpha one.  Beta two.  Gamma three.\n",
       "Alpha one.  Gamma three.  Beta two.\n",
       {{1, 1, 1, 1}, {4, 4, 3, 3}},
       {0, 0, 0},
       "\r\nChanged sentences 2-3\r\n   {-Beta two.}  Gamma three.\r\n"
       "To\r\n   Gamma three.  {+Beta two.}\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    options = c.given;
    load(c.f1, c.f2);
    EXPECT_EQ(c.expected, readable(screen_held(c.runs, 1)));
    // Without colours, the listing of the runs as they come.
    EXPECT_EQ(screen(c.runs, 0), screen_held(c.runs, 0));
  }
}

// An entry too big for its words to be marked still shows its moved
// sentence, as the other entry does.
TEST_F(ReportTest, MovedSentenceIsMarkedInAnEntryPastTheBounds) {
  const std::string long_sentence = std::string(1998, 'x') + ".\n";
  std::string f1 = "Alpha one.\n";
  for (int i = 0; i < 40; ++i)
    f1 += long_sentence;
  f1 += "Moved here.  After it.\nOmega end.\n";
  load(f1, "Alpha one.\nOther.\nOmega end.\nMoved here.\n");
  const auto omega = static_cast<sentence_number>(n1);
  const std::vector<match_run> runs = {
      {1, 1, 1, 1},
      {omega, 3, omega, 3},
      {static_cast<sentence_number>(omega + 1), 5, omega, 4}};
  const std::string marked = readable(screen_held(runs, 1));
  const std::string moved = "{=Moved here.}";
  EXPECT_NE(std::string::npos, marked.find("   " + moved + "  After it."))
      << marked;
  EXPECT_NE(std::string::npos,
            marked.find("\r\nInserted after sentence " + std::to_string(omega) +
                        "\r\n   " + moved + "\r\n"))
      << marked;
  std::string plain = marked;
  for (const std::string mark : {"{=", "}"}) {
    for (std::size_t at; (at = plain.find(mark)) != std::string::npos;)
      plain.erase(at, mark.size());
  }
  EXPECT_EQ(screen(runs, 0), plain);
}

// A part of `words` distinct words "wN" from `first` on, `step` apart,
// cut into sentences of 300 words.
std::string words_from(int first, int words, int step) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    text += "w" + std::to_string(first + i * step);
    text += (i + 1) % 300 == 0 || i + 1 == words ? ".\n" : " ";
  }
  return text;
}

TEST_F(ReportTest, EntriesBeyondTheBoundsAreShownUnmarked) {
  const std::string big(30000, 'x');  // a word of 1999 bytes a sentence
  std::string half_limit;
  for (int i = 0; i < 17; ++i)
    half_limit += big.substr(0, 1998) + ".\n";
  // 9000 words of one letter each, in sentences of 300: some 18 KB.
  std::string a_words, b_words;
  for (int i = 1; i <= 9000; ++i) {
    a_words += i % 300 == 0 ? "a.\n" : "a ";
    b_words += i % 300 == 0 ? "b.\n" : "b ";
  }
  static const struct {
    const char* name;
    std::string f1, f2;
  } cases[] = {
      {"f1's part alone past the bytes", half_limit + half_limit, "Other.\n"},
      {"f2's part brings it past the bytes", half_limit, half_limit + "y.\n"},
      {"past the words", words_from(0, 9000, 1), words_from(9000, 9000, 1)},
      {"past the words, not the bytes", a_words, b_words},
      // The same words in reverse order: over a thousand edits of words
      // both parts have.
      {"past the edits", words_from(1, 900, 1), words_from(900, 900, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load("Alpha one.\n" + c.f1, "Alpha one.\n" + c.f2);
    std::vector<match_run> runs = {
        {1, 1, 1, 1},
        {static_cast<sentence_number>(n1 + 1),
         static_cast<sentence_number>(n2 + 1), n1, n2}};
    const std::string unmarked = screen(runs, 0);
    ASSERT_NE(std::string::npos, unmarked.find("To\r\n"));
    EXPECT_EQ(unmarked, screen(runs, 1));
  }
}

using ReportMarksDeathTest = ReportTest;

// A death test's pattern for what was written last: `text`, every byte as
// it is.
std::string ending(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern + "$";
}

// While marks are shown, a Changed entry's f1 part waits for its f2 part:
// an error found in the f2 part shows before it. Past the bounds, the parts
// are shown as they are read: what was held first.
TEST_F(ReportMarksDeathTest, ErrorInF2sPartShowsWhereTheEntryHasGot) {
  const std::string long_sentence = std::string(1998, 'x') + ".\n";
  std::string f1_past_bounds = "Alpha one.\n";
  for (int i = 0; i < 40; ++i)
    f1_past_bounds += long_sentence;
  f1_past_bounds += "Last of f1.\n";
  static const struct {
    const char* name;
    std::string f1;
    int colours;
    std::string before_error;  // the screen ends with this, then the error
  } cases[] = {
      {"marks shown", "Alpha one.\nEpsilon five.\n", 1,
       "\r\nChanged sentence 2\r\n"},
      {"marks not shown", "Alpha one.\nEpsilon five.\n", 0,
       "\r\nChanged sentence 2\r\n   Epsilon five.\r\nTo\r\n"},
      {"f1's part past the bounds", f1_past_bounds, 1,
       "   Last of f1.\r\nTo\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.f1, "Alpha one.\nZeta six.\n");
    fingerprints2[2] ^= 1;  // "Zeta six." as if it had been read otherwise
    const std::vector<match_run> runs = {
        {1, 1, 1, 1}, {static_cast<sentence_number>(n1 + 1), 3, n1, 2}};
    EXPECT_EXIT(screen(runs, c.colours), testing::ExitedWithCode(1),
                ending(c.before_error + "\a\r\nError - file " + path_[1] +
                       " changed during the comparison\r\n"));
  }
}

// The words of a screen's text lines, each with the colour it shows in
// (0 the normal one); a colour that changes inside a word fails.
struct shown_word {
  std::string text;
  int colour;
};
std::vector<shown_word> shown_words(std::string lines) {
  // The marker of -o is no word.
  for (std::size_t at; (at = lines.find("  >")) != std::string::npos;) {
    lines[at + 2] = ' ';
  }
  std::vector<shown_word> words;
  int colour = 0;
  bool in_word = false;
  bool changed = false;  // a colour change right before this byte
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines.compare(i, 8, "<colour ") == 0) {
      colour = lines[i + 8] - '0';
      changed = true;
      i += 9;
      continue;
    }
    const char c = lines[i];
    if (c == ' ' || c == '\r' || c == '\n') {
      if (c == '\n') {
        EXPECT_EQ(0, colour) << "a colour past a line end";
      }
      in_word = false;
    } else {
      if (!in_word)
        words.push_back({"", colour});
      EXPECT_FALSE(in_word && changed) << "a colour changes inside a word";
      words.back().text += c;
      in_word = true;
    }
    changed = false;
  }
  return words;
}

std::size_t longest_common(const std::vector<std::string>& x,
                           const std::vector<std::string>& y) {
  std::vector<std::vector<std::size_t>> longest(
      x.size() + 1, std::vector<std::size_t>(y.size() + 1, 0));
  for (std::size_t i = x.size(); i-- > 0;) {
    for (std::size_t j = y.size(); j-- > 0;) {
      longest[i][j] = x[i] == y[j]
                          ? longest[i + 1][j + 1] + 1
                          : std::max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  return longest[0][0];
}

// On random documents: the marked listing is the unmarked one with colours
// added; in each Changed entry the f1 part's words that keep the normal
// colour are, in order, those of the f2 part: the word alignment's, with
// its phrases joined, of a longest common sequence of the two parts' words;
// and other entries show no colour.
TEST_F(ReportTest, MarksKeepTheWordAlignmentsCommonWords) {
  std::mt19937 random(1313);
  int marked_entries = 0;
  for (int round = 0; round < 120; ++round) {
    options.list_all = round % 2;
    options.one_per_line = (round / 2) % 2;
    std::vector<random_sentence> f1 = random_document(random);
    // f1 with sentences dropped, replaced, and edited: a word put in
    // before its last.
    std::vector<random_sentence> f2;
    for (const auto& s : f1) {
      int choice = static_cast<int>(random() % 5);
      if (choice == 0)
        continue;
      if (choice == 1) {
        for (const auto& t : random_document(random))
          f2.push_back(t);
        continue;
      }
      f2.push_back(s);
      if (choice == 2) {
        std::string& text = f2.back().text;
        text.insert(text.rfind(' '), random() % 2 ? " harbour" : " new");
      }
    }
    load(document_bytes(f1), document_bytes(f2));
    const std::vector<match_run> runs = common_runs(f1, f2, random);
    const std::string plain = screen(runs, 0);
    const std::string marked = screen(runs, 1);
    SCOPED_TRACE(readable(marked));
    std::string uncoloured = marked;
    for (const char* change : {"<colour 0>", "<colour 1>", "<colour 2>"}) {
      std::size_t at;
      while ((at = uncoloured.find(change)) != std::string::npos) {
        uncoloured.erase(at, std::strlen(change));
      }
    }
    ASSERT_EQ(plain, uncoloured);

    // Entry by entry: each begins with a blank line and its heading, where
    // a paragraph break's blank line is followed by text.
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < marked.size();) {
      std::size_t next = marked.find("\r\n\r\n", start + 2);
      while (next != std::string::npos &&
             marked.compare(next + 4, 3, "   ") == 0) {
        next = marked.find("\r\n\r\n", next + 2);  // a paragraph break
      }
      if (next == std::string::npos)
        next = marked.size();
      entries.push_back(marked.substr(start, next + 2 - start));
      start = next + 2;
    }
    for (const std::string& entry : entries) {
      if (entry.compare(0, 10, "\r\nChanged ") != 0) {
        EXPECT_EQ(std::string::npos, entry.find("<colour")) << entry;
        continue;
      }
      std::size_t heading_end = entry.find("\r\n", 2) + 2;
      std::size_t to = entry.find("\r\nTo\r\n");
      ASSERT_NE(std::string::npos, to) << entry;
      std::vector<shown_word> old_words =
          shown_words(entry.substr(heading_end, to + 2 - heading_end));
      std::vector<shown_word> new_words = shown_words(entry.substr(to + 6));
      std::vector<std::string> old_all, new_all, old_kept, new_kept;
      for (const auto& w : old_words) {
        EXPECT_TRUE(w.colour == 0 || w.colour == 1) << w.text;
        old_all.push_back(w.text);
        if (w.colour == 0)
          old_kept.push_back(w.text);
      }
      for (const auto& w : new_words) {
        EXPECT_TRUE(w.colour == 0 || w.colour == 2) << w.text;
        new_all.push_back(w.text);
        if (w.colour == 0)
          new_kept.push_back(w.text);
      }
      // An alignment past its bounds leaves the entry unmarked.
      std::string old_text, new_text;
      for (const auto& w : old_all)
        old_text += w + " ";
      for (const auto& w : new_all)
        new_text += w + " ";
      word_marks marks;
      if (!align_words(old_text.data(), old_text.size(), new_text.data(),
                       new_text.size(), 0, &marks)) {
        EXPECT_EQ(std::string::npos, entry.find("<colour")) << entry;
        continue;
      }
      ++marked_entries;
      std::size_t common = 0;
      for (std::int32_t i = 0; i < marks.old_words; ++i)
        common += !marks.old_deleted[i];
      EXPECT_EQ(longest_common(old_all, new_all), common);
      EXPECT_EQ(old_kept, new_kept);
      ASSERT_EQ(1, align_words(old_text.data(), old_text.size(),
                               new_text.data(), new_text.size(), 1, &marks));
      for (std::size_t i = 0; i < old_words.size(); ++i)
        EXPECT_EQ(marks.old_deleted[i], old_words[i].colour == 1) << i;
      for (std::size_t j = 0; j < new_words.size(); ++j)
        EXPECT_EQ(marks.new_inserted[j], new_words[j].colour == 2) << j;
    }
  }
  EXPECT_GT(marked_entries, 100);
}

}  // namespace
