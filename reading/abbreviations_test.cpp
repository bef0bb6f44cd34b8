// reading/abbreviations_test.cpp - the dictionary's shape and its lookups.
#include "reading/abbreviations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Checks lookup_abbreviation and the dictionary's shape against two key lists written out by hand,
// ordinary keys and titles. Lookups report through two channels, the return value and the global
// abbreviation_title_flag, so the tests that look words up set the flag to a known value first and
// read it afterwards. The flag outlives each call and each test, which is why no test relies on
// what an earlier one left in it. The fixture itself holds no state.
class AbbreviationsTest : public testing::Test {};

TEST_F(AbbreviationsTest, HoldsEveryKeyInItsBucket) {
  abbreviation_figures figures = abbreviation_dictionary_figures();
  EXPECT_EQ(473, figures.keys);
  EXPECT_EQ(21, figures.titles);
  // Of the 1024 buckets 405 hold something, so 473 - 405 = 68 entries stand behind another one in
  // a chain. A change to the key list or to the multiplier in bucket_of can move this figure and
  // the next, even when every lookup still answers correctly.
  EXPECT_EQ(405, figures.buckets_used);
  EXPECT_EQ(3, figures.longest_chain);
}

// A lookup that reaches the table stores 0 or 1, so a 9 read back afterwards shows that the flag
// was not written at all.
constexpr int unchanged = 9;  // the title flag before each lookup

// The dictionary's keys, written out here apart from its own list, so that a
// key lost, misspelt or marked wrongly there shows: 452 ordinary keys and the
// 21 titles.
const char* const ordinary_keys[] = {
    "abbr",    "abbrev", "abd",     "abdom",   "abn",    "abr",     "abs",
    "abstr",   "acad",   "acct",    "acdmy",   "ack",    "acpt",    "act",
    "actg",    "addn",   "addnl",   "adj",     "admin",  "adv",     "advt",
    "afdt",    "aff",    "afft",    "afr",     "agcy",   "agr",     "alta",
    "amdt",    "amer",   "amt",     "anal",    "anat",   "ans",     "ant",
    "anthrop", "appl",   "approx",  "apr",     "apt",    "assn",    "assoc",
    "asst",    "assy",   "astron",  "atm",     "attn",   "atty",    "aug",
    "austral", "aux",    "avdp",    "ave",     "avg",    "bact",    "bar",
    "bbl",     "bdrm",   "biochem", "biog",    "biol",   "bkgd",    "bldg",
    "blk",     "blvd",   "bot",     "bpi",     "br",     "brit",    "bro",
    "bros",    "bur",    "bus",     "c",       "cal",    "calc",    "can",
    "cc",      "cent",   "cert",    "cf",      "cfm",    "cfs",     "chan",
    "chap",    "chem",   "chm",     "civ",     "clin",   "cm",      "cmd",
    "cmdg",    "co",     "col",     "comd",    "comdg",  "comr",    "conf",
    "consol",  "const",  "contd",   "contrib", "corp",   "cr",      "ctr",
    "cu",      "cur",    "cvt",     "cyl",     "db",     "dec",     "decd",
    "def",     "deg",    "dely",    "dem",     "dep",    "dept",    "diag",
    "dig",     "dir",    "disc",    "dist",    "div",    "dlvy",    "dol",
    "doz",     "dz",     "ea",      "ecol",    "ed",     "educ",    "eff",
    "eg",      "elec",   "elect",   "elem",    "elev",   "enc",     "encl",
    "eng",     "engr",   "equip",   "equiv",   "esp",    "esq",     "est",
    "etc",     "ex",     "exec",    "ext",     "feb",    "fed",     "fem",
    "fig",     "fin",    "freq",    "fri",     "ft",     "fth",     "fund",
    "fwd",     "gal",    "galv",    "gaz",     "gen",    "geol",    "govt",
    "gr",      "grad",   "gtd",     "hgt",     "hgwy",   "hist",    "hor",
    "horiz",   "hosp",   "hr",      "ht",      "hvy",    "hwy",     "hyd",
    "ib",      "ibid",   "id",      "ie",      "in",     "inc",     "incr",
    "ins",     "insp",   "instr",   "int",     "interj", "intl",    "introd",
    "inv",     "ir",     "irreg",   "is",      "isl",    "ital",    "jan",
    "jr",      "jul",    "jun",     "k",       "kg",     "km",      "lav",
    "lb",      "lbs",    "lea",     "lg",      "lib",    "lit",     "lith",
    "ln",      "long",   "lst",     "lt",      "ltd",    "mach",    "mag",
    "man",     "manuf",  "mar",     "masc",    "math",   "max",     "mdse",
    "meas",    "mech",   "med",     "mem",     "mfd",    "mfg",     "mfr",
    "mg",      "mgmt",   "mgr",     "mgt",     "mi",     "min",     "misc",
    "mktg",    "mm",     "mo",      "mod",     "mon",    "mos",     "mpg",
    "mph",     "msec",   "mt",      "mtg",     "mtn",    "mts",     "mus",
    "mv",      "myth",   "nat",     "naut",    "nav",    "neg",     "no",
    "norm",    "nov",    "obj",     "obs",     "obv",    "occas",   "oct",
    "off",     "offic",  "ont",     "opp",     "opt",    "orch",    "ord",
    "org",     "orig",   "oz",      "p",       "pac",    "par",     "para",
    "pat",     "path",   "pct",     "perf",    "perm",   "perp",    "pert",
    "pfd",     "pg",     "ph",      "pharm",   "philos", "photog",  "phys",
    "pkg",     "pkwy",   "pl",      "pmt",     "pop",    "pos",     "pp",
    "ppd",     "pr",     "prec",    "pref",    "prem",   "prep",    "prepd",
    "pres",    "prev",   "prin",    "priv",    "prob",   "proc",    "prod",
    "prog",    "proj",   "pron",    "prop",    "prov",   "psi",     "psych",
    "pt",      "pub",    "qt",      "qty",     "qual",   "quant",   "quar",
    "quot",    "rd",     "rec",     "recd",    "ref",    "refrig",  "regd",
    "rel",     "rep",    "repl",    "rept",    "req",    "reqd",    "res",
    "resp",    "retd",   "rev",     "rm",      "rnd",    "rpt",     "rt",
    "rte",     "sch",    "sci",     "scot",    "sect",   "sep",     "sept",
    "ser",     "serv",   "sh",      "shpt",    "shr",    "sing",    "sm",
    "so",      "soc",    "soph",    "span",    "spec",   "specif",  "sq",
    "sr",      "st",     "sta",     "std",     "stk",    "stud",    "subj",
    "suff",    "sun",    "supvr",   "sur",     "surg",   "svc",     "svce",
    "syn",     "syst",   "tbs",     "tbsp",    "tech",   "technol", "tel",
    "temp",    "ter",    "tfr",     "th",      "theat",  "theol",   "therm",
    "thu",     "thur",   "thurs",   "tit",     "tkt",    "tmp",     "tn",
    "tnpk",    "tot",    "tpk",     "tpke",    "tr",     "trans",   "transf",
    "trav",    "treas",  "tsp",     "tu",      "tue",    "tues",    "twp",
    "ugt",     "ult",    "unan",    "univ",    "usu",    "v",       "var",
    "vb",      "veg",    "ver",     "vert",    "voc",    "vocab",   "vs",
    "wd",      "we",     "wed",     "whse",    "whsle",  "wk",      "wkly",
    "wrnt",    "wt",     "yd",      "yr",
};
// Kept apart from ordinary_keys because a hit must set the flag to 1 here and to 0 there: "lieut"
// is a title, while "lt" and "col" are ordinary. A key belongs in one list only, in lower case.
const char* const title_keys[] = {
    "adm", "amb",  "cap", "capt",  "cmdr", "comdr", "cpl",
    "dr",  "fr",   "hon", "lieut", "maj",  "mr",    "mrs",
    "ms",  "prof", "pvt", "sec",   "secy", "sgt",   "supt"};

// The cases cover three outcomes. A hit returns 1 and stores the entry's title mark. A word of one
// to seven letters that isn't in the dictionary, such as "gov", returns 0 and clears the flag.
// With no letter at the end, or more than seven, the lookup returns 0 before it reaches the table
// and leaves the flag at 9. In "3rd-ed" the hyphen is the last byte that is no letter, so the key
// is the two letters "ed".
TEST_F(AbbreviationsTest, LooksUpTheLettersBeforeThePeriod) {
  static const struct {
    std::string text;
    int length;  // bytes stored; -1 for the whole text
    int found;
    int title;  // the flag afterwards
  } cases[] = {
      {"Mr", -1, 1, 1},
      {"MR", -1, 1, 1},
      {"mR", -1, 1, 1},
      {"We met Dr", -1, 1, 1},
      {"Lt", -1, 1, 0},
      {"lieut", -1, 1, 1},
      {"col", -1, 1, 0},
      {"etc", -1, 1, 0},
      {"ETC", -1, 1, 0},
      {"and so on, etc", -1, 1, 0},
      {"p", -1, 1, 0},
      {"c", -1, 1, 0},
      {"k", -1, 1, 0},
      {"v", -1, 1, 0},
      {"x", -1, 0, 0},
      {"gov", -1, 0, 0},
      {"anthrop", -1, 1, 0},
      {"technol", -1, 1, 0},
      {"spec", -1, 1, 0},
      {"specif", -1, 1, 0},
      {"(approx", -1, 1, 0},
      {"3rd-ed", -1, 1, 0},
      {"\xe9p", -1, 1, 0},
      {"caf\xe9mr", -1, 1, 1},
      {"etcx", 3, 1, 0},
      {"Mr. Smith", 2, 1, 1},
      // Eight or more letters are never an abbreviation, whatever their
      // last seven form.
      {"xanthrop", -1, 0, unchanged},
      {"Washington", -1, 0, unchanged},
      // No letter right before the period.
      {"A4", -1, 0, unchanged},
      {"caf\xe9", -1, 0, unchanged},
      {"", -1, 0, unchanged},
      {"U.S.", -1, 0, unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    abbreviation_title_flag = unchanged;
    auto length = static_cast<std::int16_t>(
        c.length < 0 ? static_cast<int>(c.text.size()) : c.length);
    // The length decides where the word ends, not a terminating 0: "etcx" with length 3 is looked
    // up as "etc", and "Mr. Smith" with length 2 as "Mr".
    EXPECT_EQ(c.found, lookup_abbreviation(c.text.data(), length));
    EXPECT_EQ(c.title, abbreviation_title_flag);
  }
}

TEST_F(AbbreviationsTest, FlagsEveryTitleEntry) {
  for (const char* title : title_keys) {
    SCOPED_TRACE(title);
    // Cleared on every round, or the 1 expected below could be left from the title before.
    abbreviation_title_flag = 0;
    EXPECT_EQ(1, lookup_abbreviation(title, std::strlen(title)));
    EXPECT_EQ(1, abbreviation_title_flag);
    // Found with any case; an ordinary key found afterwards clears the flag.
    std::string upper = title;
    // Holds for lower-case letters only, which is all the keys contain: 'm' is 109, and 109 - 97 +
    // 65 = 77, 'M'. The lookup undoes it by setting bit 5 of each byte.
    for (char& ch : upper)
      ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(1, lookup_abbreviation(upper.c_str(), upper.size()));
    EXPECT_EQ(1, abbreviation_title_flag);
    // The flag is 1 at this point, so the 0 expected next must have been stored by this hit.
    EXPECT_EQ(1, lookup_abbreviation("lt", 2));
    EXPECT_EQ(0, abbreviation_title_flag);
  }
}

TEST_F(AbbreviationsTest, FindsEveryKeyAndNoNearMiss) {
  std::set<std::string> keys;
  for (const char* key : ordinary_keys)
    keys.insert(key);
  for (const char* key : title_keys)
    keys.insert(key);
  // 452 + 21 keys make 473 only if none is repeated within a list or across the two. As the
  // dictionary has 473 entries and an entry matches just one word, finding all of these also shows
  // that it holds no others.
  ASSERT_EQ(473u, keys.size());  // the table itself holds no key twice
  for (const char* key : ordinary_keys) {
    SCOPED_TRACE(key);
    abbreviation_title_flag = unchanged;
    EXPECT_EQ(1, lookup_abbreviation(key, std::strlen(key)));
    EXPECT_EQ(0, abbreviation_title_flag);
    std::string upper = key;
    for (char& ch : upper)
      ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_EQ(1, lookup_abbreviation(upper.c_str(), upper.size()));
  }
  // A key with a letter dropped or added, a letter alone, a word that only
  // looks like one: none of them is in the list.
  static const char* const near_misses[] = {"abbre",   "etcs",   "mrss", "spe",
                                            "specifi", "thursd", "yrs",  "wkl",
                                            "dri",     "gov",    "a",    "z"};
  // Each of these has at most seven letters, so the search reaches the table and clears the flag
  // instead of leaving it at 9. Keys are compared as whole 8-byte words, 0s included, so "spe"
  // doesn't match "spec": they differ in the fourth byte.
  for (const char* word : near_misses) {
    SCOPED_TRACE(word);
    // A word that is later added to the key lists must leave near_misses; this stops the test
    // there instead of blaming the lookup.
    ASSERT_EQ(0u, keys.count(word));
    abbreviation_title_flag = unchanged;
    EXPECT_EQ(0, lookup_abbreviation(word, std::strlen(word)));
    EXPECT_EQ(0, abbreviation_title_flag);
  }
}

// Whatever byte stands before a word, only an ASCII letter makes it part of
// the word: bytes that differ from a letter in bit 5 or bit 7 alone do not.
TEST_F(AbbreviationsTest, OnlyLettersJoinTheWord) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // Spelt out as ranges, independently of the lookup's bit arithmetic. The bytes next to the
    // ranges are the telling ones: '@' (64) with bit 5 set is 96, one below 'a', and '[' (91)
    // becomes 123, one past 'z'.
    const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    for (const char* word : {"anthrop", "mr"}) {
      // With the byte b in front, "mr" gives texts of 3, 4, 8 and 12 bytes and "anthrop" 8, 9, 13
      // and 17. That takes last_eight through both its ways, byte by byte below 8 and one copy
      // from 8 up. The periods are no letters, so they never lengthen the word.
      for (int padding : {0, 1, 5, 9}) {
        std::string text(static_cast<std::size_t>(padding), '.');
        text += static_cast<char>(b);
        text += word;
        abbreviation_title_flag = unchanged;
        const int found = lookup_abbreviation(
            text.data(), static_cast<std::int16_t>(text.size()));
        if (!letter) {
          EXPECT_EQ(1, found);
          // The second letter tells the two words apart: 'r' is "mr", a title, and 'n' is
          // "anthrop", an ordinary key.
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
  // A heap block of exactly two bytes, so that a memory checker can notice a read outside it.
  // Copying eight bytes that end at the length would start six bytes before the block, which is
  // why last_eight gathers short texts byte by byte.
  char* text = new char[2];
  std::memcpy(text, "dr", 2);  // no terminating 0
  EXPECT_EQ(1, lookup_abbreviation(text, 2));
  EXPECT_EQ(1, abbreviation_title_flag);
  delete[] text;
}

}  // namespace
