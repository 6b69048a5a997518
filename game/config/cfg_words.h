// The words of the game's small text files (params.txt, present.txt, settings3d.txt): runs of
// characters between blanks, as "%s" reads them, kept to CFG_WORD_SIZE - 1 characters. A longer
// word is cut there and the rest of it skipped, with one diagnostic naming the file and the line,
// so that the word after it is still the file's next word and every later value is read from its
// own place.
#pragma once

#include <cstdio>

struct CfgWordReader {
  FILE* file;
  const char* name;  // the file's name in diagnostics
  int line;          // the line the reader stands on, from 1
  int word_line;     // the line of the last word read
  int previous;      // the character read last (a CR followed by an LF ends one line)
};

CfgWordReader cfg_word_reader(FILE* file, const char* name);

// The next word into word (size bytes, at least 1); false at the end of the file. Lines end at
// CR LF, at LF or at CR alone.
bool cfg_read_word(CfgWordReader& reader, char* word, int size);

// A word of a file as a diagnostic may show it: bytes outside printable ASCII as \xHH, and a word
// longer than the line can hold cut with "...". Returns out (size bytes, at least 8).
const char* cfg_printable(const char* word, char* out, int size);
