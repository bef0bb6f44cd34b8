// tests/reliability_test.cpp - the built program against faults and bad
// input: failing output, documents that can't be read or aren't files,
// binary and enormous documents, long names, a closed pipe, memory, and
// signals and hang-ups under a pseudo-terminal.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/terminal_harness.h"

namespace {

const char output_error[] = "Error - output failed, disk probably full";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// `count` sentences of `width` bytes each, numbered, none equal to another
// made with a different `word`.
std::string numbered_sentences(int count, const std::string& word, int width) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string s = word + " " + std::to_string(i);
    while (static_cast<int>(s.size()) < width - 1)
      s += " filler";
    s.resize(width - 1);
    if (s.back() == ' ')
      s.back() = 'x';
    text += s + ".\n";
  }
  return text;
}

class ReliabilityTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temporary_directory();
    ASSERT_FALSE(dir_.empty());
    // Others may need to reach the documents (the permission case).
    chmod(dir_.c_str(), 0755);
    write_file(path("small1.txt"), "Alpha one.  Beta two.  Gamma three.\n");
    write_file(path("small2.txt"), "Alpha one.  Delta four.  Gamma three.\n");
  }
  void TearDown() override {
    remove_tree(dir_);
  }

  std::string path(const std::string& name) const {
    return dir_ + "/" + name;
  }

  program_launch in_dir(std::vector<std::string> arguments) const {
    program_launch how;
    how.arguments = std::move(arguments);
    how.directory = dir_;
    how.output_path = path("out");
    return how;
  }

  std::string output() const {
    return read_file(path("out"));
  }

  std::string dir_;
};

// A listing of about `bytes` bytes: documents that share no sentence.
void write_differing_documents(const std::string& one, const std::string& two,
                               int bytes) {
  int count = bytes / 2 / 60 + 1;
  write_file(one, numbered_sentences(count, "Old", 60));
  write_file(two, numbered_sentences(count, "New", 60));
}

TEST_F(ReliabilityTest, FailingOutputEndsWithErrorNotSuccess) {
  write_differing_documents(path("big1.txt"), path("big2.txt"), 100000);
  static const struct {
    const char* what;
    const char* output;  // a device, or "" for a file in the directory
    long limit;          // file-size limit, -1 for none
    const char* one;
    const char* two;
  } cases[] = {
      {"console mode on a full device", "/dev/full", -1, "small1.txt",
       "small2.txt"},
      {"file that can't grow: the final write-out fails", "", 0, "small1.txt",
       "small2.txt"},
      {"file that fills in the final write-out", "", 100, "small1.txt",
       "small2.txt"},
      {"file that fills in mid-listing", "", 20000, "big1.txt", "big2.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program_launch how = in_dir({c.one, c.two});
    if (*c.output)
      how.output_path = c.output;
    how.file_size_limit = c.limit;
    program_result r = launch_program(how);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_TRUE(contains(r.errors, std::string("\n") + output_error + "\n"))
        << r.errors;
    EXPECT_FALSE(contains(r.errors, "Comparison complete"));
    if (!*c.output) {
      std::string written = output();
      EXPECT_LE(written.size(), static_cast<std::size_t>(c.limit));
      EXPECT_FALSE(contains(written, "Comparison complete"));
    }
  }
}

TEST_F(ReliabilityTest, DocumentThatCannotBeReadEndsRunWithItsMessage) {
  ASSERT_EQ(0, mkdir(path("folder").c_str(), 0755));
  ASSERT_TRUE(make_socket_file(path("socket")));
  write_file(path("locked.txt"), "Private.\n");
  ASSERT_EQ(0, chmod(path("locked.txt").c_str(), 0));
  const bool root = geteuid() == 0;
  bool permissions_untested = false;
  static const struct {
    const char* one;
    const char* two;
    const char* bad;
    const char* message;  // after "Error - file NAME "
  } cases[] = {
      {"missing.txt", "small2.txt", "missing.txt", "wasn't found"},
      {"folder", "small2.txt", "folder", "is a folder, not a document"},
      // A socket opens as no file at all.
      {"socket", "small2.txt", "socket", "wasn't found"},
      {"locked.txt", "small2.txt", "locked.txt", "wasn't found"},
      {"small1.txt", "locked.txt", "locked.txt", "wasn't found"},
      // Reading the program's own memory from address 0 fails with EIO.
      {"/proc/self/mem", "small2.txt", "/proc/self/mem", "couldn't be read"},
      {"small1.txt", "/proc/self/mem", "/proc/self/mem", "couldn't be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.one) + " " + c.two);
    program_launch how = in_dir({c.one, c.two});
    // Root reads any file whatever its mode; the permission cases run as
    // nobody then.
    how.as_nobody = root && std::string(c.bad) == "locked.txt";
    program_result r = launch_program(how);
    if (how.as_nobody && (r.exit_code == 126 || r.exit_code == 127)) {
      permissions_untested = true;  // nobody can't reach the program
      continue;
    }
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(1, r.exit_code);
    std::string message =
        "Error - file " + std::string(c.bad) + " " + c.message;
    EXPECT_TRUE(contains(r.errors, "\n" + message + "\n")) << r.errors;
    std::string listing = output();
    EXPECT_TRUE(ends_with(listing, "\r\n" + message + "\r\n")) << listing;
    // f1 that fails ends the run before f2 is opened.
    if (std::string(c.bad) == c.one) {
      EXPECT_FALSE(contains(listing, std::string("   ") + c.two));
    } else {
      EXPECT_TRUE(contains(listing, std::string("   ") + c.one + " "));
    }
    EXPECT_FALSE(contains(listing, "Comparison complete"));
  }
  if (permissions_untested) {
    GTEST_SKIP() << "running as root, where the program can't be run as "
                    "nobody: the unreadable-file cases were not run";
  }
}

TEST_F(ReliabilityTest, DevicesAndProcFilesAreDocuments) {
  // /proc/self/environ reads as the environment given to the run, and its
  // length reads 0: the fingerprint array grows by estimate with nothing
  // to go by, past 500 sentences.
  std::string sentences_a = numbered_sentences(1500, "Environment", 40);
  std::string sentences_b = numbered_sentences(1500, "Second", 40);
  // The last sentence, its period included, without the line feed.
  std::string last_sentence = sentences_b.substr(sentences_b.size() - 41, 40);
  for (char& ch : sentences_a)
    ch = ch == '\n' ? ' ' : ch;
  for (char& ch : sentences_b)
    ch = ch == '\n' ? ' ' : ch;
  std::vector<std::string> environment = {"A=" + sentences_a,
                                          "B=" + sentences_b};
  std::string environ_bytes = environment[0] + '\0' + environment[1] + '\0';
  write_file(path("environ.txt"), environ_bytes);
  static const struct {
    std::vector<std::string> arguments;
    const char* body;  // the listing after the file lines
  } cases[] = {
      {{"/dev/null", "/dev/null"}, "\r\nSentences in files are identical\r\n"},
      {{"/dev/null", "small1.txt"},
       "\r\nInserted before sentence 1\r\n"
       "   Alpha one.  Beta two.  Gamma three.\r\n"
       "\r\nComparison complete\r\n"},
      {{"/proc/self/environ", "environ.txt"},
       "\r\nSentences in files are identical\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    program_launch how = in_dir(c.arguments);
    how.environment = environment;
    program_result r = launch_program(how);
    EXPECT_EQ(0, r.exit_code) << r.errors;
    EXPECT_EQ(c.body, after_file_lines(output()));
  }
  // Listing it all reads /proc/self/environ a second time, to its end.
  program_launch how =
      in_dir({"-a", "-o", "/proc/self/environ", "environ.txt"});
  how.environment = environment;
  program_result r = launch_program(how);
  EXPECT_EQ(0, r.exit_code) << r.errors;
  std::string listing = output();
  EXPECT_TRUE(contains(listing, "\r\n   /proc/self/environ          0  "));
  EXPECT_TRUE(contains(listing, "\r\nUnchanged sentences 1-3000\r\n"));
  EXPECT_TRUE(
      ends_with(listing, "\r\n  >" + last_sentence +
                             "\r\n\r\nSentences in files are identical\r\n"))
      << listing.substr(listing.size() - 200);
}

TEST_F(ReliabilityTest, BytesOfEveryValueAreListedUnchanged) {
  std::string every;
  for (int b = 0; b < 256; ++b)
    every += static_cast<char>(b);
  std::string text_bytes = every.substr(33);
  write_file(path("every.txt"), every);
  write_file(path("nul.txt"), std::string(4096, '\0'));
  // Every value 40 times over: one long run of text cut at the limit.
  std::string many;
  for (int i = 0; i < 40; ++i)
    many += every;
  std::string changed = many;
  changed[changed.size() - 100] = 'X';
  write_file(path("many.txt"), many);
  write_file(path("changed.txt"), changed);
  static const struct {
    const char* one;
    const char* two;
    std::string body;
  } cases[] = {
      // Its text bytes make one word of 223 bytes, which starts on a new
      // line after the indentation.
      {"every.txt", "nul.txt",
       "\r\nDeleted sentence 1\r\n   \r\n   " + text_bytes +
           "\r\n\r\nComparison complete\r\n"},
      {"nul.txt", "nul.txt", "\r\nSentences in files are identical\r\n"},
      {"many.txt", "many.txt", "\r\nSentences in files are identical\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.one) + " " + c.two);
    program_result r = launch_program(in_dir({c.one, c.two}));
    EXPECT_EQ(0, r.exit_code) << r.errors;
    EXPECT_EQ(c.body, after_file_lines(output()));
  }
  // 40 x 224 bytes in sentences of 1999: the change falls in the fifth.
  program_result r = launch_program(in_dir({"many.txt", "changed.txt"}));
  EXPECT_EQ(0, r.exit_code) << r.errors;
  std::string listing = output();
  std::string body = after_file_lines(listing);
  EXPECT_EQ(0u, body.find("\r\nChanged sentence 5\r\n")) << body;
  EXPECT_EQ(body.find("\r\nTo\r\n"), body.rfind("\r\nTo\r\n"));
  EXPECT_TRUE(ends_with(body, "\r\n\r\nComparison complete\r\n"));
}

TEST_F(ReliabilityTest, SentenceCutAtTheLimitKeepsItsLastByte) {
  // 1998 letters and a byte make a sentence of 1999: the byte is stored
  // whatever it is, a control byte included, and the sentence after it
  // still lines up with its copy in the other document.
  const std::string letters(1998, 'a');
  write_file(path("two.txt"), letters + " b.");
  static const struct {
    char last;
    const char* shown;  // how the byte appears in the listing
  } cases[] = {{'\x01', ""}, {'\t', ""}, {'\n', ""},       {'\r', ""},
               {'\x1a', ""}, {'\0', ""}, {'\x7f', "\x7f"}, {'\xff', "\xff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.last)));
    write_file(path("one.txt"), letters + c.last + "b.");
    program_result r = launch_program(in_dir({"one.txt", "two.txt"}));
    EXPECT_EQ(0, r.exit_code) << r.errors;
    // Separators are dropped from the listing; a word over 75 bytes
    // starts on a line of its own.
    EXPECT_EQ("\r\nChanged sentence 1\r\n   \r\n   " + letters + c.shown +
                  "\r\nTo\r\n   \r\n   " + letters +
                  "\r\n\r\nComparison complete\r\n",
              after_file_lines(output()));
  }
}

TEST_F(ReliabilityTest, FiftyMegabytesOfBlanksHoldNoSentence) {
  std::string blanks;
  for (int b = 0; b <= 32; ++b)
    blanks += static_cast<char>(b);
  std::string block;
  while (block.size() < (1 << 20))
    block += blanks;
  block.resize(1 << 20);
  {
    int fd =
        open(path("blank.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(static_cast<ssize_t>(block.size()),
                write(fd, block.data(), block.size()));
    }
    close(fd);
  }
  program_result r = launch_program(in_dir({"blank.txt", "small1.txt"}));
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(0, r.exit_code) << r.errors;
  std::string listing = output();
  EXPECT_TRUE(contains(listing, "\r\n   blank.txt    52428800  "));
  EXPECT_EQ(
      "\r\nInserted before sentence 1\r\n"
      "   Alpha one.  Beta two.  Gamma three.\r\n\r\nComparison complete\r\n",
      after_file_lines(listing));
}

TEST_F(ReliabilityTest, DocumentWithoutMarksStopsAtTheSentenceLimit) {
  // 16400 sentences of 1999 letters cut at the buffer limit, then a hole
  // that makes the file 1 TB long: reading on past the limit would outlast
  // the hang guard by far, so only a prompt stop passes.
  {
    std::string letters(1999 * 100, 'a');
    int fd =
        open(path("marks.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 164; ++i) {
      ASSERT_EQ(static_cast<ssize_t>(letters.size()),
                write(fd, letters.data(), letters.size()));
    }
    ASSERT_EQ(0, ftruncate(fd, 1LL << 40));
    close(fd);
  }
  program_result r = launch_program(in_dir({"marks.txt", "small1.txt"}));
  EXPECT_FALSE(r.hung);
  EXPECT_EQ(1, r.exit_code);
  const std::string message =
      "Error - more than 16300 sentences in file marks.txt";
  EXPECT_TRUE(contains(r.errors, "\n" + message + "\n")) << r.errors;
  std::string listing = output();
  // The length at full width, and f2 never opened.
  EXPECT_TRUE(contains(listing, "\r\n   marks.txt   1099511627776  "));
  EXPECT_TRUE(ends_with(listing, "\r\n" + message + "\r\n")) << listing;
  EXPECT_FALSE(contains(listing, "small1.txt"));
}

TEST_F(ReliabilityTest, DocumentsSharingNoSentenceCompareInFlatMemory) {
  // Two documents of 16300 sentences and 8 MB each: the listing holds all
  // of both, but only fingerprints and the search's vectors stay in memory.
  write_file(path("old.txt"), numbered_sentences(16300, "Old", 500));
  write_file(path("new.txt"), numbered_sentences(16300, "New", 500));
  program_result small = launch_program(in_dir({"small1.txt", "small2.txt"}));
  ASSERT_EQ(0, small.exit_code);
  program_result big = launch_program(in_dir({"old.txt", "new.txt"}));
  EXPECT_FALSE(big.hung);
  EXPECT_EQ(0, big.exit_code) << big.errors;
  std::string listing = output();
  EXPECT_TRUE(contains(listing, "\r\nChanged sentences 1-16300\r\n   Old 1 "));
  EXPECT_TRUE(contains(listing, "\r\nTo\r\n   New 1 "));
  EXPECT_TRUE(ends_with(listing, ".\r\n\r\nComparison complete\r\n"));
  EXPECT_GT(listing.size(), 16000000u);
  // Fingerprints and vectors take about 0.4 MB. The sanitizers' own
  // memory would swamp that, so only the plain build measures it.
  if (!sanitized) {
    EXPECT_LT(big.peak_kb, small.peak_kb + 2048)
        << "small run " << small.peak_kb << " KB";
    EXPECT_LT(big.peak_kb, 16 * 1024);
  }
}

TEST_F(ReliabilityTest, LongNamesAreKeptWhole) {
  // A path of about 3000 characters through nested folders, and a name of
  // 40000 that no file system takes.
  std::string deep = dir_;
  for (int i = 0; i < 15; ++i) {
    deep += "/" + std::string(200, static_cast<char>('a' + i));
    ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
  }
  std::string far = deep + "/far.txt";
  write_file(far, "Alpha one.  Beta two.  Gamma three.\n");
  std::string huge(40000, 'n');

  program_result r = launch_program(in_dir({"small1.txt", far}));
  EXPECT_EQ(0, r.exit_code) << r.errors.substr(0, 200);
  std::string listing = output();
  // The shorter name is padded by 40 spaces at most.
  EXPECT_TRUE(contains(
      listing, "\r\n   small1.txt" + std::string(40, ' ') + "         36  "));
  EXPECT_TRUE(contains(listing, "\r\n   " + far + "         36  "));
  EXPECT_TRUE(ends_with(listing, "\r\nSentences in files are identical\r\n"));

  static const struct {
    std::string bad;
    const char* message;  // after "Error - file NAME "
  } cases[] = {{huge, "wasn't found"}, {deep, "is a folder, not a document"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad.size());
    r = launch_program(in_dir({"small1.txt", c.bad}));
    EXPECT_EQ(1, r.exit_code);
    std::string message = "Error - file " + c.bad + " " + c.message;
    EXPECT_TRUE(contains(r.errors, "\n" + message + "\n"));
    EXPECT_TRUE(ends_with(output(), "\r\n" + message + "\r\n"));
  }
}

TEST_F(ReliabilityTest, ClosedPipeEndsRunQuietly) {
  write_differing_documents(path("big1.txt"), path("big2.txt"), 400000);
  static const struct {
    const char* what;
    const char* one;
    const char* two;
    bool read_a_line;     // as `| head -1`; otherwise closed before the start
    bool ignore_sigpipe;  // the parent ignores SIGPIPE
  } cases[] = {
      {"reader gone before the final write-out", "small1.txt", "small2.txt",
       false, false},
      {"the same with SIGPIPE ignored", "small1.txt", "small2.txt", false,
       true},
      {"head -1 on a long listing", "big1.txt", "big2.txt", true, false},
      {"the same with SIGPIPE ignored", "big1.txt", "big2.txt", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int listing[2];
    ASSERT_EQ(0, pipe2(listing, O_CLOEXEC));
    program_launch how = in_dir({c.one, c.two});
    how.output_fd = listing[1];
    how.ignore_sigpipe = c.ignore_sigpipe;
    std::string first_line;
    if (!c.read_a_line)
      close(listing[0]);
    how.while_running = [&]() {
      close(listing[1]);
      if (!c.read_a_line)
        return;
      // The header's opening empty line, then its banner line.
      char ch;
      int line_ends = 0;
      while (line_ends < 2 && read(listing[0], &ch, 1) == 1) {
        first_line += ch;
        line_ends += ch == '\n';
      }
      close(listing[0]);
    };
    program_result r = launch_program(how);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(SIGPIPE, r.signal) << "exit code " << r.exit_code;
    EXPECT_EQ("", r.errors);
    if (c.read_a_line) {
      EXPECT_TRUE(contains(first_line, "KESTA version 1.2"));
    }
  }
}

TEST_F(ReliabilityTest, MemcheckFindsNoErrorAndNoLoss) {
  if (sanitized)
    GTEST_SKIP() << "memcheck can't run a sanitized program";
#ifdef KESTA_FULLY_STATIC
  GTEST_SKIP() << "memcheck follows allocations only through the shared C "
                  "library, and this kesta has it linked in";
#endif
  if (system("command -v valgrind >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "valgrind is not installed";
  }
  std::string samples = std::string(KESTA_SOURCE_DIR) + "/samples/";
  static const struct {
    std::vector<std::string> arguments;
    int exit_code;
  } cases[] = {
      {{samples + "report-draft1.txt", samples + "report-draft2.txt"}, 0},
      {{"-a", "-o", samples + "report-draft1.txt",
        samples + "report-draft2.txt"},
       0},
      {{samples + "report-draft1.txt", "missing.txt"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    program_launch how = in_dir(c.arguments);
    // The arrays kept until exit are still reachable; only real losses
    // count as errors.
    how.wrapper = {"valgrind",
                   "--quiet",
                   "--error-exitcode=99",
                   "--leak-check=full",
                   "--show-leak-kinds=definite,possible",
                   "--errors-for-leak-kinds=definite,possible",
                   "--log-file=" + path("memcheck.log")};
    program_result r = launch_program(how);
    EXPECT_EQ(c.exit_code, r.exit_code) << read_file(path("memcheck.log"));
    EXPECT_EQ("", read_file(path("memcheck.log")));
  }
}

// kesta on a terminal of the test's own, 25 rows by 80.
terminal_options on_terminal(std::vector<std::string> arguments,
                             const std::string& directory, bool as_job,
                             int ignored_signal = 0) {
  terminal_options options;
  options.arguments = std::move(arguments);
  options.directory = directory;
  options.as_job = as_job;
  options.ignored_signal = ignored_signal;
  return options;
}

const char prompt_text[] =
    "Enter=>next page, space=>next line, s=>scroll, ESC=>quit";

class TerminalReliabilityTest : public ReliabilityTest {
 protected:
  static void SetUpTestSuite() {
    suite_dir_ = new std::string(make_temporary_directory());
    // Documents that share one sentence in their middle: a long search (a
    // region that shares nothing would not be searched at all), and a
    // listing of many pages.
    write_file(*suite_dir_ + "/old.txt",
               numbered_sentences(8150, "Old", 24) + "Common ground.\n" +
                   numbered_sentences(8149, "Older", 24));
    write_file(*suite_dir_ + "/new.txt",
               numbered_sentences(8150, "New", 24) + "Common ground.\n" +
                   numbered_sentences(8149, "Newer", 24));
    write_file(*suite_dir_ + "/pages1.txt",
               numbered_sentences(2000, "Old", 60));
    write_file(*suite_dir_ + "/pages2.txt",
               numbered_sentences(2000, "New", 60));
  }
  static void TearDownTestSuite() {
    remove_tree(*suite_dir_);
    delete suite_dir_;
  }
  static std::string* suite_dir_;
};

std::string* TerminalReliabilityTest::suite_dir_;

TEST_F(TerminalReliabilityTest, SignalsLeaveTerminalAsItWas) {
  // Loading waits on a second terminal that never sends a line: a document
  // that is slow to read.
  int slow_master, slow_slave;
  ASSERT_EQ(0, openpty(&slow_master, &slow_slave, nullptr, nullptr, nullptr));
  std::string slow = ttyname(slow_slave);
  close(slow_slave);
  const std::string& dir = *suite_dir_;
  static const struct {
    const char* when;
    std::vector<std::string> documents;
    const char* shown;  // what the screen shows once that stage is reached
  } stages[] = {
      {"loading", {"", "new.txt"}, "Reading file /dev/pts/"},
      {"comparing", {"old.txt", "new.txt"}, "Computing differences"},
      {"at the prompt", {"pages1.txt", "pages2.txt"}, prompt_text},
  };
  static const struct {
    const char* name;
    int number;
    bool typed;  // Ctrl-C typed rather than sent
  } signals[] = {{"Ctrl-C", SIGINT, true},
                 {"SIGTERM", SIGTERM, false},
                 {"SIGHUP", SIGHUP, false},
                 {"SIGQUIT", SIGQUIT, false}};
  for (const auto& stage : stages) {
    for (const auto& sig : signals) {
      SCOPED_TRACE(std::string(sig.name) + " " + stage.when);
      std::vector<std::string> arguments = stage.documents;
      if (arguments[0].empty())
        arguments[0] = slow;
      terminal_run session(on_terminal(arguments, dir, false));
      ASSERT_TRUE(session.started());
      ASSERT_TRUE(session.wait_for_next(stage.shown)) << session.screen();
      if (sig.typed) {
        session.type("\x03");
      } else {
        kill(session.kesta(), sig.number);
      }
      int status = session.next_state();
      // At the prompt Ctrl-C is a key, and quits.
      bool quits = sig.typed && stage.shown == prompt_text;
      if (quits) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig.number)
            << status;
      }
      EXPECT_TRUE(session.settings_kept());
    }
  }
  close(slow_master);
}

TEST_F(TerminalReliabilityTest, StopAndContinueAtPromptLeavePagerWorking) {
  static const struct {
    const char* how;
    bool as_job;  // under a job-control shell, so that it really stops
  } cases[] = {{"Ctrl-Z under a shell, then fg", true},
               {"SIGTSTP that can't stop a session leader", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    terminal_run session(
        on_terminal({"pages1.txt", "pages2.txt"}, *suite_dir_, c.as_job));
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_next(prompt_text));
    if (c.as_job) {
      session.type("\x1a");
      int status = session.next_state();
      ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
      EXPECT_TRUE(session.settings_kept());  // the shell's, while stopped
      session.resume();
      EXPECT_TRUE(session.wait_for_own_settings());
    } else {
      kill(session.kesta(), SIGTSTP);
    }
    // Single keys, unechoed: a space brings one more line and the prompt
    // again, ESC quits.
    session.type(" ");
    ASSERT_TRUE(session.wait_for_next(prompt_text))
        << "keys no longer reach it";
    session.type("\x1b");
    int status = session.next_state();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(session.settings_kept());
  }
}

TEST_F(TerminalReliabilityTest, HangUpAtPromptEndsRun) {
  static const struct {
    const char* how;
    int ignored;  // a signal ignored when kesta started
  } cases[] = {{"hang-up", 0}, {"hang-up under nohup", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    terminal_run session(on_terminal({"pages1.txt", "pages2.txt"}, *suite_dir_,
                                     false, c.ignored));
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_next(prompt_text));
    session.hang_up();
    int status = session.next_state();
    ASSERT_NE(-1, status) << "still running after the hang-up";
    if (c.ignored) {
      // End of input: the listing can't be shown, which is no success.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    }
  }
}

TEST_F(TerminalReliabilityTest, DocumentChangedWhileListedEndsWithItsMessage) {
  // The pager holds the listing at its first page, with most of f1 still
  // unread; then f1 changes under it.
  const std::string original = numbered_sentences(2000, "Old", 60);
  const std::string other = numbered_sentences(2000, "Odd", 60);
  enum change_kind { truncated, rewritten, grown };
  static const struct {
    const char* what;
    change_kind change;
    off_t length;   // what truncation leaves
    bool detected;  // the listing ends with the message
  } cases[] = {
      {"truncated to nothing", truncated, 0, true},
      {"truncated to half", truncated, 60000, true},
      {"rewritten in place, same length", rewritten, 0, true},
      // Text past the sentences loaded is never listed.
      {"grown at its end", grown, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("f1.txt"), original);
    write_file(path("f2.txt"), numbered_sentences(2000, "New", 60));
    terminal_run session(on_terminal({"f1.txt", "f2.txt"}, dir_, false));
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_next(prompt_text));
    // In place: the listing's open stream sees the new bytes.
    int fd = open(path("f1.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string more = numbered_sentences(10, "More", 60);
    switch (c.change) {
    case truncated:
      EXPECT_EQ(0, ftruncate(fd, c.length));
      break;
    case rewritten:
      EXPECT_EQ(static_cast<ssize_t>(other.size()),
                pwrite(fd, other.data(), other.size(), 0));
      break;
    case grown:
      EXPECT_EQ(static_cast<ssize_t>(more.size()),
                pwrite(fd, more.data(), more.size(), original.size()));
      break;
    }
    close(fd);
    session.type("s");  // scroll on to the end
    int status = session.next_state();
    if (c.detected) {
      EXPECT_TRUE(session.wait_for_next(
          "Error - file f1.txt changed during the comparison\r\n"))
          << session.screen().substr(session.screen().size() - 300);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    } else {
      EXPECT_TRUE(session.wait_for_next("\r\nComparison complete\r\n"));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(session.settings_kept());
  }
}

}  // namespace
