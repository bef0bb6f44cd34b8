// compare/alignment.cpp - STAND-IN until the alignment lands.
#include "compare/alignment.h"

void align_region(sentence_number, sentence_number, sentence_number,
                  sentence_number) {}
