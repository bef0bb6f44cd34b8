// fuzz/office_fuzzer.cpp - .docx and .odt reading of any bytes: the archive
// as it comes, or parts the target packs into a sound archive itself so that
// mutated XML gets past the checksums. Checks that a reading ends, holds
// its bounds and hands out whole UTF-8, and that tighter limits can only
// refuse a document, never read it differently.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "reading/office_document.h"
#include "reading/test_zip.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTA_ASAN 1
#endif
#ifdef KESTA_ASAN
// The address sanitizer's runtime, gcc's and clang's alike, has it; gcc
// installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr std::size_t largest_input = 65536;

// Input after its first byte, in parts mode: parts separated by this mark,
// each its entry name, a line feed and its contents.
const char part_mark[] = "\n--part--\n";

// Limits far below the program's, which fuzzed inputs can reach.
constexpr office_limits tight_limits = {std::int64_t{1} << 18, 24, 40};

// The heap a reading may hold beyond the text it hands out: the parser's
// bound of 8 MiB, and the archive reader's and the reader's own buffers.
constexpr std::size_t heap_allowance = std::size_t{10} << 20;

struct collected {
  std::string text;
  std::size_t baseline;   // heap in use when the reading began
  std::size_t most_heap;  // the most seen in use since, over the baseline
};

std::size_t heap_in_use() {
#ifdef KESTA_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

void collect(void* context, const char* bytes, std::size_t length) {
  auto* c = static_cast<collected*>(context);
  REQUIRE(length > 0, "an empty piece of text");
  c->text.append(bytes, length);
  std::size_t now = heap_in_use();
  if (now > c->baseline && now - c->baseline > c->most_heap) {
    c->most_heap = now - c->baseline;
  }
}

// 1 when `text` is UTF-8 of whole characters, as expat hands them out.
bool whole_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80         ? 1
                    : (c >> 5) == 6  ? 2
                    : (c >> 4) == 14 ? 3
                    : (c >> 3) == 30 ? 4
                                     : 0;
    if (n == 0 || i + n > text.size())
      return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
        return false;
    }
    i += n;
  }
  return true;
}

office_reading read(const std::string& path, const office_limits& limits,
                    collected* out) {
  int fd = open(path.c_str(), O_RDONLY);
  REQUIRE(fd >= 0, "memory document can't be opened");
  out->baseline = heap_in_use();
  out->most_heap = 0;
  office_reading result = read_office_text(fd, {collect, out}, limits);
  close(fd);
  REQUIRE(result == office_reading::text ||
              result == office_reading::not_document ||
              result == office_reading::damaged ||
              result == office_reading::old_or_protected ||
              result == office_reading::read_failed ||
              result == office_reading::no_memory,
          "a result that isn't one");
  REQUIRE(result != office_reading::read_failed,
          "a memory document reported a read error");
  REQUIRE(whole_utf8(out->text), "text that isn't whole UTF-8");
  REQUIRE(result != office_reading::not_document || out->text.empty(),
          "text from an archive that is no document");
  // Notes are kept until the body is read: only a whole reading has handed
  // out all that it kept.
  REQUIRE(result != office_reading::text ||
              out->most_heap <= heap_allowance + 2 * out->text.size(),
          "the reading held " + std::to_string(out->most_heap) +
              " bytes of heap for " + std::to_string(out->text.size()) +
              " of text");
  return result;
}

// The parts of a parts-mode input, packed into a sound archive.
std::string pack_parts(const std::uint8_t* data, std::size_t size,
                       int deflated) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<zip_entry> entries;
  std::size_t at = 0;
  while (at <= input.size() && entries.size() < 64) {
    std::size_t end = input.find(part_mark, at);
    if (end == std::string::npos)
      end = input.size();
    std::string part = input.substr(at, end - at);
    std::size_t line = part.find('\n');
    std::string name = part.substr(0, line);
    zip_entry e(name.substr(0, 200),
                line == std::string::npos ? "" : part.substr(line + 1));
    e.deflated = deflated;
    entries.push_back(e);
    at = end + sizeof part_mark - 1;
  }
  return zip_archive(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1 || size > largest_input)
    return 0;
  static memory_document* document = new memory_document;
  // First byte: bit 0 packs the rest as parts, bit 1 then deflates them.
  if (data[0] & 1) {
    std::string archive = pack_parts(data + 1, size - 1, (data[0] >> 1) & 1);
    document->set(reinterpret_cast<const std::uint8_t*>(archive.data()),
                  archive.size());
  } else {
    document->set(data + 1, size - 1);
  }

  collected whole, tight;
  office_reading result = read(document->path(), document_limits, &whole);
  office_reading tight_result = read(document->path(), tight_limits, &tight);
  if (tight_result == office_reading::text) {
    REQUIRE(result == office_reading::text,
            "read within tight limits, refused within the program's");
    REQUIRE(tight.text == whole.text, "the limits changed the text");
  }
  if (result == office_reading::not_document) {
    REQUIRE(tight_result == office_reading::not_document ||
                tight_result == office_reading::damaged,
            "tight limits made a document of another archive");
  }
  return 0;
}
