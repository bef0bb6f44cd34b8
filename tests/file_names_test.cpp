// tests/file_names_test.cpp - a file name's line feed or carriage return
// can't break the header's file line on the screen; a file keeps the name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/program_run.h"
#include "tests/terminal_harness.h"

TEST(FileNamesTest, LineEndsOfANameShowAsQuestionMarksInTheFileLine) {
  const std::string name = "two\nlines\r.txt";
  std::string dir = make_temporary_directory();
  write_file(dir + "/" + name, "One sentence.\n");
  write_file(dir + "/f2.txt", "One sentence.  Two.\n");

  terminal_options options;
  options.arguments = {name, "f2.txt"};
  options.directory = dir;
  terminal_run run(options);
  ASSERT_TRUE(run.started());
  const int status = run.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(std::string::npos, run.screen().find("\r\n   two?lines?.txt  "))
      << run.screen();

  // Redirected, the name goes out as it is (its line feed a line end, as
  // every line feed of the listing is).
  program_result r = run_program({name, "f2.txt"}, dir);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.output.find("\r\n   two\r\nlines\r.txt  "))
      << r.output;
  remove_tree(dir);
}
