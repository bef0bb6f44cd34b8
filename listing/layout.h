// listing/layout.h - indented, word-wrapped sentences of the listing.
#ifndef LISTING_LAYOUT_H_
#define LISTING_LAYOUT_H_

// Lays out `sentence` (a 0-terminated text as read_sentence gives it),
// continuing the current line where the rules allow; with null, ends the
// current line if it holds anything.
void layout_sentence(const char* sentence);

#endif  // LISTING_LAYOUT_H_
