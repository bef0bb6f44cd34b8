// tests/document_forms_test.cpp - the built program on the forms a draft
// comes in: one text as plain bytes, UTF-8 with a mark, UTF-16 either way,
// as a .docx or .odt that a word processor wrote, and through a pipe (a
// shell's <(...), /dev/stdin, a FIFO, a terminal) lists the same; the file
// lines of each; the documents it can't read; and no private copy left
// behind, however the run ends.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "reading/test_files.h"
#include "reading/test_zip.h"
#include "tests/program_run.h"
#include "tests/terminal_harness.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The header's file line whose name begins with `name` (or is it, when it
// ends with a blank), without its line end.
std::string file_line(const std::string& listing, const std::string& name) {
  std::size_t at = listing.find("\r\n   " + name);
  if (at == std::string::npos)
    return "";
  at += 2;
  return listing.substr(at, listing.find("\r\n", at) - at);
}

// The length that a file line shows.
long long shown_length(const std::string& line, const std::string& name) {
  return std::stoll(line.substr(3 + name.size()));
}

const char old_text[] =
    "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80 "
    "smile.\r\n\r\nWe used approx. 20 samples.  Then Dr. Jones left.\r\n"
    "A line of the same paragraph.\r\n\r\nThe end is near.  Or is it?\r\n";
const char new_text[] =
    "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80 "
    "grin.\r\n\r\nWe used approx. 20 samples.\r\nA line of the same "
    "paragraph.\r\nOne more line.\r\n\r\nThe end is near.  Or is it?\r\n";

class DocumentFormsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temporary_directory();
    ASSERT_FALSE(dir_.empty());
    write_file(path("old.txt"), old_text);
    write_file(path("new.txt"), new_text);
  }
  void TearDown() override {
    remove_tree(dir_);
  }
  std::string path(const std::string& name) const {
    return dir_ + "/" + name;
  }

  // Runs `script` with bash in the directory, "$0" naming kesta.
  program_result run_script(const std::string& script,
                            std::vector<std::string> environment = {}) {
    program_launch how;
    how.wrapper = {"/bin/bash", "-c", script};
    how.directory = dir_;
    how.output_path = path("out");
    how.environment = std::move(environment);
    return launch_program(how);
  }

  std::string dir_;
};

enum form_kind { plain, marked, utf16_le, utf16_be };

std::string in_form(const std::string& text, form_kind form) {
  switch (form) {
  case plain:
    return text;
  case marked:
    return "\xEF\xBB\xBF" + text;
  case utf16_le:
    return utf16_of(text, 0);
  case utf16_be:
    return utf16_of(text, 1);
  }
  return text;
}

// A terminal that kesta reads as a document: its line discipline passes
// every byte but the end-of-input key, which ends the text.
class document_terminal {
 public:
  document_terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
      std::abort();
    termios settings;
    tcgetattr(slave_, &settings);
    settings.c_lflag = ICANON;
    settings.c_iflag = 0;
    tcsetattr(slave_, TCSANOW, &settings);
    name_ = ttyname(slave_);
  }
  ~document_terminal() {
    close(slave_);
    close(master_);
  }
  const std::string& name() const {
    return name_;
  }
  // Types `text` line by line, then the end of input.
  void type(const std::string& text) const {
    std::string keys = text + "\x04";
    pipe_file::write_all(master_, keys);
  }

 private:
  int master_, slave_;
  std::string name_;
};

TEST_F(DocumentFormsTest, EveryFormOfATextListsTheSame) {
  enum delivery { as_file, substituted, standard_input, fifo, terminal };
  static const struct {
    const char* what;
    form_kind form;
    delivery how;
  } cases[] = {
      {"UTF-8 with a mark", marked, as_file},
      {"UTF-16 LE", utf16_le, as_file},
      {"UTF-16 BE", utf16_be, as_file},
      {"a shell's <(...)", plain, substituted},
      {"UTF-16 through <(...)", utf16_le, substituted},
      {"/dev/stdin, a pipe", plain, standard_input},
      {"a FIFO", plain, fifo},
      {"a terminal", plain, terminal},
  };
  for (const char* option : {"", "-a"}) {
    program_result reference =
        run_script(std::string("exec \"$0\" old.txt new.txt ") + option);
    ASSERT_EQ(0, reference.exit_code) << reference.errors;
    const std::string expected = after_file_lines(read_file(path("out")));
    ASSERT_TRUE(contains(expected, "Changed sentence")) << expected;
    for (int as_f2 = 0; as_f2 < 2; ++as_f2) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (as_f2 ? " as f2 " : " as f1 ") +
                     option);
        const std::string bytes = in_form(as_f2 ? new_text : old_text, c.form);
        write_file(path("form.bin"), bytes);
        const char* other = as_f2 ? "old.txt" : "new.txt";
        std::string name, command;
        switch (c.how) {
        case as_file:
          name = "form.bin";
          break;
        case substituted:
          name = "<(cat form.bin)";
          break;
        case standard_input:
          name = "/dev/stdin";
          command = "cat form.bin | ";
          break;
        case fifo:
          unlink(path("fifo").c_str());
          name = "fifo";
          command = "mkfifo fifo && { cat form.bin >fifo & } && ";
          break;
        case terminal:
          break;
        }
        document_terminal* typed = nullptr;
        if (c.how == terminal) {
          typed = new document_terminal();
          name = typed->name();
        }
        command += std::string("exec \"$0\" ") + (as_f2 ? other : name) + " " +
                   (as_f2 ? name : other) + " " + option;
        program_launch how;
        how.wrapper = {"/bin/bash", "-c", command};
        how.directory = dir_;
        how.output_path = path("out");
        if (typed != nullptr)
          how.while_running = [&] { typed->type(bytes); };
        program_result r = launch_program(how);
        delete typed;
        EXPECT_EQ(0, r.exit_code) << r.errors;
        const std::string listing = read_file(path("out"));
        EXPECT_EQ(expected, after_file_lines(listing));
        // Its own file line: the name as passed (a shell's <(...) passes
        // /dev/fd/N) and the bytes of the file, or those a pipe gave.
        const std::string line =
            file_line(listing, c.how == substituted ? "/dev/fd/" : name);
        ASSERT_FALSE(line.empty()) << listing;
        const std::string shown = line.substr(3, line.find(' ', 3) - 3);
        EXPECT_EQ(static_cast<long long>(bytes.size()),
                  shown_length(line, shown))
            << line;
      }
    }
  }
}

// The documents LibreOffice wrote from tests/documents/report.html, and the
// text they hold, which the office module's tests check.
std::string fixture(const std::string& name) {
  return std::string(KESTA_SOURCE_DIR) + "/tests/documents/" + name;
}

TEST_F(DocumentFormsTest, WordProcessorDocumentsListAsTheTextTheyHold) {
  const std::string text = read_file(fixture("report.docx.txt"));
  ASSERT_EQ(text, read_file(fixture("report.odt.txt")));
  write_file(path("report.txt"), text);
  write_file(path("report.docx"), read_file(fixture("report.docx")));
  write_file(path("report.odt"), read_file(fixture("report.odt")));
  write_file(path("report.utf16"), utf16_of(text, 1));
  // The other document: the report with a sentence changed and one added.
  std::string other = text;
  other.replace(other.find("met in October"), 14, "met in November");
  other += "A closing sentence.\n";
  write_file(path("other.txt"), other);
  static const struct {
    const char* what;
    const char* name;     // as the file line shows it; "" for /dev/fd/N
    const char* command;  // before kesta, or the name that kesta is given
    const char* given;
    const char* bytes_of;  // the file whose bytes the file line counts
  } cases[] = {
      {"a .docx", "report.docx", "", "report.docx", "report.docx"},
      {"an .odt", "report.odt", "", "report.odt", "report.odt"},
      {"UTF-16 text", "report.utf16", "", "report.utf16", "report.utf16"},
      {"a .docx through <(...)", "", "", "<(cat report.docx)", "report.docx"},
      {"an .odt through /dev/stdin", "/dev/stdin", "cat report.odt | ",
       "/dev/stdin", "report.odt"},
      {"a .docx through a FIFO", "fifo",
       "mkfifo fifo && { cat report.docx >fifo & } && ", "fifo", "report.docx"},
  };
  for (const char* option : {"", "-a"}) {
    for (int as_f2 = 0; as_f2 < 2; ++as_f2) {
      const std::string pair = as_f2 ? "other.txt %s" : "%s other.txt";
      auto arguments = [&](const std::string& name) {
        std::string words = pair;
        words.replace(words.find("%s"), 2, name);
        return words + " " + option;
      };
      program_result reference =
          run_script("exec \"$0\" " + arguments("report.txt"));
      ASSERT_EQ(0, reference.exit_code) << reference.errors;
      const std::string expected = after_file_lines(read_file(path("out")));
      ASSERT_TRUE(contains(expected, "Changed sentence")) << expected;
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (as_f2 ? " as f2 " : " as f1 ") +
                     option);
        unlink(path("fifo").c_str());
        program_result r = run_script(std::string(c.command) + "exec \"$0\" " +
                                      arguments(c.given));
        EXPECT_EQ(0, r.exit_code) << r.errors;
        const std::string listing = read_file(path("out"));
        EXPECT_EQ(expected, after_file_lines(listing));
        // The file line is the document's own: the archive's bytes, not
        // those of its text.
        const std::string line = file_line(
            listing, *c.name ? std::string(c.name) + " " : "/dev/fd/");
        ASSERT_FALSE(line.empty()) << listing;
        const std::string shown = line.substr(3, line.find(' ', 3) - 3);
        EXPECT_EQ(static_cast<long long>(read_file(path(c.bytes_of)).size()),
                  shown_length(line, shown))
            << line;
      }
    }
  }
}

// Archives that are not a word processor's document are compared as their
// bytes, as any other file; one that can't be read ends the run.
TEST_F(DocumentFormsTest, OtherArchivesAreBytesAndDamagedOnesEndTheRun) {
  const std::string spreadsheet = zip_archive(
      {{"[Content_Types].xml", "<Types/>"},
       {"xl/workbook.xml", "<workbook>One sheet.  Two.</workbook>"}});
  write_file(path("book.xlsx"), spreadsheet);
  write_file(path("book-copy.xlsx"), spreadsheet);
  write_file(path("book.txt"), spreadsheet);
  const std::string docx = read_file(fixture("report.docx"));
  write_file(path("cut.docx"), docx.substr(0, docx.size() / 2));
  write_file(path("report.docx"), docx);

  program_result r = run_script("exec \"$0\" book.xlsx book.txt -a");
  EXPECT_EQ(0, r.exit_code) << r.errors;
  const std::string as_bytes = after_file_lines(read_file(path("out")));
  EXPECT_TRUE(contains(as_bytes, "Sentences in files are identical"))
      << as_bytes;
  // The entries' names stand in the archive's bytes as they are.
  EXPECT_TRUE(contains(as_bytes, "xl/workbook.xml")) << as_bytes;
  r = run_script("exec \"$0\" <(cat book.xlsx) book-copy.xlsx -a");
  EXPECT_EQ(0, r.exit_code) << r.errors;
  EXPECT_EQ(as_bytes, after_file_lines(read_file(path("out"))));

  static const struct {
    const char* what;
    const char* script;
    const char* name;
  } damaged[] = {
      {"as f1", "exec \"$0\" cut.docx report.docx", "cut.docx"},
      {"as f2", "exec \"$0\" report.docx cut.docx", "cut.docx"},
      {"through a pipe", "cat cut.docx | exec \"$0\" report.docx /dev/stdin",
       "/dev/stdin"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.what);
    r = run_script(c.script);
    EXPECT_EQ(1, r.exit_code);
    const std::string message =
        "Error - file " + std::string(c.name) + " is a damaged document";
    EXPECT_TRUE(contains(r.errors, "\n" + message + "\n")) << r.errors;
    const std::string listing = read_file(path("out"));
    EXPECT_TRUE(ends_with(listing, "\r\n" + message + "\r\n"));
    EXPECT_FALSE(file_line(listing, std::string(c.name) + " ").empty())
        << listing;
  }
}

// A pipe's length is known once it is read, and its time is when: its file
// line comes then, after the header's date line as always.
TEST_F(DocumentFormsTest, PipeShowsTheBytesItGaveAndWhenTheyWereRead) {
  const std::time_t before = std::time(nullptr);
  program_result r = run_script("exec \"$0\" <(cat old.txt) new.txt");
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(0, r.exit_code) << r.errors;
  const std::string listing = read_file(path("out"));
  const std::string line = file_line(listing, "/dev/fd/");
  ASSERT_FALSE(line.empty()) << listing;
  auto fields = [](std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char text[40];
    std::snprintf(text, sizeof text, "  %2d-%02d-%02d  %2d:%02d%c",
                  t.tm_mon + 1, t.tm_mday, t.tm_year, (t.tm_hour + 11) % 12 + 1,
                  t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
    return std::string(text);
  };
  const std::string end = line.substr(line.size() - fields(before).size());
  EXPECT_TRUE(end == fields(before) || end == fields(after)) << line;
  EXPECT_EQ(static_cast<long long>(sizeof old_text - 1),
            std::stoll(line.substr(line.find(' ', 4))));
  EXPECT_LT(listing.find("\r\nCompare files:\r\n"), listing.find(line));
}

TEST_F(DocumentFormsTest, OldOrProtectedDocumentEndsTheRunWithItsMessage) {
  // The start of every old binary word processor document, and of every
  // password-protected Word document.
  write_file(path("old.doc"),
             std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                 std::string(1016, '\0'));
  // What LibreOffice wrote: a .doc, and an .odt saved with a password.
  write_file(path("written.doc"), read_file(fixture("refused/old.doc")));
  write_file(path("protected.odt"),
             read_file(fixture("refused/protected.odt")));
  static const struct {
    const char* what;
    const char* script;
    const char* name;
    bool first;  // the document that fails is f1
  } cases[] = {
      {"as f1", "exec \"$0\" old.doc new.txt", "old.doc", true},
      {"as f2", "exec \"$0\" new.txt old.doc", "old.doc", false},
      {"through a pipe", "cat old.doc | exec \"$0\" new.txt /dev/stdin",
       "/dev/stdin", false},
      {"a .doc", "exec \"$0\" written.doc new.txt", "written.doc", true},
      {"a protected .odt", "exec \"$0\" new.txt protected.odt", "protected.odt",
       false},
      {"a protected .odt through a pipe",
       "exec \"$0\" <(cat protected.odt) new.txt", "/dev/fd/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program_result r = run_script(c.script);
    EXPECT_EQ(1, r.exit_code);
    const std::string listing = read_file(path("out"));
    // Its file line is out before it is read (a pipe's once it is read);
    // f2 is never opened after f1 fails.
    const std::string line =
        file_line(listing, std::string(c.name) + (c.name[0] == '/' ? "" : " "));
    ASSERT_FALSE(line.empty()) << listing;
    const std::string message =
        "Error - file " + line.substr(3, line.find(' ', 3) - 3) +
        " is an old or protected document; save it as .docx, .odt or text";
    EXPECT_TRUE(contains(r.errors, "\n" + message + "\n")) << r.errors;
    EXPECT_TRUE(ends_with(listing, "\r\n" + message + "\r\n"));
    EXPECT_EQ(c.first, file_line(listing, "new.txt ").empty()) << listing;
    EXPECT_FALSE(contains(listing, "Comparison complete"));
  }
}

TEST_F(DocumentFormsTest, MessageShowsControlBytesOfTheNameAsQuestionMarks) {
  const std::string name = "old\tversion\x1b.doc";
  write_file(path(name), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  terminal_options options;
  options.arguments = {name, "new.txt"};
  options.directory = dir_;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  const int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_TRUE(contains(run.screen(),
                       "\r\nError - file old?version?.doc is an old or "
                       "protected document; save it as .docx, .odt or text"))
      << run.screen();
}

// The FIFO is opened at once and waited on, with the status line saying
// so, until a writer comes; then the run goes on.
TEST_F(DocumentFormsTest, FifoIsWaitedOnUntilAWriterComes) {
  ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0600));
  terminal_options options;
  options.arguments = {"fifo", "new.txt"};
  options.directory = dir_;
  options.output_path = path("out");
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  ASSERT_NE(std::string::npos, run.wait_for("Reading file fifo"))
      << run.screen();
  int writer = open(path("fifo").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  pipe_file::write_all(writer, old_text);
  close(writer);
  const int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  program_result reference = run_program({"old.txt", "new.txt"}, dir_);
  EXPECT_EQ(after_file_lines(reference.output),
            after_file_lines(read_file(path("out"))));
}

// kesta /dev/stdin at the keyboard that the pager reads: the text is typed
// as anywhere else, shown as it is typed and ended by Ctrl-D, and the pager
// has its single keys afterwards.
TEST_F(DocumentFormsTest, TextTypedAtThePagersKeyboardEndsWithCtrlD) {
  write_file(path("old.txt"), "Typed here.  Second line.\n");
  terminal_options options;
  options.arguments = {"/dev/stdin", "new.txt"};
  options.directory = dir_;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  ASSERT_NE(std::string::npos, run.wait_for("Reading file /dev/stdin"))
      << run.screen();
  run.type("Typed here.  Second line.\n");
  ASSERT_NE(std::string::npos, run.wait_for("Typed here.  Second line."))
      << "no echo: " << run.screen();
  run.type("\x04");
  const int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(run.settings_kept());
  program_result reference = run_program({"old.txt", "new.txt"}, dir_);
  const std::string body = after_file_lines(reference.output);
  ASSERT_TRUE(contains(body, "Changed sentences 1-2")) << body;
  EXPECT_TRUE(contains(run.screen(), "\r\nChanged sentences 1-2\r\n"))
      << run.screen();
  EXPECT_TRUE(contains(run.screen(), "   /dev/stdin         26  "))
      << run.screen();
}

// Files in the temporary directory, "." and ".." apart.
int entries_in(const std::string& directory) {
  int count = 0;
  DIR* d = opendir(directory.c_str());
  if (d == nullptr)
    return -1;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    count += name != "." && name != "..";
  }
  closedir(d);
  return count;
}

// A process, other than this one, that has a file of `directory` open.
pid_t holder_of_file_in(const std::string& directory) {
  DIR* processes = opendir("/proc");
  pid_t found = 0;
  while (dirent* p = found == 0 ? readdir(processes) : nullptr) {
    pid_t pid = std::atoi(p->d_name);
    if (pid <= 0 || pid == getpid())
      continue;
    const std::string fds = "/proc/" + std::string(p->d_name) + "/fd";
    DIR* d = opendir(fds.c_str());
    if (d == nullptr)
      continue;
    while (dirent* f = readdir(d)) {
      char target[4096];
      ssize_t n =
          readlink((fds + "/" + f->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n))
                           .rfind(directory + "/", 0) == 0) {
        found = pid;
        break;
      }
    }
    closedir(d);
  }
  closedir(processes);
  return found;
}

TEST_F(DocumentFormsTest, NoPrivateCopyIsLeftBehindHoweverTheRunEnds) {
  const std::string tmp = path("tmp");
  ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
  write_file(path("utf16.txt"), utf16_of(old_text, 0));
  const std::string docx = read_file(fixture("report.docx"));
  write_file(path("report.docx"), docx);
  write_file(path("cut.docx"), docx.substr(0, docx.size() - 100));
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin",
                                                "TMPDIR=" + tmp};
  static const struct {
    const char* what;
    const char* script;
    int exit_code;
  } ends[] = {
      {"a normal end", "exec \"$0\" <(cat old.txt) utf16.txt", 0},
      {"an error once both are copied",
       "exec \"$0\" utf16.txt <(printf '\\320\\317\\021\\340\\241"
       "\\261\\032\\341')",
       1},
      {"an error after a copy", "exec \"$0\" utf16.txt missing.txt", 1},
      {"a .docx", "exec \"$0\" <(cat report.docx) report.docx", 0},
      {"a damaged .docx", "exec \"$0\" report.docx <(cat cut.docx)", 1},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.what);
    program_result r = run_script(e.script, environment);
    EXPECT_EQ(e.exit_code, r.exit_code) << r.errors;
    EXPECT_EQ(0, entries_in(tmp));
  }
  // A pipe whose writer sends the text and then a space now and then, until
  // its reader goes: the copy is open, unnamed, when the signal comes.
  for (int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    program_launch how;
    how.wrapper = {"/bin/bash", "-c",
                   "exec \"$0\" <(cat old.txt; while printf ' '; do sleep 0.1; "
                   "done) new.txt"};
    how.directory = dir_;
    how.output_path = path("out");
    how.environment = environment;
    int entries_while_open = -1;
    bool seen_open = false;
    how.while_running = [&] {
      pid_t kesta = 0;
      for (int i = 0; i < 500 && kesta == 0; ++i) {
        kesta = holder_of_file_in(tmp);
        if (kesta == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      seen_open = kesta != 0;
      entries_while_open = entries_in(tmp);
      if (kesta != 0)
        kill(kesta, signal_number);
    };
    program_result r = launch_program(how);
    EXPECT_TRUE(seen_open);
    EXPECT_EQ(0, entries_while_open);
    EXPECT_EQ(signal_number, r.signal);
    EXPECT_EQ(0, entries_in(tmp));
  }
}

// A private copy is no memory of the run's: a pipe of 8 MB is compared in
// about the memory of the same text from a file.
TEST_F(DocumentFormsTest, PipedDocumentsCompareInFlatMemory) {
  {
    std::string big_old, big_new;
    for (int i = 1; i <= 16000; ++i) {
      std::string filler(480, 'x');
      big_old += "Old sentence " + std::to_string(i) + " " + filler + ".\n";
      big_new += "New sentence " + std::to_string(i) + " " + filler + ".\n";
    }
    write_file(path("big_old.txt"), big_old);
    write_file(path("big_new.txt"), big_new);
  }
  // A run's peak counts what it had before its exec, this test's memory:
  // the listings are read only once both have run.
  program_result from_files = run_script("exec \"$0\" big_old.txt big_new.txt");
  ASSERT_EQ(0, from_files.exit_code) << from_files.errors;
  rename(path("out").c_str(), path("out-files").c_str());
  program_result from_pipes =
      run_script("exec \"$0\" <(cat big_old.txt) <(cat big_new.txt)");
  ASSERT_EQ(0, from_pipes.exit_code) << from_pipes.errors;
  if (!sanitized) {
    EXPECT_LT(from_pipes.peak_kb, from_files.peak_kb + 1024)
        << "from files " << from_files.peak_kb << " KB";
  }
  EXPECT_EQ(after_file_lines(read_file(path("out-files"))),
            after_file_lines(read_file(path("out"))));
}

}  // namespace
