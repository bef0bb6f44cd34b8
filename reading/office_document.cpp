// reading/office_document.cpp - .docx and .odt text through minizip's unzip
// reader and expat. Every part is inflated and parsed a buffer at a time;
// no part is held whole and no tree is built.
#include "reading/office_document.h"

#include <dlfcn.h>
#include <expat.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// The two libraries, loaded when the first archive is read rather than at
// start: most runs compare plain text, and three more shared libraries
// mapped and relocated at every start cost a run on two short documents a
// sixth more instructions. They stay shared, so they get their security
// fixes as any other; the package depends on them. A build that links them
// in (KESTA_OFFICE_LINKED, the fully static program) takes their functions
// as they are.

// clang-format off
#define EXPAT_FUNCTIONS(F) \
  F(XML_GetBuffer) \
  F(XML_GetErrorCode) \
  F(XML_ParseBuffer) \
  F(XML_ParserCreate_MM) \
  F(XML_ParserFree) \
  F(XML_SetCharacterDataHandler) \
  F(XML_SetElementHandler) \
  F(XML_SetEntityDeclHandler) \
  F(XML_SetParamEntityParsing) \
  F(XML_SetStartDoctypeDeclHandler) \
  F(XML_SetUserData) \
  F(XML_StopParser)
#define MINIZIP_FUNCTIONS(F) \
  F(unzClose) \
  F(unzCloseCurrentFile) \
  F(unzGetCurrentFileInfo64) \
  F(unzGetFilePos64) \
  F(unzGetGlobalInfo64) \
  F(unzGoToFilePos64) \
  F(unzGoToFirstFile) \
  F(unzGoToNextFile) \
  F(unzOpen2_64) \
  F(unzOpenCurrentFile) \
  F(unzReadCurrentFile)
// clang-format on

struct office_library {
#define DECLARE_FUNCTION(name) decltype(&::name) name;
  EXPAT_FUNCTIONS(DECLARE_FUNCTION)
  MINIZIP_FUNCTIONS(DECLARE_FUNCTION)
#undef DECLARE_FUNCTION
};

office_library library;

// 1 when every function is there, loading the libraries the first time.
int load_office_library() {
  static int loaded = -1;  // -1: not tried yet
  if (loaded >= 0)
    return loaded;
#if defined(KESTA_OFFICE_LINKED)
#define TAKE_FUNCTION(name) library.name = &::name;
  EXPAT_FUNCTIONS(TAKE_FUNCTION)
  MINIZIP_FUNCTIONS(TAKE_FUNCTION)
#undef TAKE_FUNCTION
  loaded = 1;
#else
  // By the names the packages install for programs (libexpat1,
  // libminizip1); minizip brings zlib in itself.
  void* expat = dlopen("libexpat.so.1", RTLD_NOW | RTLD_LOCAL);
  void* minizip = dlopen("libminizip.so.1", RTLD_NOW | RTLD_LOCAL);
  loaded = expat != nullptr && minizip != nullptr;
#define FIND_FUNCTION(handle, name)                                           \
  if (loaded) {                                                               \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    loaded = library.name != nullptr;                                         \
  }
#define FIND_IN_EXPAT(name) FIND_FUNCTION(expat, name)
#define FIND_IN_MINIZIP(name) FIND_FUNCTION(minizip, name)
  EXPAT_FUNCTIONS(FIND_IN_EXPAT)
  MINIZIP_FUNCTIONS(FIND_IN_MINIZIP)
#undef FIND_IN_MINIZIP
#undef FIND_IN_EXPAT
#undef FIND_FUNCTION
#endif
  return loaded;
}

// ---------------------------------------------------------------------------
// The archive, read from the descriptor with pread: minizip's file functions
// over the open file, so that no name is opened again.

struct archive_file {
  int fd;
  std::int64_t size;    // bytes, when the reading began
  std::int64_t offset;  // where minizip reads next
  int failed;           // 1 once pread reported an error
};

voidpf ZCALLBACK open_archive(voidpf, const void* file, int) {
  return const_cast<void*>(file);
}

uLong ZCALLBACK read_archive(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<archive_file*>(stream);
  uLong done = 0;
  while (done < size) {
    ssize_t n = pread(file->fd, static_cast<char*>(buffer) + done, size - done,
                      static_cast<off_t>(file->offset));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      file->failed = 1;
    if (n <= 0)
      break;
    done += static_cast<uLong>(n);
    file->offset += n;
  }
  return done;
}

uLong ZCALLBACK write_archive(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK tell_archive(voidpf, voidpf stream) {
  return static_cast<ZPOS64_T>(static_cast<archive_file*>(stream)->offset);
}

long ZCALLBACK seek_archive(voidpf, voidpf stream, ZPOS64_T offset,
                            int origin) {
  auto* file = static_cast<archive_file*>(stream);
  std::int64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                      : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->offset
                                                         : file->size;
  // An offset from the archive's own records: past the file it only reads
  // as the end of the file, but it must not overflow.
  if (offset > static_cast<ZPOS64_T>(INT64_MAX - base))
    return -1;
  file->offset = base + static_cast<std::int64_t>(offset);
  return 0;
}

int ZCALLBACK close_archive(voidpf, voidpf) {
  return 0;
}

int ZCALLBACK archive_error(voidpf, voidpf stream) {
  return static_cast<archive_file*>(stream)->failed;
}

// 0 when the archive's end record, the last one in the file as the unzip
// reader finds it, runs past the end of the file. The reader takes a record
// cut short for whole: it reads what isn't there as a value it never set.
int end_record_complete(archive_file* file) {
  constexpr std::int64_t record = 22;  // before the archive's comment
  constexpr std::int64_t searched = 0xFFFF + record;
  unsigned char last[record];
  if (file->size >= record &&
      pread(file->fd, last, record, file->size - record) == record &&
      std::memcmp(last, "PK\5\6", 4) == 0 && last[20] == 0 && last[21] == 0) {
    return 1;  // no comment: as every word processor writes it
  }
  std::int64_t length = std::min(file->size, searched);
  auto* tail = static_cast<unsigned char*>(std::malloc(length));
  if (tail == nullptr)
    return 1;  // the unzip reader's own checks stand
  int complete = 1;
  ssize_t n = pread(file->fd, tail, length, file->size - length);
  if (n < 0) {
    file->failed = 1;
  } else if (n < length) {
    complete = 0;  // shorter than it was a moment ago
  } else {
    for (std::int64_t at = length - 4; at >= 0; --at) {
      if (std::memcmp(tail + at, "PK\5\6", 4) != 0)
        continue;
      complete = at + record <= length &&
                 at + record + (tail[at + 20] | tail[at + 21] << 8) <= length;
      break;
    }
  }
  std::free(tail);
  return complete;
}

// ---------------------------------------------------------------------------
// The parser's memory, bounded: a start tag or an attribute value the parser
// must hold whole could otherwise take as much memory as a part inflates to.
// Word processors' parts need a few tens of kilobytes.

constexpr std::size_t parser_memory_limit = std::size_t{8} << 20;
std::size_t parser_memory;  // bytes the parser holds now
int parser_memory_refused;  // 1 once a request past the limit was refused

union block_head {  // before each block: its size, keeping the alignment
  std::size_t size;
  std::max_align_t align;
};

void* parser_malloc(std::size_t size) {
  if (size > parser_memory_limit - parser_memory) {
    parser_memory_refused = 1;
    return nullptr;
  }
  auto* head = static_cast<block_head*>(std::malloc(sizeof(block_head) + size));
  if (head == nullptr)
    return nullptr;
  head->size = size;
  parser_memory += size;
  return head + 1;
}

void* parser_realloc(void* block, std::size_t size) {
  if (block == nullptr)
    return parser_malloc(size);
  block_head* head = static_cast<block_head*>(block) - 1;
  std::size_t old = head->size;
  if (size > old && size - old > parser_memory_limit - parser_memory) {
    parser_memory_refused = 1;
    return nullptr;
  }
  auto* moved =
      static_cast<block_head*>(std::realloc(head, sizeof(block_head) + size));
  if (moved == nullptr)
    return nullptr;
  parser_memory = parser_memory - old + size;
  moved->size = size;
  return moved + 1;
}

void parser_free(void* block) {
  if (block == nullptr)
    return;
  block_head* head = static_cast<block_head*>(block) - 1;
  parser_memory -= head->size;
  std::free(head);
}

const XML_Memory_Handling_Suite parser_memory_suite = {
    parser_malloc, parser_realloc, parser_free};

// ---------------------------------------------------------------------------
// Names: what an element or attribute is goes by its namespace URI, never by
// its prefix. The prefixes are resolved here, not by the parser: its own
// namespace processing takes as long again as all the rest of its parsing
// of a word processor's markup, where every run's attributes carry one.

enum name_space : unsigned char {
  ns_none,  // no namespace, or one that means nothing here
  ns_w,     // WordprocessingML, transitional or strict
  ns_mc,
  ns_office,
  ns_text,
  ns_svg,
  ns_manifest,
  ns_unbound,  // a prefix that no declaration binds: malformed
};

struct known_namespace {
  const char* uri;
  std::size_t length;
  name_space space;
};

#define NAMESPACE(uri, space) \
  { uri, sizeof(uri) - 1, space }
// clang-format off
const known_namespace namespaces[] = {
    NAMESPACE("http://schemas.openxmlformats.org/wordprocessingml/2006/main", ns_w),
    NAMESPACE("http://schemas.openxmlformats.org/markup-compatibility/2006", ns_mc),
    NAMESPACE("http://purl.oclc.org/ooxml/wordprocessingml/main", ns_w),
    NAMESPACE("urn:oasis:names:tc:opendocument:xmlns:text:1.0", ns_text),
    NAMESPACE("urn:oasis:names:tc:opendocument:xmlns:office:1.0", ns_office),
    NAMESPACE("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", ns_svg),
    NAMESPACE("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", ns_manifest),
};
// clang-format on
#undef NAMESPACE

name_space space_of_uri(const char* uri) {
  std::size_t length = std::strlen(uri);
  for (const known_namespace& known : namespaces) {
    if (known.length == length && std::memcmp(known.uri, uri, length) == 0) {
      return known.space;
    }
  }
  return ns_none;
}

// The prefixes in scope, innermost last. A word processor declares a few
// dozen on the root element and hardly any below it.
struct prefix_binding {
  std::uint16_t at, length;  // the prefix, in the pool; "" is the default
  name_space space;
};
constexpr int max_bindings = 512;
constexpr int prefix_pool_size = 8192;

struct namespace_scope {
  int count;      // bindings in scope
  int pool_used;  // bytes of the pool they take
  int cached;     // the binding that the last look-up found, or -1
  prefix_binding bindings[max_bindings];
  char pool[prefix_pool_size];
};

int bind_prefix(namespace_scope* scope, const char* prefix, std::size_t length,
                name_space space) {
  if (scope->count == max_bindings ||
      length > static_cast<std::size_t>(prefix_pool_size - scope->pool_used)) {
    return 0;
  }
  std::memcpy(scope->pool + scope->pool_used, prefix, length);
  scope->bindings[scope->count++] = {
      static_cast<std::uint16_t>(scope->pool_used),
      static_cast<std::uint16_t>(length), space};
  scope->pool_used += static_cast<int>(length);
  scope->cached = -1;
  return 1;
}

void reset_scope(namespace_scope* scope) {
  scope->count = scope->pool_used = 0;
  bind_prefix(scope, "xml", 3, ns_none);  // bound by definition
}

// Drops the bindings made after the first `count`.
void leave_scope(namespace_scope* scope, int count) {
  if (count == scope->count)
    return;
  scope->count = count;
  scope->pool_used = count > 0 ? scope->bindings[count - 1].at +
                                     scope->bindings[count - 1].length
                               : 0;
  scope->cached = -1;
}

// The namespace bound to the prefix of `length` bytes, the innermost
// binding first; ns_unbound when there is none.
name_space look_up_prefix(namespace_scope* scope, const char* prefix,
                          std::size_t length) {
  auto matches = [&](int i) {
    const prefix_binding& b = scope->bindings[i];
    return b.length == length &&
           std::memcmp(scope->pool + b.at, prefix, length) == 0;
  };
  // Most names of a part share one prefix.
  if (scope->cached >= 0 && matches(scope->cached)) {
    return scope->bindings[scope->cached].space;
  }
  for (int i = scope->count - 1; i >= 0; --i) {
    if (matches(i)) {
      scope->cached = i;
      return scope->bindings[i].space;
    }
  }
  return ns_unbound;
}

// Sets *local to the local name of `name`, an element's or else an
// attribute's, and returns its namespace. An unprefixed element is in the
// default namespace; an unprefixed attribute is in none.
name_space resolve_name(namespace_scope* scope, const char* name,
                        bool attribute, const char** local) {
  const char* colon = std::strchr(name, ':');
  if (colon == nullptr) {
    *local = name;
    if (attribute)
      return ns_none;
    name_space space = look_up_prefix(scope, "", 0);
    return space == ns_unbound ? ns_none : space;
  }
  *local = colon + 1;
  if (colon == name || colon[1] == '\0' || std::strchr(colon + 1, ':')) {
    return ns_unbound;
  }
  return look_up_prefix(scope, name, static_cast<std::size_t>(colon - name));
}

// Binds the prefixes that a start tag declares, then checks that every
// prefix of its attributes is bound. Returns 0 when the tag is malformed
// that way, or declares more than the scope holds.
int enter_scope(namespace_scope* scope, const XML_Char** attributes) {
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    const char* name = a[0];
    if (std::strncmp(name, "xmlns", 5) != 0)
      continue;
    if (name[5] == '\0') {
      if (!bind_prefix(scope, "", 0, space_of_uri(a[1])))
        return 0;
    } else if (name[5] == ':') {
      // A prefix can't be undeclared, nor "xmlns" declared.
      if (a[1][0] == '\0' || std::strcmp(name + 6, "xmlns") == 0 ||
          !bind_prefix(scope, name + 6, std::strlen(name + 6),
                       space_of_uri(a[1]))) {
        return 0;
      }
    }
  }
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    const char* local;
    if (std::strncmp(a[0], "xmlns", 5) != 0 &&
        resolve_name(scope, a[0], true, &local) == ns_unbound) {
      return 0;
    }
  }
  return 1;
}

// The elements that mean something here; every other one is `other`.
enum element : unsigned char {
  other,
  // .docx
  w_body,
  w_p,
  w_p_properties,    // w:pPr
  w_run_properties,  // w:rPr
  w_r,
  w_t,
  w_tab,
  w_ptab,
  w_br,
  w_cr,
  w_no_break_hyphen,
  w_del,
  w_move_from,
  w_field_char,  // w:fldChar
  w_footnote_reference,
  w_endnote_reference,
  w_footnote,
  w_endnote,
  w_tbl,
  mc_alternate_content,
  mc_choice,
  mc_fallback,
  // .odt
  office_text,
  office_annotation,
  office_binary_data,
  text_p,
  text_h,
  text_s,
  text_tab,
  text_line_break,
  text_tracked_changes,
  text_note,
  text_note_citation,
  text_note_body,
  text_number,
  text_script,
  svg_title,
  svg_desc,
  manifest_encryption_data,
};

bool same(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}

element w_element(const char* local) {
  switch (local[0]) {
  case 'b':
    return same(local, "body") ? w_body : same(local, "br") ? w_br : other;
  case 'c':
    return same(local, "cr") ? w_cr : other;
  case 'd':
    return same(local, "del") ? w_del : other;
  case 'e':
    return same(local, "endnoteReference") ? w_endnote_reference
           : same(local, "endnote")        ? w_endnote
                                           : other;
  case 'f':
    return same(local, "fldChar")             ? w_field_char
           : same(local, "footnoteReference") ? w_footnote_reference
           : same(local, "footnote")          ? w_footnote
                                              : other;
  case 'm':
    return same(local, "moveFrom") ? w_move_from : other;
  case 'n':
    return same(local, "noBreakHyphen") ? w_no_break_hyphen : other;
  case 'p':
    return same(local, "p")      ? w_p
           : same(local, "pPr")  ? w_p_properties
           : same(local, "ptab") ? w_ptab
                                 : other;
  case 'r':
    return same(local, "r")     ? w_r
           : same(local, "rPr") ? w_run_properties
                                : other;
  case 't':
    return same(local, "t")     ? w_t
           : same(local, "tab") ? w_tab
           : same(local, "tbl") ? w_tbl
                                : other;
  }
  return other;
}

element text_element(const char* local) {
  switch (local[0]) {
  case 'h':
    return same(local, "h") ? text_h : other;
  case 'l':
    return same(local, "line-break") ? text_line_break : other;
  case 'n':
    return same(local, "note")            ? text_note
           : same(local, "note-body")     ? text_note_body
           : same(local, "note-citation") ? text_note_citation
           : same(local, "number")        ? text_number
                                          : other;
  case 'p':
    return same(local, "p") ? text_p : other;
  case 's':
    return same(local, "s")        ? text_s
           : same(local, "script") ? text_script
                                   : other;
  case 't':
    return same(local, "tab")               ? text_tab
           : same(local, "tracked-changes") ? text_tracked_changes
                                            : other;
  }
  return other;
}

// What the element `name` is; ns_unbound in *space when its prefix is bound
// to nothing.
element classify_element(namespace_scope* scope, const char* name,
                         name_space* space) {
  const char* local;
  *space = resolve_name(scope, name, false, &local);
  switch (*space) {
  case ns_w:
    return w_element(local);
  case ns_mc:
    return same(local, "AlternateContent") ? mc_alternate_content
           : same(local, "Choice")         ? mc_choice
           : same(local, "Fallback")       ? mc_fallback
                                           : other;
  case ns_office:
    return same(local, "text")          ? office_text
           : same(local, "annotation")  ? office_annotation
           : same(local, "binary-data") ? office_binary_data
                                        : other;
  case ns_text:
    return text_element(local);
  case ns_svg:
    return same(local, "title")  ? svg_title
           : same(local, "desc") ? svg_desc
                                 : other;
  case ns_manifest:
    return same(local, "encryption-data") ? manifest_encryption_data : other;
  case ns_none:
  case ns_unbound:
    break;
  }
  return other;
}

// The value of the attribute `local` of namespace `space`, or null.
const char* find_attribute(namespace_scope* scope, const XML_Char** attributes,
                           name_space space, const char* local) {
  for (; attributes[0] != nullptr; attributes += 2) {
    const char* name;
    if (resolve_name(scope, attributes[0], true, &name) == space &&
        same(name, local)) {
      return attributes[1];
    }
  }
  return nullptr;
}

// A whole decimal number, optionally signed, into *value; 0 if it is none.
int parse_number(const char* text, long long* value) {
  if (text == nullptr || *text == '\0')
    return 0;
  char* end;
  errno = 0;
  *value = std::strtoll(text, &end, 10);
  return *end == '\0' && errno == 0;
}

// ---------------------------------------------------------------------------
// Kept text: the notes, until they follow the body.

struct text_store {
  char* bytes;
  std::size_t length, capacity;
};

int append(text_store* store, const char* bytes, std::size_t length) {
  if (length > store->capacity - store->length) {
    std::size_t wanted = std::max<std::size_t>(store->capacity * 2, 4096);
    if (wanted - store->length < length)
      wanted = store->length + length;
    if (wanted < store->length)
      return 0;  // can't be counted
    auto* grown = static_cast<char*>(std::realloc(store->bytes, wanted));
    if (grown == nullptr)
      return 0;
    store->bytes = grown;
    store->capacity = wanted;
  }
  std::memcpy(store->bytes + store->length, bytes, length);
  store->length += length;
  return 1;
}

// A .docx body's reference to a note, and where the note's text went.
struct note_reference {
  long long id;
  std::size_t start, length;  // in the notes' text_store, once recorded
  int recorded;               // 1 once the note's text is in the store
  int repeated;               // 1 when an earlier reference has the same id
};

// Every note of a document holds at least its paragraph's empty line, and a
// document of more non-empty notes than this would pass the sentence limit
// in any case; the bound keeps a hostile body from filling memory with
// references alone.
constexpr int max_note_references = 32768;

// Footnotes or endnotes: the references in the order of the body, and the
// notes' text.
struct note_class {
  note_reference* references;
  int count, capacity;
  int* by_id;  // indexes into references, in order of id, then of reference
  text_store text;
};

void free_note_class(note_class* notes) {
  std::free(notes->references);
  std::free(notes->by_id);
  std::free(notes->text.bytes);
}

// ---------------------------------------------------------------------------
// The reader: the state of one document, passed to every parser callback.

enum part_kind { docx_body, docx_notes, odt_manifest, odt_content };

// Per element, in `flags` at its depth.
constexpr unsigned char paragraph_mark_deleted = 1;  // a w:p joins the next
constexpr unsigned char choice_taken = 2;  // an mc:AlternateContent's Choice
constexpr unsigned char odt_in_text = 4;   // character data here is text
constexpr unsigned char odt_endnote = 8;   // a text:note is an endnote

constexpr int max_field_levels = 64;    // nested fields followed one by one
constexpr long long max_spaces = 1024;  // of one text:s, see its use
constexpr int part_chunk = 16384;       // bytes inflated and parsed at a time

struct reader {
  XML_Parser parser;
  const office_limits* limits;
  text_sink sink;
  part_kind part;
  office_reading failure;  // why a callback stopped the parser; text if none

  int depth;          // of the element open now; the root is at 1
  int skip_depth;     // > 0: in an element left out with all it holds
  int content_depth;  // > 0: in w:body, a note read, or office:text
  element kinds[max_depth + 1];
  unsigned char flags[max_depth + 1];
  namespace_scope scope;
  int scope_at[max_depth + 1];  // bindings in scope before each element

  // .docx
  int text_depth;          // depth of the open w:t, 0 if none
  int pending_join_depth;  // a w:p at this depth ended with a deleted mark
  int field_levels;        // open fields (w:fldChar begin .. end)
  int code_levels;         // of them, those still in their code
  unsigned char in_code[max_field_levels];
  note_class notes[2];  // footnotes, endnotes
  int notes_read;       // the class of the notes part being read
  int recording;        // the reference whose note is being read, or -1

  // .odt
  int collapse;          // 1: a white space character now adds nothing
  int note_body_depth;   // of the text:note-body being read, 0 if none
  int collapse_outside;  // collapse as it was outside that note body

  text_store* destination;  // where text goes: a store, or null for the sink
  std::size_t out_length;
  char out[16384];  // text on its way to the sink
};

void stop(reader* r, office_reading why) {
  if (r->failure == office_reading::text)
    r->failure = why;
  library.XML_StopParser(r->parser, XML_FALSE);
}

void flush(reader* r) {
  if (r->out_length > 0)
    r->sink.write(r->sink.context, r->out, r->out_length);
  r->out_length = 0;
}

void emit(reader* r, const char* bytes, std::size_t length) {
  if (r->destination != nullptr) {
    if (!append(r->destination, bytes, length)) {
      stop(r, office_reading::no_memory);
    }
    return;
  }
  while (length > 0) {
    std::size_t n = std::min(length, sizeof r->out - r->out_length);
    std::memcpy(r->out + r->out_length, bytes, n);
    r->out_length += n;
    bytes += n;
    length -= n;
    if (r->out_length == sizeof r->out)
      flush(r);
  }
}

void end_paragraph(reader* r) {
  emit(r, "\n\n", 2);
}

// Character data as text: a soft hyphen (U+00AD) is nothing and a
// non-breaking hyphen (U+2011) is "-". In a .docx line ends are spaces,
// so that a part written with line breaks makes no empty lines; in an .odt
// white space collapses, as the format says: a run of spaces, tabs and line
// ends is one space, and none at the start of a paragraph. The parser hands
// over whole characters only.
void emit_characters(reader* r, const char* data, int length) {
  const bool odt = r->part == odt_content;
  char piece[4096];
  std::size_t n = 0;
  auto put = [&](char c) {
    piece[n++] = c;
    if (n == sizeof piece) {
      emit(r, piece, n);
      n = 0;
    }
  };
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + length;
  while (p < end) {
    unsigned char c = *p++;
    if (c == 0xC2 && p < end && *p == 0xAD) {
      ++p;
      continue;
    }
    if (c == 0xE2 && end - p >= 2 && p[0] == 0x80 && p[1] == 0x91) {
      p += 2;
      c = '-';
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (odt) {
        if (!r->collapse)
          put(' ');
        r->collapse = 1;
        continue;
      }
      if (c != '\t')
        c = ' ';
    }
    r->collapse = 0;
    put(static_cast<char>(c));
  }
  if (n > 0)
    emit(r, piece, n);
}

// ---------------------------------------------------------------------------
// .docx

// A field shows its result: what stands between its begin and its separate
// is its code. Fields nest; past max_field_levels, all is taken as code.
int field_code_open(const reader* r) {
  return r->code_levels > 0 || r->field_levels > max_field_levels;
}

void field_char(reader* r, const char* type) {
  if (type == nullptr)
    return;
  if (same(type, "begin")) {
    if (r->field_levels < max_field_levels) {
      r->in_code[r->field_levels] = 1;
      ++r->code_levels;
    }
    ++r->field_levels;
  } else if (same(type, "separate")) {
    int top = r->field_levels - 1;
    if (top >= 0 && top < max_field_levels && r->in_code[top]) {
      r->in_code[top] = 0;
      --r->code_levels;
    }
  } else if (same(type, "end") && r->field_levels > 0) {
    int top = --r->field_levels;
    if (top < max_field_levels && r->in_code[top])
      --r->code_levels;
  }
}

void add_reference(reader* r, int which, const XML_Char** attributes) {
  long long id;
  if (!parse_number(find_attribute(&r->scope, attributes, ns_w, "id"), &id))
    return;
  note_class* notes = &r->notes[which];
  if (r->notes[0].count + r->notes[1].count >= max_note_references) {
    stop(r, office_reading::damaged);
    return;
  }
  if (notes->count == notes->capacity) {
    int wanted = std::max(notes->capacity * 2, 64);
    auto* grown = static_cast<note_reference*>(
        std::realloc(notes->references, wanted * sizeof(note_reference)));
    if (grown == nullptr) {
      stop(r, office_reading::no_memory);
      return;
    }
    notes->references = grown;
    notes->capacity = wanted;
  }
  notes->references[notes->count++] = {id, 0, 0, 0, 0};
}

// Orders the references by id, for find_reference, and marks the repeated
// ones. Returns 0 when memory is short.
int index_references(note_class* notes) {
  if (notes->count == 0)
    return 1;
  notes->by_id = static_cast<int*>(std::malloc(notes->count * sizeof(int)));
  if (notes->by_id == nullptr)
    return 0;
  for (int i = 0; i < notes->count; ++i)
    notes->by_id[i] = i;
  const note_reference* references = notes->references;
  std::sort(notes->by_id, notes->by_id + notes->count, [&](int a, int b) {
    return references[a].id != references[b].id
               ? references[a].id < references[b].id
               : a < b;
  });
  for (int i = 1; i < notes->count; ++i) {
    if (references[notes->by_id[i]].id == references[notes->by_id[i - 1]].id) {
      notes->references[notes->by_id[i]].repeated = 1;
    }
  }
  return 1;
}

// The first reference to the note `id`, or -1.
int find_reference(const note_class* notes, long long id) {
  const note_reference* references = notes->references;
  const int* found = std::lower_bound(notes->by_id, notes->by_id + notes->count,
                                      id, [&](int index, long long wanted) {
                                        return references[index].id < wanted;
                                      });
  if (found == notes->by_id + notes->count || references[*found].id != id) {
    return -1;
  }
  return *found;
}

// A w:footnote or w:endnote of the notes part: read when the body refers to
// it and it is a note, not one of the separators.
void start_note(reader* r, element kind, const XML_Char** attributes) {
  note_class* notes = &r->notes[r->notes_read];
  const char* type = find_attribute(&r->scope, attributes, ns_w, "type");
  long long id;
  int reference = -1;
  if ((kind == w_footnote) == (r->notes_read == 0) &&
      (type == nullptr || same(type, "normal")) &&
      parse_number(find_attribute(&r->scope, attributes, ns_w, "id"), &id)) {
    reference = find_reference(notes, id);
  }
  if (reference < 0 || notes->references[reference].recorded) {
    r->skip_depth = r->depth;
    return;
  }
  r->recording = reference;
  notes->references[reference].start = notes->text.length;
  r->destination = &notes->text;
  r->content_depth = r->depth;
}

void end_note(reader* r) {
  if (r->recording < 0)
    return;
  note_class* notes = &r->notes[r->notes_read];
  note_reference* reference = &notes->references[r->recording];
  reference->length = notes->text.length - reference->start;
  reference->recorded = 1;
  r->recording = -1;
  r->destination = nullptr;
}

void emit_run_text(reader* r, const char* text) {
  if (r->kinds[r->depth - 1] == w_r && !field_code_open(r)) {
    emit(r, text, std::strlen(text));
  }
}

void start_docx_element(reader* r, element kind, const XML_Char** attributes) {
  const int d = r->depth;
  // A paragraph whose mark is deleted joins the paragraph after it, if that
  // is the next thing at its level.
  if (r->pending_join_depth > 0 && (kind == w_p || kind == w_tbl)) {
    if (kind != w_p || d != r->pending_join_depth)
      end_paragraph(r);
    r->pending_join_depth = 0;
  }
  if (r->content_depth == 0) {
    if (r->part == docx_body) {
      if (kind == w_body)
        r->content_depth = d;
    } else if (kind == w_footnote || kind == w_endnote) {
      start_note(r, kind, attributes);
    }
    return;
  }
  switch (kind) {
  case w_del:
  case w_move_from:
    if (d >= 4 && r->kinds[d - 1] == w_run_properties &&
        r->kinds[d - 2] == w_p_properties && r->kinds[d - 3] == w_p) {
      r->flags[d - 3] |= paragraph_mark_deleted;
    }
    r->skip_depth = d;
    break;
  case mc_fallback:
    r->skip_depth = d;
    break;
  case mc_choice:
    if (r->kinds[d - 1] == mc_alternate_content) {
      if (r->flags[d - 1] & choice_taken) {
        r->skip_depth = d;
      } else {
        r->flags[d - 1] |= choice_taken;
      }
    }
    break;
  case w_t:
    r->text_depth = d;
    break;
  case w_tab:  // a tab stop (w:tabs in w:pPr) is no text
  case w_ptab:
    emit_run_text(r, "\t");
    break;
  case w_br:
  case w_cr:
    emit_run_text(r, "\n");
    break;
  case w_no_break_hyphen:
    emit_run_text(r, "-");
    break;
  case w_field_char:
    field_char(r, find_attribute(&r->scope, attributes, ns_w, "fldCharType"));
    break;
  case w_footnote_reference:
  case w_endnote_reference:
    if (r->part == docx_body && !field_code_open(r)) {
      add_reference(r, kind == w_footnote_reference ? 0 : 1, attributes);
    }
    break;
  default:
    break;
  }
}

void end_docx_element(reader* r) {
  const int d = r->depth;
  if (r->pending_join_depth > d) {  // the container ends: nothing to join
    end_paragraph(r);
    r->pending_join_depth = 0;
  }
  if (d == r->content_depth) {
    if (r->part == docx_notes)
      end_note(r);
    r->content_depth = 0;
    return;
  }
  if (r->content_depth == 0)
    return;
  switch (r->kinds[d]) {
  case w_t:
    r->text_depth = 0;
    break;
  case w_p:
    if (r->flags[d] & paragraph_mark_deleted) {
      r->pending_join_depth = d;
    } else {
      end_paragraph(r);
    }
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
// .odt

void emit_spaces(reader* r, const char* count) {
  // The sentence scanner reads any run of blanks as one space, so a count
  // past max_spaces changes no sentence; it only bounds what 20 bytes of
  // markup can make.
  long long n = 1;
  if (count != nullptr && !parse_number(count, &n))
    n = 1;
  n = std::max(0LL, std::min(n, max_spaces));
  static const char spaces[] = "                                ";
  while (n > 0) {
    long long piece = std::min<long long>(n, sizeof spaces - 1);
    emit(r, spaces, static_cast<std::size_t>(piece));
    n -= piece;
  }
}

void start_odt_element(reader* r, element kind, const XML_Char** attributes) {
  const int d = r->depth;
  if (r->part == odt_manifest) {
    if (kind == manifest_encryption_data) {
      stop(r, office_reading::old_or_protected);
    }
    return;
  }
  if (r->content_depth == 0) {
    if (kind == office_text)
      r->content_depth = d;
    return;
  }
  const unsigned char in_text = r->flags[d - 1] & odt_in_text;
  switch (kind) {
  case office_annotation:     // comments
  case text_tracked_changes:  // what was deleted
  case text_note_citation:    // a note's mark
  case text_number:           // a list item's or heading's number
  case text_script:           // code
  case svg_title:             // a frame's or shape's alternative text
  case svg_desc:
  case office_binary_data:  // an embedded picture
    r->skip_depth = d;
    break;
  case text_p:
  case text_h:
    r->flags[d] = odt_in_text;
    r->collapse = 1;
    break;
  case text_s:
    if (in_text) {
      emit_spaces(r, find_attribute(&r->scope, attributes, ns_text, "c"));
      r->collapse = 0;
    }
    break;
  case text_tab:
    if (in_text) {
      emit(r, "\t", 1);
      r->collapse = 0;
    }
    break;
  case text_line_break:
    if (in_text) {
      emit(r, "\n", 1);
      r->collapse = 0;
    }
    break;
  case text_note: {
    const char* note_class =
        find_attribute(&r->scope, attributes, ns_text, "note-class");
    r->flags[d] =
        in_text | (note_class && same(note_class, "endnote") ? odt_endnote : 0);
    break;
  }
  case text_note_body:
    // A note inside a note (which the format doesn't allow) stays where it
    // is, in the outer note.
    if (r->note_body_depth == 0 && r->kinds[d - 1] == text_note) {
      r->note_body_depth = d;
      r->collapse_outside = r->collapse;
      r->destination = &r->notes[r->flags[d - 1] & odt_endnote ? 1 : 0].text;
    }
    break;
  default:
    r->flags[d] = in_text;
    break;
  }
}

void end_odt_element(reader* r) {
  const int d = r->depth;
  if (r->part == odt_manifest || r->content_depth == 0)
    return;
  if (d == r->content_depth) {
    r->content_depth = 0;
    return;
  }
  switch (r->kinds[d]) {
  case text_p:
  case text_h:
    end_paragraph(r);
    r->collapse = 1;
    break;
  case text_note_body:
    if (d == r->note_body_depth) {
      r->note_body_depth = 0;
      r->destination = nullptr;
      r->collapse = r->collapse_outside;
    }
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
// The parser's callbacks, for every part.

void XMLCALL start_element(void* data, const XML_Char* name,
                           const XML_Char** attributes) {
  auto* r = static_cast<reader*>(data);
  if (r->failure != office_reading::text)
    return;
  if (++r->depth > r->limits->depth) {
    stop(r, office_reading::damaged);
    return;
  }
  if (r->skip_depth > 0)
    return;
  r->scope_at[r->depth] = r->scope.count;
  name_space space = ns_unbound;
  element kind = other;
  if (enter_scope(&r->scope, attributes)) {
    kind = classify_element(&r->scope, name, &space);
  }
  if (space == ns_unbound) {
    stop(r, office_reading::damaged);
    return;
  }
  r->kinds[r->depth] = kind;
  r->flags[r->depth] = 0;
  if (r->part == docx_body || r->part == docx_notes) {
    start_docx_element(r, kind, attributes);
  } else {
    start_odt_element(r, kind, attributes);
  }
}

void XMLCALL end_element(void* data, const XML_Char*) {
  auto* r = static_cast<reader*>(data);
  if (r->failure != office_reading::text)
    return;
  if (r->skip_depth > 0) {
    if (r->depth > r->skip_depth) {  // declared nothing: never looked at
      --r->depth;
      return;
    }
    r->skip_depth = 0;
  } else if (r->part == docx_body || r->part == docx_notes) {
    end_docx_element(r);
  } else {
    end_odt_element(r);
  }
  leave_scope(&r->scope, r->scope_at[r->depth]);
  --r->depth;
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
  auto* r = static_cast<reader*>(data);
  if (r->failure != office_reading::text || r->skip_depth > 0 ||
      r->content_depth == 0) {
    return;
  }
  if (r->part == docx_body || r->part == docx_notes) {
    if (r->text_depth != r->depth || field_code_open(r))
      return;
  } else if (r->part != odt_content || !(r->flags[r->depth] & odt_in_text)) {
    return;
  }
  emit_characters(r, text, length);
}

// No word processor writes a document type declaration into a part, and
// with none there is nothing to expand and nothing to load.
void XMLCALL refuse_doctype(void* data, const XML_Char*, const XML_Char*,
                            const XML_Char*, int) {
  stop(static_cast<reader*>(data), office_reading::damaged);
}

void XMLCALL refuse_entity(void* data, const XML_Char*, int, const XML_Char*,
                           int, const XML_Char*, const XML_Char*,
                           const XML_Char*, const XML_Char*) {
  stop(static_cast<reader*>(data), office_reading::damaged);
}

// ---------------------------------------------------------------------------
// Parts of the archive.

office_reading memory_failure() {
  // Refused by the bound: the document asks for it. Otherwise the machine
  // is short.
  return parser_memory_refused ? office_reading::damaged
                               : office_reading::no_memory;
}

// Inflates the entry at `where` and parses it as `part`, a chunk at a time.
office_reading parse_part(unzFile zip, unz64_file_pos where, reader* r,
                          part_kind part) {
  unz_file_info64 info;
  if (library.unzGoToFilePos64(zip, &where) != UNZ_OK ||
      library.unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0,
                                      nullptr, 0) != UNZ_OK) {
    return office_reading::damaged;
  }
  if (info.flag & 1)
    return office_reading::old_or_protected;
  if (library.unzOpenCurrentFile(zip) != UNZ_OK)
    return office_reading::damaged;

  r->part = part;
  r->failure = office_reading::text;
  r->depth = r->skip_depth = r->content_depth = 0;
  r->kinds[0] = other;
  r->flags[0] = 0;
  r->text_depth = r->pending_join_depth = 0;
  r->field_levels = r->code_levels = 0;
  r->recording = -1;
  r->collapse = 1;
  r->note_body_depth = 0;
  r->destination = nullptr;

  office_reading result = office_reading::text;
  parser_memory_refused = 0;
  reset_scope(&r->scope);
  XML_Parser parser =
      library.XML_ParserCreate_MM(nullptr, &parser_memory_suite, nullptr);
  if (parser == nullptr) {
    result = memory_failure();
  } else {
    r->parser = parser;
    library.XML_SetUserData(parser, r);
    library.XML_SetElementHandler(parser, start_element, end_element);
    library.XML_SetCharacterDataHandler(parser, characters);
    library.XML_SetStartDoctypeDeclHandler(parser, refuse_doctype);
    library.XML_SetEntityDeclHandler(parser, refuse_entity);
    library.XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    std::int64_t inflated = 0;  // counted here: the header's sizes may lie
    for (;;) {
      void* buffer = library.XML_GetBuffer(parser, part_chunk);
      if (buffer == nullptr) {
        result = memory_failure();
        break;
      }
      int n = library.unzReadCurrentFile(zip, buffer, part_chunk);
      if (n < 0) {
        result = office_reading::damaged;
        break;
      }
      inflated += n;
      if (inflated > r->limits->part_bytes) {
        result = office_reading::damaged;
        break;
      }
      if (library.XML_ParseBuffer(parser, n, n == 0) != XML_STATUS_OK) {
        if (r->failure != office_reading::text) {
          result = r->failure;
        } else if (library.XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY) {
          result = memory_failure();
        } else {
          result = office_reading::damaged;
        }
        break;
      }
      if (n == 0)
        break;
    }
    // Fewer bytes than the entry says: the deflated data ended early, and
    // the reader checks no checksum of an entry not read to its end.
    if (result == office_reading::text &&
        static_cast<ZPOS64_T>(inflated) != info.uncompressed_size) {
      result = office_reading::damaged;
    }
    library.XML_ParserFree(parser);
    r->parser = nullptr;
    assert(parser_memory == 0);
  }
  // Checks the entry's CRC-32, once it has been read to its end.
  if (library.unzCloseCurrentFile(zip) != UNZ_OK &&
      result == office_reading::text) {
    result = office_reading::damaged;
  }
  return result;
}

// 1 when the entry at `where` holds exactly the media type of an .odt or an
// .ott, 0 when it holds anything else, -1 when it can't be read.
int holds_odt_type(unzFile zip, unz64_file_pos where) {
  static const char* const types[] = {
      "application/vnd.oasis.opendocument.text",
      "application/vnd.oasis.opendocument.text-template"};
  unz_file_info64 info;
  if (library.unzGoToFilePos64(zip, &where) != UNZ_OK ||
      library.unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0,
                                      nullptr, 0) != UNZ_OK) {
    return -1;
  }
  if (info.flag & 1)
    return 0;
  if (library.unzOpenCurrentFile(zip) != UNZ_OK)
    return -1;
  char bytes[64];
  int n = library.unzReadCurrentFile(zip, bytes, sizeof bytes);
  int closed = library.unzCloseCurrentFile(zip);
  if (n < 0 || (closed != UNZ_OK && closed != UNZ_PARAMERROR))
    return -1;
  for (const char* type : types) {
    if (static_cast<std::size_t>(n) == std::strlen(type) &&
        std::memcmp(bytes, type, n) == 0) {
      return 1;
    }
  }
  return 0;
}

// The entries that make a .docx or an .odt.
enum entry_name {
  mimetype,
  word_document,
  word_footnotes,
  word_endnotes,
  odt_manifest_entry,
  odt_content_entry,
  entry_names
};

struct archive_entries {
  unz64_file_pos first;               // the archive's first entry
  int first_is_mimetype;              // 1 when it is named "mimetype"
  unz64_file_pos where[entry_names];  // each entry found
  int found[entry_names];             // 1 when it was found
};

// Goes through the archive's directory once, bounded by limits.entries.
office_reading find_entries(unzFile zip, const office_limits& limits,
                            archive_entries* entries) {
  static const char* const names[entry_names] = {
      "mimetype",          "word/document.xml",     "word/footnotes.xml",
      "word/endnotes.xml", "META-INF/manifest.xml", "content.xml"};
  unz_global_info64 global;
  if (library.unzGetGlobalInfo64(zip, &global) != UNZ_OK ||
      global.number_entry > static_cast<ZPOS64_T>(limits.entries)) {
    return office_reading::damaged;
  }
  std::int64_t count = 0;
  int status = library.unzGoToFirstFile(zip);
  while (status == UNZ_OK) {
    if (++count > limits.entries)
      return office_reading::damaged;
    unz_file_info64 info;
    char name[32];
    if (library.unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr,
                                        0, nullptr, 0) != UNZ_OK) {
      return office_reading::damaged;
    }
    int known = -1;
    if (info.size_filename < sizeof name) {
      for (int i = 0; i < entry_names; ++i) {
        if (same(name, names[i]))
          known = i;
      }
    }
    unz64_file_pos where;
    if ((count == 1 || (known >= 0 && !entries->found[known])) &&
        library.unzGetFilePos64(zip, &where) != UNZ_OK) {
      return office_reading::damaged;
    }
    if (count == 1) {
      entries->first = where;
      entries->first_is_mimetype = known == mimetype;
    }
    if (known >= 0 && !entries->found[known]) {
      entries->where[known] = where;
      entries->found[known] = 1;
    }
    status = library.unzGoToNextFile(zip);
  }
  return status == UNZ_END_OF_LIST_OF_FILE ? office_reading::text
                                           : office_reading::damaged;
}

// Writes the notes of `notes` that the body referred to, each once, in the
// order of their first references.
void write_docx_notes(reader* r, const note_class* notes) {
  for (int i = 0; i < notes->count; ++i) {
    const note_reference& reference = notes->references[i];
    if (reference.recorded && !reference.repeated && reference.length > 0) {
      r->sink.write(r->sink.context, notes->text.bytes + reference.start,
                    reference.length);
    }
  }
}

void write_stored(reader* r, const text_store& store) {
  if (store.length > 0)
    r->sink.write(r->sink.context, store.bytes, store.length);
}

office_reading read_docx(unzFile zip, const archive_entries& entries,
                         reader* r) {
  office_reading result =
      parse_part(zip, entries.where[word_document], r, docx_body);
  const entry_name parts[2] = {word_footnotes, word_endnotes};
  for (int which = 0; which < 2 && result == office_reading::text; ++which) {
    if (!index_references(&r->notes[which])) {
      result = office_reading::no_memory;
    } else if (r->notes[which].count > 0 && entries.found[parts[which]]) {
      r->notes_read = which;
      result = parse_part(zip, entries.where[parts[which]], r, docx_notes);
    }
  }
  if (result != office_reading::text)
    return result;
  flush(r);
  write_docx_notes(r, &r->notes[0]);
  write_docx_notes(r, &r->notes[1]);
  return result;
}

office_reading read_odt(unzFile zip, const archive_entries& entries,
                        reader* r) {
  office_reading result = office_reading::text;
  if (entries.found[odt_manifest_entry]) {
    result =
        parse_part(zip, entries.where[odt_manifest_entry], r, odt_manifest);
  }
  if (result != office_reading::text)
    return result;
  if (!entries.found[odt_content_entry])
    return office_reading::damaged;
  result = parse_part(zip, entries.where[odt_content_entry], r, odt_content);
  if (result != office_reading::text)
    return result;
  flush(r);
  write_stored(r, r->notes[0].text);
  write_stored(r, r->notes[1].text);
  return result;
}

office_reading read_archive(unzFile zip, const office_limits& limits,
                            text_sink sink) {
  archive_entries entries = {};
  office_reading result = find_entries(zip, limits, &entries);
  if (result != office_reading::text)
    return result;
  int odt = 0;
  if (entries.first_is_mimetype) {
    odt = holds_odt_type(zip, entries.first);
    if (odt < 0)
      return office_reading::damaged;
  }
  if (!odt && !entries.found[word_document]) {
    return office_reading::not_document;
  }
  auto* r = static_cast<reader*>(std::calloc(1, sizeof(reader)));
  if (r == nullptr)
    return office_reading::no_memory;
  r->limits = &limits;
  r->sink = sink;
  result = odt ? read_odt(zip, entries, r) : read_docx(zip, entries, r);
  free_note_class(&r->notes[0]);
  free_note_class(&r->notes[1]);
  std::free(r);
  return result;
}

}  // namespace

document_start classify_document_start(const unsigned char* bytes,
                                       std::size_t length) {
  static const unsigned char zip[] = {'P', 'K', 3, 4};
  static const unsigned char compound[] = {0xD0, 0xCF, 0x11, 0xE0,
                                           0xA1, 0xB1, 0x1A, 0xE1};
  if (length >= sizeof zip && std::memcmp(bytes, zip, sizeof zip) == 0) {
    return document_start::zip_archive;
  }
  if (length >= sizeof compound &&
      std::memcmp(bytes, compound, sizeof compound) == 0) {
    return document_start::old_binary;
  }
  return document_start::plain;
}

office_reading read_office_text(int fd, text_sink sink,
                                const office_limits& limits) {
  assert(limits.depth <= max_depth);
  if (!load_office_library())
    return office_reading::no_library;
  struct stat status;
  if (fstat(fd, &status) != 0)
    return office_reading::read_failed;
  archive_file file = {fd, static_cast<std::int64_t>(status.st_size), 0, 0};
  zlib_filefunc64_def functions = {open_archive,  read_archive, write_archive,
                                   tell_archive,  seek_archive, close_archive,
                                   archive_error, nullptr};
  unzFile zip = library.unzOpen2_64(&file, &functions);
  office_reading result = office_reading::damaged;
  if (zip != nullptr) {
    if (end_record_complete(&file))
      result = read_archive(zip, limits, sink);
    library.unzClose(zip);
  }
  // Whatever minizip made of a short read, the file system failed first.
  if (file.failed)
    result = office_reading::read_failed;
  return result;
}

std::string office_reading_message(office_reading reading, const char* name) {
  switch (reading) {
  case office_reading::text:
  case office_reading::not_document:
    break;
  case office_reading::damaged:
    return "Error - file " + std::string(name) + " is a damaged document";
  case office_reading::old_or_protected:
    return "Error - file " + std::string(name) +
           " is an old or protected document; save it as .docx, .odt or text";
  case office_reading::read_failed:
    return "Error - file " + std::string(name) + " couldn't be read";
  case office_reading::no_memory:
    return "Error - not enough memory to process these files";
  case office_reading::no_library:
    return "Error - file " + std::string(name) +
           " is a .docx or .odt document, which needs libexpat1 and "
           "libminizip1 installed";
  }
  return std::string();
}
