// run/end_run.h - the one way a run ends, whatever ends it.
#ifndef RUN_END_RUN_H_
#define RUN_END_RUN_H_

// Ends the run with `exit_code` and never returns, in this order:
//   1. what standard output still holds is written out, unchecked (a failure
//      there changes neither a message nor the exit code);
//   2. the terminal is given back: console text still held back, normal
//      video, the user's settings (console_close);
//   3. the process exits.
// Standard output comes first because in console mode both reach the same
// screen, and nothing of the run may reach it once the shell has it back.
// Every end of a run comes here: the completed comparison (after its own
// checked write-out), a help screen, a quit at the pager, and fatal_error.
// Only a signal, or a closed pipe, ends the run otherwise: through
// console_end_by_signal, which is safe in a handler.
[[noreturn]] void end_run(int exit_code);

#endif  // RUN_END_RUN_H_
