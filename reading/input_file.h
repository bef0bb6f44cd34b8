// reading/input_file.h - documents read as raw bytes through a buffer of
// their own, with one byte of push-back, and sought again where they can be.
#ifndef READING_INPUT_FILE_H_
#define READING_INPUT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// Measured against GNU diff on documents of 16000 sentences: 32 KiB reads
// them some 5% faster than 8 KiB (a quarter of the read calls); 64 KiB
// gains nothing more, and 128 KiB is slower again.
constexpr int input_buffer_size = 32768;

// What the file system says of a file without reading it. A write through
// the file system moves the change time, to the file system's granularity.
struct file_identity {
  dev_t device;
  ino_t inode;
  std::int64_t size;
  timespec modified;  // time of last change of the contents
  timespec changed;   // time of last change of the contents or attributes
};

struct input_file {
  int fd;                      // open descriptor
  const char* name;            // as typed; names the file in messages
  unsigned char* next;         // next unread byte of buffer
  unsigned char* end;          // one past the last valid byte of buffer
  std::int64_t buffer_offset;  // file offset of buffer[0]
  std::int64_t length;         // bytes, taken when opened (0 if unknown)
  file_identity opened;        // taken when opened
  int ended;                   // 1 once a read met the end: no more reads
  // 1 after a seek beyond the buffer load: reads go by offset from the
  // load's end, the descriptor's own position left where it was; the next
  // load, the first after the seek, is a short one.
  int read_at;
  int short_load;
  unsigned char buffer[input_buffer_size];
};

// Opens `name` for reading. Returns null when it can't be opened as a
// document: missing, unreadable, or not a regular file or character device
// (a directory, FIFO or socket). Never blocks on opening. The stream is made
// in `memory` when given: what close_input_descriptor left of a stream
// (which stays the caller's when null is returned).
input_file* open_input_file(const char* name, input_file* memory = nullptr);

// Reads through `fd`, which it now owns: an open file whose reads block,
// standing at its start. `name` names it in messages. Its length and
// identity are taken now; the run ends with "Error - file %s couldn't be
// read" where they can't be.
input_file* open_input_descriptor(int fd, const char* name);

// The same for a regular file whose identity `seen` was taken just before,
// which is not asked for again.
input_file* open_input_descriptor(int fd, const char* name,
                                  const file_identity& seen);

// Reads the next buffer load; returns its first byte, or -1 at end of file.
// Once the end is met it stays: later calls return -1 without reading (a
// terminal would otherwise wait for a second end of input). A read error ends
// the run with "Error - file %s couldn't be read".
int refill_input_file(input_file* file);

// Returns the next byte, 0 to 255, or -1 at end of file.
inline int read_byte(input_file* file) {
  if (file->next < file->end)
    return *file->next++;
  return refill_input_file(file);
}

// The unread bytes of the buffer load, after reading the next load when none
// is left: returns their number (0 at the end) and points *bytes at them.
// They stay unread until skip_input_bytes passes over them.
std::size_t input_file_unread(input_file* file, const unsigned char** bytes);

// Passes over `count` of the bytes that input_file_unread gave.
inline void skip_input_bytes(input_file* file, std::size_t count) {
  file->next += count;
}

// Pushes back `c`, which must be the byte that the last read_byte returned;
// -1 (end of file) is not pushed back. The next read_byte returns it again.
inline void unread_byte(input_file* file, int c) {
  if (c >= 0)
    --file->next;
}

// The file's length in bytes when it was opened.
std::int64_t input_file_length(const input_file* file);

// Bytes consumed so far, not counting a pushed-back byte: seeking there
// makes a pushed-back byte the next one read again.
inline std::int64_t input_file_position(const input_file* file) {
  return file->buffer_offset + (file->next - file->buffer);
}

// 1 when the file can be sought: a regular file that reports a length.
// Character devices, and files that report 0 (those under /proc), are read
// only from start to end.
inline int input_file_can_seek(const input_file* file) {
  return file->length > 0;
}

// Makes the byte at `position` (counted as input_file_position counts) the
// next one read, and clears the end of file, so that reads go on from
// there. Within the bytes of the buffer load it reads nothing. The file
// must be one that can be sought; a failed seek ends the run with
// "Error - file %s couldn't be read".
void seek_input_file(input_file* file, std::int64_t position);

// The file's device, inode, size and times, taken when it was opened.
inline const file_identity& input_file_identity(const input_file* file) {
  return file->opened;
}

// 1 when the open file is, as it stands now, the one that `seen` describes:
// the same device, inode, size, and times of change to the nanosecond.
int input_file_unchanged(const input_file* file, const file_identity& seen);

// 1 when `a` and `b` describe the same file as input_file_unchanged compares
// them.
int same_file_identity(const file_identity& a, const file_identity& b);

void close_input_file(input_file* file);

// Closes the file but keeps the stream's memory, for open_input_file to
// make the next stream in: its buffer has been written to already, which
// spares the fresh pages that new memory would take as it fills.
void close_input_descriptor(input_file* file);

// Frees what close_input_descriptor left (nothing for null).
void free_input_memory(input_file* memory);

#endif  // READING_INPUT_FILE_H_
