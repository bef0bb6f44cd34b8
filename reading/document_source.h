// reading/document_source.h - a document as both passes read it: the file on
// disk, read again by name for the listing, or a private copy of its text
// that the first pass makes and the listing reads (what a pipe, a FIFO or a
// device gave, a UTF-16 file's text as UTF-8, and the text of a .docx or
// .odt).
#ifndef READING_DOCUMENT_SOURCE_H_
#define READING_DOCUMENT_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "reading/input_file.h"

// What a document's first bytes say its text is.
enum class text_form {
  bytes,        // read byte for byte
  utf8_marked,  // EF BB BF: UTF-8 after a byte-order mark, which is no text
  utf16_le,     // FF FE: UTF-16, low byte first
  utf16_be,     // FE FF: UTF-16, high byte first
  archive,      // "PK\3\4": a zip archive, a .docx or an .odt by its parts,
                // else read as bytes
  old_binary,   // D0 CF 11 E0 A1 B1 1A E1: an old or protected word
                // processor document, which can't be read
};

// The bytes that classify_text_form needs to see.
constexpr std::size_t text_form_bytes = 8;

// Classifies a document by its first `length` bytes (all of them, when it
// is shorter than text_form_bytes).
text_form classify_text_form(const unsigned char* bytes, std::size_t length);

struct document_source {
  const char* name;  // as typed; names it in messages and the file line
  // What the header's file line shows: the file's own length and time of
  // last change, or for a pipe or device the bytes it gave and the time
  // they were read.
  std::int64_t shown_length;
  std::tm shown_time;
  int shown_time_known;  // 0: the time can't be had, and no line is shown
  // The private copy of the text, kept open from the first pass to the end
  // of the run; null when the file itself is read.
  input_file* copy;
  // A file on disk: the memory of its stream while none is open, which the
  // next opening reads into.
  input_file* kept;
  std::int64_t text_start;  // where the text begins: 3 after a UTF-8 mark
  file_identity identity;   // the file when it was opened
  int fd;       // until the text is opened: the file's, or a pipe's copy's
  int fd_copy;  // 1 when fd is a copy of what a pipe or device gave
};

// Opens `name` as a document and fills in *source, reading nothing of a
// file on disk. A pipe, a FIFO (waited on until a writer comes, never at
// opening) or a character device (a terminal: to its end of input) is read
// here once to its end into a private copy, with "Reading file %s" on the
// status line, which is cleared again. Ends the run with "Error - file %s
// is a folder, not a document" for a directory, "Error - file %s wasn't
// found" when the name can't be opened or is no other document (a socket),
// and as open_document_text when a copy fails.
void open_document_source(const char* name, document_source* source);

// Opens the text of the document that open_document_source opened, for the
// first pass: a file or copy of plain bytes as it is, after a UTF-8 mark
// when it has one; a UTF-16 one turned into UTF-8, and a .docx or .odt
// turned into its text (read_office_text), in a private copy; a zip archive
// of another kind as its bytes. Returns the stream standing at the text's
// start; keep_document_text takes it back. Ends the run with "Error - file
// %s is a damaged document" for an archive that can't be read or a .docx or
// .odt that breaks its rules or bounds, "Error - file %s is an old or
// protected document; save it as .docx, .odt or text" for an old binary or
// encrypted one, "Error - file %s couldn't be read" when reading fails, and
// "Error - not enough memory to process these files" when a private copy
// can't be made or grow.
input_file* open_document_text(document_source* source);

// After the first pass or a reading again: a private copy's stream stays
// open for the listing (source->copy); the file's own is closed, and its
// memory kept for the next opening.
void keep_document_text(document_source* source, input_file* text);

// Opens the text again at its start, for the listing: the private copy (the
// stream kept, sought back), or the file by name (a stream of its own, to be
// given back to keep_document_text; a directory or FIFO there now is
// refused as when first opened, with "Error - file %s wasn't found").
input_file* reopen_document_text(document_source* source);

// Closes a private copy kept open and frees a stream's memory kept; nothing
// of either is left behind.
void close_document_source(document_source* source);

#endif  // READING_DOCUMENT_SOURCE_H_
