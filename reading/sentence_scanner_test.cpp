// reading/sentence_scanner_test.cpp - where sentences begin and end, and what
// their text and line-feed counts are, read from real files.
#include "reading/sentence_scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reading/abbreviations.h"
#include "reading/document_loader.h"
#include "reading/test_files.h"
#include "run/run_state.h"

using namespace std::string_literals;

namespace {

struct sentence {
  std::string text;
  int line_feeds;
  bool operator==(const sentence& o) const {
    return text == o.text && line_feeds == o.line_feeds;
  }
};

// Long sentences show as their length and their end.
std::ostream& operator<<(std::ostream& out, const sentence& s) {
  if (s.text.size() > 60) {
    return out << "{" << s.text.size() << " bytes ending \""
               << s.text.substr(s.text.size() - 20) << "\", " << s.line_feeds
               << "}";
  }
  return out << "{\"" << s.text << "\", " << s.line_feeds << "}";
}

class SentenceScannerTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_sentence_scanner();
    saved_ = options;
  }
  void TearDown() override {
    options = saved_;
  }

  // Reads every sentence of `bytes` from a file, as the loader does.
  std::vector<sentence> scan(const std::string& bytes,
                             int empty_lines_ignored = 0) {
    options.empty_lines_ignored = empty_lines_ignored;
    input_file* file = open_input_file(dir_.write("in.txt", bytes).c_str());
    EXPECT_NE(nullptr, file);
    std::vector<sentence> out;
    if (file == nullptr)
      return out;
    char buffer[sentence_buffer_size];
    std::int16_t line_feeds = -1;
    // Every sentence holds a text byte, so this bounds a runaway scanner.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      if (!read_sentence(buffer, sentence_buffer_size, file, &line_feeds))
        break;
      // The fingerprint summed up while storing is that of the text stored.
      EXPECT_EQ(sentence_fingerprint(buffer), last_sentence_fingerprint())
          << buffer;
      out.push_back({buffer, line_feeds});
    }
    close_input_file(file);
    return out;
  }

  temp_dir dir_;
  run_options saved_;
};

TEST_F(SentenceScannerTest, CutsSentences) {
  static const struct {
    std::string input;
    int empty_lines_ignored;
    std::vector<sentence> sentences;
  } cases[] = {
      {"", 0, {}},
      {" \t\r\n\x1a\n"s, 0, {}},
      {"No final mark\n", 0, {{"No final mark ", 0}}},
      {"Is it? Yes! Fine.", 0, {{"Is it?", 0}, {"Yes!", 0}, {"Fine.", 0}}},
      {"Hey!", 0, {{"Hey!", 0}}},
      {"a?b c!d", 0, {{"a?b c!d", 0}}},
      {"Stop!\nGo.", 0, {{"Stop!", 0}, {"Go.", 1}}},
      {"Done.\x1a", 0, {{"Done.", 0}}},
      // Runs of white space and control bytes, 0 included, become one space.
      {"a\t\x01\0b \r\x0b\x0c c."s, 0, {{"a b c.", 0}}},
      {"\x7f\x80\xff z.", 0, {{"\x7f\x80\xff z.", 0}}},
      {"  lead", 0, {{"lead", 0}}},
      // Text bytes right after a mark: numbers, quotes, parentheses.
      {"Pi is 3.14 or so. Next.", 0, {{"Pi is 3.14 or so.", 0}, {"Next.", 0}}},
      {"He said \"Stop.\" Then left. Done.",
       0,
       {{"He said \"Stop.\" Then left.", 0}, {"Done.", 0}}},
      {"(See above.) Next? (Why?) Now!",
       0,
       {{"(See above.) Next?", 0}, {"(Why?) Now!", 0}}},
      {"3.\xe9 x. y", 0, {{"3.\xe9 x.", 0}, {"y", 0}}},
      // A letter after a period inside the word, initials, numbered items.
      {"e.g. this", 0, {{"e.g. this", 0}}},
      {"U.S. Army", 0, {{"U.S. Army", 0}}},
      {"U.S.A. is big.", 0, {{"U.S.A. is big.", 0}}},
      {"J. R. Smith wrote it. Yes.",
       0,
       {{"J. R. Smith wrote it.", 0}, {"Yes.", 0}}},
      {"A. First point. B. Second.",
       0,
       {{"A. First point.", 0}, {"B. Second.", 0}}},
      {"12. Then more.", 0, {{"12. Then more.", 0}}},
      {"In 1989. Then more.", 0, {{"In 1989.", 0}, {"Then more.", 0}}},
      {"1. First item\n2. Second item\n",
       0,
       {{"1. First item 2.", 0}, {"Second item ", 0}}},
      {". . .", 0, {{".", 0}, {".", 0}, {".", 0}}},
      {"Wait... what? Nothing.",
       0,
       {{"Wait...", 0}, {"what?", 0}, {"Nothing.", 0}}},
      {"caf\xe9. Next.", 0, {{"caf\xe9.", 0}, {"Next.", 0}}},
      // Abbreviations: titles, the byte after the blank, the first byte.
      {"Mr. Smith went to Washington. He left.",
       0,
       {{"Mr. Smith went to Washington.", 0}, {"He left.", 0}}},
      {"We met Dr. Jones. He smiled.",
       0,
       {{"We met Dr. Jones.", 0}, {"He smiled.", 0}}},
      {"the meeting with Mr. Brown was short.",
       0,
       {{"the meeting with Mr.", 0}, {"Brown was short.", 0}}},
      {"Mr.  Smith arrived.", 0, {{"Mr. Smith arrived.", 0}}},
      {"Mr.\n\nSmith arrived.", 0, {{"Mr. Smith arrived.", 0}}},
      {"He is a Lt. Col. in the army.",
       0,
       {{"He is a Lt.", 0}, {"Col. in the army.", 0}}},
      {"See p. 5 and Fig. 3 today.", 0, {{"See p. 5 and Fig. 3 today.", 0}}},
      {"and so on, etc. The end.",
       0,
       {{"and so on, etc.", 0}, {"The end.", 0}}},
      {"and etc.  more", 0, {{"and etc.", 0}, {"more", 0}}},
      {"approx. two (approx. \xe9t\xe9) p.\"x\"",
       0,
       {{"approx. two (approx. \xe9t\xe9) p.\"x\"", 0}}},
      {"a\xe9p. 5 more.", 0, {{"a\xe9p. 5 more.", 0}}},
      {"Go home etc.\n", 0, {{"Go home etc. ", 0}}},
      {"Go home etc.", 0, {{"Go home etc.", 0}}},
      {"Dr. Who. Yes.", 0, {{"Dr. Who.", 0}, {"Yes.", 0}}},
      {"An abbrevs. Next.", 0, {{"An abbrevs.", 0}, {"Next.", 0}}},
      // Empty lines and the line feeds counted before each sentence.
      {"Introduction\n\nThe text begins.",
       0,
       {{"Introduction ", 0}, {"The text begins.", 2}}},
      {"Introduction\r\n\r\nThe text begins.",
       0,
       {{"Introduction ", 0}, {"The text begins.", 2}}},
      {"Introduction\n \t\r\x0c\nThe text begins.",
       0,
       {{"Introduction ", 0}, {"The text begins.", 2}}},
      {"Introduction\n\nThe text begins.",
       1,
       {{"Introduction The text begins.", 0}}},
      {"a\r\rb\n\x0c", 0, {{"a b ", 0}}},
      {"one\ntwo\r\nthree\n\tfour\n", 0, {{"one two three four ", 0}}},
      {"A\n\n\nB", 0, {{"A ", 0}, {"B", 3}}},
      {"First.\n\n\nSecond.", 0, {{"First.", 0}, {"Second.", 3}}},
      {"First.\n\n\nSecond.", 1, {{"First.", 0}, {"Second.", 3}}},
      {"\n\n\nFirst.", 0, {{"First.", 3}}},
      {"Why?\r\n\r\nBecause.", 0, {{"Why?", 0}, {"Because.", 2}}},
      {"etc.\n\nNext paragraph.", 0, {{"etc.", 0}, {"Next paragraph.", 1}}},
      {"Yes etc.\nNo.", 0, {{"Yes etc.", 0}, {"No.", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\", -e "
                                    << c.empty_lines_ignored);
    EXPECT_EQ(c.sentences, scan(c.input, c.empty_lines_ignored));
    // Again with the stream's buffer loads ending at every byte of the
    // input, after a sentence and blanks that leave nothing behind.
    std::vector<sentence> expected = c.sentences;
    expected.insert(expected.begin(), {"Pad.", 0});
    for (std::size_t at = 0; at <= c.input.size(); ++at) {
      SCOPED_TRACE(testing::Message() << "buffer load ends before byte " << at);
      std::string pad = "Pad." + std::string(input_buffer_size - 4 - at, ' ');
      reset_sentence_scanner();
      ASSERT_EQ(expected, scan(pad + c.input, c.empty_lines_ignored));
    }
  }
}

std::string with_windows_line_ends(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

// A Windows export reads as the same draft with line feeds: the blank after
// an abbreviation's period may be a carriage return and line feed, which
// are dropped together. Each case is written with line feeds and read both
// ways, also with the stream's buffer loads ending at every byte.
TEST_F(SentenceScannerTest, ReadsWindowsLineEndsAsLineFeeds) {
  static const struct {
    std::string input;  // with line feeds; read again with "\r\n"
    int empty_lines_ignored;
    std::vector<sentence> sentences;
  } cases[] = {
      {"We used approx.\n20 samples.", 0, {{"We used approx. 20 samples.", 0}}},
      {"See p.\n5 today.", 0, {{"See p. 5 today.", 0}}},
      {"and so on, etc.\nThe end.",
       0,
       {{"and so on, etc.", 0}, {"The end.", 0}}},
      {"Yes etc.\nNo.", 0, {{"Yes etc.", 0}, {"No.", 0}}},
      {"etc.\n\nNext paragraph.", 0, {{"etc.", 0}, {"Next paragraph.", 1}}},
      {"etc.\n\nNext paragraph.", 1, {{"etc.", 0}, {"Next paragraph.", 1}}},
      {"and approx.\n\n\nthree", 0, {{"and approx.", 0}, {"three", 2}}},
      {"Go home etc.\n", 0, {{"Go home etc. ", 0}}},
      {"Mr.\nSmith arrived.", 0, {{"Mr. Smith arrived.", 0}}},
      {"Mr.\n\nSmith arrived.", 0, {{"Mr. Smith arrived.", 0}}},
      {"the meeting with Mr.\nBrown was short.",
       0,
       {{"the meeting with Mr.", 0}, {"Brown was short.", 0}}},
      {"so approx.\n\xe9t\xe9", 0, {{"so approx. \xe9t\xe9", 0}}},
      // Ends that no abbreviation makes read the line end as before.
      {"Washington.\nHe left.", 0, {{"Washington.", 0}, {"He left.", 1}}},
      {"U.S.\nArmy", 0, {{"U.S. Army", 0}}},
      {"Stop!\n\nGo.", 0, {{"Stop!", 0}, {"Go.", 2}}},
      {"Introduction\n\nThe text begins.",
       0,
       {{"Introduction ", 0}, {"The text begins.", 2}}},
      // A period at the buffer limit leaves no room for the space.
      {std::string(1993, 'b') + " etc.\nx",
       0,
       {{std::string(1993, 'b') + " etc.x", 0}}},
  };
  for (const auto& c : cases) {
    for (const std::string& input :
         {c.input, with_windows_line_ends(c.input)}) {
      SCOPED_TRACE(testing::Message()
                   << "input \"" << input.substr(input.size() > 60 ? 1990 : 0)
                   << "\", -e " << c.empty_lines_ignored);
      reset_sentence_scanner();
      EXPECT_EQ(c.sentences, scan(input, c.empty_lines_ignored));
      std::vector<sentence> expected = c.sentences;
      expected.insert(expected.begin(), {"Pad.", 0});
      // Near the end only, where a long case has its line end.
      std::size_t from = input.size() > 40 ? input.size() - 40 : 0;
      for (std::size_t at = from; at <= input.size(); ++at) {
        SCOPED_TRACE(testing::Message()
                     << "buffer load ends before byte " << at);
        std::string pad = "Pad." + std::string(input_buffer_size - 4 - at, ' ');
        reset_sentence_scanner();
        ASSERT_EQ(expected, scan(pad + input, c.empty_lines_ignored));
      }
    }
  }
}

// Other line ends after an abbreviation are two blanks, or a line feed
// first, and read as they always have: only a line feed is dropped with a
// carriage return before it.
TEST_F(SentenceScannerTest, ReadsOtherLineEndsAfterAnAbbreviationAsBefore) {
  static const struct {
    std::string input;
    std::vector<sentence> sentences;
  } cases[] = {
      {"approx.\r20 samples.", {{"approx. 20 samples.", 0}}},
      {"etc.\rThe end.", {{"etc.", 0}, {"The end.", 0}}},
      {"etc.\r\rNext.", {{"etc.", 0}, {"Next.", 0}}},
      {"approx.\r\r\n20 samples.", {{"approx.", 0}, {"20 samples.", 1}}},
      {"approx.\n\r20 samples.", {{"approx.", 0}, {"20 samples.", 0}}},
      {"approx.\n\r\n20 samples.", {{"approx.", 0}, {"20 samples.", 1}}},
      {"approx. \r\n20 samples.", {{"approx.", 0}, {"20 samples.", 1}}},
      {"Go home etc.\r", {{"Go home etc. ", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    EXPECT_EQ(c.sentences, scan(c.input));
  }
}

// The sentence stops growing at 1999 bytes: 1998 by the ordinary rules, the
// last whatever it is.
TEST_F(SentenceScannerTest, CutsAtTheBufferLimit) {
  const std::string a1998(1998, 'a');
  static const struct {
    std::string input;
    std::vector<sentence> sentences;
  } cases[] = {
      {std::string(2500, 'a') + ".",
       {{std::string(1999, 'a'), 0}, {std::string(501, 'a') + ".", 0}}},
      // A blank at the limit is stored as it is, a mark untested.
      {a1998 + "\tb", {{a1998 + "\t", 0}, {"b", 0}}},
      {a1998 + ". x", {{a1998 + ".", 0}, {"x", 0}}},
      // The line feed stored there is examined again and counted.
      {a1998 + "\n\nx", {{a1998 + "\n", 0}, {"x", 2}}},
      // A period at the limit after an abbreviation leaves no room for the
      // space that follows it.
      {std::string(1993, 'b') + " etc. x",
       {{std::string(1993, 'b') + " etc.x", 0}}},
      {std::string(1997, 'b') + " c", {{std::string(1997, 'b') + " c", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(c.input.size() - 8));
    EXPECT_EQ(c.sentences, scan(c.input));
  }
}

TEST_F(SentenceScannerTest, LeavesTheBufferAloneAtTheEnd) {
  input_file* file = open_input_file(dir_.write("blank.txt", " \n\t").c_str());
  ASSERT_NE(nullptr, file);
  char buffer[sentence_buffer_size] = "untouched";
  std::int16_t line_feeds = -1;
  EXPECT_EQ(0, read_sentence(buffer, sentence_buffer_size, file, &line_feeds));
  EXPECT_EQ(0, read_sentence(buffer, sentence_buffer_size, file, &line_feeds));
  EXPECT_STREQ("untouched", buffer);
  close_input_file(file);
}

// One state serves every stream: the byte that one stream left behind is
// examined again at the start of the next call, whichever stream it reads.
TEST_F(SentenceScannerTest, SharesItsStateAcrossStreams) {
  input_file* first = open_input_file(dir_.write("1", "Para\n\nMore").c_str());
  input_file* second = open_input_file(dir_.write("2", "Text. End.").c_str());
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  char buffer[sentence_buffer_size];
  std::int16_t line_feeds = -1;
  ASSERT_EQ(1, read_sentence(buffer, sentence_buffer_size, first, &line_feeds));
  EXPECT_STREQ("Para ", buffer);
  // The empty line's line feed of the first stream is counted here.
  ASSERT_EQ(1,
            read_sentence(buffer, sentence_buffer_size, second, &line_feeds));
  EXPECT_STREQ("Text.", buffer);
  EXPECT_EQ(1, line_feeds);
  // ... and the first stream's pushed-back line feed is counted once only.
  ASSERT_EQ(1, read_sentence(buffer, sentence_buffer_size, first, &line_feeds));
  EXPECT_STREQ("More", buffer);
  EXPECT_EQ(1, line_feeds);
  reset_sentence_scanner();
  ASSERT_EQ(1,
            read_sentence(buffer, sentence_buffer_size, second, &line_feeds));
  EXPECT_STREQ("End.", buffer);
  EXPECT_EQ(0, line_feeds);
  close_input_file(first);
  close_input_file(second);
}

// A reset leaves nothing of the last run behind, its sentence's fingerprint
// included: a fresh process would report 0.
TEST_F(SentenceScannerTest, ResetForgetsTheLastSentenceToo) {
  input_file* file = open_input_file(dir_.write("1", "Text.\n\n").c_str());
  ASSERT_NE(nullptr, file);
  char buffer[sentence_buffer_size];
  std::int16_t line_feeds = -1;
  ASSERT_EQ(1, read_sentence(buffer, sentence_buffer_size, file, &line_feeds));
  ASSERT_NE(0u, last_sentence_fingerprint());
  close_input_file(file);
  reset_sentence_scanner();
  EXPECT_EQ(0u, last_sentence_fingerprint());
}

std::string text_bytes(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (static_cast<unsigned char>(c) > 32)
      out += c;
  }
  return out;
}

// On any bytes: every text byte comes out once and in order, each sentence
// is well formed, and its text doesn't depend on what was read before.
TEST_F(SentenceScannerTest, KeepsItsPromisesOnRandomBytes) {
  static const char alphabet[] =
      "..........!!??  \n\n\n\r\t\x1a\x01\"()5AMPTaemprt\x80\xe9\xff";
  std::mt19937 random(1989);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    int length = static_cast<int>(random() % (round % 25 == 0   ? 30000
                                              : round % 10 == 0 ? 6000
                                                                : 200));
    for (int i = 0; i < length; ++i) {
      // Long runs of one letter reach the buffer limit now and then.
      if (random() % 500 == 0)
        input += std::string(random() % 2500, 'x');
      input += alphabet[random() % (sizeof alphabet - 1)];
    }
    int ignore = static_cast<int>(random() % 2);
    SCOPED_TRACE(testing::Message() << "round " << round);
    reset_sentence_scanner();
    std::vector<sentence> sentences = scan(input, ignore);
    std::string all;
    for (const sentence& s : sentences) {
      ASSERT_FALSE(s.text.empty());
      ASSERT_LE(s.text.size(), 1999u);
      EXPECT_GT(static_cast<unsigned char>(s.text[0]), 32);
      std::size_t checked = s.text.size() == 1999 ? 1998 : s.text.size();
      for (std::size_t i = 0; i < checked; ++i) {
        auto c = static_cast<unsigned char>(s.text[i]);
        EXPECT_TRUE(c > 32 || c == ' ') << "byte " << int(c) << " at " << i;
        if (i > 0) {
          EXPECT_FALSE(c == ' ' && s.text[i - 1] == ' ') << i;
        }
      }
      EXPECT_GE(s.line_feeds, 0);
      all += s.text;
    }
    EXPECT_EQ(text_bytes(input), text_bytes(all));
    // Another stream's leftovers change line-feed counts at most.
    scan(input.substr(0, input.size() / 3), ignore);
    std::vector<sentence> again = scan(input, ignore);
    ASSERT_EQ(sentences.size(), again.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
      EXPECT_EQ(sentences[i].text, again[i].text);
    }
  }
}

// The rules taken one byte at a time, as plainly as they can be written,
// for a stream read from the start with the scanner's state as at program
// start. The scanner takes runs of plain text many bytes at a time; it must
// still give exactly these sentences.
std::vector<sentence> sentences_by_the_rules(const std::string& bytes,
                                             int empty_lines_ignored) {
  std::size_t pos = 0;
  auto get = [&]() -> int {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
  };
  auto unget = [&](int c) {
    if (c >= 0)
      --pos;
  };
  auto blank = [](int c) { return c >= 0 && c <= 32; };
  auto upper = [](int c) { return c >= 'A' && c <= 'Z'; };
  auto letter = [&](int c) { return upper(c) || (c >= 'a' && c <= 'z'); };
  auto digit = [](int c) { return c >= '0' && c <= '9'; };
  std::vector<sentence> out;
  int current = 0, previous = 0;
  for (;;) {
    int line_feeds = 0;
    for (;;) {
      if (current == '\n')
        ++line_feeds;
      if (current > 32 || current == '\n')
        previous = current;
      current = get();
      if (current < 0)
        return out;
      if (!blank(current))
        break;
    }
    std::string text;
    const std::size_t limit = sentence_buffer_size - 2;
    for (;;) {
      if (current < 0)
        break;
      if (text.size() >= limit) {
        text += static_cast<char>(current);
        break;
      }
      if (current == '.' || current == '!' || current == '?') {
        int after = get();
        auto stored = [&](std::size_t back) -> int {
          return text.size() >= back
                     ? static_cast<unsigned char>(text[text.size() - back])
                     : ' ';
        };
        bool ends = false, abbreviation = false;
        if (current != '.' || !blank(after)) {
          ends = current != '.' && blank(after);
          unget(after);
        } else if ((stored(2) == '.' && letter(stored(1))) ||
                   (stored(2) == ' ' && upper(stored(1))) ||
                   (digit(stored(1)) && text.find_first_not_of("0123456789") ==
                                            std::string::npos)) {
          unget(after);
        } else if (!lookup_abbreviation(
                       text.c_str(), static_cast<std::int16_t>(text.size()))) {
          ends = true;
          unget(after);
        } else {
          // A carriage return and line feed after the period are one
          // blank, as a line feed alone is.
          int then = get();
          if (after == '\r' && then == '\n')
            then = get();
          unget(then);
          abbreviation = true;
          if (!(upper(static_cast<unsigned char>(text[0])) &&
                abbreviation_title_flag) &&
              (upper(then) || blank(then))) {
            ends = true;
            abbreviation = false;
          }
        }
        if (ends) {
          text += static_cast<char>(current);
          break;
        }
        if (abbreviation) {
          text += '.';
          current = ' ';
        }
      } else if (current == '\n' && !empty_lines_ignored && previous == '\n') {
        unget(current);
        break;
      }
      if (text.size() < limit) {
        if (current > 32) {
          text += static_cast<char>(current);
        } else if (!text.empty() && text.back() != ' ') {
          text += ' ';
        }
      }
      if (current > 32 || current == '\n')
        previous = current;
      current = get();
    }
    out.push_back({text, line_feeds});
  }
}

TEST_F(SentenceScannerTest, GivesWhatTheRulesGiveByteByByte) {
  // Long stretches of plain text, broken now and then by each kind of byte
  // that needs a rule of its own, at every position within 16 bytes. The
  // second kind of plain text has the neighbours of the bytes that need
  // rules: ! and " and #, - and / beside the period, > and @ beside ?.
  static const char* const plains[] = {
      "abcdefghij klmnopq RSTUVW xyz,;'\x80\xe9\xff",
      "abcd efg \"#-/>@\"# HIJ k-l/m>n@o\x7f\x80\xa0\xe9"};
  static const char odd[] = ".!?\n\r\t\x1a\x01  \n\n.e.g. Mr. A. 12. U.S.";
  // Windows line ends, after abbreviations among others, which random
  // letters seldom spell.
  static const char* const line_ends[] = {"\r\n", " etc.\r\n", " Mr.\r\n",
                                          " p.\r\n", ".\r\n\r\n"};
  for (const char* plain : plains) {
    const std::size_t plain_size = std::strlen(plain);
    std::mt19937 random(2024);
    for (int round = 0; round < 400; ++round) {
      std::string input;
      int length =
          static_cast<int>(random() % (round % 50 == 0 ? 40000 : 3000));
      int oddness = 2 + static_cast<int>(random() % 60);
      while (static_cast<int>(input.size()) < length) {
        if (random() % oddness == 0) {
          input += odd[random() % (sizeof odd - 1)];
        } else if (random() % (4 * oddness) == 0) {
          input += line_ends[random() % (sizeof line_ends / sizeof *line_ends)];
        } else if (random() % (2 * oddness) == 0) {
          // Indented lines and runs of spaces, longer than a block at
          // times, and spaces on a line of their own.
          static const char* const runs[] = {"\n", " ", "\n\n", "\r\n"};
          input += runs[random() % 4];
          input += std::string(random() % 40, ' ');
          if (random() % 4 == 0)
            input += runs[random() % 4];
        } else {
          input += plain[random() % plain_size];
        }
        if (random() % 3000 == 0)
          input += std::string(random() % 2500, 'q');
      }
      int ignore = static_cast<int>(random() % 2);
      SCOPED_TRACE(testing::Message()
                   << "plain " << (plain != plains[0]) << ", round " << round);
      reset_sentence_scanner();
      std::vector<sentence> got = scan(input, ignore);
      std::vector<sentence> want = sentences_by_the_rules(input, ignore);
      ASSERT_EQ(want.size(), got.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(want[i], got[i]) << "sentence " << i;
      }
    }
  }
}

// Runs of sentences, as the loader reads them, give the fingerprints and
// end positions that reading one sentence at a time gives, whatever the
// length of the runs, and come up short only at the end of the text.
TEST_F(SentenceScannerTest, RunsOfSentencesReadAsSingleOnesDo) {
  static const char pieces[][12] = {
      "Word", " ",    "  ",    ".",    ". ",     "! ",   "? ",    "\n",
      "\n\n", "\r\n", "etc. ", "Mr. ", "J. R. ", "12. ", "U.S. ", "\t"};
  std::mt19937 random(77);
  for (int round = 0; round < 60; ++round) {
    std::string input;
    const int length = static_cast<int>(random() % 20000);
    while (static_cast<int>(input.size()) < length) {
      input += random() % 3 == 0 ? pieces[random() % 16]
                                 : std::string(1 + random() % 30, 'a');
      if (random() % 400 == 0)
        input += std::string(random() % 2500, 'q');
    }
    const std::string name = dir_.write("runs.txt", input);
    options.empty_lines_ignored = static_cast<int>(random() % 2);
    SCOPED_TRACE(testing::Message() << "round " << round);

    char buffer[sentence_buffer_size];
    std::int16_t line_feeds;
    std::vector<fingerprint> want_sums;
    std::vector<std::uint32_t> want_positions;
    reset_sentence_scanner();
    input_file* file = open_input_file(name.c_str());
    ASSERT_NE(nullptr, file);
    while (read_sentence(buffer, sentence_buffer_size, file, &line_feeds)) {
      want_sums.push_back(last_sentence_fingerprint());
      want_positions.push_back(
          static_cast<std::uint32_t>(input_file_position(file)));
    }
    close_input_file(file);

    for (std::int32_t run : {1, 2, 7, 1000}) {
      SCOPED_TRACE(testing::Message() << "runs of " << run);
      reset_sentence_scanner();
      file = open_input_file(name.c_str());
      ASSERT_NE(nullptr, file);
      std::vector<fingerprint> sums(want_sums.size() + run);
      std::vector<std::uint32_t> positions(sums.size());
      std::size_t got = 0;
      for (;;) {
        const std::int32_t read =
            read_sentence_fingerprints(buffer, sentence_buffer_size, file,
                                       &sums[got], &positions[got], run);
        ASSERT_LE(0, read);
        ASSERT_LE(read, run);
        got += static_cast<std::size_t>(read);
        ASSERT_LE(got, want_sums.size());
        if (read < run)
          break;
        ASSERT_EQ(want_sums[got - 1], last_sentence_fingerprint());
      }
      close_input_file(file);
      sums.resize(got);
      positions.resize(got);
      EXPECT_EQ(want_sums, sums);
      EXPECT_EQ(want_positions, positions);
    }
  }
}

// A blank byte at the buffer limit is stored as it is; a 0 there ends the
// text, and the fingerprint is that of the text before it.
TEST_F(SentenceScannerTest, ZeroAtTheBufferLimitEndsTheFingerprintToo) {
  std::vector<sentence> got = scan(std::string(1998, 'a') + '\0' + "bcd.");
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(std::string(1998, 'a'), got[0].text);
  EXPECT_EQ("bcd.", got[1].text);
}

}  // namespace
