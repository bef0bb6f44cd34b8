// reading/abbreviations_test.cpp - the dictionary's shape and its lookups.
#include "reading/abbreviations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class AbbreviationsTest : public testing::Test {
 protected:
  void SetUp() override { build_abbreviation_dictionary(); }
};

TEST_F(AbbreviationsTest, HoldsEveryKeyInItsBucket) {
  abbreviation_figures figures = abbreviation_dictionary_figures();
  EXPECT_EQ(473, figures.keys);
  EXPECT_EQ(21, figures.titles);
  EXPECT_EQ(158, figures.buckets_used);
  EXPECT_EQ(20, figures.longest_chain);
}

// A building twice over would double every chain.
TEST_F(AbbreviationsTest, BuildsOnce) {
  build_abbreviation_dictionary();
  EXPECT_EQ(473, abbreviation_dictionary_figures().keys);
}

constexpr int unchanged = 9;  // the title flag before each lookup

TEST_F(AbbreviationsTest, LooksUpTheLettersBeforeThePeriod) {
  static const struct {
    std::string text;
    int length;  // bytes stored; -1 for the whole text
    int found;
    int title;   // the flag afterwards
  } cases[] = {
      {"Mr", -1, 1, 1},         {"MR", -1, 1, 1},
      {"mR", -1, 1, 1},         {"We met Dr", -1, 1, 1},
      {"Lt", -1, 1, 0},         {"lieut", -1, 1, 1},
      {"col", -1, 1, 0},        {"etc", -1, 1, 0},
      {"ETC", -1, 1, 0},        {"and so on, etc", -1, 1, 0},
      {"p", -1, 1, 0},          {"c", -1, 1, 0},
      {"k", -1, 1, 0},          {"v", -1, 1, 0},
      {"x", -1, 0, 0},          {"gov", -1, 0, 0},
      {"anthrop", -1, 1, 0},    {"technol", -1, 1, 0},
      {"Sp" "ec", -1, 1, 0},    {"specif", -1, 1, 0},  // a key kept in two pieces
      {"(approx", -1, 1, 0},    {"3rd-ed", -1, 1, 0},
      {"\xe9p", -1, 1, 0},      {"caf\xe9mr", -1, 1, 1},
      {"etcx", 3, 1, 0},        {"Mr. Smith", 2, 1, 1},
      // Eight or more letters are never an abbreviation, whatever their
      // last seven form.
      {"xanthrop", -1, 0, unchanged}, {"Washington", -1, 0, unchanged},
      // No letter right before the period.
      {"A4", -1, 0, unchanged}, {"caf\xe9", -1, 0, unchanged},
      {"", -1, 0, unchanged},   {"U.S.", -1, 0, unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    abbreviation_title_flag = unchanged;
    auto length = static_cast<std::int16_t>(
        c.length < 0 ? static_cast<int>(c.text.size()) : c.length);
    EXPECT_EQ(c.found, lookup_abbreviation(c.text.data(), length));
    EXPECT_EQ(c.title, abbreviation_title_flag);
  }
}

TEST_F(AbbreviationsTest, FlagsEveryTitleEntry) {
  static const char* const titles[] = {
      "adm", "amb", "cap", "capt", "cmdr", "comdr", "cpl", "dr",
      "fr", "hon", "lieut", "maj", "mr", "mrs", "ms", "prof",
      "pvt", "sec", "secy", "sgt", "supt"};
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    abbreviation_title_flag = 0;
    EXPECT_EQ(1, lookup_abbreviation(title, std::strlen(title)));
    EXPECT_EQ(1, abbreviation_title_flag);
    // Found with any case; an ordinary key found afterwards clears the flag.
    std::string upper = title;
    for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(1, lookup_abbreviation(upper.c_str(), upper.size()));
    EXPECT_EQ(1, abbreviation_title_flag);
    EXPECT_EQ(1, lookup_abbreviation("lt", 2));
    EXPECT_EQ(0, abbreviation_title_flag);
  }
}

// Whatever byte stands before a word, only an ASCII letter makes it part of
// the word: bytes that differ from a letter in bit 5 or bit 7 alone do not.
TEST_F(AbbreviationsTest, OnlyLettersJoinTheWord) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    for (const char* word : {"anthrop", "mr"}) {
      for (int padding : {0, 1, 5, 9}) {
        std::string text(static_cast<std::size_t>(padding), '.');
        text += static_cast<char>(b);
        text += word;
        abbreviation_title_flag = unchanged;
        const int found = lookup_abbreviation(
            text.data(), static_cast<std::int16_t>(text.size()));
        if (!letter) {
          EXPECT_EQ(1, found);
          EXPECT_EQ(word[1] == 'r' ? 1 : 0, abbreviation_title_flag);
        } else if (word[1] == 'n') {
          EXPECT_EQ(0, found);  // eight letters
        }
      }
    }
  }
}

// Lookups read nothing at or after the length they are given.
TEST_F(AbbreviationsTest, ReadsOnlyTheStoredBytes) {
  char* text = new char[2];
  std::memcpy(text, "dr", 2);  // no terminating 0
  EXPECT_EQ(1, lookup_abbreviation(text, 2));
  EXPECT_EQ(1, abbreviation_title_flag);
  delete[] text;
}

}  // namespace
