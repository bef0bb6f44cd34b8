// listing/word_diff_test.cpp - the words a Changed entry marks: shortest
// scripts, the tie rule, what counts as a word, and the bounds.
#include "listing/word_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "listing/word_diff_reference.h"

namespace {

// Tests align_words, count_words and word_hash by comparing their results with expected texts and
// with reference functions. Cases written by hand go through align, which calls align_words and
// has shown turn the flags into bracketed text. Random cases start from lists of words, which join
// turns into texts with random blanks, and compare the flags with those of mark_by_table and
// join_phrases_plainly. words_of is the tests' own splitter, so the tables of cases rest on it and
// align_words finding the same words. Generators have fixed seeds, so a round that fails comes up
// again in the same build.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // Bytes 0 to 32 are blanks, and everything from 33 to 255 belongs to a word. Without the cast
    // a signed char would make 0xc3 negative, and the accented letter in "café" would split it.
    if (static_cast<unsigned char>(c) <= 32) {
      // The second blank of a run finds the word already cleared, so runs of blanks give no empty
      // words.
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // A text that doesn't end in a blank still holds its last word here.
  if (!word.empty())
    words.push_back(word);
  return words;
}

// The words of `text` one space apart, each stretch of marked words in
// brackets: "about [9] percent".
std::string shown(const std::string& text, const unsigned char* flags,
                  std::int32_t count) {
  const std::vector<std::string> words = words_of(text);
  // A fatal assertion can't be used in a function that returns a string, so a wrong count is
  // reported and the function goes on; that is why the loop below is held by both counts.
  EXPECT_EQ(static_cast<std::int32_t>(words.size()), count);
  std::string out;
  for (std::size_t i = 0; i < words.size() && i < std::size_t(count); ++i) {
    if (i > 0)
      out += ' ';
    // A bracket opens at a marked word whose left neighbour is unmarked or absent, and closes by
    // the same test on the right. Flags 0 1 1 on "so a b" give "so [a b]".
    if (flags[i] && (i == 0 || !flags[i - 1]))
      out += '[';
    out += words[i];
    if (flags[i] && (i + 1 == words.size() || !flags[i + 1]))
      out += ']';
  }
  return out;
}

// What align returns. Two empty parts also give two empty strings, so only `marked` tells them
// from a refused pair.
struct shown_pair {
  int marked;
  std::string old_part, new_part;
};

// Phrase joining is off unless asked for, so the result is then the shortest script itself.
shown_pair align(const std::string& old_text, const std::string& new_text,
                 int join_phrases = 0) {
  word_marks marks;
  const int marked =
      align_words(old_text.data(), old_text.size(), new_text.data(),
                  new_text.size(), join_phrases, &marks);
  // For a refused pair the flag pointers are null, as the bounds test expects, so shown must not
  // be called.
  if (!marked)
    return {0, "", ""};
  return {1, shown(old_text, marks.old_deleted, marks.old_words),
          shown(new_text, marks.new_inserted, marks.new_words)};
}

// Each case has phrase joining off. In the tie of "x y" against "y x", keeping x or keeping y both
// cost two edits; putting the deletion first drops the old x, keeps y and inserts x after it,
// hence "[x] y" and "y [x]".
TEST(WordDiffTest, MarksTheWordsOfTheShortestScript) {
  // A zero byte inside a literal would end the string made from it, so it is spliced in as a
  // string of its own.
  const std::string nul(1, '\0');
  // The expected texts have single spaces whatever blanks the inputs have, because shown puts them
  // together again from the words.
  static const struct {
    const char* name;
    std::string old_text, new_text, old_shown, new_shown;
  } cases[] = {
      {"one word replaced", "about 9 percent", "about 11 percent",
       "about [9] percent", "about [11] percent"},
      {"words inserted at the start", "rose sharply", "sales then rose sharply",
       "rose sharply", "[sales then] rose sharply"},
      {"words inserted at the end", "sales rose", "sales rose sharply again",
       "sales rose", "sales rose [sharply again]"},
      {"words deleted at both ends", "so sales rose again", "sales rose",
       "[so] sales rose [again]", "sales rose"},
      {"old part empty", "", "all new words", "", "[all new words]"},
      {"new part emptied", "all old words", " \t\r\n", "[all old words]", ""},
      {"both parts empty", "", "", "", ""},
      {"identical parts", "The same words here.", "The same words here.",
       "The same words here.", "The same words here."},
      {"nothing shared", "one two", "three four five", "[one two]",
       "[three four five]"},
      {"several sentences joined by a blank", "Sales rose. Costs fell.",
       "Sales rose. Costs stayed flat. Done.", "Sales rose. Costs [fell.]",
       "Sales rose. Costs [stayed flat. Done.]"},
      {"marks and case belong to the word", "The end.", "the end", "[The end.]",
       "[the end]"},
      {"a word is not its prefix", "ab abc a", "abc ab a", "[ab] abc a",
       "abc [ab] a"},
      {"a doubled word loses its second copy", "in the the end", "in the end",
       "in the [the] end", "in the end"},
      {"an added copy is the second", "very good", "very very good",
       "very good", "very [very] good"},
      {"a replacement stays in place among repeats", "in the the end",
       "in that the end", "in [the] the end", "in [that] the end"},
      {"tie: a deletion before an insertion", "x y", "y x", "[x] y", "y [x]"},
      {"tie: the first of the old part's copies is kept", "x x", "x", "x [x]",
       "x"},
      {"tie: the first of the new part's copies is kept", "x", "x x", "x",
       "x [x]"},
      {"tie: a deletion comes first even when it delays a keep", "p q q r s s",
       "t t u q", "[p q] q [r s s]", "[t t u] q"},
      {"a phrase removed keeps one stretch",
       "the report, the summary and the data", "the report and the data",
       "the [report, the summary] and the data", "the [report] and the data"},
      {"a phrase added keeps one stretch", "the report and the data",
       "the report, the summary and the data", "the [report] and the data",
       "the [report, the summary] and the data"},
      {"blanks of every kind separate words",
       "\r\n one\ttwo\r\nthree" + nul + "four\x01\x1f five \x0b",
       "one two " + nul + nul + "3\x0c four  five\r\n",
       "one two [three] four five", "one two [3] four five"},
      {"bytes above 127 and 127 are word bytes", "caf\xc3\xa9 au lait \x7f\xff",
       "cafe au lait \x7f\xfe", "[caf\xc3\xa9] au lait [\x7f\xff]",
       "[cafe] au lait [\x7f\xfe]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const shown_pair got = align(c.old_text, c.new_text);
    // Identical and empty parts count as marked too: 1 says that the pair was accepted, not that
    // anything changed.
    EXPECT_EQ(1, got.marked);
    EXPECT_EQ(c.old_shown, got.old_part);
    EXPECT_EQ(c.new_shown, got.new_part);
  }
}

// The count eight bytes at a time against the words found one by one, on
// bytes of every value, blanks and 127 and 128 included.
TEST(WordDiffTest, CountsWordsAsTheAlignmentFindsThem) {
  // Seven of the fourteen entries are blanks and seven are word bytes, so words and gaps both stay
  // short and their borders fall at many offsets within a group of eight bytes. 32 and 33 stand on
  // the two sides of the limit.
  static const unsigned char bytes[] = {0,   1,   9,   10,  31,  32,  33,
                                        'a', 126, 127, 128, 160, 255, ' '};
  std::mt19937 random(5);
  for (int round = 0; round < 5000; ++round) {
    // Lengths run from 0 to 39, which takes in the empty text, texts shorter than eight bytes and
    // tails of each length after whole groups of eight.
    std::string text(random() % 40, ' ');
    for (char& c : text)
      c = static_cast<char>(bytes[random() % sizeof bytes]);
    SCOPED_TRACE(round);
    EXPECT_EQ(std::int32_t(words_of(text).size()),
              count_words(text.data(), text.size()));
  }
}

// Words whose hashes collide are still told apart by their bytes.
TEST(WordDiffTest, EqualHashesAreConfirmedByTheBytes) {
  // Among this many words two hashes of 32 bits are all but sure to meet.
  const int count = 300000;
  // Eight letters drawn from i by splitmix64, as good as random words.
  auto word = [](std::uint64_t i) {
    // A word depends on its number alone, so the list below can hold numbers and make the two
    // words again once a collision is found.
    std::uint64_t z = (i + 1) * 0x9e3779b97f4a7c15u;
    z = (z ^ z >> 30) * 0xbf58476d1ce4e5b9u;
    z = (z ^ z >> 27) * 0x94d049bb133111ebu;
    z ^= z >> 31;
    std::string w;
    // The remainder by 26 gives one letter and the division moves on to the next, eight times
    // over.
    for (int c = 0; c < 8; ++c, z /= 26)
      w += static_cast<char>('a' + z % 26);
    return w;
  };
  std::vector<std::uint64_t> hashes;  // hash, then the word's number
  // 300000 words make about 45 billion pairs against some 4.3 billion values of 32 bits, so evenly
  // spread hashes would give about ten collisions.
  for (int i = 0; i < count; ++i) {
    const std::string w = word(i);
    // The hash takes the high half and the number the low half, so that sorting puts equal hashes
    // side by side without losing which word each came from. The hash is widened to 64 bits before
    // it is shifted by 32.
    hashes.push_back(
        std::uint64_t{word_hash(
            reinterpret_cast<const unsigned char*>(w.data()), w.size())}
            << 32 |
        std::uint64_t(i));
  }
  std::sort(hashes.begin(), hashes.end());
  std::size_t at = 1;
  // Stops at the first neighbours with equal high halves. Starting at 1 keeps `at - 1` valid, and
  // reaching the end means that no two hashes met.
  while (at < hashes.size() && hashes[at] >> 32 != hashes[at - 1] >> 32)
    ++at;
  // This has to end the test, since the lines below read hashes[at].
  ASSERT_LT(at, hashes.size()) << "no two words share a hash";
  const std::string first = word(hashes[at - 1] & 0xffffffffu);
  const std::string second = word(hashes[at] & 0xffffffffu);
  SCOPED_TRACE(first + " and " + second);
  // The colliding words stand in the same place of otherwise equal parts. An alignment that
  // trusted the hash would keep both, and no brackets would show.
  const shown_pair got =
      align("so " + first + " it is", "so " + second + " it is");
  EXPECT_EQ("so [" + first + "] it is", got.old_part);
  EXPECT_EQ("so [" + second + "] it is", got.new_part);
  // Here both colliding words are in each part, in the same order, so nothing may be marked.
  EXPECT_EQ(second + " " + first,
            align(second + " " + first, second + " " + first).old_part);
}

// Joins `words` with runs of blanks of any kind, sometimes around them too.
std::string join(const std::vector<std::string>& words, std::mt19937& random) {
  // Gives `least` to `least + 2` blanks. Between words `least` is 1, as two words without a blank
  // would run together and the list would no longer match the text; around the words it is 0.
  auto blanks = [&random](int least) {
    std::string run;
    const int count = least + static_cast<int>(random() % 3);
    for (int i = 0; i < count; ++i) {
      // About one blank in four is drawn from all the bytes 0 to 32, the zero byte included; the
      // others are spaces.
      run += static_cast<char>(random() % 4 == 0 ? random() % 33 : ' ');
    }
    return run;
  };
  std::string text = blanks(0);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0)
      text += blanks(1);
    text += words[i];
  }
  return text + blanks(0);
}

// Compares the alignment of a and b with the table's, and checks what the
// marks promise: the kept words are a longest common subsequence.
void check_against_table(const std::vector<std::string>& a,
                         const std::vector<std::string>& b,
                         std::mt19937& random) {
  // The blanks for a are drawn before those for b, as the declarators of one declaration are
  // evaluated in order.
  const std::string old_text = join(a, random), new_text = join(b, random);
  word_marks marks;
  // A fatal failure leaves only this function, so callers ask HasFatalFailure before they go on to
  // another round.
  ASSERT_EQ(1, align_words(old_text.data(), old_text.size(), new_text.data(),
                           new_text.size(), 0, &marks));
  // The loops below index the flags by the sizes of a and b, so both counts have to match first.
  ASSERT_EQ(a.size(), std::size_t(marks.old_words));
  ASSERT_EQ(b.size(), std::size_t(marks.new_words));
  // The reference works on the word lists and never sees the blanks, so a word split wrongly by
  // align_words can't be hidden by the same mistake here.
  const reference_marks expected = mark_by_table(a, b);
  std::vector<std::string> kept_old, kept_new;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!marks.old_deleted[i])
      kept_old.push_back(a[i]);
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!marks.new_inserted[j])
      kept_new.push_back(b[j]);
  }
  // Equal lists of kept words make them a common subsequence, and the table's length on the next
  // line makes it a longest one.
  EXPECT_EQ(kept_old, kept_new);
  EXPECT_EQ(expected.common, kept_old.size());
  // Several subsequences can be equally long, so the flags are compared as well: they must be the
  // ones the tie rule picks.
  EXPECT_EQ(expected.deleted,
            std::vector<unsigned char>(marks.old_deleted,
                                       marks.old_deleted + marks.old_words));
  EXPECT_EQ(expected.inserted,
            std::vector<unsigned char>(marks.new_inserted,
                                       marks.new_inserted + marks.new_words));
}

// `words` with words of `vocabulary` inserted and then some deleted, each
// at a random place.
std::vector<std::string> edited(const std::vector<std::string>& words,
                                const std::vector<std::string>& vocabulary,
                                int insertions, int deletions,
                                std::mt19937& random) {
  std::vector<std::string> out = words;
  for (int i = 0; i < insertions; ++i) {
    // There is one more place than there are words, the end included, so this works on an empty
    // list too.
    out.insert(
        out.begin() + static_cast<std::ptrdiff_t>(random() % (out.size() + 1)),
        vocabulary[random() % vocabulary.size()]);
  }
  // The test for empty keeps the remainder below from dividing by zero when there are more
  // deletions than words.
  for (int i = 0; i < deletions && !out.empty(); ++i) {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(random() % out.size()));
  }
  return out;
}

TEST(WordDiffTest, RandomPartsAgreeWithTheRuleReadLiterally) {
  // Words that begin other words, a pair that differs in case alone, and bytes from 127 up: near
  // misses that must not be taken as equal.
  static const char* const pool[] = {"a",   "ab",  "abc",         "b",
                                     "the", "The", "caf\xc3\xa9", "\xff",
                                     "x.",  "x",   "\x7f",        "ba"};
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    // The new part's words are drawn from the old part's few, sometimes
    // moved along the pool, so that each part can have words of its own.
    const std::size_t size = 1 + random() % 9;
    // The size is at most 9 and the shift at most 3, so the new vocabulary ends within the pool's
    // twelve entries. Raising either limit needs a longer pool.
    const std::size_t shift = random() % 2 == 0 ? 0 : random() % 4;
    const std::vector<std::string> old_vocabulary(pool, pool + size);
    const std::vector<std::string> new_vocabulary(pool + shift,
                                                  pool + shift + size);
    std::vector<std::string> a(random() % 40);
    for (auto& w : a)
      w = old_vocabulary[random() % size];
    // One round in three gives b a length of its own, with empty strings that the loop below
    // fills; the others edit a, so that much is shared.
    std::vector<std::string> b =
        random() % 3 == 0
            ? std::vector<std::string>(random() % 40)
            : edited(a, new_vocabulary, static_cast<int>(random() % 7),
                     static_cast<int>(random() % 7), random);
    for (auto& w : b) {
      // No pool word is empty, so an empty string can only be a place still to be filled, and
      // edited words are left alone.
      if (w.empty())
        w = new_vocabulary[random() % size];
    }
    SCOPED_TRACE(round);
    check_against_table(a, b, random);
    if (HasFatalFailure())
      return;
  }
}

// A shared run between two changes is marked with them when it is no longer than either. In "A big
// red dog" against "A small red cat", "red" has three bytes, as many as "dog" and "cat", and
// joins; "on the" is longer than "mat" and "rug" and stays. Absorbing can cascade: "keep1" is
// longer than "yyy", but once "k" is absorbed the change after it spans "yyy k zzzzzz", and
// "keep1" is no longer than "xxxxx".
TEST(WordDiffTest, ShortSharedRunsBetweenChangesJoinThem) {
  static const struct {
    const char* name;
    const char *old_text, *new_text, *old_shown, *new_shown;
  } cases[] = {
      {"one word replaced: nothing joins", "about 9 percent more",
       "about 11 percent more", "about [9] percent more",
       "about [11] percent more"},
      {"one word replaced in a long sentence",
       "Mr. Hale counted 12,480 visitors, about 9 percent more than before.",
       "Mr. Hale counted 12,480 visitors, about 11 percent more than before.",
       "Mr. Hale counted 12,480 visitors, about [9] percent more than before.",
       "Mr. Hale counted 12,480 visitors, about [11] percent more than "
       "before."},
      {"a phrase replaced with a shared \"the\" inside",
       "We met the board on Monday.", "We called the staff in early on Monday.",
       "We [met the board] on Monday.",
       "We [called the staff in early] on Monday."},
      {"a sentence rewritten but for \"of the\"",
       "Most of the visitors came for books.",
       "A third of the money went on repairs.",
       "[Most of the visitors came for books.]",
       "[A third of the money went on repairs.]"},
      {"a shared run longer than the change after it stays",
       "The cat sat on the mat today.", "The dog lay on the rug today.",
       "The [cat sat] on the [mat] today.",
       "The [dog lay] on the [rug] today."},
      {"a run as long as both changes joins; the first word stays",
       "A big red dog", "A small red cat", "A [big red dog]",
       "A [small red cat]"},
      {"a run absorbed makes the one before it short enough",
       "start xxxxx keep1 yyy k zzzzzz end",
       "start XXXXX keep1 YYY k ZZZZZZ end",
       "start [xxxxx keep1 yyy k zzzzzz] end",
       "start [XXXXX keep1 YYY k ZZZZZZ] end"},
      {"a change of one part only joins too", "A k B", "A XX k YY B", "A [k] B",
       "A [XX k YY] B"},
      {"shared words at the start of one part stay", "on the carpet",
       "yesterday, on the doormat", "on the [carpet]",
       "[yesterday,] on the [doormat]"},
      {"shared words at the end of one part stay", "carpet in the",
       "doormat in the hall today", "[carpet] in the",
       "[doormat] in the [hall today]"},
      {"shared words at both ends of both parts stay", "a bb a", "a cc a",
       "a [bb] a", "a [cc] a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument turns the phrase rule on. It can mark words in a part that has no edit of
    // its own: "A k B" becomes "A [k] B" because the new part has insertions on both sides of k.
    const shown_pair got = align(c.old_text, c.new_text, 1);
    EXPECT_EQ(1, got.marked);
    EXPECT_EQ(c.old_shown, got.old_part);
    EXPECT_EQ(c.new_shown, got.new_part);
  }
}

// On random parts, the phrase rule as the alignment applies it is the rule
// read literally; and what it absorbs is always a shared run of the
// shortest script with changes on both sides, at neither end of a part.
TEST(WordDiffTest, RandomPartsJoinPhrasesAsTheRuleReadLiterally) {
  // Lengths from one to nine bytes make shared runs fall on both sides of the limit set by the
  // changes around them.
  static const char* const pool[] = {"a",  "of", "the", "was", "rewritten",
                                     "xy", "b",  "zzz", "q",   "pp"};
  std::mt19937 random(4711);
  // Counts absorbed runs over all rounds, so that the checks inside the loop can't pass merely by
  // never being reached.
  int absorbed_parts = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = 2 + random() % 9;
    const std::vector<std::string> vocabulary(pool, pool + size);
    std::vector<std::string> a(random() % 30);
    for (auto& w : a)
      w = vocabulary[random() % size];
    const std::vector<std::string> b =
        edited(a, vocabulary, static_cast<int>(random() % 9),
               static_cast<int>(random() % 9), random);
    SCOPED_TRACE(round);
    const std::string old_text = join(a, random), new_text = join(b, random);
    word_marks marks;
    ASSERT_EQ(1, align_words(old_text.data(), old_text.size(), new_text.data(),
                             new_text.size(), 1, &marks));
    // The script before joining is kept beside the joined copy, because the shared runs must be
    // taken from the unjoined marks.
    const reference_marks script = mark_by_table(a, b);
    reference_marks expected = script;
    join_phrases_plainly(a, b, &expected);
    const std::vector<unsigned char> old_got(
        marks.old_deleted, marks.old_deleted + marks.old_words);
    const std::vector<unsigned char> new_got(
        marks.new_inserted, marks.new_inserted + marks.new_words);
    ASSERT_EQ(expected.deleted, old_got);
    ASSERT_EQ(expected.inserted, new_got);

    std::size_t deleted_after, inserted_after;
    // Each run carries the changes before it; what follows the last run comes back through the two
    // pointers.
    const std::vector<shared_run> runs =
        shared_runs(a, b, script, &deleted_after, &inserted_after);
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const shared_run& run = runs[r];
      // The first word stands for the run: if it is marked the run was absorbed, and the loop
      // below checks that the rest went with it in both parts.
      if (!old_got[run.old_first])
        continue;
      ++absorbed_parts;
      for (std::size_t w = 0; w < run.words; ++w) {
        ASSERT_TRUE(old_got[run.old_first + w] && new_got[run.new_first + w]);
      }
      EXPECT_TRUE(run.old_first > 0 && run.new_first > 0 &&
                  run.old_first + run.words < a.size() &&
                  run.new_first + run.words < b.size());
      // A change in one part is enough, so deletions and insertions are added up.
      EXPECT_TRUE(run.deleted_before + run.inserted_before > 0);
      // A later run implies a change in between, so the counts after the runs matter for the last
      // one alone.
      EXPECT_TRUE(r + 1 < runs.size() || deleted_after + inserted_after > 0);
    }
  }
  EXPECT_GT(absorbed_parts, 500);
}

// The piece brings its own blank: "x " three times is "x x x ", three words, as the last blank
// adds none.
std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// Distinct words: "w0 w1 ... w(count-1) " with a prefix of its own.
std::string distinct_words(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += prefix + std::to_string(i) + " ";
  return text;
}

// `count` words x with every `period`th a y: two such parts of different
// periods drift apart, an edit or two every few periods with long runs of
// equal words between them, which the search goes through on many
// diagonals.
std::string drifting(const char* first, int period, int count) {
  // The first word differs between the two parts compared, so they differ from the start. With
  // period 20 the words at i = 19, 39 and so on are y; with 22 they are those at 21, 43 and so on.
  std::string text = first;
  for (int i = 0; i < count; ++i)
    text += i % period == period - 1 ? " y" : " x";
  return text;
}

// Longer parts take the search deep into its replay of levels, and the
// drifting ones (below) through long runs of equal words on many diagonals.
TEST(WordDiffTest, LongPartsAgreeWithTheRuleReadLiterally) {
  std::mt19937 random(77);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 40; ++i)
    vocabulary.push_back("w" + std::to_string(i));
  for (int round = 0; round < 16; ++round) {
    std::vector<std::string> a(300 + random() % 300);
    // Two to forty words, so the vocabulary runs from heavy repetition to the whole list.
    const std::size_t size = 2 + random() % (vocabulary.size() - 1);
    const std::vector<std::string> own(vocabulary.begin(),
                                       vocabulary.begin() + size);
    for (auto& w : a)
      w = own[random() % size];
    // Every other round inserts the old part's words alone, so that most
    // edits are of shared words: more levels than are kept at once.
    const bool shared = round % 2 == 1;
    // A shared round inserts 380 to 439 words and deletes at most 59, so the lengths alone force
    // at least 321 edits. At most 498 are needed, which stays under the 512 that the bounds test
    // shows accepted; larger numbers here could make align_words refuse the pair.
    const int insertions =
        static_cast<int>(shared ? 380 + random() % 60 : random() % 150);
    const int deletions = static_cast<int>(random() % (shared ? 60 : 150));
    SCOPED_TRACE(round);
    check_against_table(
        a, edited(a, shared ? own : vocabulary, insertions, deletions, random),
        random);
    if (HasFatalFailure())
      return;
  }
  SCOPED_TRACE("drifting");
  // The check takes lists of words, so the text is split first and joined again with random
  // blanks.
  check_against_table(words_of(drifting("u", 20, 2000)),
                      words_of(drifting("w", 22, 2000)), random);
}

TEST(WordDiffTest, EntriesOverTheBoundsAreNotMarked) {
  // 4096 words of 7 bytes and a blank fill 32768 bytes.
  const std::string half = repeat("abcdefg ", 4095) + "last123 ";
  // As long as `half` and different in its last word only, so the two parts fill 65536 bytes
  // together. One more blank adds no word, yet the pair is refused.
  const std::string half_changed = repeat("abcdefg ", 4095) + "other12 ";
  const std::string x_words = repeat("x ", 8191);
  // Limits count both parts together: 8192 words on each side are accepted and one more is not.
  // Swapping blocks of 256 words costs 256 deletions and 256 insertions, 512 edits; the next case
  // has 514, since parts of equal length always differ by an even number. The 1026 words found in
  // one part only don't count towards that limit.
  static const struct {
    const char* name;
    std::string old_text, new_text;
    int marked;
  } cases[] = {
      {"65536 bytes", half, half_changed, 1},
      {"65537 bytes", half, half_changed + " ", 0},
      {"16384 words", x_words + "x", x_words + "y", 1},
      {"16385 words", x_words + "x", x_words + "y z", 0},
      {"512 edits", repeat("p ", 256) + repeat("q ", 256),
       repeat("q ", 256) + repeat("p ", 256), 1},
      {"514 edits", repeat("p ", 257) + repeat("q ", 257),
       repeat("q ", 257) + repeat("p ", 257), 0},
      {"550 more words on one side", repeat("x ", 600) + "y",
       "y " + repeat("x ", 50), 0},
      {"1026 words that only one part has", distinct_words("o", 513) + "k",
       "k " + distinct_words("n", 513), 1},
      {"a long part emptied", distinct_words("o", 5000), "", 1},
      {"184 edits among long runs of equal words", drifting("u", 20, 2000),
       drifting("w", 22, 2000), 1},
      {"366 edits among runs twice as long: too many steps",
       drifting("u", 20, 4000), drifting("w", 22, 4000), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    word_marks marks;
    EXPECT_EQ(c.marked,
              align_words(c.old_text.data(), c.old_text.size(),
                          c.new_text.data(), c.new_text.size(), 1, &marks));
    if (c.marked) {
      EXPECT_EQ(words_of(c.old_text).size(), std::size_t(marks.old_words));
      EXPECT_EQ(words_of(c.new_text).size(), std::size_t(marks.new_words));
    } else {
      EXPECT_EQ(0, marks.old_words);
      EXPECT_EQ(0, marks.new_words);
      EXPECT_EQ(nullptr, marks.old_deleted);
      EXPECT_EQ(nullptr, marks.new_inserted);
    }
  }
}

TEST(WordDiffTest, MarksWithinTheBoundsStayExact) {
  // The longest part the bytes allow, one word changed at its end.
  const std::string half = repeat("abcdefg ", 4095);
  // The text ends in a blank, which is cut off because shown writes blanks only between words.
  EXPECT_EQ(half.substr(0, half.size() - 1) + " [last123]",
            align(half + "last123 ", half + "other12 ").old_part);
  // Of 600 copies against 500 after another word, the first 100 go with
  // the word they stand after: a deletion comes before an insertion.
  const shown_pair got =
      align("u" + repeat(" x", 600) + " v", "w" + repeat(" x", 500) + " t");
  // All 500 copies of the new part are kept, so 100 old ones must go. Deleting u and the first 100
  // in one stretch puts these deletions before the insertion of w.
  EXPECT_EQ("[u" + repeat(" x", 100) + "]" + repeat(" x", 500) + " [v]",
            got.old_part);
  EXPECT_EQ("[w]" + repeat(" x", 500) + " [t]", got.new_part);
  // The most edits the search takes: a block moved, the one first in the
  // old part deleted.
  const std::string p = repeat(" p", 256).substr(1);
  // Cutting the first byte leaves 256 words without a blank at either end, ready to stand inside
  // brackets.
  const std::string q = repeat(" q", 256).substr(1);
  const shown_pair moved = align(p + " " + q, q + " " + p);
  EXPECT_EQ("[" + p + "] " + q, moved.old_part);
  EXPECT_EQ(q + " [" + p + "]", moved.new_part);
  // Words that only one part has are marked whatever their number.
  const std::string old_words = distinct_words("o", 513);
  const std::string new_words = distinct_words("n", 513);
  // The only shared word is k, last in one part and first in the other: 513 deletions come before
  // it and 513 insertions after it.
  const shown_pair unshared = align(old_words + "k", "k " + new_words);
  EXPECT_EQ("[" + old_words.substr(0, old_words.size() - 1) + "] k",
            unshared.old_part);
  EXPECT_EQ("k [" + new_words.substr(0, new_words.size() - 1) + "]",
            unshared.new_part);
  // A refused entry leaves nothing behind for the next one.
  align(drifting("u", 20, 4000), drifting("w", 22, 4000));
  EXPECT_EQ("about [9] percent",
            align("about 9 percent", "about 11 percent").old_part);
}

}  // namespace
