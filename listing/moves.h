// listing/moves.h - the sentences that the listing shows removed in one
// entry and added in another: moved, not lost.
#ifndef LISTING_MOVES_H_
#define LISTING_MOVES_H_

#include <cstdint>

#include "compare/match_run.h"
#include "run/run_state.h"

// A listing whose removed and added sentences number more than this
// together shows no moves: the work and the memory stay fixed.
constexpr std::int32_t max_move_candidates = 16384;

// Finds the moved sentences of the listing that the match runs
// runs[0..count) give, as report_match receives them: in file order, the
// first starting at sentence 1 of both files and the last ending at the
// last sentence of both (an empty run closes a gap alone). Each gap between
// two runs is one entry; its f1 sentences are removed and its f2 sentences
// added. fingerprints1 and fingerprints2 hold the sentences' fingerprints
// from index 1.
//
// A removed sentence is moved when it pairs with an added one of the same
// fingerprint in another entry. First, inside each entry, removed and added
// sentences of one fingerprint pair off with each other, the first with the
// first: the same sentence stands on both sides of one entry, and neither
// copy is moved. Then the removed sentences left of each fingerprint pair
// with the added ones left, one for one in file order (the first removed
// with the first added, and so on); what is left over is not moved. So a
// sentence moved once and also deleted elsewhere is moved once: its first
// removed copy pairs with the added one.
//
// Returns the number of sentences of f1 found moved (as many of f2 are);
// 0, with no sentence moved, when the removed and added sentences number
// more than max_move_candidates together. Only the fingerprints and
// sentence numbers are read: no sentence text is needed.
int find_moved_sentences(const match_run* runs, std::int32_t count,
                         const fingerprint* fingerprints1,
                         const fingerprint* fingerprints2);

// 1 when sentence `number` of f1 (which = 0) or of f2 (which = 1) is moved,
// as the last find_moved_sentences found; 0 otherwise and before any.
int sentence_moved(int which, sentence_number number);

#endif  // LISTING_MOVES_H_
