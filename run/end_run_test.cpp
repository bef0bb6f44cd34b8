// run/end_run_test.cpp - the one end of a run: standard output written out
// before the terminal is given back, and the exit code passed on.
#include "run/end_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "screen/console/console.h"
#include "screen/console/console_fake.h"
#include "screen/standard_output.h"
#include "screen/stdout_capture.h"

namespace {

TEST(EndRunTest, WritesOutStandardOutputThenGivesTheTerminalBack) {
  for (int exit_code : {0, 1}) {
    SCOPED_TRACE(exit_code);
    EXPECT_EXIT(
        {
          set_up_standard_output_for_tests();  // fully buffered
          flush_standard_output();
          fake_console_reset();
          fake_console_record_close();
          // Standard output and the console on one stream, so that their
          // order shows.
          dup2(2, 1);
          write_standard_output("last line\n");  // still in the buffer
          console_write("on screen\r\n");
          end_run(exit_code);
        },
        testing::ExitedWithCode(exit_code),
        "^on screen\r\nlast line\r\n<close>$");
  }
}

}  // namespace
