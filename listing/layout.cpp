// listing/layout.cpp - STAND-IN until the layout lands.
#include "listing/layout.h"

#include "listing/output.h"

void layout_sentence(const char* sentence) {
  if (sentence != nullptr) emit_text(sentence);
}
