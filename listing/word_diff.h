// listing/word_diff.h - which words of a changed entry's old part its new
// part drops, and which words of the new part are new.
#ifndef LISTING_WORD_DIFF_H_
#define LISTING_WORD_DIFF_H_

#include <cstddef>
#include <cstdint>

// An entry beyond any of these is not marked. They keep the memory fixed
// and the worst case to a few milliseconds. A step of the search is one
// diagonal of a level worked out or one pair of words compared.
constexpr std::size_t max_marked_bytes = 65536;   // both parts together
constexpr std::int32_t max_marked_words = 16384;  // both parts together
constexpr std::int32_t max_marked_edits = 512;    // of words both parts have
constexpr std::int64_t max_alignment_steps = 1 << 20;

// The marks of one alignment, a flag per word in the order of the text.
struct word_marks {
  std::int32_t old_words;             // words of the old part
  std::int32_t new_words;             // words of the new part
  const unsigned char* old_deleted;   // per word of the old part: 1 if deleted
  const unsigned char* new_inserted;  // per word of the new part: 1 if new
};

// Aligns the words of the old part, old_text[0..old_length), with those of
// the new part, new_text[0..new_length). A word is a maximal run of bytes 33
// to 255 (as the layout finds words); bytes 0 to 32 are blanks and only
// separate words, so a caller that joins a part's sentences puts a blank
// between them. Words are equal when their bytes are.
//
// The alignment is a shortest edit script: the fewest deleted plus inserted
// words. Of all the shortest ones, it is the one found by reading both
// parts from the start: where the next words of the two parts are equal,
// both are kept; where they differ, the old part's word is deleted if a
// shortest script is still possible after that, else the new part's word is
// inserted. So a word is kept at the first chance it has, and of a deletion
// and an insertion the deletion comes first: "in the the end" against "in
// that the end" deletes the first "the" (a replacement in place), "x x"
// against "x" keeps the first "x", and "x" against "x x" keeps the first.
//
// With join_phrases 1, short runs of shared words between changes then join
// the changes around them, so that a rewritten phrase shows as one stretch
// rather than as pieces cut by every "the" and "of" the two versions share
// (the semantic cleanup of diff-match-patch, applied to words). A shared run
// is words kept one after another in both parts, with no edit between
// them; its length is the bytes of its words, blanks not counted. A run is
// absorbed, marked as deleted in the old part and as inserted in the new
// one, when its length is at most the larger of the deleted and the
// inserted words' lengths since the previous shared run, and also at most
// the larger of the deleted and the inserted words' lengths up to the next
// one; the changes around it and the run itself then count as one change.
// The runs are gone through from the start, again and again until none more
// is absorbed; as absorbing a run only lengthens the changes beside the
// others, the result is the same in whatever order they go. A shared run
// at the start or at the end of either part is never absorbed. "about 9
// percent" against "about 11 percent" stays as it is; "A big red dog"
// against "A small red cat" marks "big red dog" and "small red cat" (3 is
// at most 5, and at most 3), while "A" stays, at the start of both parts.
//
// Returns 1 and sets *out. Returns 0 when the parts together hold more than
// max_marked_bytes bytes or max_marked_words words, or when the alignment
// would need more than max_marked_edits edits of words that both parts have
// (a word that only one part has is an edit of every script and costs no
// search) or more than max_alignment_steps search steps; *out then holds no
// words and the entry is shown without marks. The result depends on the
// two texts alone. The flags belong to this module and stay valid until the
// next call.
int align_words(const char* old_text, std::size_t old_length,
                const char* new_text, std::size_t new_length, int join_phrases,
                word_marks* out);

// The words of text[0..length), as align_words finds them.
std::int32_t count_words(const char* text, std::size_t length);

// The hash that word numbering starts from; equal hashes are confirmed by
// the words' bytes. Declared for tests, which look for colliding words.
std::uint32_t word_hash(const unsigned char* word, std::size_t length);

#endif  // LISTING_WORD_DIFF_H_
