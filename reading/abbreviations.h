// reading/abbreviations.h - the dictionary of English abbreviations that a
// period may close without ending the sentence.
#ifndef READING_ABBREVIATIONS_H_
#define READING_ABBREVIATIONS_H_

#include <cstdint>
#include <cstring>

// 1 when the entry found by the last successful lookup is a title (mr, dr).
extern std::int16_t abbreviation_title_flag;

// The dictionary's layout, for the lookup below: nearly every sentence end
// asks it, and most ask about a word that is not there, which an inline
// lookup answers in a few instructions.
namespace abbreviation_table {

// About twice as many buckets as keys, for chains of one or none.
constexpr int bucket_bits = 10;
constexpr int bucket_count = 1 << bucket_bits;
constexpr int entry_count = 473;  // checked against the list it is made of
constexpr int key_size = 8;       // seven letters and the 0

// No pointers: the table is made by the compiler, so a run neither builds
// it nor has the loader relocate it.
struct entry {
  char key[key_size];  // the letters, 0-filled
  std::int16_t next;   // the next entry of the same bucket, or -1
  std::int16_t title;  // 1 for a title (mr, dr)
};

struct table {
  std::int16_t heads[bucket_count];  // each bucket's first entry, or -1
  entry entries[entry_count];
};

extern const table dictionary;

// The top bits of the word times an odd number: of the multipliers tried,
// one that gives no chain longer than 3.
constexpr int bucket_of(std::uint64_t word) {
  return static_cast<int>((word * 0x146DE59FB83F4843u) >> (64 - bucket_bits));
}

// An entry's key as one word: its first letter in the lowest byte, as the
// bytes lie in memory, 0 after the last.
inline std::uint64_t key_word(const entry& e) {
  std::uint64_t word;
  std::memcpy(&word, e.key, sizeof word);
  return word;
}

// The last 8 of the first `length` bytes as one word, the last byte the
// highest; where there are fewer, 0s (which are no letters) stand before
// them.
inline std::uint64_t last_eight(const unsigned char* bytes, int length) {
  std::uint64_t word = 0;
  if (__builtin_expect(length >= 8, 1)) {
    std::memcpy(&word, bytes + length - 8, 8);
  } else {
    for (int i = 0; i < length; ++i)
      word |= static_cast<std::uint64_t>(bytes[i]) << (8 * (8 - length + i));
  }
  return word;
}

}  // namespace abbreviation_table

// Answers 1 when the letters right before text[length] form a known
// abbreviation, setting abbreviation_title_flag; 0 otherwise. Reads only
// text[0] to text[length - 1].
inline std::int16_t lookup_abbreviation(const char* text, std::int16_t length) {
  using namespace abbreviation_table;
  // The letters that end the text are found and made a key all at once, in
  // a word of its last 8 bytes: a byte is a letter when, with bit 5 set, it
  // lies in 'a' to 'z'.
  const std::uint64_t word =
      last_eight(reinterpret_cast<const unsigned char*>(text), length);
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t high = 0x80 * ones;
  // Lower case, and no carry between bytes.
  const std::uint64_t low7 = (word & ~high) | 0x20 * ones;
  const std::uint64_t from_a = low7 + (0x80 - 'a') * ones;      // bit 7: >= 'a'
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones;  // > 'z'
  const std::uint64_t letter = from_a & ~past_z & ~word & high;
  const std::uint64_t other = ~letter & high;
  // The letters are the bytes above the highest one that is not a letter;
  // counting past 7 only shows that the word is too long.
  const int letters = other == 0 ? 8 : __builtin_clzll(other) / 8;
  if (letters == 0 || letters > 7)
    return 0;
  const std::uint64_t key = (word | 0x20 * ones) >> (64 - 8 * letters);
  for (int i = dictionary.heads[bucket_of(key)]; i >= 0;
       i = dictionary.entries[i].next) {
    const entry& e = dictionary.entries[i];
    if (key_word(e) == key) {
      abbreviation_title_flag = e.title;
      return 1;
    }
  }
  abbreviation_title_flag = 0;
  return 0;
}

// The dictionary's shape, for tests: how many keys and title entries it
// holds, how many buckets they fill and the longest chain a lookup walks.
struct abbreviation_figures {
  int keys;
  int titles;
  int buckets_used;
  int longest_chain;
};
abbreviation_figures abbreviation_dictionary_figures();

#endif  // READING_ABBREVIATIONS_H_
