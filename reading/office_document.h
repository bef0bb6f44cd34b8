// reading/office_document.h - the text of a .docx or .odt document as its
// writer reads it, taken out of the zip archive and its XML as a stream.
// The only file that knows the archive reader and the XML parser.
#ifndef READING_OFFICE_DOCUMENT_H_
#define READING_OFFICE_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

// What a document's first bytes say it is.
enum class document_start {
  plain,        // anything else: read as bytes
  zip_archive,  // "PK\3\4", a zip entry header: read_office_text reads it
  old_binary,   // D0 CF 11 E0 A1 B1 1A E1: a .doc, or any password-protected
                // Word document (office_reading::old_or_protected)
};

// The bytes that classify_document_start needs to see.
constexpr std::size_t document_start_length = 8;

// Classifies a document by its first `length` bytes (all of them, when the
// document is shorter than document_start_length).
document_start classify_document_start(const unsigned char* bytes,
                                       std::size_t length);

// Receives the extracted text in pieces, in order; the pieces joined are the
// text. `write` is never called with a length of 0.
struct text_sink {
  void (*write)(void* context, const char* bytes, std::size_t length);
  void* context;
};

// How a reading ended.
enum class office_reading {
  text,              // a .docx, .docm, .dotx, .dotm, .odt or .ott: its text
                     // went to the sink
  not_document,      // a readable archive of another kind (an .xlsx, an
                     // .epub, any zip): nothing went to the sink
  damaged,           // can't be read: truncated, a failed checksum, malformed
                     // XML, or past one of the limits below
  old_or_protected,  // encrypted entries, or an encrypted .odt
  read_failed,       // the file system reported an error reading the file
  no_memory,         // an allocation failed
  no_library,        // the XML parser or the zip reader isn't installed
};

// The bounds a document must keep; the reading is `damaged` past any of them.
struct office_limits {
  std::int64_t part_bytes;  // one part inflated, counted while inflating
  std::int64_t entries;     // entries in the archive
  int depth;                // element nesting in a part, at most max_depth
};
constexpr int max_depth = 256;
constexpr office_limits document_limits = {std::int64_t{256} << 20, 10000,
                                           max_depth};

// Reads the document that `fd` holds: a regular file (on disk, or a
// temporary one holding what a pipe gave) that begins with "PK\3\4". It is
// read with pread alone, so the descriptor's offset is left as it was, and
// it is not closed. Whether it is a .docx or an .odt is decided by its
// parts, never by a name.
//
// The text is that of the paragraphs of the body, in order, each followed by
// "\n\n": runs joined with nothing between them, tabs as "\t", line breaks
// as "\n", a non-breaking hyphen as "-", a soft hyphen as nothing; tracked
// changes accepted; fields' results, never their code; table cells in
// reading order; text boxes where they stand, once; then the footnotes and
// then the endnotes, in the order they are referenced, their marks left
// out. Comments, annotations, headers, footers, list numbers and bullets
// are left out. No document type declaration or entity is accepted, so
// nothing is ever expanded or loaded.
//
// Every XML part is parsed as a stream through a fixed buffer; what is kept
// is the notes' text (until it is written after the body) and a bounded
// parser state. The sink is written to as the body is read: with any result
// but `text`, what it received is to be thrown away.
office_reading read_office_text(int fd, text_sink sink,
                                const office_limits& limits = document_limits);

// The message that ends the run for `reading` of the document `name`:
// "Error - file %s is a damaged document", "Error - file %s is an old or
// protected document; save it as .docx, .odt or text", "Error - file %s
// couldn't be read", "Error - not enough memory to process these files" or,
// where the libraries are missing, "Error - file %s is a .docx or .odt
// document, which needs libexpat1 and libminizip1 installed".
// Empty for `text` and `not_document`, which end nothing.
std::string office_reading_message(office_reading reading, const char* name);

#endif  // READING_OFFICE_DOCUMENT_H_
