// listing/report.cpp - STAND-IN until the report lands.
#include "listing/report.h"

#include "listing/output.h"

void open_listing_files() {}
void report_match(sentence_number, sentence_number, sentence_number,
                  sentence_number) {}
void print_sentence_range(int, sentence_number, sentence_number) {}
void close_listing_files() { show_status(""); }
