// Reader of a table's catalogue entry, data/tables/<table>/script/index.txt: blank-separated
// words, line ends among the blanks, each group of values behind one label word that is never
// checked. Words and titles are read with bounds, so an over-long or unterminated entry is
// refused instead of overrunning, and every refusal names the line of the word at fault.
#pragma once

#include "table/data/table_data.h"

#include <cstdio>

// Reads a title in double quotes. Returns a new TABLE_TITLE_SIZE buffer that the caller owns,
// or null (with *error set when error is not null) when the title does not start with a double
// quote, never closes, holds a word over 255 characters or is over 511 characters.
char* table_read_quoted_string(FILE* file, const char** error = nullptr);

// The lines of index.txt the values the catalogue checks were read from (0: not read), so that
// a refusal of their range names the line.
struct TableIndexLines {
  int number;
  int target_object_count;
  int pushed_body_path;
};

// table_read_index, also giving those lines.
bool table_read_index(const char* path, TableRecord* record, int* path_flags, const char** error,
                      TableIndexLines* lines);
