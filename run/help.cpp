// run/help.cpp - the usage and information screens, shown on the console.
#include "run/help.h"

#include <cstring>

#include "screen/console/console.h"

// Holds the fixed text of two screens and prints either one under a centred banner. show_help
// picks the table and passes it with its line count to show_screen, which does all the console
// output. Nothing here ends the run: control returns to the caller, as in fatal_error, which calls
// end_run afterwards. The banner has external linkage only because the header included above
// declares it extern; a const array would otherwise be private to this source.
const char banner[] =
    "KESTA version 1.2 - sentence-by-sentence document comparison";

namespace {

// One literal per screen line, so that the source shows the screen; the
// formatter would split the long ones.
// clang-format off
const char* const usage_lines[] = {
    "   KESTA lists the differences between two English documents (text, .docx or",
    "   .odt) sentence by sentence.  Invoke via:",
    "        kesta  f1  f2  options",
    "",
    "   Changes to file f1 to make file f2 are listed.  The options are:",
    "        -a     list all sentences",
    "        -o     list one sentence per line",
    "        -e     empty lines in the input file don't indicate sentence ends",
    "        >f3    put difference listing in file f3",
    "",
    "   The following example compares two files, lists all sentences (one per",
    "   line), and puts the difference listing in file doc2.dif:",
    "        kesta  drafts/doc1.docx  drafts/doc2.docx  -a  -o  >doc2.dif",
    "",
    "   File kesta.doc contains documentation for KESTA.  You can display it by",
    "   typing 'more <kesta.doc' or print it by typing 'lpr kesta.doc'.",
};

// Keep the comma after each literal: without it the compiler joins two neighbours into one long
// screen line, and the count falls by one with no error.
const char* const information_lines[] = {
    "KESTA lists the differences between two English documents sentence by",
    "sentence.  KESTA finds all possible matching sentences and never gets confused",
    "or unsynchronized.  It reads plain text (also UTF-16), and .docx and .odt",
    "documents directly: their text as the writer reads it, with tracked changes",
    "accepted.  Other documents (.doc, .rtf, .pdf) must be saved as one of these",
    "first; most word processors can save a document as .docx or as plain text.",
    "",
    "KESTA is free software: there is nothing to pay and nothing to register.  If",
    "you find it useful, the best way to help it along is to use it on real",
    "drafts and tell us where it goes wrong: a sentence cut at the wrong place, a",
    "listing that is hard to read, a message that doesn't say what to do.",
    "Patches, test documents and improvements to the documentation are welcome",
    "      too, through the project's repository.",
    "",
    "Please send problem reports and suggestions to the project's issue tracker,",
    "      with the two files and the command line that show the problem.",
    "",
    "KESTA may be copied, changed and distributed under the terms of the MIT",
    "License, provided the copyright notice and the licence text go with it.",
    "",
    "To learn how to use KESTA, type 'kesta ?'.",
};
// clang-format on

void show_screen(const char* const* lines, int count) {
  console_write("\r\n");
  // Half of what the banner leaves free on an 80-column line: its 60 characters give 10 spaces. A
  // banner of 80 or more gives zero or less, and the loop writes nothing.
  int blanks = (80 - static_cast<int>(std::strlen(banner))) / 2;
  for (int i = 0; i < blanks; ++i)
    console_putc(' ');
  // The banner and the lines go in as arguments, not as the format, so a percent sign in them
  // prints as itself.
  console_print("%s\r\n\r\n", banner);
  for (int i = 0; i < count; ++i)
    console_print("%s\r\n", lines[i]);
}

}  // namespace

void show_help(int usage) {
  if (usage) {
    // The count must be taken here, where the table is still an array; inside show_screen it is
    // only a pointer. Lines can thus be added or removed without changing a number.
    show_screen(usage_lines, sizeof usage_lines / sizeof usage_lines[0]);
  } else {
    show_screen(information_lines,
                sizeof information_lines / sizeof information_lines[0]);
  }
}
