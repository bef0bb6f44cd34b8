// tests/difftool_test.cpp - kesta as git's difftool, by the recipes that
// README.md and kesta.doc give: git runs them on a throwaway repository,
// without a terminal, its standard output (the listings) to a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/terminal_harness.h"

extern char** environ;

namespace {

// The recipes as the documents give them; kesta is found on PATH, as a
// user's installed one would be.
const char plain_tool[] =
    "git config --global difftool.kesta.cmd 'kesta \"$LOCAL\" \"$REMOTE\"'";
const char default_tool[] = "git config --global diff.tool kesta";
// "./" before a name that begins with "-", and before no other: git's own
// copies of old versions have absolute names.
const char guarded_tool[] =
    "git config --global difftool.kesta.cmd '\n"
    "    case $LOCAL in -*) LOCAL=./$LOCAL;; esac;\n"
    "    case $REMOTE in -*) REMOTE=./$REMOTE;; esac;\n"
    "    kesta \"$LOCAL\" \"$REMOTE\"'";

std::string directory_of(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// git's absolute name, or "" when it is not on PATH.
std::string find_git() {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (dir.empty())
      continue;
    std::string candidate = dir + "/git";
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

// Runs of white space as one space: the documents break a long command
// across lines, and git runs a tool's command as words.
std::string words_of(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

// Two commits and a changed work tree, one file of which has a name that
// kesta would take for an option.
class DifftoolTest : public testing::Test {
 protected:
  void SetUp() override {
    git_ = find_git();
    if (git_.empty())
      GTEST_SKIP() << "git is not installed";
    scratch_ = make_temporary_directory();
    ASSERT_FALSE(scratch_.empty());
    repository_ = scratch_ + "/drafts";
    home_ = scratch_ + "/home";
    ASSERT_EQ(0, mkdir(repository_.c_str(), 0755));
    ASSERT_EQ(0, mkdir(home_.c_str(), 0755));
    write_file(repository_ + "/notes.txt",
               "The plan is short.  It has two steps.\n");
    write_file(repository_ + "/-draft.txt", "First draft.\n");
    shell(
        "git init -q && git config user.name Tester &&"
        " git config user.email tester@example.invalid &&"
        " git config commit.gpgsign false && git add -A &&"
        " git commit -q -m one");
    write_file(repository_ + "/notes.txt",
               "The plan is short.  It has three steps.\n");
    write_file(repository_ + "/-draft.txt", "Second draft.\n");
    shell("git commit -q -a -m two");
    write_file(repository_ + "/notes.txt",
               "The plan is short.  It has four steps.\n");
    write_file(repository_ + "/-draft.txt", "Third draft.\n");
  }

  void TearDown() override {
    if (!scratch_.empty())
      remove_tree(scratch_);
  }

  // Runs `command` with sh in the repository, in a new session and with an
  // environment of the test's own: no system or user configuration of git,
  // no GIT_ variable of the caller, the built kesta first on PATH. Returns
  // what standard output received; standard error goes to *errors.
  std::string shell(const std::string& command, std::string* errors = nullptr,
                    int* exit_code = nullptr) {
    program_launch how;
    // The command runs kesta itself, by name; the path that launch_program
    // adds after the wrapper is the command's $1, unused.
    how.wrapper = {"/bin/sh", "-c", command, "sh"};
    how.directory = repository_;
    how.output_path = scratch_ + "/out";
    for (char** e = environ; *e != nullptr; ++e) {
      std::string variable = *e;
      if (variable.rfind("GIT_", 0) == 0 || variable.rfind("HOME=", 0) == 0 ||
          variable.rfind("PATH=", 0) == 0 || variable.rfind("LC_", 0) == 0 ||
          variable.rfind("LANG", 0) == 0) {
        continue;
      }
      how.environment.push_back(variable);
    }
    const char* path = std::getenv("PATH");
    how.environment.push_back("PATH=" + directory_of(KESTA_BINARY) + ":" +
                              directory_of(git_) + ":" +
                              (path != nullptr ? path : "/usr/bin:/bin"));
    how.environment.push_back("HOME=" + home_);
    how.environment.push_back("GIT_CONFIG_NOSYSTEM=1");
    how.environment.push_back("LC_ALL=C");
    program_result r = launch_program(how);
    EXPECT_FALSE(r.hung) << command;
    if (exit_code != nullptr) {
      *exit_code = r.exit_code;
    } else {
      EXPECT_EQ(0, r.exit_code) << command << "\n" << r.errors;
    }
    if (errors != nullptr)
      *errors = r.errors;
    return read_file(how.output_path);
  }

  std::string git_, scratch_, repository_, home_;
};

// The entries of the listings, as kesta writes them to a file.
const char notes_two_to_three[] =
    "\r\nChanged sentence 2\r\n   It has two steps.\r\nTo\r\n"
    "   It has three steps.\r\n\r\nComparison complete\r\n";
const char notes_three_to_four[] =
    "\r\nChanged sentence 2\r\n   It has three steps.\r\nTo\r\n"
    "   It has four steps.\r\n\r\nComparison complete\r\n";
const char notes_four_to_three[] =
    "\r\nChanged sentence 2\r\n   It has four steps.\r\nTo\r\n"
    "   It has three steps.\r\n\r\nComparison complete\r\n";
const char draft_first_to_second[] =
    "\r\nChanged sentence 1\r\n   First draft.\r\nTo\r\n"
    "   Second draft.\r\n\r\nComparison complete\r\n";
const char draft_second_to_third[] =
    "\r\nChanged sentence 1\r\n   Second draft.\r\nTo\r\n"
    "   Third draft.\r\n\r\nComparison complete\r\n";
const char draft_third_to_second[] =
    "\r\nChanged sentence 1\r\n   Third draft.\r\nTo\r\n"
    "   Second draft.\r\n\r\nComparison complete\r\n";
const char dash_name_error[] = "Error - argument '-draft.txt' is invalid";

TEST_F(DifftoolTest, RecipesListEachChangedFile) {
  static const struct {
    const char* name;
    std::string command;
    std::vector<std::string> listed;      // in this order
    std::vector<std::string> not_listed;  // nowhere in the listings
  } cases[] = {
      {"-x, two commits: git's copies have absolute names",
       "git difftool -y -x kesta HEAD~1 HEAD",
       {"\r\nCompare files:\r\n   /", draft_first_to_second,
        "\r\nCompare files:\r\n   /", notes_two_to_three},
       {"Error - "}},
      {"-x, the work tree: a name that begins with \"-\" is an option",
       "git difftool -y -x kesta",
       {dash_name_error, "\r\n   notes.txt ", notes_three_to_four},
       {"Second draft."}},
      {"-x with an option for kesta",
       "git difftool -y -x 'kesta -o' HEAD~1 HEAD",
       {"\r\n  >First draft.\r\nTo\r\n  >Second draft.\r\n",
        "\r\n  >It has two steps.\r\nTo\r\n  >It has three steps.\r\n"},
       {"Error - "}},
      {"the tool named once",
       std::string(plain_tool) + " && git difftool -y -t kesta HEAD~1 HEAD",
       {draft_first_to_second, notes_two_to_three},
       {"Error - "}},
      {"the tool as git's default",
       std::string(plain_tool) + " && " + default_tool +
           " && git difftool -y HEAD~1 HEAD",
       {draft_first_to_second, notes_two_to_three},
       {"Error - "}},
      {"the guarded tool, the work tree",
       std::string(guarded_tool) + " && git difftool -y -t kesta",
       {"\r\n   ./-draft.txt ", draft_second_to_third, "\r\n   notes.txt ",
        notes_three_to_four},
       {"Error - ", "\r\n   .//"}},
      {"the guarded tool, the work tree as the old side",
       std::string(guarded_tool) + " && git difftool -y -t kesta -R",
       {"\r\nCompare files:\r\n   ./-draft.txt ", draft_third_to_second,
        "\r\nCompare files:\r\n   notes.txt ", notes_four_to_three},
       {"Error - ", "\r\n   .//"}},
      {"the guarded tool, two commits",
       std::string(guarded_tool) + " && git difftool -y -t kesta HEAD~1 HEAD",
       {draft_first_to_second, notes_two_to_three},
       {"Error - ", "\r\n   ./"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    std::string listings = shell(c.command, &errors);
    std::size_t at = 0;
    for (const auto& part : c.listed) {
      std::size_t found = listings.find(part, at);
      if (found == std::string::npos) {
        ADD_FAILURE() << "missing, or out of order: " << part << "\nin:\n"
                      << listings << errors;
        break;
      }
      at = found + part.size();
    }
    for (const auto& part : c.not_listed) {
      EXPECT_EQ(std::string::npos, listings.find(part)) << listings;
    }
    // One listing per changed file, all written to git's standard output.
    int completed = count_of(listings, "\r\nComparison complete\r\n");
    int failed = count_of(listings, "Error - ");
    EXPECT_EQ(2, completed + failed) << listings;
  }
}

TEST_F(DifftoolTest, DirectoryDiffPassesFoldersThatKestaDoesNotCompare) {
  std::string errors;
  int exit_code = 0;
  std::string listings =
      shell("git difftool -y -d -x kesta HEAD~1 HEAD", &errors, &exit_code);
  std::size_t at = listings.find("Error - file /");
  ASSERT_NE(std::string::npos, at) << listings << errors;
  std::size_t end = listings.find("\r\n", at);
  ASSERT_NE(std::string::npos, end);
  std::string message = listings.substr(at, end - at);
  EXPECT_EQ("/ is a folder, not a document", message.substr(message.rfind('/')))
      << message;
  EXPECT_EQ(std::string::npos, listings.find("Comparison complete"));
}

TEST(DifftoolDocumentsTest, RecipesAreTheTestedOnes) {
  static const char* const documents[] = {"README.md", "kesta.doc"};
  static const char* const recipes[] = {plain_tool,
                                        default_tool,
                                        guarded_tool,
                                        "git difftool -x kesta",
                                        "git difftool -y -x kesta HEAD~1 HEAD",
                                        "git difftool -x 'kesta -o'",
                                        "--dir-diff"};
  for (const char* document : documents) {
    std::string text =
        words_of(read_file(std::string(KESTA_SOURCE_DIR) + "/" + document));
    ASSERT_FALSE(text.empty()) << document;
    for (const char* recipe : recipes) {
      EXPECT_NE(std::string::npos, text.find(words_of(recipe)))
          << document << " lacks: " << recipe;
    }
  }
}

}  // namespace
