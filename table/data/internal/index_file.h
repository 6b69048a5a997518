// Reader of a table's catalogue entry, data/tables/<table>/script/index.txt: one line per group
// of values, each behind one label word that is never checked. Words and titles are read with
// bounds, so an over-long or unterminated entry is refused instead of overrunning, and a line
// holding more or fewer values than its group takes is refused by its number.
#pragma once

#include "table/data/table_data.h"

#include <cstdio>

// Reads a title in double quotes. Returns a new TABLE_TITLE_SIZE buffer that the caller owns,
// or null (with *error set when error is not null) when the title does not start with a double
// quote, never closes, holds a word over 255 characters or is over 511 characters.
char* table_read_quoted_string(FILE* file, const char** error = nullptr);
