// run/help.h - the usage and information screens.
#ifndef RUN_HELP_H_
#define RUN_HELP_H_

// The banner that heads the listing and both screens (at most 80 characters).
extern const char banner[];

// Writes the usage screen (usage = 1) or the information screen (usage = 0)
// to the console and returns; the caller then ends the run with exit code 1.
void show_help(int usage);

#endif  // RUN_HELP_H_
