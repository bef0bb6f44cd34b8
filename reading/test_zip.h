// reading/test_zip.h - zip archives written by the tests themselves, with
// every field in reach, so that a test can make an archive as damaged or as
// hostile as it needs.
#ifndef READING_TEST_ZIP_H_
#define READING_TEST_ZIP_H_

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Raw deflate (no zlib header), as zip entries hold it.
inline std::string deflate_bytes(const std::string& data) {
  z_stream z = {};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END)
    std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uInt>(data.size())));
}

// One entry: its name and contents, and what a test may make of its header.
struct zip_entry {
  zip_entry() = default;
  zip_entry(std::string entry_name, std::string contents)
      : name(std::move(entry_name)), data(std::move(contents)) {}
  std::string name;
  std::string data;        // the contents, inflated
  int deflated = 1;        // 0: stored
  std::uint16_t flag = 0;  // general purpose bits; 1 says encrypted
  // When set, these replace what the entry's data gives.
  std::string compressed;  // the bytes stored for the entry
  std::int64_t size = -1;  // inflated size in the headers
  std::int64_t crc = -1;   // CRC-32 in the headers
};

inline void put16(std::string* out, unsigned value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void put32(std::string* out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The archive of `entries`, in order. `listed` replaces the entry count of
// the end record when it is not -1.
inline std::string zip_archive(const std::vector<zip_entry>& entries,
                               long listed = -1) {
  std::string out, directory;
  for (const zip_entry& e : entries) {
    std::string stored = !e.compressed.empty() ? e.compressed
                         : e.deflated          ? deflate_bytes(e.data)
                                               : e.data;
    std::uint32_t crc =
        e.crc >= 0 ? static_cast<std::uint32_t>(e.crc) : crc_of(e.data);
    std::uint32_t size = static_cast<std::uint32_t>(
        e.size >= 0 ? e.size : static_cast<std::int64_t>(e.data.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(&out, 0x04034b50);
    put16(&out, 20);
    put16(&out, e.flag);
    put16(&out, e.deflated ? 8 : 0);
    put16(&out, 0);       // time
    put16(&out, 0x5021);  // date: 1 January 2020
    put32(&out, crc);
    put32(&out, static_cast<std::uint32_t>(stored.size()));
    put32(&out, size);
    put16(&out, static_cast<unsigned>(e.name.size()));
    put16(&out, 0);
    out += e.name;
    out += stored;

    put32(&directory, 0x02014b50);
    put16(&directory, 20);
    put16(&directory, 20);
    put16(&directory, e.flag);
    put16(&directory, e.deflated ? 8 : 0);
    put16(&directory, 0);
    put16(&directory, 0x5021);
    put32(&directory, crc);
    put32(&directory, static_cast<std::uint32_t>(stored.size()));
    put32(&directory, size);
    put16(&directory, static_cast<unsigned>(e.name.size()));
    put16(&directory, 0);  // extra field
    put16(&directory, 0);  // comment
    put16(&directory, 0);  // disk
    put16(&directory, 0);  // internal attributes
    put32(&directory, 0);  // external attributes
    put32(&directory, offset);
    directory += e.name;
  }
  std::uint32_t directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  unsigned count = static_cast<unsigned>(listed >= 0 ? listed : entries.size());
  put32(&out, 0x06054b50);
  put16(&out, 0);
  put16(&out, 0);
  put16(&out, count);
  put16(&out, count);
  put32(&out, static_cast<std::uint32_t>(directory.size()));
  put32(&out, directory_offset);
  put16(&out, 0);
  return out;
}

// A deflated entry of `head`, `repeats` times `unit`, and `tail`, made
// without ever holding or compressing the whole: each piece is deflated
// once after a full flush, which starts a fresh block that refers to
// nothing before it, so the unit's bytes can simply be repeated. The
// headers' size and CRC are those of the whole.
inline zip_entry repeated_entry(const std::string& name,
                                const std::string& head,
                                const std::string& unit, long repeats,
                                const std::string& tail) {
  z_stream z = {};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  auto piece = [&](const std::string& data, int flush) {
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&z, flush);
    if (status != Z_OK && status != Z_STREAM_END)
      std::abort();
    out.resize(out.size() - z.avail_out);
    return out;
  };
  std::string head_bytes = piece(head, Z_FULL_FLUSH);
  std::string unit_bytes = piece(unit, Z_FULL_FLUSH);
  std::string tail_bytes = piece(tail, Z_FINISH);
  deflateEnd(&z);

  zip_entry e;
  e.name = name;
  e.data = "?";  // not used: the sizes below stand for it
  e.compressed = head_bytes;
  uLong crc = crc_of(head);
  uLong unit_crc = crc_of(unit);
  for (long i = 0; i < repeats; ++i) {
    e.compressed += unit_bytes;
    crc = crc32_combine(crc, unit_crc, static_cast<z_off_t>(unit.size()));
  }
  e.compressed += tail_bytes;
  e.crc = static_cast<std::int64_t>(
      crc32_combine(crc, crc_of(tail), static_cast<z_off_t>(tail.size())));
  e.size = static_cast<std::int64_t>(head.size() + tail.size()) +
           static_cast<std::int64_t>(unit.size()) * repeats;
  return e;
}

#endif  // READING_TEST_ZIP_H_
