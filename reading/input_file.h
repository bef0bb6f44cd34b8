// reading/input_file.h - documents read as raw bytes through an 8192-byte
// buffer, with one byte of push-back.
#ifndef READING_INPUT_FILE_H_
#define READING_INPUT_FILE_H_

#include <cstdint>
#include <ctime>

constexpr int input_buffer_size = 8192;

struct input_file {
  int fd;                            // open descriptor
  const char* name;                  // as typed; names the file in messages
  unsigned char* next;               // next unread byte of buffer
  unsigned char* end;                // one past the last valid byte of buffer
  std::int64_t buffer_offset;        // file offset of buffer[0]
  std::int64_t length;               // bytes, taken when opened (0 if unknown)
  std::time_t modified;              // time of last change, taken when opened
  int ended;                         // 1 once a read met the end: no more reads
  unsigned char buffer[input_buffer_size];
};

// Opens `name` for reading. Returns null when it can't be opened as a
// document: missing, unreadable, or not a regular file or character device
// (a directory, FIFO or socket). Never blocks on opening.
input_file* open_input_file(const char* name);

// Reads the next buffer load; returns its first byte, or -1 at end of file.
// Once the end is met it stays: later calls return -1 without reading (a
// terminal would otherwise wait for a second end of input). A read error ends
// the run with "Error - file %s couldn't be read".
int refill_input_file(input_file* file);

// Returns the next byte, 0 to 255, or -1 at end of file.
inline int read_byte(input_file* file) {
  if (file->next < file->end) return *file->next++;
  return refill_input_file(file);
}

// Pushes back `c`, which must be the byte that the last read_byte returned;
// -1 (end of file) is not pushed back. The next read_byte returns it again.
inline void unread_byte(input_file* file, int c) {
  if (c >= 0) --file->next;
}

// The file's length in bytes when it was opened.
std::int64_t input_file_length(const input_file* file);

// Bytes consumed so far, not counting a pushed-back byte.
inline std::int64_t input_file_position(const input_file* file) {
  return file->buffer_offset + (file->next - file->buffer);
}

// Stores the file's time of last change, as local time, in *time.
// Returns 1, or 0 when it can't be had.
int input_file_modification_time(const input_file* file, std::tm* time);

void close_input_file(input_file* file);

#endif  // READING_INPUT_FILE_H_
