// run/end_run.cpp - how a run ends, unless a signal ends it.
#include "run/end_run.h"

#include <cstdlib>

#include "screen/console/console.h"
#include "screen/standard_output.h"

void end_run(int exit_code) {
  write_out_standard_output();
  console_close();
  std::exit(exit_code);
}
