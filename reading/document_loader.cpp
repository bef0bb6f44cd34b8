// reading/document_loader.cpp - STAND-IN until the loader lands.
#include "reading/document_loader.h"

#include <cstdlib>
#include <string>

#include "reading/input_file.h"
#include "run/fatal_error.h"

std::int16_t load_document(const char* name, fingerprint** array,
                           std::int16_t) {
  input_file* file = open_input_file(name);
  if (file == nullptr) {
    fatal_error("Error - file " + std::string(name) + " wasn't found", false);
  }
  close_input_file(file);
  *array = static_cast<fingerprint*>(std::calloc(502, sizeof(fingerprint)));
  return 0;
}

fingerprint sentence_fingerprint(const char*) { return 0; }
