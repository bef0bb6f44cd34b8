// run/run_state.cpp - storage of the run-wide records.
#include "run/run_state.h"

run_options options;
int console_mode;
const char* file_name[2];
sentence_number n1, n2;
fingerprint* fingerprints1;
fingerprint* fingerprints2;
char sentence_buffer[sentence_buffer_size];
