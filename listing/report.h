// listing/report.h - turns match runs into the entries of the listing.
#ifndef LISTING_REPORT_H_
#define LISTING_REPORT_H_

#include "compare/alignment.h"
#include "run/run_state.h"

// Opens f1 and f2 again for the listing pass (open_document_sentences): a
// file on disk that can be sought must still be the one loaded (its device,
// inode, size and times); one that isn't ends the run.
void open_listing_files();

// Takes the match run a..c of f1 = b..d of f2 (empty when c = a - 1 and
// d = b - 1) and lists the gap since the previous run, and with -a the run
// itself. Runs arrive in file order without overlap; the first starts at
// sentence 1 of both files and the last ends at n1 and n2.
void report_match(sentence_number a, sentence_number b, sentence_number c,
                  sentence_number d);

// report_match as the sink that the run driver hands the match runs to.
extern const match_sink listing_matches;

// Where marks show, the listing waits for the whole comparison, so that a
// sentence it shows removed in one entry and added in another can show as
// moved in both: the driver hands every match run to held_matches, which
// keeps them (at most max_sentences + 2), and then calls
// list_held_matches(listing), which finds the moved sentences among them
// (listing/moves.h) and hands each run, in order, to `listing`. From then
// on "Computing differences" no longer returns to the status line after
// an entry, and moved sentences are marked whole: with mark_moved in
// Deleted and Inserted entries, and in Changed entries, where they take no
// part in the word alignment.
extern const match_sink held_matches;
void list_held_matches(const match_sink& listing);

// Ends the listing pass's reading (close_document_sentences: a file whose
// unlisted sentences were passed over by position, unread, must still be
// the one loaded) and clears the status line.
void close_listing_files();

#endif  // LISTING_REPORT_H_
