// reading/abbreviations.cpp - the dictionary of 473 English abbreviations
// that a period may close without ending the sentence; a hash of chains,
// made at compile time.
#include "reading/abbreviations.h"

#include <cstdint>
#include <cstring>

#include "reading/byte_classes.h"

// Builds a hash table of abbreviations while compiling, and can count how its chains are filled.
// build_table separates each list text into its letters and a title flag, packs the letters with
// word_of and links the entry into the bucket that bucket_of gives. Entries keep the list's order,
// and chains are made of their indexes, with -1 as the end. Static assertions tie the list to
// entry_count and key_size, so a list that doesn't fit stops the build.
// abbreviation_dictionary_figures only reads the finished table.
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

constexpr int list_size =
    sizeof(abbreviation_list) / sizeof(abbreviation_list[0]);

}  // namespace

namespace abbreviation_table {

// build_table counts up to entry_count, so a shorter list would be read past its end and the tail
// of a longer one left out. Adding or removing an abbreviation means changing entry_count too.
static_assert(list_size == entry_count, "the table's size is not the list's");

// A key's letters as one word, the first in the lowest byte, as they lie in
// memory, and 0s after the last.
constexpr std::uint64_t word_of(const char* key) {
  std::uint64_t word = 0;
  // The length is tested before the letter is read, so a key without a closing 0 is not overrun.
  // "mr" gives 0x6d + (0x72 << 8) = 0x726d.
  for (int k = 0; k < key_size && key[k] != '\0'; ++k)
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[k]))
            << (8 * k);
  return word;
}

// The letters of a list text, up to its title mark.
constexpr int key_length(const char* text) {
  // "mr_*" gives 2, and a text without a mark runs to its closing 0.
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
// Strictly less, so that a 0 follows even the longest key. "biochem" has seven letters and so
// needs at least eight bytes.
static_assert(longest_key() < key_size, "a key doesn't fit an entry");

// Each entry goes to the head of its bucket's chain.
constexpr table build_table() {
  table made{};
  // 0 can't mean an empty bucket, as it is the index of the first entry.
  for (std::int16_t& head : made.heads)
    head = -1;
  for (int i = 0; i < entry_count; ++i) {
    const char* text = abbreviation_list[i];
    entry& e = made.entries[i];
    const int length = key_length(text);
    for (int k = 0; k < length; ++k)
      e.key[k] = text[k];
    // The second character is read only after a '_', so a text without a mark is not read past its
    // closing 0.
    e.title = text[length] == '_' && text[length + 1] == '*';
    // The hash is taken from the copied key, once its letters are in place, and not from the text,
    // whose title mark would change the bucket. The reference lets the last line of the loop
    // update the table itself.
    std::int16_t& head = made.heads[bucket_of(word_of(e.key))];
    // The old head must be saved before it is replaced, or the entry would point to itself and a
    // walk would never end. If entries 3 and 7 share a bucket, 3 gets -1 and then 7 gets 3, so the
    // chain runs 7, 3, -1.
    e.next = head;
    head = static_cast<std::int16_t>(i);
  }
  return made;
}

// Being constexpr, the table is finished before the program starts, so other static objects can
// use it while they are being set up.
constexpr table dictionary = build_table();

}  // namespace abbreviation_table

// Walks each chain from its head. As build_table links each entry into exactly one chain, `keys`
// comes to entry_count, and dividing it by `buckets_used` gives the mean length of the chains in
// use.
abbreviation_figures abbreviation_dictionary_figures() {
  using abbreviation_table::dictionary;
  abbreviation_figures figures{};
  for (int head : dictionary.heads) {
    // Empty buckets are skipped, so they count neither as used nor as chains of length 0.
    if (head < 0)
      continue;
    ++figures.buckets_used;
    int chain = 0;
    for (int i = head; i >= 0; i = dictionary.entries[i].next) {
      ++chain;
      // The flag adds 1 for a title and 0 for any other entry.
      figures.titles += dictionary.entries[i].title;
    }
    figures.keys += chain;
    if (chain > figures.longest_chain)
      figures.longest_chain = chain;
  }
  return figures;
}
