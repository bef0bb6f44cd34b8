// reading/document_loader.cpp - reads a document once, sentence by sentence,
// into its array of fingerprints, and writes its line of the listing header.
#include "reading/document_loader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

#include "reading/fingerprint_blocks.h"
#include "reading/input_file.h"
#include "reading/sentence_scanner.h"
#include "run/fatal_error.h"
#include "screen/standard_output.h"
#include "screen/status_line.h"

static_assert(std::is_same<stream_position, std::uint32_t>::value,
              "the scanner stores positions as 32-bit entries");

namespace {

// Wide enough for length x 102 x k of any file length an off_t can hold.
__extension__ typedef __int128 wide_int;

constexpr std::int32_t first_capacity = 500;
constexpr std::size_t max_padding = 40;

std::int32_t last_capacity;

// The last two loads: a run loads f1 and then f2; tests load many pairs.
loaded_document loads[2];
int newest_load;

[[noreturn]] void out_of_memory() {
  fatal_error("Error - not enough memory to process these files", false);
}

// A block of capacity + 2 entries (entries 0 to capacity + 1), the entries
// it had kept; `block` may be null.
template <typename entry>
entry* resize_block(entry* block, std::int32_t capacity) {
  std::size_t bytes = (static_cast<std::size_t>(capacity) + 2) * sizeof(entry);
  auto* resized = static_cast<entry*>(std::realloc(block, bytes));
  if (resized == nullptr)
    out_of_memory();
  return resized;
}

// Takes the older record for a new load. A run never loads a third
// document; a test that does has given back that load's fingerprints, and
// its positions go with them.
loaded_document* take_load_record() {
  newest_load ^= 1;
  loaded_document* record = &loads[newest_load];
  std::free(record->positions);
  close_document_source(&record->source);
  *record = loaded_document{};
  return record;
}

// Appends `value` in at least `width` columns as printf's %*lld (pad ' ')
// or %0*lld (pad '0', which comes after the sign) writes it.
void append_number(std::string* out, long long value, int width, char pad) {
  char digits[24];
  int count = 0;
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value)
                : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const int filling = width - count - (value < 0);
  if (pad == ' ' && filling > 0)
    out->append(static_cast<std::size_t>(filling), ' ');
  if (value < 0)
    *out += '-';
  if (pad == '0' && filling > 0)
    out->append(static_cast<std::size_t>(filling), '0');
  while (count > 0)
    *out += digits[--count];
}

// "   name  length  m-dd-yy  h:mmx": the year as years since 1900 (105 for
// 2005), the hour on a 12-hour clock with "a" or "p".
void print_file_line(const char* name, std::int16_t name_width,
                     std::int64_t length, const std::tm& changed) {
  std::size_t name_length = std::strlen(name);
  std::size_t width = name_width > 0 ? static_cast<std::size_t>(name_width) : 0;
  std::size_t padding = width > name_length ? width - name_length : 0;
  if (padding > max_padding)
    padding = max_padding;
  std::string padded = std::string(name) + std::string(padding, ' ');
  // On the screen no byte of a name may move the cursor or start a control
  // sequence; a file gets the name as it is. (The screen's own filter takes
  // the rest, but it can't tell a name's line feed from a line end.)
  if (console_mode) {
    for (char& c : padded) {
      if (static_cast<unsigned char>(c) < 32 || c == 127)
        c = '?';
    }
  }
  // "   %s  %9lld  %2d-%02d-%02d  %2d:%02d%c\n", put together here: the
  // library's formatting costs more than the rest of a small document's
  // loading.
  int hour = changed.tm_hour;
  std::string line = "   " + padded + "  ";
  append_number(&line, length, 9, ' ');
  line += "  ";
  append_number(&line, changed.tm_mon + 1, 2, ' ');
  line += '-';
  append_number(&line, changed.tm_mday, 2, '0');
  line += '-';
  append_number(&line, changed.tm_year, 2, '0');
  line += "  ";
  append_number(&line, (hour + 11) % 12 + 1, 2, ' ');
  line += ':';
  append_number(&line, changed.tm_min, 2, '0');
  line += hour < 12 ? "a\n" : "p\n";
  write_standard_output(line.data(), line.size());
}

}  // namespace

std::int32_t estimate_sentence_capacity(std::int64_t length,
                                        std::int64_t position, std::int32_t k) {
  // The share of the file read so far predicts its sentence count, with a
  // margin of 2 percent and 50 sentences.
  wide_int t = 50;
  if (position > 0 && length > 0) {
    t = static_cast<wide_int>(length) * 102 / position * k / 100 + 50;
  }
  // The estimate holds room for sentence k only while the position stays
  // within the length; a file that grows as it is read, or whose length
  // reads 0 (under /proc), breaks that. This floor is what an honest length
  // gives at least, so it changes nothing there.
  wide_int least = static_cast<wide_int>(k) * 102 / 100 + 50;
  if (t < least)
    t = least;
  if (t > max_sentences)
    t = max_sentences;
  return static_cast<std::int32_t>(t);
}

std::int32_t loaded_sentence_capacity() {
  return last_capacity;
}

std::int16_t load_document(const char* name, fingerprint** array,
                           std::int16_t name_width) {
  loaded_document* record = take_load_record();
  document_source* source = &record->source;
  open_document_source(name, source);
  if (source->shown_time_known) {
    print_file_line(name, name_width, source->shown_length, source->shown_time);
  }
  show_status("");
  show_status(("Reading file " + std::string(name)).c_str());
  input_file* file = open_document_text(source);
  std::int64_t length = input_file_length(file);

  std::int32_t capacity = first_capacity;
  auto* block = resize_block<fingerprint>(nullptr, capacity);
  auto* positions = resize_block<stream_position>(nullptr, capacity);
  positions[0] = static_cast<stream_position>(input_file_position(file));

  // The sentences before entry `capacity` go straight into the arrays;
  // the one that reaches it comes alone, to grow them by where it ends.
  std::int32_t k = 1;
  for (;;) {
    const std::int32_t count = k < capacity ? capacity - k : 1;
    const std::int32_t read =
        read_sentence_fingerprints(sentence_buffer, sentence_buffer_size, file,
                                   block + k, positions + k, count);
    k += read;
    if (read < count)
      break;
    if (k - 1 < capacity)
      continue;
    if (k - 1 > max_sentences) {
      fatal_error("Error - more than " + std::to_string(max_sentences) +
                      " sentences in file " + name,
                  false);
    }
    if (capacity < max_sentences) {
      capacity =
          estimate_sentence_capacity(length, input_file_position(file), k - 1);
      block = resize_block(block, capacity);
      positions = resize_block(positions, capacity);
    }
  }
  record->fingerprints = block;
  record->positions = positions;
  // Positions only grow: where the last one fits in an entry, all do. A file
  // of more than 4 GiB is read through.
  record->seekable =
      input_file_can_seek(file) && input_file_position(file) <= UINT32_MAX;
  record->identity = source->identity;
  keep_document_text(source, file);
  last_capacity = capacity;
  *array = block;
  return static_cast<std::int16_t>(k - 1);
}

loaded_document* find_loaded_document(const fingerprint* fingerprints) {
  for (int age = 0; age < 2; ++age) {
    loaded_document& record = loads[newest_load ^ age];
    if (record.fingerprints == fingerprints && fingerprints != nullptr) {
      return &record;
    }
  }
  return nullptr;
}

fingerprint sentence_fingerprint(const char* text) {
  // h = h x 16807 + s for each byte s, bytes from 128 up counting as
  // negative: the sum modulo 2^32 is taken in blocks of 16 bytes (where
  // SSE2 is there) and then 4, with one multiply in the chain that each
  // block waits for.
  constexpr fingerprint p1 = 16807u, p2 = p1 * p1, p3 = p2 * p1, p4 = p3 * p1;
  auto s = [text](std::size_t i) {
    return static_cast<fingerprint>(static_cast<signed char>(text[i]));
  };
  std::size_t length = std::strlen(text);
  fingerprint h = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr fingerprint p16 = p4 * p4 * p4 * p4;
  for (; i + 16 <= length; i += 16) {
    h = h * p16 + fingerprint_blocks::block_sum(_mm_loadu_si128(
                      reinterpret_cast<const __m128i*>(text + i)));
  }
#endif
  for (; i + 4 <= length; i += 4) {
    h = h * p4 + (s(i) * p3 + s(i + 1) * p2 + s(i + 2) * p1 + s(i + 3));
  }
  for (; i < length; ++i)
    h = h * p1 + s(i);
  return h;
}
