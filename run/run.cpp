// run/run.cpp - the run driver: the command line, the listing header, the
// two documents loaded, their shared start and end trimmed, the middle
// aligned and listed, and the closing line.
#include "run/run.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "compare/alignment.h"
#include "compare/middle_snake.h"
#include "listing/report.h"
#include "reading/document_loader.h"
#include "run/end_run.h"
#include "run/fatal_error.h"
#include "run/help.h"
#include "run/run_state.h"
#include "screen/console/console.h"
#include "screen/pager.h"
#include "screen/standard_output.h"
#include "screen/status_line.h"

namespace {

// A first argument of "?", "-?" or "/?", with anything after it.
int is_usage_request(const char* argument) {
  return argument[0] == '?' ||
         ((argument[0] == '-' || argument[0] == '/') && argument[1] == '?');
}

// Takes the options and the two file names; the first offending argument
// ends the run.
void read_command_line(int argc, char** argv) {
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '-') {
      if (std::strcmp(argument, "-a") == 0) {
        options.list_all = 1;
      } else if (std::strcmp(argument, "-o") == 0) {
        options.one_per_line = 1;
      } else if (std::strcmp(argument, "-e") == 0) {
        options.empty_lines_ignored = 1;
      } else {
        fatal_error(
            "Error - argument '" + std::string(argument) + "' is invalid",
            true);
      }
    } else if (names < 2) {
      file_name[names++] = argument;
    } else {
      fatal_error("Error - more than two file names specified", true);
    }
  }
  if (argc <= 1) {
    show_help(0);
    end_run(1);
  }
  if (names < 2)
    fatal_error("Error - less than two file names specified", true);
}

// `value` in decimal, at least `width` characters wide, padded on the left
// with `pad` (printf's %2d, %02d, %4d).
char* put_number(char* at, int value, int width, char pad) {
  char digits[12];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value)
                                 : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int shown = n + (value < 0);
  if (pad == ' ') {
    for (; shown < width; ++shown)
      *at++ = ' ';
  }
  if (value < 0)
    *at++ = '-';
  for (; shown < width; ++shown)
    *at++ = '0';
  while (n > 0)
    *at++ = digits[--n];
  return at;
}

// The header, formatted here rather than by the C library, whose
// formatting took more than the rest of the header's way out.
void write_listing_header() {
  static const char weekdays[] = "SunMonTueWedThuFriSat";
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  write_standard_output("\n", 1);
  write_standard_output(banner);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // "Fri Dec 25 16:07:26 2026"
  char date[64];
  char* at = date;
  *at++ = '\n';
  std::memcpy(at, weekdays + 3 * local.tm_wday, 3);
  at[3] = ' ';
  std::memcpy(at + 4, months + 3 * local.tm_mon, 3);
  at[7] = ' ';
  at = put_number(at + 8, local.tm_mday, 2, '0');
  *at++ = ' ';
  at = put_number(at, local.tm_hour, 2, '0');
  *at++ = ':';
  at = put_number(at, local.tm_min, 2, '0');
  *at++ = ':';
  at = put_number(at, local.tm_sec, 2, '0');
  *at++ = ' ';
  at = put_number(at, local.tm_year + 1900, 4, ' ');
  static const char after[] = "\n\nCompare files:\n";
  std::memcpy(at, after, sizeof after - 1);
  at += sizeof after - 1;
  write_standard_output(date, static_cast<std::size_t>(at - date));
}

}  // namespace

void run_kesta(int argc, char** argv, const match_sink& matches) {
  console_mode = stdout_is_console();
  console_open(console_mode);
  set_up_console_attributes();
  set_up_standard_output(console_mode);

  if (argc > 1 && is_usage_request(argv[1])) {
    show_help(1);
    end_run(1);
  }
  read_command_line(argc, argv);

  write_listing_header();
  std::size_t width1 = std::strlen(file_name[0]);
  std::size_t width2 = std::strlen(file_name[1]);
  std::size_t width = width1 > width2 ? width1 : width2;
  // A name too long to hold in the width is too long to open, so the cap
  // changes no file line.
  auto name_width =
      static_cast<std::int16_t>(width > INT16_MAX ? INT16_MAX : width);
  n1 = load_document(file_name[0], &fingerprints1, name_width);
  n2 = load_document(file_name[1], &fingerprints2, name_width);
  show_status("");

  allocate_diagonal_vectors(n1, n2);
  show_status("Computing differences");
  open_listing_files();

  // Where marks show, a sentence removed here may come back later: the
  // listing waits for the whole comparison. Elsewhere it goes on as each
  // run is found.
  const int whole_first = listing_marks_shown();
  const match_sink& found = whole_first ? held_matches : matches;
  sentence_number s = 1;
  while (s <= n1 && s <= n2 && fingerprints1[s] == fingerprints2[s])
    ++s;
  found.report(found.context, 1, 1, s - 1, s - 1);
  sentence_number t = 0;
  while (n1 - t >= s && n2 - t >= s &&
         fingerprints1[n1 - t] == fingerprints2[n2 - t]) {
    ++t;
  }
  align_region(s - 1, s - 1, n1 - t, n2 - t, found);
  found.report(found.context, n1 - t + 1, n2 - t + 1, n1, n2);
  if (whole_first)
    list_held_matches(matches);
  close_listing_files();

  if (n1 == n2 && s > n1) {
    write_standard_output("\nSentences in files are identical\n");
  } else {
    write_standard_output("\nComparison complete\n");
  }
  flush_standard_output();
  end_run(0);
}
