// tests/documents_test.cpp - runs on real documents: the header, the closing
// lines, options among the names, documents that can't be read, and an
// output device that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "tests/program_run.h"

namespace {

class DocumentsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temporary_directory();
    write_file(dir_ + "/one.txt", "First sentence.  Second one.\n");
    write_file(dir_ + "/same.txt", "First sentence.\nSecond one.\n");
  }
  void TearDown() override {
    remove_tree(dir_);
  }
  std::string dir_;
};

TEST_F(DocumentsTest, HeaderThenIdenticalClosingLine) {
  program_result r = run_program({"one.txt", "same.txt"}, dir_);
  EXPECT_EQ(0, r.exit_code);
  static const std::regex listing(
      "\r\nKESTA version 1\\.2[^\r\n]*\r\n"
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\r\n"
      "\r\nCompare files:\r\n"
      "   one.txt   [^\r\n]*\r\n"
      "   same.txt  [^\r\n]*\r\n"
      "\r\nSentences in files are identical\r\n");
  EXPECT_TRUE(std::regex_match(r.output, listing)) << r.output;
  EXPECT_EQ("", r.errors);
}

// The header's date is the local time of the run, in the zone the run is
// given, each field padded as the listing always had it.
TEST_F(DocumentsTest, HeaderDateIsTheRunsLocalTime) {
  const char* const zones[] = {"UTC0", "XST-13:45", "YST11"};
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    program_launch how;
    how.arguments = {"one.txt", "same.txt"};
    how.directory = dir_;
    how.output_path = dir_ + "/listing.txt";
    how.environment = {std::string("TZ=") + zone};
    const std::time_t before = std::time(nullptr);
    program_result r = launch_program(how);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(0, r.exit_code);
    const std::string output = read_file(how.output_path);
    const std::size_t start = output.find("\r\n", 2) + 2;
    const std::string shown =
        output.substr(start, output.find("\r\n", start) - start);
    const char* saved = std::getenv("TZ");
    const std::string saved_zone = saved != nullptr ? saved : "";
    setenv("TZ", zone, 1);
    tzset();
    std::vector<std::string> expected;
    for (std::time_t t = before; t <= after; ++t) {
      std::tm local{};
      localtime_r(&t, &local);
      char text[64];
      std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
      expected.push_back(text);
    }
    if (saved != nullptr)
      setenv("TZ", saved_zone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    bool found = false;
    for (const std::string& e : expected)
      found = found || e == shown;
    EXPECT_TRUE(found) << shown << " not " << expected.front();
  }
}

TEST_F(DocumentsTest, OptionsMayBeRepeatedAndStandBetweenNames) {
  program_result r =
      run_program({"-a", "one.txt", "-a", "-e", "same.txt", "-o", "-a"}, dir_);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.output.find("\r\nSentences in files are"));
}

TEST_F(DocumentsTest, DocumentThatCannotBeReadEndsRunAfterHeader) {
  ASSERT_TRUE(make_socket_file(dir_ + "/socket"));
  ASSERT_EQ(0, mkdir((dir_ + "/folder").c_str(), 0755));
  static const struct {
    const char* bad;
    const char* message;  // after "Error - file NAME "
  } cases[] = {{"missing.txt", "wasn't found"},
               {"socket", "wasn't found"},
               {"folder", "is a folder, not a document"}};
  for (const auto& c : cases) {
    const char* bad = c.bad;
    SCOPED_TRACE(bad);
    program_result r = run_program({"one.txt", bad}, dir_);
    EXPECT_EQ(1, r.exit_code);
    std::string message = "Error - file " + std::string(bad) + " " + c.message;
    // f1's file line is out before f2 is opened; the message is last.
    EXPECT_NE(std::string::npos, r.output.find("\r\n   one.txt "));
    std::string tail = message + "\r\n";
    ASSERT_GE(r.output.size(), tail.size());
    EXPECT_EQ(tail, r.output.substr(r.output.size() - tail.size()));
    EXPECT_NE(std::string::npos, r.errors.find("\n" + message + "\n"));
  }
}

TEST_F(DocumentsTest, FullDeviceEndsWithOutputError) {
  program_result r = run_program({"one.txt", "same.txt"}, dir_, "/dev/full");
  EXPECT_EQ(1, r.exit_code);
  // /dev/full is a character device: console mode, so the message is shown
  // on the console only.
  EXPECT_NE(std::string::npos,
            r.errors.find("Error - output failed, disk probably full"));
}

}  // namespace
