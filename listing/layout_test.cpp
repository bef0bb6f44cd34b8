// listing/layout_test.cpp - indentation, word wrap and line ends of laid-out
// sentences, checked on the bytes that reach standard output.
#include "listing/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "screen/console/console_fake.h"
#include "screen/pager.h"
#include "screen/stdout_capture.h"

namespace {

// Lays out `sentences` in turn (null ends the line) and then ends the line.
std::string lay_out(std::initializer_list<const char*> sentences,
                    int one_per_line = 0) {
  layout_sentence(nullptr);  // every case starts on a fresh line
  options.one_per_line = one_per_line;
  stdout_capture capture;
  for (const char* s : sentences)
    layout_sentence(s);
  layout_sentence(nullptr);
  options.one_per_line = 0;
  return capture.finish();
}

const char* const sales = "Sales rose in the first quarter of the year.";
const char* const shop =
    "The new shop in the harbour district opened on time and drew more "
    "visitors than any other branch.";
const char* const costs = "Costs stayed flat ";  // as an empty line ends it
const char* const next_steps = "Next steps follow below.";

TEST(LayoutTest, RunsSentencesOnAndWrapsAtColumn79) {
  layout_sentence(nullptr);
  stdout_capture capture;
  layout_sentence(sales);
  layout_sentence(shop);
  layout_sentence(costs);
  layout_sentence(nullptr);
  emit_text("\n");  // the paragraph break the report sends
  layout_sentence(next_steps);
  layout_sentence(nullptr);
  EXPECT_EQ(as_file_bytes(
                "   Sales rose in the first quarter of the year.  The new shop "
                "in the harbour\n"
                "   district opened on time and drew more visitors than any "
                "other branch.  Costs\n"
                "   stayed flat\n"
                "\n"
                "   Next steps follow below.\n"),
            capture.finish());
}

TEST(LayoutTest, OnePerLineMarksEachSentence) {
  EXPECT_EQ(as_file_bytes("  >Sales rose in the first quarter of the year.\n"
                          "  >The new shop in the harbour district opened on "
                          "time and drew more visitors\n"
                          "   than any other branch.\n"
                          "  >Costs stayed flat\n"
                          "  >Next steps follow below.\n"),
            lay_out({sales, shop, costs, next_steps}, 1));
}

TEST(LayoutTest, SentenceEndDecidesWhetherTheLineRunsOn) {
  static const struct {
    const char* first;
    const char* expected;  // the first sentence, then "Next."
  } cases[] = {
      {"Done.", "   Done.  Next.\n"},
      {"Is it?", "   Is it?  Next.\n"},
      {"Yes!", "   Yes!  Next.\n"},
      {"No final mark ", "   No final mark\n   Next.\n"},
      {"No mark", "   No mark\n   Next.\n"},
      {"He said \"no.\"", "   He said \"no.\"\n   Next.\n"},
      {"Go home etc. ", "   Go home etc.\n   Next.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(as_file_bytes(c.expected), lay_out({c.first, "Next."}));
  }
}

TEST(LayoutTest, WrapsLongWordsAndLineEnds) {
  const std::string a70(70, 'a');
  const std::string w75(75, 'w');
  const std::string w76(76, 'w');
  const std::string w80(80, 'x');
  const std::string at79 = a70 + " bbbb.";  // ends at column 79
  const std::string at78 = a70 + " bbb.";   // ends at column 78
  const std::string long_first = w80 + " rest of it.";
  static const struct {
    const char* name;
    std::vector<std::string> sentences;
    int one_per_line;
    std::string expected;
  } cases[] = {
      {"sentence starting at column 79 sends no space",
       {at79, "Next."},
       0,
       "   " + at79 + "\n   Next.\n"},
      {"sentence starting at column 78 leaves its space at the line end",
       {at78, "Next."},
       0,
       "   " + at78 + " \n   Next.\n"},
      {"first word of 80 bytes after a short sentence",
       {"A.", long_first},
       0,
       "   A. \n   " + w80 + "\n   rest of it.\n"},
      {"word of 75 bytes fits after the indentation",
       {w75},
       0,
       "   " + w75 + "\n"},
      {"word of 76 bytes leaves a line of three spaces",
       {w76},
       0,
       "   \n   " + w76 + "\n"},
      {"word of 76 bytes leaves the marker alone with -o",
       {w76},
       1,
       "  >\n   " + w76 + "\n"},
      {"word after a long word goes to a new line",
       {w80 + " b"},
       0,
       "   \n   " + w80 + "\n   b\n"},
      {"separators are skipped, other bytes are words",
       {"one\ttwo\x01three\x1f\x7f"
        "caf\xe9 \xff."},
       0,
       "   one two three \x7f"
       "caf\xe9 \xff.\n"},
      {"marks don't join sentences with -o",
       {"One.", "Two."},
       1,
       "  >One.\n  >Two.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layout_sentence(nullptr);
    options.one_per_line = c.one_per_line;
    stdout_capture capture;
    for (const auto& s : c.sentences)
      layout_sentence(s.c_str());
    layout_sentence(nullptr);
    options.one_per_line = 0;
    EXPECT_EQ(as_file_bytes(c.expected), capture.finish());
  }
}

TEST(LayoutTest, EndingTheLineSendsOneLineFeedAtMost) {
  EXPECT_EQ("", lay_out({}));
  EXPECT_EQ("", lay_out({nullptr, nullptr}));
  EXPECT_EQ(as_file_bytes("   Done.\n"), lay_out({"Done.", nullptr, nullptr}));
}

// Splits `text` (without carriage returns) into its lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  EXPECT_EQ("", line) << "text doesn't end with a line feed";
  return lines;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

TEST(LayoutTest, RandomTextKeepsItsWordsWithinTheLineWidth) {
  std::mt19937 random(1989);
  for (int round = 0; round < 200; ++round) {
    int one_per_line = round % 2;
    std::vector<std::string> sentences;
    std::string all_words;
    int count = 1 + static_cast<int>(random() % 6);
    for (int s = 0; s < count; ++s) {
      std::string sentence;
      int words = 1 + static_cast<int>(random() % 25);
      for (int w = 0; w < words; ++w) {
        int length = random() % 20 == 0 ? 70 + static_cast<int>(random() % 15)
                                        : 1 + static_cast<int>(random() % 12);
        if (w > 0)
          sentence += ' ';
        for (int i = 0; i < length; ++i) {
          sentence += static_cast<char>('a' + random() % 26);
        }
      }
      static const char* const endings[] = {".", "?", "!", " ", ""};
      sentence += endings[random() % 5];
      all_words += sentence + " ";
      sentences.push_back(sentence);
    }

    layout_sentence(nullptr);
    options.one_per_line = one_per_line;
    stdout_capture capture;
    for (const auto& s : sentences)
      layout_sentence(s.c_str());
    layout_sentence(nullptr);
    options.one_per_line = 0;
    std::string bytes = capture.finish();

    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ('\n', bytes[i + 1]);
        text += '\n';
        ++i;
      } else {
        ASSERT_NE('\n', bytes[i]) << "line feed without carriage return";
        text += bytes[i];
      }
    }
    SCOPED_TRACE(all_words);
    for (const auto& line : lines_of(text)) {
      SCOPED_TRACE(line);
      ASSERT_GE(line.size(), 3u);
      std::string start = line.substr(0, 3);
      EXPECT_TRUE(start == "   " || (one_per_line && start == "  >"));
      std::vector<std::string> words = words_of(line.substr(3));
      if (line.size() > 79) {
        ASSERT_EQ(1u, words.size());
        EXPECT_GT(words[0].size(), 76u);
      }
      EXPECT_EQ(std::string::npos, line.find("   ", 3));
    }
    // With -o the markers are the only bytes that aren't words or spaces.
    std::string unmarked = text;
    for (std::size_t p; (p = unmarked.find("  >")) != std::string::npos;) {
      unmarked.replace(p, 3, "   ");
    }
    EXPECT_EQ(words_of(all_words), words_of(unmarked));
  }
}

// The layout taken word by word and byte by byte, as plainly as it can be
// written: what layout_sentence must send for `sentences` (null ends the
// line), from a fresh line, on lines of `width` columns.
std::string laid_out_by_the_rules(const std::vector<const char*>& sentences,
                                  int one_per_line, int width = 79) {
  std::string out;
  int column = 0;
  for (const char* sentence : sentences) {
    if (sentence == nullptr) {
      if (column > 0)
        out += '\n';
      column = 0;
      continue;
    }
    if (one_per_line) {
      out += "  >";
      column = 3;
    } else if (column == 0) {
      out += "   ";
      column = 3;
    } else if (column < width) {
      out += ' ';
      ++column;
    }
    std::string text = sentence;
    std::size_t p = 0;
    auto separator = [](unsigned char c) { return c >= 1 && c <= 32; };
    while (p < text.size()) {
      if (separator(static_cast<unsigned char>(text[p]))) {
        ++p;
        continue;
      }
      std::size_t word = p;
      while (p < text.size() &&
             !separator(static_cast<unsigned char>(text[p]))) {
        ++p;
      }
      int length = static_cast<int>(p - word);
      if (column + length + 1 > width) {
        out += "\n   ";
        column = 3;
      }
      if (column != 3) {
        out += ' ';
        ++column;
      }
      out += text.substr(word, p - word);
      column += length;
    }
    char last = text.empty() ? '.' : text.back();
    if (one_per_line || !(last == '.' || last == '?' || last == '!')) {
      out += '\n';
      column = 0;
    }
  }
  if (column > 0)
    out += '\n';
  return out;
}

// Lays out `texts` from a fresh line, with a line end after some of them
// chosen by `random`, and checks the bytes against the plain rules.
void expect_laid_out_by_the_rules(const std::vector<std::string>& texts,
                                  int one_per_line, std::mt19937& random) {
  std::vector<const char*> sentences;
  for (const std::string& t : texts) {
    sentences.push_back(t.c_str());
    if (random() % 6 == 0)
      sentences.push_back(nullptr);
  }
  layout_sentence(nullptr);
  options.one_per_line = one_per_line;
  stdout_capture capture;
  for (const char* s : sentences)
    layout_sentence(s);
  layout_sentence(nullptr);
  options.one_per_line = 0;
  ASSERT_EQ(as_file_bytes(laid_out_by_the_rules(sentences, one_per_line)),
            capture.finish());
}

TEST(LayoutTest, SendsWhatTheRulesSendWordByWord) {
  // Words of every length up to past a whole line, separated by single
  // spaces mostly and now and then by other blanks or several of them.
  static const char* const separators[] = {" ", " ",  " ",  " ",     " ",
                                           " ", "\t", "  ", " \x01", "\x1f"};
  std::mt19937 random(79);
  for (int round = 0; round < 400; ++round) {
    const int one_per_line = round % 3 == 0;
    std::vector<std::string> texts;
    const int count = 1 + static_cast<int>(random() % 8);
    for (int s = 0; s < count; ++s) {
      std::string text;
      const int words =
          static_cast<int>(random() % (round % 10 == 0 ? 300 : 30));
      for (int w = 0; w < words && text.size() < 1900; ++w) {
        if (w > 0 || random() % 10 == 0) {
          text +=
              separators[random() % (sizeof separators / sizeof *separators)];
        }
        const int length = random() % 15 == 0
                               ? 60 + static_cast<int>(random() % 40)
                               : 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
          text += static_cast<char>(random() % 7 == 0 ? 0x80 + random() % 128
                                                      : 'a' + random() % 26);
        }
      }
      static const char* const endings[] = {".", "?", "!", " ", "", "\t", ","};
      text += endings[random() % 7];
      if (text.size() > 1999)
        text.resize(1999);
      texts.push_back(text);
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    expect_laid_out_by_the_rules(texts, one_per_line, random);
  }
}

TEST(LayoutTest, SingleSpacedSentencesSendWhatTheRulesSend) {
  // The form read_sentence gives: words one space apart, at most one space
  // after the last; whole lines go out at once there. Word lengths around
  // every place a line can end, long words that take a line of their own,
  // and sentences of up to 1999 bytes, whose line ends fall across the
  // 64-byte blocks of the separator map.
  std::mt19937 random(1999);
  for (int round = 0; round < 600; ++round) {
    const int one_per_line = round % 4 == 0;
    std::vector<std::string> texts;
    const int count = 1 + static_cast<int>(random() % 10);
    for (int s = 0; s < count; ++s) {
      std::string text;
      const int words =
          static_cast<int>(random() % (round % 8 == 0 ? 400 : 40));
      const int longest = round % 5 == 0 ? 90 : 14;
      for (int w = 0; w < words && text.size() < 1995; ++w) {
        if (w > 0)
          text += ' ';
        const int length = 1 + static_cast<int>(random() % longest);
        for (int i = 0; i < length; ++i) {
          text += static_cast<char>(random() % 9 == 0 ? 0x80 + random() % 128
                                                      : 'a' + random() % 26);
        }
      }
      if (text.size() > 1998)
        text.resize(1998);
      if (!text.empty() && text.back() == ' ')
        text.pop_back();
      static const char* const endings[] = {".", "?", "!", " ", "", ","};
      text += endings[random() % 6];
      texts.push_back(text);
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    expect_laid_out_by_the_rules(texts, one_per_line, random);
  }
}

TEST(LayoutTest, EachByteValueIsAWordByteOrASeparatorWhereverItStands) {
  // Bytes 1 to 32 separate words and 33 to 255 belong to them: a byte of
  // each value put into single-spaced text at its start, its middle and its
  // end, in a sentence short enough to be scanned from a copy, in one read
  // in 16-byte pieces and in one long enough for whole 64-byte blocks.
  std::string single_spaced;
  for (int w = 0; single_spaced.size() < 200; ++w) {
    single_spaced += std::string(3 + w % 5, static_cast<char>('a' + w % 26));
    single_spaced += ' ';
  }
  std::mt19937 random(255);
  for (std::size_t size : {9, 40, 150}) {
    for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
      for (int b = 1; b < 256; ++b) {
        std::string text = single_spaced.substr(0, size);
        text[at] = static_cast<char>(b);
        SCOPED_TRACE(testing::Message()
                     << "size " << size << ", byte " << b << " at " << at);
        expect_laid_out_by_the_rules({text, "Next."}, 0, random);
      }
    }
  }
}

TEST(LayoutTest, TextInALargerBufferGoesOutAsItWouldAlone) {
  // A sentence at the start of a buffer that may be read past its 0, as
  // the sentence buffer is: its lines are copied in fixed pieces that take
  // in bytes after it, none of which may go out, nor change a line. With
  // less that may be read the pieces are cut to the text.
  static const char fillings[] = {'#', '\n', '\0', ' ', '.'};
  std::mt19937 random(2000);
  std::vector<char> buffer(sentence_buffer_size);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int s = 0; s < count; ++s) {
      std::string text;
      const int words = static_cast<int>(random() % 60);
      for (int w = 0; w < words; ++w) {
        if (w > 0)
          text += ' ';
        const int length = random() % 12 == 0
                               ? 60 + static_cast<int>(random() % 30)
                               : 1 + static_cast<int>(random() % 12);
        text += std::string(static_cast<std::size_t>(length),
                            static_cast<char>('a' + random() % 26));
      }
      static const char* const endings[] = {".", "?", " ", ""};
      text += endings[random() % 4];
      texts.push_back(text);
    }
    std::vector<const char*> sentences;
    for (const std::string& t : texts)
      sentences.push_back(t.c_str());
    const char filling = fillings[random() % sizeof fillings];
    layout_sentence(nullptr);
    stdout_capture capture;
    for (const std::string& t : texts) {
      std::fill(buffer.begin(), buffer.end(), filling);
      std::copy(t.begin(), t.end(), buffer.begin());
      buffer[t.size()] = '\0';
      const std::size_t readable =
          round % 3 == 0 ? t.size() + 1 + random() % 100 : buffer.size();
      layout_sentence(buffer.data(), readable);
    }
    layout_sentence(nullptr);
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_EQ(as_file_bytes(laid_out_by_the_rules(sentences, 0)),
              capture.finish());
  }
}

// --- On a narrow terminal -----------------------------------------------

// Lays out `sentences` (null ends the line) in console mode on a terminal
// `columns` wide and returns what the console gets, each line end "\r\n".
// The console has no keyboard, so nothing is paged.
std::string lay_out_on_terminal(const std::vector<const char*>& sentences,
                                int one_per_line, int columns) {
  layout_sentence(nullptr);  // every case starts on a fresh line
  console_mode = 1;
  fake_console_reset("", 25, 0, columns);
  reset_output_channel();
  options.one_per_line = one_per_line;
  for (const char* s : sentences)
    layout_sentence(s);
  layout_sentence(nullptr);
  options.one_per_line = 0;
  console_mode = 0;
  return fake_console_output();
}

TEST(LayoutTest, NarrowTerminalGetsLinesOfItsWidth) {
  // The four sentences of the first test on 40 columns: lines of at most
  // 39, a sentence that would start at column 39 gets no space.
  const std::vector<const char*> sentences = {sales, shop, costs, nullptr,
                                              next_steps};
  EXPECT_EQ(as_file_bytes("   Sales rose in the first quarter of\n"
                          "   the year.  The new shop in the\n"
                          "   harbour district opened on time and\n"
                          "   drew more visitors than any other\n"
                          "   branch.  Costs stayed flat\n"
                          "   Next steps follow below.\n"),
            lay_out_on_terminal(sentences, 0, 40));
  EXPECT_EQ(as_file_bytes("  >Sales rose in the first quarter of\n"
                          "   the year.\n"
                          "  >The new shop in the harbour district\n"
                          "   opened on time and drew more\n"
                          "   visitors than any other branch.\n"
                          "  >Costs stayed flat\n"
                          "  >Next steps follow below.\n"),
            lay_out_on_terminal(sentences, 1, 40));
}

TEST(LayoutTest, TerminalWidthSetsTheLinesByTheSameRules) {
  // The width the rules apply: 80 columns and more as 80, fewer than 20 as
  // 20. Words of every length around each width's limits, single and other
  // separators, sentences that run on and that end their line.
  static const struct {
    int columns;
    int width;  // the columns a line may fill
  } widths[] = {{200, 79}, {80, 79}, {79, 78}, {60, 59}, {40, 39}, {26, 25},
                {21, 20},  {20, 19}, {19, 19}, {10, 19}, {1, 19}};
  static const char* const separators[] = {" ", " ", " ", " ", "\t", "  "};
  std::mt19937 random(40);
  for (const auto& w : widths) {
    SCOPED_TRACE(w.columns);
    for (int round = 0; round < 60; ++round) {
      const int one_per_line = round % 3 == 0;
      std::vector<std::string> texts;
      const int count = 1 + static_cast<int>(random() % 8);
      for (int s = 0; s < count; ++s) {
        std::string text;
        const int words = static_cast<int>(random() % 30);
        for (int k = 0; k < words; ++k) {
          if (k > 0)
            text += separators[random() % 6];
          // Up to a few bytes past the longest word a line can hold.
          const int length = 1 + static_cast<int>(random() % (w.width + 2));
          for (int i = 0; i < length; ++i)
            text += static_cast<char>('a' + random() % 26);
        }
        static const char* const endings[] = {".", "?", " ", ""};
        text += endings[random() % 4];
        texts.push_back(text);
      }
      std::vector<const char*> sentences;
      for (const std::string& t : texts) {
        sentences.push_back(t.c_str());
        if (random() % 6 == 0)
          sentences.push_back(nullptr);
      }
      SCOPED_TRACE(testing::Message() << "round " << round);
      ASSERT_EQ(as_file_bytes(
                    laid_out_by_the_rules(sentences, one_per_line, w.width)),
                lay_out_on_terminal(sentences, one_per_line, w.columns));
    }
  }
}

TEST(LayoutTest, MarkedSentencesOnANarrowTerminalHaveItsLines) {
  // Every other word marked; the console shows no colours, so it gets the
  // plain layout for the terminal's width.
  std::mt19937 random(26);
  for (int columns : {60, 40, 26, 10}) {
    SCOPED_TRACE(columns);
    const int width = (columns < 20 ? 20 : columns) - 1;
    std::vector<std::string> texts;
    for (int s = 0; s < 6; ++s) {
      std::string text;
      for (int w = 0; w < 12; ++w) {
        if (w > 0)
          text += ' ';
        const int length = 1 + static_cast<int>(random() % (width + 2));
        for (int i = 0; i < length; ++i)
          text += static_cast<char>('a' + random() % 26);
      }
      texts.push_back(text + (s % 2 ? "." : ""));
    }
    const std::vector<unsigned char> flags = {1, 0, 1, 0, 1, 0, 1,
                                              0, 1, 0, 1, 0, 0};
    layout_sentence(nullptr);
    console_mode = 1;
    fake_console_reset("", 25, 0, columns);
    reset_output_channel();
    for (const std::string& t : texts)
      layout_marked_sentence(t.c_str(), flags.data(), mark_deleted);
    layout_sentence(nullptr);
    console_mode = 0;
    std::vector<const char*> sentences;
    for (const std::string& t : texts)
      sentences.push_back(t.c_str());
    EXPECT_EQ(as_file_bytes(laid_out_by_the_rules(sentences, 0, width)),
              fake_console_output());
  }
}

TEST(LayoutTest, RedirectedListingIsLaidOutFor80ColumnsOnAnyTerminal) {
  const std::vector<const char*> sentences = {sales, shop, costs, next_steps};
  const std::string wide = lay_out({sales, shop, costs, next_steps});
  for (int columns : {40, 20}) {
    SCOPED_TRACE(columns);
    fake_console_reset("", 25, 1, columns);
    EXPECT_EQ(wide, lay_out({sales, shop, costs, next_steps}));
  }
  EXPECT_EQ(as_file_bytes(laid_out_by_the_rules(sentences, 0)), wide);
}

// --- Marked words --------------------------------------------------------

// The layout's bytes with its marks made readable: "[-" and "[+" begin a
// deleted or an inserted stretch, "]" ends one; carriage returns dropped.
std::string readable_marks(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == mark_deleted) {
      text += "[-";
    } else if (c == mark_inserted) {
      text += "[+";
    } else if (c == mark_end) {
      text += "]";
    } else if (c != '\r') {
      text += c;
    }
  }
  return text;
}

struct marked_sentence {
  const char* text;
  const char* flags;  // '1' for a marked word, one per word
};

// Lays out `sentences` from a fresh line, each with the flags it has, and
// ends the line; returns the bytes, marks included.
std::string lay_out_marked(const std::vector<marked_sentence>& sentences,
                           char mark, int one_per_line = 0) {
  layout_sentence(nullptr);
  options.one_per_line = one_per_line;
  stdout_capture capture;
  for (const auto& s : sentences) {
    std::vector<unsigned char> flags;
    for (const char* f = s.flags; *f != '\0'; ++f)
      flags.push_back(*f == '1');
    flags.push_back(0);  // a sentence without words still has an array
    layout_marked_sentence(s.text, flags.data(), mark);
  }
  layout_sentence(nullptr);
  options.one_per_line = 0;
  return capture.finish();
}

TEST(LayoutTest, MarkedWordsGoOutAsStretchesUpToALineEnd) {
  // 3 + 4 + 1 + 48 + 3 * 5 = 71 columns: a second copy on the line wraps
  // after its first word.
  const std::string w(48, 'w');
  const std::string wide = "aaaa " + w + " bbbb cccc dddd.";
  const struct {
    const char* name;
    std::vector<marked_sentence> sentences;
    char mark;
    int one_per_line;
    std::string expected;
  } cases[] = {
      {"one word",
       {{"December, about 9 percent more.", "00100"}},
       mark_deleted,
       0,
       "   December, about [-9] percent more.\n"},
      {"an inserted word",
       {{"December, about 11 percent more.", "00100"}},
       mark_inserted,
       0,
       "   December, about [+11] percent more.\n"},
      {"words in a row are one stretch, their spaces in it",
       {{"one two three four.", "0110"}},
       mark_deleted,
       0,
       "   one [-two three] four.\n"},
      {"a stretch goes on into the next sentence on the line",
       {{"Alpha one.", "01"}, {"Beta two.", "10"}},
       mark_deleted,
       0,
       "   Alpha [-one.  Beta] two.\n"},
      {"and ends before its unmarked first word",
       {{"Alpha one.", "01"}, {"Beta two.", "01"}},
       mark_deleted,
       0,
       "   Alpha [-one.]  Beta [-two.]\n"},
      {"a sentence without words leaves it going",
       {{"Alpha one.", "01"}, {"", ""}, {"Beta two.", "10"}},
       mark_deleted,
       0,
       "   Alpha [-one.   Beta] two.\n"},
      {"a sentence that ends its line ends it",
       {{"No mark", "11"}, {"Next.", "1"}},
       mark_deleted,
       0,
       "   [-No mark]\n   [-Next.]\n"},
      {"a wrap ends it, and the next marked word starts it again",
       {{wide.c_str(), "11111"}, {wide.c_str(), "11111"}},
       mark_deleted,
       0,
       "   [-" + wide + "  aaaa]\n   [-" + w + " bbbb cccc dddd.]\n"},
      // The line ends with the space sent before the sentence, which its
      // first word doesn't follow.
      {"a first word that doesn't fit",
       {{wide.c_str(), "00001"}, {w.c_str(), "1"}},
       mark_inserted,
       0,
       "   aaaa " + w + " bbbb cccc [+dddd. ]\n   [+" + w + "]\n"},
      {"each sentence on a line of its own",
       {{"Alpha one.", "10"}, {"Beta two.", "01"}},
       mark_inserted,
       1,
       "  >[+Alpha] one.\n  >Beta [+two.]\n"},
      {"nothing marked",
       {{"Alpha one.", "00"}},
       mark_deleted,
       0,
       "   Alpha one.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, readable_marks(lay_out_marked(c.sentences, c.mark,
                                                        c.one_per_line)));
  }
}

// The words of a text by the layout's rule: runs of bytes 33 to 255.
std::size_t count_words(const std::string& text) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    bool word_byte = static_cast<unsigned char>(c) > 32;
    if (word_byte && !in_word)
      ++words;
    in_word = word_byte;
  }
  return words;
}

// The plain rule for marks, applied to the plain layout's `text` (without
// carriage returns), whose words are the sentences' words in order, with
// their flags in `flags`: on each line, every run of marked words goes
// between `mark` and mark_end, the spaces between them included.
std::string marked_by_the_rules(const std::string& text,
                                const std::vector<unsigned char>& flags,
                                char mark) {
  std::string out;
  std::size_t word = 0;
  for (const std::string& line : lines_of(text)) {
    out += line.substr(0, 3);  // the indentation, or "  >"
    bool open = false;
    std::size_t p = 3;
    while (p < line.size()) {
      std::size_t spaces = p;
      while (p < line.size() && line[p] == ' ')
        ++p;
      if (p == line.size()) {
        if (open)
          out += mark_end;
        open = false;
        out += line.substr(spaces);
        break;
      }
      std::size_t end = p;
      while (end < line.size() && line[end] != ' ')
        ++end;
      bool marked = flags.at(word++) != 0;
      if (open && !marked)
        out += mark_end;
      out += line.substr(spaces, p - spaces);
      if (marked && !open)
        out += mark;
      open = marked;
      out += line.substr(p, end - p);
      p = end;
    }
    if (open)
      out += mark_end;
    out += '\n';
  }
  EXPECT_EQ(flags.size(), word) << "words lost";
  return out;
}

// Where a stretch ends or begins among spaces shows nowhere (a colour of
// the foreground alone): marks moved past the spaces next to them, ends to
// the left and beginnings to the right.
std::string with_marks_beside_words(std::string text) {
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if ((text[i] == ' ' && text[i + 1] == mark_end) ||
          ((text[i] == mark_deleted || text[i] == mark_inserted) &&
           text[i + 1] == ' ')) {
        std::swap(text[i], text[i + 1]);
        moved = true;
      }
    }
  }
  return text;
}

TEST(LayoutTest, MarkedLayoutIsThePlainOneWithItsStretchesMarked) {
  static const char* const separators[] = {" ", " ", " ", " ", "\t", "  "};
  std::mt19937 random(1331);
  for (int round = 0; round < 400; ++round) {
    const int one_per_line = round % 3 == 0;
    const char mark = round % 2 ? mark_deleted : mark_inserted;
    std::vector<std::string> texts;
    std::vector<std::vector<unsigned char>> flags;
    std::vector<unsigned char> all_flags;
    const int count = 1 + static_cast<int>(random() % 8);
    const int density = 1 + static_cast<int>(random() % 4);  // 1 in density
    for (int s = 0; s < count; ++s) {
      std::string text;
      const int words = static_cast<int>(random() % 30);
      for (int w = 0; w < words; ++w) {
        if (w > 0)
          text += separators[random() % 6];
        const int length = random() % 15 == 0
                               ? 60 + static_cast<int>(random() % 40)
                               : 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
          text += static_cast<char>('a' + random() % 26);
        }
      }
      static const char* const endings[] = {".", "?", " ", "", ","};
      text += endings[random() % 5];
      std::vector<unsigned char> f;
      for (std::size_t w = 0; w < count_words(text); ++w) {
        f.push_back(random() % density == 0);
        all_flags.push_back(f.back());
      }
      f.push_back(0);
      texts.push_back(text);
      flags.push_back(f);
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    layout_sentence(nullptr);
    options.one_per_line = one_per_line;
    stdout_capture capture;
    for (std::size_t s = 0; s < texts.size(); ++s) {
      layout_marked_sentence(texts[s].c_str(), flags[s].data(), mark);
    }
    layout_sentence(nullptr);
    options.one_per_line = 0;
    std::string bytes = capture.finish();
    std::string text;
    for (char c : bytes) {
      if (c != '\r')
        text += c;
    }

    std::vector<const char*> sentences;
    for (const auto& t : texts)
      sentences.push_back(t.c_str());
    const std::string plain = laid_out_by_the_rules(sentences, one_per_line);
    std::string unmarked;
    for (char c : text) {
      if (c != mark_deleted && c != mark_inserted && c != mark_end) {
        unmarked += c;
      }
    }
    ASSERT_EQ(plain, unmarked);
    ASSERT_EQ(readable_marks(marked_by_the_rules(plain, all_flags, mark)),
              readable_marks(with_marks_beside_words(text)));
  }
}

}  // namespace
