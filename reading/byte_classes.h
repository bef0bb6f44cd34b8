// reading/byte_classes.h - what a document's bytes are, as the scanner, the
// dictionary and the listing take them: the bytes 0 to 32 are blanks that
// only separate words, every other byte belongs to a word, and letters are
// ASCII's alone.
#ifndef READING_BYTE_CLASSES_H_
#define READING_BYTE_CLASSES_H_

// 1 for a byte of a word, 33 to 255: a text byte of the scanner, and a byte
// of the words that the layout wraps and the word alignment compares.
inline int is_word_byte(unsigned char c) {
  return c > 32;
}

// 1 for A to Z and a to z; 0 for every other value, the end of a file (-1)
// and the bytes from 128 up included.
inline int is_letter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

#endif  // READING_BYTE_CLASSES_H_
