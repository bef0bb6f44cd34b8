// run/fatal_error.cpp - ends a run in error; none of its writes is checked, so
// a failing output can never lead back here.
#include "run/fatal_error.h"

#include "run/end_run.h"
#include "run/help.h"
#include "run/run_state.h"
#include "screen/console/console.h"
#include "screen/standard_output.h"
#include "screen/status_line.h"

void fatal_error(const std::string& message, bool show_usage) {
  show_status("");
  console_putc(7);
  // The message may hold a file name or an argument: any bytes at all.
  console_write("\r\n");
  console_write_text(message.c_str());
  console_write("\r\n");
  if (!console_mode) {
    write_standard_output_unchecked(message.c_str());
    write_standard_output_unchecked("\n");
  }
  if (show_usage)
    show_help(1);
  end_run(1);
}
