// Tokens, lines, searches and number scans on the UTF-16 text of a composition script.
#include "imaging/internal/comp_text.h"

#include <cstdint>

#include "imaging/internal/comp_reader.h"

// Splits a composition script into tokens or lines through a shared cursor, and compares, searches
// and scans zero-terminated UTF-16 text. The token and line readers both advance the cursor's
// position, so calls can be mixed and each resumes where the last stopped. The other functions
// keep no state; comp_scan walks a pattern and hands each %d to comp_scan_number, which moves the
// text pointer on.
bool comp_next_token(CompCursor* cursor, std::u16string* out) {
  while (cursor->position < cursor->count && comp_is_blank(cursor->units[cursor->position])) {
    ++cursor->position;
  }
  if (cursor->position >= cursor->count) return false;
  const size_t start = cursor->position;
  while (cursor->position < cursor->count && !comp_is_blank(cursor->units[cursor->position])) {
    ++cursor->position;
  }
  out->assign(cursor->units + start, cursor->position - start);
  return true;
}

// Needs a capacity of at least 2 to advance. A line longer than the limit comes out in pieces over
// successive calls.
bool comp_next_line(CompCursor* cursor, char16_t* out, size_t capacity) {
  if (cursor->position >= cursor->count) return false;
  size_t stored = 0;
  while (cursor->position < cursor->count && stored < COMP_LINE_UNITS && stored + 1 < capacity) {
    const char16_t unit = cursor->units[cursor->position++];
    // The newline is consumed but not stored, so an empty line still returns true with empty text.
    if (unit == u'\n') break;
    out[stored++] = unit;
  }
  out[stored] = 0;
  return true;
}

size_t comp_wide_length(const char16_t* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}

// Truncates to capacity - 1 units; capacity must be at least 1 because the terminator is written
// regardless.
void comp_wide_copy(char16_t* out, size_t capacity, const char16_t* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) out[i] = text[i];
  out[i] = 0;
}

bool comp_wide_equal(const char16_t* a, const char16_t* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

bool comp_wide_equal_ascii(const char16_t* text, const char* word) {
  for (; *text && *word && *text == static_cast<unsigned char>(*word); ++text, ++word) {
  }
  return *text == 0 && *word == 0;
}

const char16_t* comp_wide_find(const char16_t* text, const char* word) {
  for (; *text; ++text) {
    size_t i = 0;
    while (word[i] && text[i] == static_cast<unsigned char>(word[i])) ++i;
    // An empty word matches at the first unit, yet empty text gives null.
    if (!word[i]) return text;
  }
  return nullptr;
}

const char16_t* comp_wide_find_unit(const char16_t* text, char16_t unit) {
  for (; *text; ++text) {
    if (*text == unit) return text;
  }
  return nullptr;
}

int32_t comp_wide_count_unit(const char16_t* text, char16_t unit) {
  int32_t count = 0;
  for (; *text; ++text) count += *text == unit;
  return count;
}

namespace {

// A decimal number with an optional sign after optional blanks; false when no digit follows.
bool comp_scan_number(const char16_t** text, int32_t* value) {
  const char16_t* at = *text;
  while (*at && comp_is_blank(*at)) ++at;
  bool negative = false;
  if (*at == u'-' || *at == u'+') negative = *at++ == u'-';
  if (*at < u'0' || *at > u'9') return false;
  int64_t number = 0;
  for (; *at >= u'0' && *at <= u'9'; ++at) {
    // Growth stops past 2^40 to keep the int64_t from overflowing, while the remaining digits are
    // still consumed; the result is then clamped to the int32_t range.
    if (number <= INT64_C(1) << 40) number = number * 10 + (*at - u'0');
  }
  if (negative) number = -number;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  *value = static_cast<int32_t>(number);
  *text = at;
  return true;
}

}  // namespace

// Returns how many numbers were stored before the first mismatch. "12, 7" with "%d,%d" gives 2,
// since blanks before a number are skipped.
int32_t comp_scan(const char16_t* text, const char* pattern, int32_t* values, int32_t capacity) {
  int32_t stored = 0;
  while (*pattern) {
    if (pattern[0] == '%' && pattern[1] == 'd') {
      int32_t number;
      if (stored >= capacity || !comp_scan_number(&text, &number)) break;
      values[stored++] = number;
      pattern += 2;
      continue;
    }
    if (*text != static_cast<unsigned char>(*pattern)) break;
    ++text;
    ++pattern;
  }
  return stored;
}
