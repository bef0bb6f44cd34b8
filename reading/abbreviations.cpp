// reading/abbreviations.cpp - STAND-IN until the dictionary lands.
#include "reading/abbreviations.h"

std::int16_t abbreviation_title_flag;

void build_abbreviation_dictionary() {}

std::int16_t lookup_abbreviation(const char*, std::int16_t) { return 0; }
