// reading/document_sentences.h - the sentences of the run's two loaded
// documents, read again by number for the listing from what the first pass
// read: the file on disk, or the private copy of its text.
#ifndef READING_DOCUMENT_SENTENCES_H_
#define READING_DOCUMENT_SENTENCES_H_

#include "run/run_state.h"

// Opens f1 and f2 (file_name, loaded into fingerprints1 and fingerprints2)
// for reading their sentences again. A file on disk is opened again by
// name ("Error - file %s wasn't found" when it can't be); one that can be
// sought must still be the one loaded, its device, inode, size and times,
// or the run ends with "Error - file %s changed during the comparison".
void open_document_sentences();

// Stores sentence `number` (1 to the document's count) of f1 (which = 0) or
// f2 (1) in the sentence buffer and returns its line-feed count, which
// counts only when the call before it, on either document, read sentence
// number - 1 of the same one. Sentences come cheapest in increasing order:
// those passed over are gone past by position where the document can be
// sought, else read; an earlier one is sought back to, or read again from
// the start. Every sentence read must have its loaded fingerprint, and the
// document must hold it, or the run ends with "Error - file %s changed
// during the comparison".
sentence_number read_document_sentence(int which, sentence_number number);

// Ends the listing's reading: a file on disk whose sentences were passed
// over unread must still be the one loaded (else the run ends as above).
void close_document_sentences();

#endif  // READING_DOCUMENT_SENTENCES_H_
