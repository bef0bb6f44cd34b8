// tests/command_line_test.cpp - the command line, the help screens, errors
// and the header, checked on the built program without a terminal (its
// console is then standard error, as plain text).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/program_run.h"

namespace {

// Runs the built program with one argument list at a time and compares its exit code, standard
// output and standard error with exact texts. Each run here ends with exit code 1, the help
// screens included. What goes to standard error passes through after_banner, which checks and
// strips the opening, so that the remainder can be compared with usage_text or taken apart line by
// line. A wrong opening comes back as "" and so fails the same comparison.
const char usage_text[] =
    "   KESTA lists the differences between two English documents (text, "
    ".docx or\n"
    "   .odt) sentence by sentence.  Invoke via:\n"
    "        kesta  f1  f2  options\n"
    "\n"
    "   Changes to file f1 to make file f2 are listed.  The options are:\n"
    "        -a     list all sentences\n"
    "        -o     list one sentence per line\n"
    "        -e     empty lines in the input file don't indicate sentence "
    "ends\n"
    "        >f3    put difference listing in file f3\n"
    "\n"
    "   The following example compares two files, lists all sentences (one "
    "per\n"
    "   line), and puts the difference listing in file doc2.dif:\n"
    "        kesta  drafts/doc1.docx  drafts/doc2.docx  -a  -o  >doc2.dif\n"
    "\n"
    "   File kesta.doc contains documentation for KESTA.  You can display it "
    "by\n"
    "   typing 'more <kesta.doc' or print it by typing 'lpr kesta.doc'.\n";

// A screen opens with an empty line, the banner centred on 80 columns and an
// empty line; returns the rest, or "" when the opening is wrong.
std::string after_banner(const std::string& screen) {
  // Group 1 takes the blanks and group 2 the banner from its K on, so that their lengths can be
  // checked apart.
  static const std::regex opening("^\n( *)(KESTA version 1\\.2[^\n]*)\n\n");
  std::smatch m;
  if (!std::regex_search(screen, m, opening))
    return "";
  std::size_t banner_length = m[2].length();
  // Must come before the subtraction below: the lengths are unsigned, and 80 less a longer banner
  // would wrap to a huge number.
  if (banner_length > 80)
    return "";
  // The division rounds down, so an odd blank is left over on the right: a banner of 51 characters
  // needs (80 - 51) / 2 = 14 blanks before it.
  if (static_cast<std::size_t>(m[1].length()) != (80 - banner_length) / 2) {
    return "";
  }
  return m.suffix();
}

TEST(CommandLineTest, UsageRequestShowsUsageScreenOnly) {
  // The question mark counts in the first argument only, bare or after "-" or "/", and whatever
  // follows is ignored, even the invalid "-x". As a later argument it is an error, which the cases
  // of ArgumentErrorsEndWithMessageAndUsage show.
  static const std::vector<std::vector<std::string>> requests = {
      {"?"},       {"?x"}, {"-?"}, {"/?"}, {"-?abc"}, {"?", "a", "b", "c"},
      {"/?", "-x"}};
  for (const auto& arguments : requests) {
    SCOPED_TRACE(arguments[0]);
    program_result r = run_program(arguments);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("", r.output);
    EXPECT_EQ(usage_text, after_banner(r.errors));
  }
}

TEST(CommandLineTest, NoArgumentsShowsInformationScreen) {
  program_result r = run_program({});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.output);
  std::string body = after_banner(r.errors);
  ASSERT_NE("", body);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text that a line feed ends becomes a line. For "ab\ncd\n" start goes 0, 3, 6 and ends at
  // the size; without the last line feed it would stop at 3, short of the size 5.
  for (std::size_t end; (end = body.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(body.substr(start, end - start));
  }
  EXPECT_EQ(start, body.size()) << "the screen ends with a line end";
  // Fatal, because the checks below index up to lines[20].
  ASSERT_EQ(21u, lines.size());
  // What the program reads, and what it doesn't.
  static const char* const opening[] = {
      "KESTA lists the differences between two English documents sentence by",
      "sentence.  KESTA finds all possible matching sentences and never gets "
      "confused",
      "or unsynchronized.  It reads plain text (also UTF-16), and .docx and "
      ".odt",
      "documents directly: their text as the writer reads it, with tracked "
      "changes",
      "accepted.  Other documents (.doc, .rtf, .pdf) must be saved as one of "
      "these",
      "first; most word processors can save a document as .docx or as plain "
      "text.",
  };
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(opening[i], lines[i]);
  EXPECT_EQ("To learn how to use KESTA, type 'kesta ?'.", lines[20]);
  for (int empty : {6, 13, 16, 19})
    EXPECT_EQ("", lines[empty]);
  for (int indented : {12, 15}) {
    EXPECT_EQ("      ", lines[indented].substr(0, 6));
    EXPECT_NE(' ', lines[indented][6]);
  }
  for (const auto& line : lines)
    EXPECT_LT(line.size(), 80u) << line;
}

TEST(CommandLineTest, ArgumentErrorsEndWithMessageAndUsage) {
  // Arguments are judged from left to right and the first error wins: a third name before "-x" is
  // reported as such, "-x" before the third name as invalid. Too few names can be told only at the
  // end. Options are case-sensitive and can't be joined, as "-A" and "-ao" show.
  static const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"a", "b", "?"}, "Error - more than two file names specified"},
      {{"a", "-?"}, "Error - argument '-?' is invalid"},
      {{"-A", "a", "b"}, "Error - argument '-A' is invalid"},
      {{"-ao", "a", "b"}, "Error - argument '-ao' is invalid"},
      {{"-", "a", "b"}, "Error - argument '-' is invalid"},
      {{"--a", "a", "b"}, "Error - argument '--a' is invalid"},
      {{"a", "b", "c", "-x"}, "Error - more than two file names specified"},
      {{"a", "-x", "b", "c"}, "Error - argument '-x' is invalid"},
      {{"-a"}, "Error - less than two file names specified"},
      {{"-a", "-o", "-e"}, "Error - less than two file names specified"},
      {{"a"}, "Error - less than two file names specified"},
      {{"/a"}, "Error - less than two file names specified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    program_result r = run_program(c.arguments);
    EXPECT_EQ(1, r.exit_code);
    // Redirected output gets the message as its last line, ended by 13 10.
    EXPECT_EQ(std::string(c.message) + "\r\n", r.output);
    std::string opening = "\n" + std::string(c.message) + "\n";
    // Fatal, because substr below throws when the text is shorter than the opening it skips.
    ASSERT_EQ(opening, r.errors.substr(0, opening.size()));
    EXPECT_EQ(usage_text, after_banner(r.errors.substr(opening.size())));
  }
}

TEST(CommandLineTest, LongArgumentIsQuotedWhole) {
  // With 5001 characters in the argument, the expected output is 18 + 5001 + 12 characters and the
  // line end, so a message cut at any length fails.
  std::string argument = "-" + std::string(5000, 'x');
  program_result r = run_program({argument, "a", "b"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("Error - argument '" + argument + "' is invalid\r\n", r.output);
}

}  // namespace
