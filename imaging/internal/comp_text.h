// The composition reader's own text tools: a cursor over the script's UTF-16 units that hands out
// blank-separated tokens and lines, and small searches and scans on UTF-16 texts. Every copy is
// bounded by its destination's capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CompCursor {
  const char16_t* units;
  size_t count;
  size_t position;
};

// Units up to the space (controls, NUL and space) separate tokens.
inline bool comp_is_blank(char16_t unit) { return unit <= u' '; }

// The next blank-separated token, whole; false at the end of the text.
bool comp_next_token(CompCursor* cursor, std::u16string* out);
// The rest of the current line, up to COMP_LINE_UNITS units (a longer line continues in the next
// call), its line feed consumed; false at the end of the text.
bool comp_next_line(CompCursor* cursor, char16_t* out, size_t capacity);

size_t comp_wide_length(const char16_t* text);
// Copies at most `capacity` - 1 units and terminates.
void comp_wide_copy(char16_t* out, size_t capacity, const char16_t* text);
bool comp_wide_equal(const char16_t* a, const char16_t* b);
bool comp_wide_equal_ascii(const char16_t* text, const char* word);
// The first place `word` (ASCII) occurs in `text`, or null.
const char16_t* comp_wide_find(const char16_t* text, const char* word);
const char16_t* comp_wide_find_unit(const char16_t* text, char16_t unit);
int32_t comp_wide_count_unit(const char16_t* text, char16_t unit);

// Matches `pattern` against the start of `text` the way sscanf would with only literal
// characters and "%d" (blanks skipped before a number; values beyond 32 bits are clamped).
// Returns how many numbers were stored, stopping at the first mismatch.
int32_t comp_scan(const char16_t* text, const char* pattern, int32_t* values, int32_t capacity);
