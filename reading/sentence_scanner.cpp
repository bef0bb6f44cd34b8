// reading/sentence_scanner.cpp - STAND-IN until the scanner lands.
#include "reading/sentence_scanner.h"

std::int16_t read_sentence(char* buffer, std::int16_t size, input_file* stream,
                           std::int16_t* line_feed_count) {
  (void)buffer; (void)size; (void)stream;
  *line_feed_count = 0;
  return 0;
}

void reset_sentence_scanner() {}
