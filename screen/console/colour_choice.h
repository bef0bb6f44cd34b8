// screen/console/colour_choice.h - whether the user's environment lets the
// console colour words. Shared by the consoles; touches no terminal itself.
#ifndef SCREEN_CONSOLE_COLOUR_CHOICE_H_
#define SCREEN_CONSOLE_COLOUR_CHOICE_H_

#include <cstring>

// The value of TERM (null when unset): 0 for a terminal that names itself
// "dumb", or none named at all, which may take no escape sequence.
inline int terminal_takes_escapes(const char* term) {
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// The values of NO_COLOR and TERM (null when unset). A NO_COLOR that is set
// and not empty turns colours off, as the common convention has it; so
// does a terminal that takes no escape sequences.
inline int colour_wanted(const char* no_color, const char* term) {
  if (no_color != nullptr && no_color[0] != '\0')
    return 0;
  return terminal_takes_escapes(term);
}

#endif  // SCREEN_CONSOLE_COLOUR_CHOICE_H_
