// run/run.h - the run driver: one comparison from start to exit.
#ifndef RUN_RUN_H_
#define RUN_RUN_H_

// Carries out the run for the arguments after the program name and ends the
// process with its exit code; never returns.
[[noreturn]] void run_kesta(int argc, char** argv);

#endif  // RUN_RUN_H_
