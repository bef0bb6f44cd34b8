// reading/abbreviations.cpp - the dictionary of 473 English abbreviations
// that a period may close without ending the sentence; a hash of chains,
// made at compile time.
#include "reading/abbreviations.h"

#include <cstdint>
#include <cstring>

#include "reading/byte_classes.h"

std::int16_t abbreviation_title_flag;

namespace {

// A title (mr, dr) is written with the title mark "_*"; it is normally
// followed by a name, so a capital after it need not start a sentence.
// clang-format off
constexpr const char* abbreviation_list[] = {
    "abbr", "abbrev", "abd", "abdom", "abn", "abr", "abs", "abstr", "acad",
    "acct", "acdmy", "ack", "acpt", "act", "actg", "addn", "addnl", "adj",
    "adm_*", "admin", "adv", "advt", "afdt", "aff", "afft", "afr", "agcy",
    "agr", "alta", "amb_*", "amdt", "amer", "amt", "anal", "anat", "ans",
    "ant", "anthrop", "appl", "approx", "apr", "apt", "assn", "assoc", "asst",
    "assy", "astron", "atm", "attn", "atty", "aug", "austral", "aux", "avdp",
    "ave", "avg", "bact", "bar", "bbl", "bdrm", "biochem", "biog", "biol",
    "bkgd", "bldg", "blk", "blvd", "bot", "bpi", "br", "brit", "bro", "bros",
    "bur", "bus", "c", "cal", "calc", "can", "cap_*", "capt_*", "cc", "cent",
    "cert", "cf", "cfm", "cfs", "chan", "chap", "chem", "chm", "civ", "clin",
    "cm", "cmd", "cmdg", "cmdr_*", "co", "col", "comd", "comdg", "comdr_*",
    "comr", "conf", "consol", "const", "contd", "contrib", "corp", "cpl_*",
    "cr", "ctr", "cu", "cur", "cvt", "cyl", "db", "dec", "decd", "def", "deg",
    "dely", "dem", "dep", "dept", "diag", "dig", "dir", "disc", "dist", "div",
    "dlvy", "dol", "doz", "dr_*", "dz", "ea", "ecol", "ed", "educ", "eff",
    "eg", "elec", "elect", "elem", "elev", "enc", "encl", "eng", "engr",
    "equip", "equiv", "esp", "esq", "est", "etc", "ex", "exec", "ext", "feb",
    "fed", "fem", "fig", "fin", "fr_*", "freq", "fri", "ft", "fth", "fund",
    "fwd", "gal", "galv", "gaz", "gen", "geol", "govt", "gr", "grad", "gtd",
    "hgt", "hgwy", "hist", "hon_*", "hor", "horiz", "hosp", "hr", "ht", "hvy",
    "hwy", "hyd", "ib", "ibid", "id", "ie", "in", "inc", "incr", "ins", "insp",
    "instr", "int", "interj", "intl", "introd", "inv", "ir", "irreg", "is",
    "isl", "ital", "jan", "jr", "jul", "jun", "k", "kg", "km", "lav", "lb",
    "lbs", "lea", "lg", "lib", "lieut_*", "lit", "lith", "ln", "long", "lst",
    "lt", "ltd", "mach", "mag", "maj_*", "man", "manuf", "mar", "masc", "math",
    "max", "mdse", "meas", "mech", "med", "mem", "mfd", "mfg", "mfr", "mg",
    "mgmt", "mgr", "mgt", "mi", "min", "misc", "mktg", "mm", "mo", "mod",
    "mon", "mos", "mpg", "mph", "mr_*", "mrs_*", "ms_*", "msec", "mt", "mtg",
    "mtn", "mts", "mus", "mv", "myth", "nat", "naut", "nav", "neg", "no",
    "norm", "nov", "obj", "obs", "obv", "occas", "oct", "off", "offic", "ont",
    "opp", "opt", "orch", "ord", "org", "orig", "oz", "p", "pac", "par",
    "para", "pat", "path", "pct", "perf", "perm", "perp", "pert", "pfd", "pg",
    "ph", "pharm", "philos", "photog", "phys", "pkg", "pkwy", "pl", "pmt",
    "pop", "pos", "pp", "ppd", "pr", "prec", "pref", "prem", "prep", "prepd",
    "pres", "prev", "prin", "priv", "prob", "proc", "prod", "prof_*", "prog",
    "proj", "pron", "prop", "prov", "psi", "psych", "pt", "pub", "pvt_*", "qt",
    "qty", "qual", "quant", "quar", "quot", "rd", "rec", "recd", "ref",
    "refrig", "regd", "rel", "rep", "repl", "rept", "req", "reqd", "res",
    "resp", "retd", "rev", "rm", "rnd", "rpt", "rt", "rte", "sch", "sci",
    "scot", "sec_*", "sect", "secy_*", "sep", "sept", "ser", "serv", "sgt_*",
    "sh", "shpt", "shr", "sing", "sm", "so", "soc", "soph", "span", "spec",
    "specif", "sq", "sr", "st", "sta", "std", "stk", "stud", "subj", "suff",
    "sun", "supt_*", "supvr", "sur", "surg", "svc", "svce", "syn", "syst",
    "tbs", "tbsp", "tech", "technol", "tel", "temp", "ter", "tfr", "th",
    "theat", "theol", "therm", "thu", "thur", "thurs", "tit", "tkt", "tmp",
    "tn", "tnpk", "tot", "tpk", "tpke", "tr", "trans", "transf", "trav",
    "treas", "tsp", "tu", "tue", "tues", "twp", "ugt", "ult", "unan", "univ",
    "usu", "v", "var", "vb", "veg", "ver", "vert", "voc", "vocab", "vs", "wd",
    "we", "wed", "whse", "whsle", "wk", "wkly", "wrnt", "wt", "yd", "yr",
};
// clang-format on

// About twice as many buckets as keys, for chains of one or none.
constexpr int bucket_bits = 10;
constexpr int bucket_count = 1 << bucket_bits;
constexpr int entry_count =
    sizeof(abbreviation_list) / sizeof(abbreviation_list[0]);
constexpr int key_size = 8;  // seven letters and the 0

// No pointers: the table is made by the compiler, so a run neither builds
// it nor has the loader relocate it.
struct abbreviation_entry {
  char key[key_size];  // the letters, 0-filled
  std::int16_t next;   // the next entry of the same bucket, or -1
  std::int16_t title;  // 1 for a title (mr, dr)
};

struct abbreviation_table {
  std::int16_t heads[bucket_count];  // each bucket's first entry, or -1
  abbreviation_entry entries[entry_count];
};

// A key's letters as one word, the first in the lowest byte, as they lie in
// memory, and 0s after the last.
constexpr std::uint64_t word_of(const char* key) {
  std::uint64_t word = 0;
  for (int k = 0; k < key_size && key[k] != '\0'; ++k)
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[k]))
            << (8 * k);
  return word;
}

// The top bits of the word times an odd number: of the multipliers tried,
// one that gives no chain longer than 3.
constexpr int bucket_of(std::uint64_t word) {
  return static_cast<int>((word * 0x146DE59FB83F4843u) >> (64 - bucket_bits));
}

// The letters of a list text, up to its title mark.
constexpr int key_length(const char* text) {
  int length = 0;
  while (text[length] != '\0' && text[length] != '_')
    ++length;
  return length;
}

constexpr int longest_key() {
  int longest = 0;
  for (const char* text : abbreviation_list) {
    if (key_length(text) > longest)
      longest = key_length(text);
  }
  return longest;
}
static_assert(longest_key() < key_size, "a key doesn't fit an entry");

// Each entry goes to the head of its bucket's chain.
constexpr abbreviation_table build_table() {
  abbreviation_table table{};
  for (std::int16_t& head : table.heads)
    head = -1;
  for (int i = 0; i < entry_count; ++i) {
    const char* text = abbreviation_list[i];
    abbreviation_entry& entry = table.entries[i];
    const int length = key_length(text);
    for (int k = 0; k < length; ++k)
      entry.key[k] = text[k];
    entry.title = text[length] == '_' && text[length + 1] == '*';
    std::int16_t& head = table.heads[bucket_of(word_of(entry.key))];
    entry.next = head;
    head = static_cast<std::int16_t>(i);
  }
  return table;
}

constexpr abbreviation_table dictionary = build_table();

// An entry's key as one word: its first letter in the lowest byte, as the
// bytes lie in memory, 0 after the last.
inline std::uint64_t key_word(const abbreviation_entry& entry) {
  std::uint64_t word;
  std::memcpy(&word, entry.key, sizeof word);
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

}  // namespace

std::int16_t lookup_abbreviation(const char* text, std::int16_t length) {
  // Nearly every sentence end asks, so the letters that end the text are
  // found and made a key all at once, in a word of its last 8 bytes: a byte
  // is a letter when, with bit 5 set, it lies in 'a' to 'z'.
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
    const abbreviation_entry& entry = dictionary.entries[i];
    if (key_word(entry) == key) {
      abbreviation_title_flag = entry.title;
      return 1;
    }
  }
  abbreviation_title_flag = 0;
  return 0;
}

abbreviation_figures abbreviation_dictionary_figures() {
  abbreviation_figures figures{};
  for (int head : dictionary.heads) {
    if (head < 0)
      continue;
    ++figures.buckets_used;
    int chain = 0;
    for (int i = head; i >= 0; i = dictionary.entries[i].next) {
      ++chain;
      figures.titles += dictionary.entries[i].title;
    }
    figures.keys += chain;
    if (chain > figures.longest_chain)
      figures.longest_chain = chain;
  }
  return figures;
}
