// reading/abbreviations.h - the dictionary of English abbreviations that a
// period may close without ending the sentence.
#ifndef READING_ABBREVIATIONS_H_
#define READING_ABBREVIATIONS_H_

#include <cstdint>

// 1 when the entry found by the last successful lookup is a title (mr, dr).
extern std::int16_t abbreviation_title_flag;

// Answers 1 when the letters right before text[length] form a known
// abbreviation, setting abbreviation_title_flag; 0 otherwise. Reads only
// text[0] to text[length - 1].
std::int16_t lookup_abbreviation(const char* text, std::int16_t length);

// The dictionary's shape, for tests: how many keys and title entries it
// holds, how many buckets they fill and the longest chain a lookup walks.
struct abbreviation_figures {
  int keys;
  int titles;
  int buckets_used;
  int longest_chain;
};
abbreviation_figures abbreviation_dictionary_figures();

#endif  // READING_ABBREVIATIONS_H_
