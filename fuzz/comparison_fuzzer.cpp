// fuzz/comparison_fuzzer.cpp - two fuzzed documents compared by the whole
// program, in-process: the match runs must pair equal sentences in file
// order inside both files, and the listing must hold the entries, numbers
// and sentences that those runs give. Where the input asks, the listing
// also goes to a screen that shows colours: it must be the redirected
// listing byte for byte, and each word must have the colour the marks'
// rules give it (moved sentences, and the word alignment of what is left
// of each Changed entry).
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compare/match_run.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/quiet_console.h"
#include "listing/report.h"
#include "listing/word_diff.h"
#include "reading/document_loader.h"
#include "reading/document_source.h"
#include "reading/input_file.h"
#include "reading/sentence_scanner.h"
#include "run/run.h"
#include "run/run_state.h"
#include "screen/console/console.h"

namespace {

// Each document stays far below 16300 sentences (a sentence takes two bytes
// at least) and the search quick enough for many inputs a second.
constexpr std::size_t largest_input = 16384;

std::vector<match_run> runs;
std::jmp_buf run_end;
int in_run;

// The sentences of a document as the program reads them, outside the run:
// its text, after a UTF-8 mark, UTF-16 as UTF-8.
std::vector<std::string> read_sentences(const std::string& path) {
  reset_sentence_scanner();
  document_source source;
  open_document_source(path.c_str(), &source);
  input_file* stream = open_document_text(&source);
  std::vector<std::string> all;
  char buffer[sentence_buffer_size];
  std::int16_t line_feeds;
  while (read_sentence(buffer, sentence_buffer_size, stream, &line_feeds)) {
    all.emplace_back(buffer);
  }
  keep_document_text(&source, stream);
  close_document_source(&source);
  return all;
}

std::string numbers(int first, int last) {
  return first == last ? "sentence " + std::to_string(first)
                       : "sentences " + std::to_string(first) + "-" +
                             std::to_string(last);
}

// What the listing must hold for the runs: its heading lines in order, and
// for each, the sentences listed after it.
struct entry {
  std::string heading;
  std::vector<const std::string*> sentences;
  int which;    // the file they are of: 0 for f1, 1 for f2
  int first;    // the number of the first
  int changed;  // 1 for the two parts of a Changed entry
};

std::vector<entry> expected_entries(const std::vector<std::string>& one,
                                    const std::vector<std::string>& two,
                                    int list_all) {
  std::vector<entry> entries;
  auto range = [](const std::vector<std::string>& document, int first,
                  int last) {
    std::vector<const std::string*> listed;
    for (int k = first; k <= last; ++k)
      listed.push_back(&document[k - 1]);
    return listed;
  };
  int last1 = 0, last2 = 0;
  for (const match_run& r : runs) {
    int gap1 = r.a - last1 - 1, gap2 = r.b - last2 - 1;
    if (gap1 > 0) {
      entries.push_back(
          {(gap2 > 0 ? "Changed " : "Deleted ") + numbers(last1 + 1, r.a - 1),
           range(one, last1 + 1, r.a - 1), 0, last1 + 1, gap2 > 0});
      if (gap2 > 0) {
        entries.push_back(
            {"To", range(two, last2 + 1, r.b - 1), 1, last2 + 1, 1});
      }
    } else if (gap2 > 0) {
      entries.push_back(
          {last1 != 0 ? "Inserted after sentence " + std::to_string(last1)
                      : "Inserted before sentence 1",
           range(two, last2 + 1, r.b - 1), 1, last2 + 1, 0});
    }
    if (list_all && r.a <= r.c) {
      entries.push_back(
          {"Unchanged " + numbers(r.a, r.c), range(one, r.a, r.c), 0, r.a, 0});
    }
    last1 = r.c;
    last2 = r.d;
  }
  return entries;
}

void check_runs(const std::vector<std::string>& one,
                const std::vector<std::string>& two) {
  REQUIRE(runs.size() >= 2, "no prefix or no suffix run");
  int last1 = 0, last2 = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const match_run& r = runs[i];
    std::string where = "run " + std::to_string(i) + " (" +
                        std::to_string(r.a) + ", " + std::to_string(r.b) +
                        ", " + std::to_string(r.c) + ", " +
                        std::to_string(r.d) + ")";
    REQUIRE(r.c - r.a == r.d - r.b, where + " has sides of different sizes");
    REQUIRE(r.c >= r.a - 1, where + " is less than empty");
    REQUIRE(r.a >= last1 + 1 && r.b >= last2 + 1,
            where + " overlaps or precedes the one before");
    REQUIRE(r.c <= n1 && r.d <= n2, where + " runs past the end");
    if (i > 0 && i + 1 < runs.size()) {
      REQUIRE(r.a <= r.c, where + " from the alignment is empty");
    }
    for (int k = 0; k <= r.c - r.a; ++k) {
      REQUIRE(fingerprints1[r.a + k] == fingerprints2[r.b + k],
              where + " pairs unequal sentences");
    }
    last1 = r.c;
    last2 = r.d;
  }
  const match_run& prefix = runs.front();
  REQUIRE(prefix.a == 1 && prefix.b == 1, "the prefix run doesn't start at 1");
  int s = prefix.c + 1;
  REQUIRE(s > n1 || s > n2 || fingerprints1[s] != fingerprints2[s],
          "the common prefix stops short");
  const match_run& suffix = runs.back();
  REQUIRE(suffix.c == n1 && suffix.d == n2, "the suffix run doesn't end both");
  int t = suffix.c - suffix.a + 1;
  REQUIRE(n1 - t < s || n2 - t < s ||
              fingerprints1[n1 - t] != fingerprints2[n2 - t],
          "the common suffix stops short");
  REQUIRE(static_cast<std::size_t>(n1) == one.size() &&
              static_cast<std::size_t>(n2) == two.size(),
          "sentence counts differ from a plain reading");
  for (int k = 1; k <= n1; ++k) {
    REQUIRE(fingerprints1[k] == sentence_fingerprint(one[k - 1].c_str()),
            "f1's fingerprint " + std::to_string(k) + " is wrong");
  }
  for (int k = 1; k <= n2; ++k) {
    REQUIRE(fingerprints2[k] == sentence_fingerprint(two[k - 1].c_str()),
            "f2's fingerprint " + std::to_string(k) + " is wrong");
  }
}

// Lines of standard output, each "\r\n" ended; the last element is what
// follows the last line end (nothing).
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos)
      break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  REQUIRE(start == text.size(), "standard output ends inside a line");
  return lines;
}

std::string word_bytes(const std::string& text) {
  std::string kept;
  for (unsigned char c : text) {
    if (c > 32)
      kept += static_cast<char>(c);
  }
  return kept;
}

void check_listing(const std::string& output,
                   const std::vector<std::string>& one,
                   const std::vector<std::string>& two, int identical) {
  std::vector<std::string> lines = split_lines(output);
  REQUIRE(lines.size() >= 9, "listing too short");
  REQUIRE(lines[0].empty() && lines[1].rfind("KESTA version 1.2", 0) == 0 &&
              lines[3].empty() && lines[4] == "Compare files:",
          "header");
  REQUIRE(lines[5].rfind("   " + std::string(file_name[0]), 0) == 0 &&
              lines[6].rfind("   " + std::string(file_name[1]), 0) == 0,
          "file lines");
  REQUIRE(lines[lines.size() - 2].empty() &&
              lines.back() == (identical ? "Sentences in files are identical"
                                         : "Comparison complete"),
          "closing line");

  std::vector<entry> entries = expected_entries(one, two, options.list_all);
  std::size_t next = 0;
  std::string listed;
  auto close_entry = [&]() {
    if (next == 0)
      return;
    std::string expected;
    // With -o each sentence's first line carries the marker ">".
    for (const std::string* s : entries[next - 1].sentences) {
      expected += (options.one_per_line ? ">" : "") + word_bytes(*s);
    }
    REQUIRE(listed == expected,
            "the sentences under \"" + entries[next - 1].heading + "\"");
    listed.clear();
  };
  for (std::size_t i = 7; i + 2 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty())
      continue;
    if (line[0] != ' ') {
      close_entry();
      REQUIRE(next < entries.size(), "an entry too many: " + line);
      REQUIRE(line == entries[next].heading, "entry \"" + line + "\" where \"" +
                                                 entries[next].heading +
                                                 "\" belongs");
      ++next;
      continue;
    }
    REQUIRE(next > 0, "sentence text before the first entry");
    REQUIRE(line.rfind("   ", 0) == 0 ||
                (options.one_per_line && line.rfind("  >", 0) == 0),
            "a line without its indentation");
    // Only a word too long for any line runs past column 79, alone.
    REQUIRE(line.size() <= 79 || line.find(' ', 3) == std::string::npos,
            "a line past column 79 that isn't one long word");
    listed += word_bytes(line);
  }
  close_entry();
  REQUIRE(next == entries.size(), "entries missing from the listing");
}

// The moved sentences, the pairing read literally: in each entry the
// copies of a sentence on its two sides pair off first; then each removed
// sentence left, in file order, takes the first added one left with its
// fingerprint, in another entry. None past 16384 removed and added.
void find_moves_plainly(std::vector<unsigned char>* moved1,
                        std::vector<unsigned char>* moved2) {
  struct listed {
    fingerprint print;
    std::size_t entry;
    int number;
    bool taken;
  };
  std::vector<listed> removed, added;
  int last1 = 0, last2 = 0;
  for (std::size_t e = 0; e < runs.size(); ++e) {
    for (int s = last1 + 1; s < runs[e].a; ++s)
      removed.push_back({fingerprints1[s], e, s, false});
    for (int s = last2 + 1; s < runs[e].b; ++s)
      added.push_back({fingerprints2[s], e, s, false});
    last1 = runs[e].c;
    last2 = runs[e].d;
  }
  moved1->assign(static_cast<std::size_t>(n1) + 1, 0);
  moved2->assign(static_cast<std::size_t>(n2) + 1, 0);
  if (removed.size() + added.size() > 16384)
    return;
  for (listed& r : removed) {
    for (listed& a : added) {
      if (!a.taken && a.entry == r.entry && a.print == r.print) {
        a.taken = r.taken = true;
        break;
      }
    }
  }
  for (listed& r : removed) {
    for (listed& a : added) {
      if (!r.taken && !a.taken && a.entry != r.entry && a.print == r.print) {
        a.taken = r.taken = true;
        (*moved1)[r.number] = (*moved2)[a.number] = 1;
      }
    }
  }
}

// A word on the screen and the colour it shows in.
struct coloured_word {
  std::string text;
  int colour;
  bool operator==(const coloured_word& other) const {
    return text == other.text && colour == other.colour;
  }
};

// The colour each word of each entry's sentences must show in: a moved
// sentence all cyan; in a Changed entry the other sentences as the word
// alignment of the two parts without their moved sentences marks them;
// elsewhere none.
std::vector<std::vector<coloured_word>> expected_colours(
    const std::vector<entry>& entries) {
  std::vector<unsigned char> moved[2];
  find_moves_plainly(&moved[0], &moved[1]);
  std::vector<std::vector<coloured_word>> all;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const entry& e = entries[k];
    std::vector<unsigned char> flags;
    if (e.changed) {
      // Both parts, the f1 part first; the flags of this one's words.
      const entry& f1_part = e.which == 0 ? e : entries[k - 1];
      const entry& f2_part = e.which == 0 ? entries[k + 1] : e;
      std::string texts[2];
      for (const entry* part : {&f1_part, &f2_part}) {
        for (std::size_t s = 0; s < part->sentences.size(); ++s) {
          if (!moved[part->which][part->first + s])
            texts[part->which] += *part->sentences[s] + " ";
        }
      }
      word_marks marks;
      if (align_words(texts[0].data(), texts[0].size(), texts[1].data(),
                      texts[1].size(), 1, &marks)) {
        flags =
            e.which == 0
                ? std::vector<unsigned char>(
                      marks.old_deleted, marks.old_deleted + marks.old_words)
                : std::vector<unsigned char>(
                      marks.new_inserted, marks.new_inserted + marks.new_words);
      }
    }
    std::vector<coloured_word> words;
    std::size_t next_flag = 0;
    for (std::size_t s = 0; s < e.sentences.size(); ++s) {
      const bool is_moved = moved[e.which][e.first + s];
      for (const std::string& w : words_of(*e.sentences[s])) {
        int colour = console_colour_normal;
        if (is_moved) {
          colour = console_colour_moved;
        } else if (e.changed && next_flag < flags.size() &&
                   flags[next_flag++]) {
          colour =
              e.which == 0 ? console_colour_deleted : console_colour_inserted;
        }
        words.push_back({w, colour});
      }
    }
    all.push_back(words);
  }
  return all;
}

// The coloured screen's listing, checked word by word against the colours
// its entries must show. A word shows in one colour throughout.
void check_colours(const std::string& screen, const std::string& colours,
                   const std::vector<entry>& entries) {
  const std::vector<std::vector<coloured_word>> expected =
      expected_colours(entries);
  std::vector<std::vector<coloured_word>> shown;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find("\r\n", start);
    REQUIRE(end != std::string::npos, "the screen ends inside a line");
    if (end > start && screen[start] != ' ') {
      shown.emplace_back();
    } else if (end > start) {
      REQUIRE(!shown.empty(), "sentence text before the first entry");
      // The indentation, or the marker of -o, holds no word.
      for (std::size_t i = start + 3; i < end;) {
        while (i < end && static_cast<unsigned char>(screen[i]) <= 32)
          ++i;
        if (i == end)
          break;
        coloured_word word{"", colours[i]};
        for (; i<end&& static_cast<unsigned char>(screen[i])> 32; ++i) {
          REQUIRE(colours[i] == word.colour, "a colour changes inside a word");
          word.text += screen[i];
        }
        shown.back().push_back(word);
      }
    }
    REQUIRE(colours[end] == console_colour_normal,
            "a colour reaches past a line end");
    start = end + 2;
  }
  REQUIRE(shown.size() == expected.size(), "entries on the coloured screen");
  for (std::size_t k = 0; k < shown.size(); ++k) {
    REQUIRE(shown[k] == expected[k],
            "the colours of the words under \"" + entries[k].heading + "\"");
  }
}

}  // namespace

// The program's ends come back here (end_run's exit, once it has written
// standard output out): the linker sends the calls of exit to this wrapper
// (fuzz/fuzz.cmake).
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (in_run) {
    in_run = 0;
    std::longjmp(run_end, status + 1);
  }
  __real_exit(status);
}

// The run's match runs, recorded on their way to the listing.
static void record_and_list(void*, sentence_number a, sentence_number b,
                            sentence_number c, sentence_number d) {
  runs.push_back({a, b, c, d});
  listing_matches.report(listing_matches.context, a, b, c, d);
}

// Runs the program with `arguments`, standard output going to `output`;
// returns what it wrote there. The run must end with exit code 0.
static std::string run_program(std::vector<std::string>& arguments,
                               int output) {
  REQUIRE(ftruncate(output, 0) == 0 && lseek(output, 0, SEEK_SET) == 0,
          "listing file can't be emptied");
  int saved_stdout = dup(1);
  dup2(output, 1);
  std::vector<char*> argv;
  for (std::string& a : arguments)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  in_run = 1;
  int ended = setjmp(run_end);
  if (ended == 0)
    run_kesta(static_cast<int>(arguments.size()), argv.data(),
              match_sink{record_and_list, nullptr});
  dup2(saved_stdout, 1);
  close(saved_stdout);
  REQUIRE(ended == 1, "the run ended with exit code " +
                          std::to_string(ended - 1) + ": " +
                          quiet_console_last_line());
  std::string written(static_cast<std::size_t>(lseek(output, 0, SEEK_END)),
                      '\0');
  REQUIRE(pread(output, &written[0], written.size(), 0) ==
              static_cast<ssize_t>(written.size()),
          "listing can't be read back");
  return written;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3 || size > largest_input)
    return 0;
  static memory_document* documents = new memory_document[2];
  static int output = memfd_create("listing", MFD_CLOEXEC);
  REQUIRE(output >= 0, "memfd_create failed");

  // First byte: -a, -o and -e in bits 0 to 2; the next two give f1's share
  // of the rest.
  std::size_t rest = size - 3;
  std::size_t length1 = (data[1] | data[2] << 8) % (rest + 1);
  // An old binary document ends the run by its design, and archives are the
  // office fuzzer's.
  const struct {
    const std::uint8_t* start;
    std::size_t length;
  } parts[] = {{data + 3, length1}, {data + 3 + length1, rest - length1}};
  for (const auto& part : parts) {
    text_form form = classify_text_form(part.start, part.length);
    if (form == text_form::old_binary || form == text_form::archive)
      return 0;
  }
  documents[0].set(data + 3, length1);
  documents[1].set(data + 3 + length1, rest - length1);
  std::vector<std::string> arguments = {"kesta"};
  if (data[0] & 1)
    arguments.push_back("-a");
  if (data[0] & 2)
    arguments.push_back("-o");
  if (data[0] & 4)
    arguments.push_back("-e");
  arguments.push_back(documents[0].path());
  arguments.push_back(documents[1].path());

  options = run_options{};
  options.empty_lines_ignored = (data[0] & 4) != 0;
  std::vector<std::string> one = read_sentences(documents[0].path());
  std::vector<std::string> two = read_sentences(documents[1].path());

  // Bit 3 runs the program a second time, its listing on a screen that
  // shows colours.
  const int coloured = (data[0] & 8) != 0;
  std::string listing;
  for (int on_screen = 0; on_screen <= coloured; ++on_screen) {
    if (on_screen) {
      std::free(fingerprints1);
      std::free(fingerprints2);
      fingerprints1 = fingerprints2 = nullptr;
    }
    // The state a fresh process starts with.
    options = run_options{};
    reset_sentence_scanner();
    runs.clear();
    quiet_console_show_listing(on_screen);
    const std::string written = run_program(arguments, output);
    quiet_console_show_listing(0);
    check_runs(one, two);
    const match_run& prefix = runs.front();
    const int identical = n1 == n2 && prefix.c == n1;
    if (!on_screen) {
      check_listing(written, one, two, identical);
      listing = written;
      continue;
    }
    // Standard output got the header, the file lines and the closing line;
    // the screen the rest, the redirected listing's bytes and no more.
    const std::size_t header_end = listing.find("Compare files:\r\n");
    std::size_t entries_start = header_end;
    for (int line = 0; line < 3; ++line)
      entries_start = listing.find("\r\n", entries_start) + 2;
    const std::string closing = identical
                                    ? "\r\nSentences in files are identical\r\n"
                                    : "\r\nComparison complete\r\n";
    const std::size_t entries_end = listing.size() - closing.size();
    REQUIRE(
        written.substr(written.find("Compare files:\r\n")) ==
            listing.substr(header_end, entries_start - header_end) + closing,
        "standard output of the coloured run");
    REQUIRE(quiet_console_screen() ==
                listing.substr(entries_start, entries_end - entries_start),
            "the coloured screen's text is not the redirected listing");
    check_colours(quiet_console_screen(), quiet_console_colours(),
                  expected_entries(one, two, options.list_all));
  }

  // What the run allocated for itself; the next run gives the diagonal
  // vectors back when it allocates its own.
  std::free(fingerprints1);
  std::free(fingerprints2);
  fingerprints1 = fingerprints2 = nullptr;
  return 0;
}
