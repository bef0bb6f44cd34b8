// fuzz/word_diff_fuzzer.cpp - two fuzzed parts aligned word by word, with
// the phrase rule off and on: the marks must be those of the rule worked
// out the plain way (a longest common subsequence from the full table of
// common word counts, then short shared runs joined one at a time), and an
// alignment may be refused only for the reasons its bounds give.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "listing/word_diff.h"
#include "listing/word_diff_reference.h"

namespace {

// Small enough for the full table of a few thousand words each way.
constexpr std::size_t largest_input = 3000;

// Words that share letters, lengths and bytes of every kind, so that
// parts drawn from them share many words.
const char* const vocabulary[16] = {
    "the", "of",  "a", "and", "library",     "reading", "room", "9",
    "11",  "was", "x", "Mr.", "caf\xc3\xa9", "\xff",    "is",   "percent"};
const char* const blanks[16] = {" ", " ", " ", " ", " ",  " ",  " ",    " ",
                                " ", " ", " ", " ", "  ", "\t", "\r\n", "\x01"};

// The reference keeps the words it keeps in step, each equal to its
// partner: what its shared runs take for granted.
void check_kept_in_step(const std::vector<std::string>& a,
                        const std::vector<std::string>& b,
                        const reference_marks& marks) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && marks.deleted[i])
      ++i;
    while (j < b.size() && marks.inserted[j])
      ++j;
    if (i == a.size() || j == b.size()) {
      REQUIRE(i == a.size() && j == b.size(), "kept words out of step");
      return;
    }
    REQUIRE(a[i] == b[j], "kept words differ");
    ++i, ++j;
  }
}

// The edits of words that both parts have, once the common start is set
// aside: what the search has to find, and what max_marked_edits bounds.
std::size_t shared_edits(const std::vector<std::string>& a,
                         const std::vector<std::string>& b,
                         std::size_t common_words, std::size_t* searched) {
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && a[same] == b[same])
    ++same;
  std::vector<std::string> rest_a(a.begin() + same, a.end());
  std::vector<std::string> rest_b(b.begin() + same, b.end());
  std::vector<std::string> sorted_a = rest_a, sorted_b = rest_b;
  std::sort(sorted_a.begin(), sorted_a.end());
  std::sort(sorted_b.begin(), sorted_b.end());
  std::size_t shared_a = 0, shared_b = 0;
  for (const auto& w : rest_a)
    shared_a += std::binary_search(sorted_b.begin(), sorted_b.end(), w);
  for (const auto& w : rest_b)
    shared_b += std::binary_search(sorted_a.begin(), sorted_a.end(), w);
  *searched = shared_a;
  // Words that only one part has are in no common subsequence.
  return shared_a + shared_b - 2 * (common_words - same);
}

void check_marks(const word_marks& got, const reference_marks& expected,
                 const char* rule) {
  const std::vector<unsigned char> deleted(got.old_deleted,
                                           got.old_deleted + got.old_words);
  const std::vector<unsigned char> inserted(got.new_inserted,
                                            got.new_inserted + got.new_words);
  REQUIRE(deleted == expected.deleted,
          std::string("the old part's marks differ from ") + rule);
  REQUIRE(inserted == expected.inserted,
          std::string("the new part's marks differ from ") + rule);
}

// Parts too big for the table: only the bounds and what the marks must
// keep (a common sequence, no more with phrases than without) are checked.
void check_big_parts(const std::string& old_text, const std::string& new_text) {
  const std::vector<std::string> a = words_of(old_text), b = words_of(new_text);
  const bool over = old_text.size() + new_text.size() > max_marked_bytes ||
                    a.size() + b.size() > std::size_t(max_marked_words);
  word_marks plain, phrases;
  const int aligned = align_words(old_text.data(), old_text.size(),
                                  new_text.data(), new_text.size(), 0, &plain);
  // The flags are the module's until the next call.
  const std::vector<unsigned char> deleted_plain(
      plain.old_deleted, plain.old_deleted + plain.old_words);
  const int joined = align_words(old_text.data(), old_text.size(),
                                 new_text.data(), new_text.size(), 1, &phrases);
  REQUIRE(aligned == joined, "the phrase rule changed whether it aligned");
  if (over) {
    REQUIRE(!aligned && phrases.old_words == 0 && phrases.new_words == 0 &&
                phrases.old_deleted == nullptr,
            "parts over the bounds were aligned");
    return;
  }
  if (!aligned)
    return;
  REQUIRE(phrases.old_words == std::int32_t(a.size()) &&
              phrases.new_words == std::int32_t(b.size()),
          "word counts");
  std::vector<std::string> kept_old, kept_new;
  for (std::size_t i = 0; i < a.size(); ++i) {
    REQUIRE(!deleted_plain[i] || phrases.old_deleted[i],
            "the phrase rule kept a word the script deletes");
    if (!phrases.old_deleted[i])
      kept_old.push_back(a[i]);
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!phrases.new_inserted[j])
      kept_new.push_back(b[j]);
  }
  REQUIRE(kept_old == kept_new, "the kept words are no common sequence");
}

}  // namespace

// First byte: bit 0 draws the parts' words from the vocabulary (a byte per
// word, its low half the word and its high half the blank after it) rather
// than taking the bytes as they come; bit 1 repeats the old part up to the
// bytes the next byte gives around max_marked_bytes. Bytes 2 and 3 give the
// old part's share of the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4 || size > largest_input)
    return 0;
  const std::size_t rest = size - 4;
  const std::size_t old_bytes = (data[2] | data[3] << 8) % (rest + 1);
  auto text_of = [&](const std::uint8_t* from, std::size_t length) {
    if (!(data[0] & 1))
      return std::string(reinterpret_cast<const char*>(from), length);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += vocabulary[from[i] & 15];
      text += blanks[from[i] >> 4];
    }
    return text;
  };
  std::string old_text = text_of(data + 4, old_bytes);
  const std::string new_text = text_of(data + 4 + old_bytes, rest - old_bytes);

  if (data[0] & 2) {
    const std::size_t target = max_marked_bytes - 128 + data[1];
    const std::string piece = old_text.empty() ? std::string("w ") : old_text;
    while (old_text.size() + new_text.size() < target)
      old_text += piece;
    old_text.resize(target > new_text.size() ? target - new_text.size() : 0);
    check_big_parts(old_text, new_text);
    return 0;
  }

  const std::vector<std::string> a = words_of(old_text), b = words_of(new_text);
  const reference_marks script = mark_by_table(a, b);
  check_kept_in_step(a, b, script);
  const std::size_t common_words = script.common;
  word_marks got;
  const int aligned = align_words(old_text.data(), old_text.size(),
                                  new_text.data(), new_text.size(), 0, &got);
  if (!aligned) {
    // Within the bytes and words allowed, only a search too long is
    // refused: more edits of shared words than allowed, or a search past
    // its steps. Without the replay (all levels kept, up to 357 edits) a
    // level of e edits works out at most e + 1 diagonals, and each
    // diagonal's run of equal words only shrinks, so the steps stay below
    // a bound.
    std::size_t searched = 0;
    const std::size_t edits = shared_edits(a, b, common_words, &searched);
    const std::size_t most_steps =
        (edits + 2) * (edits + 2) + (2 * edits + 4) * (searched + 1);
    REQUIRE(edits > std::size_t(max_marked_edits) || edits > 357 ||
                most_steps > std::size_t(max_alignment_steps),
            "a short alignment was refused: " + std::to_string(edits) +
                " edits of shared words");
    REQUIRE(got.old_words == 0 && got.new_words == 0 &&
                got.old_deleted == nullptr && got.new_inserted == nullptr,
            "a refused alignment left marks");
    word_marks joined;
    REQUIRE(!align_words(old_text.data(), old_text.size(), new_text.data(),
                         new_text.size(), 1, &joined),
            "the phrase rule changed whether it aligned");
    return 0;
  }
  REQUIRE(got.old_words == std::int32_t(a.size()) &&
              got.new_words == std::int32_t(b.size()),
          "word counts");
  std::size_t kept = 0;
  for (std::int32_t i = 0; i < got.old_words; ++i)
    kept += !got.old_deleted[i];
  REQUIRE(kept == common_words, "the kept words are no longest common one");
  check_marks(got, script, "the shortest script's");

  reference_marks joined_plainly = script;
  join_phrases_plainly(a, b, &joined_plainly);
  check_kept_in_step(a, b, joined_plainly);
  word_marks joined;
  REQUIRE(align_words(old_text.data(), old_text.size(), new_text.data(),
                      new_text.size(), 1, &joined),
          "the phrase rule changed whether it aligned");
  check_marks(joined, joined_plainly, "the phrase rule's");
  // What is absorbed is a whole shared run of the script, with changes on
  // both sides and at neither end of a part.
  std::size_t deleted_after, inserted_after;
  const std::vector<shared_run> runs =
      shared_runs(a, b, script, &deleted_after, &inserted_after);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const shared_run& run = runs[r];
    if (!joined.old_deleted[run.old_first])
      continue;
    REQUIRE(run.old_first > 0 && run.new_first > 0 &&
                run.old_first + run.words < a.size() &&
                run.new_first + run.words < b.size(),
            "a shared run at an end of a part was absorbed");
    REQUIRE(run.deleted_before + run.inserted_before > 0 &&
                (r + 1 < runs.size() || deleted_after + inserted_after > 0),
            "an absorbed run without a change on each side");
  }
  return 0;
}
