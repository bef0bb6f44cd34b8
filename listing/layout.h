// listing/layout.h - indented, word-wrapped sentences of the listing.
#ifndef LISTING_LAYOUT_H_
#define LISTING_LAYOUT_H_

#include <cstddef>

// Starts a listing's layout on a fresh line, with nothing held back.
void start_layout();

// Lays out `sentence` (a 0-terminated text as read_sentence gives it),
// continuing the current line where the rules allow; with null, ends the
// current line if it holds anything. `readable`, where it is more than the
// text's length, is how many bytes from `sentence` on may be read (the size
// of the buffer that it starts): lines are then copied in fixed pieces.
void layout_sentence(const char* sentence, std::size_t readable = 0);

// As layout_sentence(sentence), with its words marked: word i (in the
// order of the text; a word is a maximal run of bytes 33 to 255) is marked
// when marked[i] is 1. A run of marked words on one line goes out as one
// stretch between `mark` (mark_deleted, mark_inserted or mark_moved of
// screen/pager.h) and mark_end, the spaces between them included, across
// sentences too; a line end ends it, and the next marked word starts it
// again. The text is otherwise the same as layout_sentence's. The line
// that a marked sentence leaves open must be ended (layout_sentence with
// null) before layout_sentence lays out a sentence; lay it out marked, with
// no word marked, to go on with the line. Returns the sentence's words, so
// that a caller with the flags of several sentences knows where the next
// one's begin.
int layout_marked_sentence(const char* sentence, const unsigned char* marked,
                           char mark);

#endif  // LISTING_LAYOUT_H_
