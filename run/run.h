// run/run.h - the run driver: one comparison from start to exit.
#ifndef RUN_RUN_H_
#define RUN_RUN_H_

#include "compare/alignment.h"

// Carries out the run for the arguments after the program name and ends the
// process with its exit code; never returns. Every match run goes to
// `matches` in file order: the shared start (perhaps empty) first, then the
// alignment's, and the shared end (perhaps empty) last. The program hands
// them to the listing (listing_matches).
[[noreturn]] void run_kesta(int argc, char** argv, const match_sink& matches);

#endif  // RUN_RUN_H_
