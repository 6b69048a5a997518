// Text routines shared by the script parser, translator and compiler (see strings.h).
#include "script/internal/strings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/internal/program.h"

static bool scr_is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Rewrites text through the work buffer, keeping the characters keep() accepts.
template <typename Keep>
static void scr_filter(char* text, Keep keep) {
  // Filtering into a second buffer limits the text to SCR_EDIT_SIZE - 1 kept characters; whatever
  // lies behind that is dropped silently.
  char work[SCR_EDIT_SIZE];
  int kept = 0;
  bool quoted = false;
  for (const char* p = text; *p && kept < SCR_EDIT_SIZE - 1; ++p) {
    char c = *p;
    // keep() gets the state from before this character, so an opening quote arrives as unquoted
    // and the closing one as quoted.
    if (keep(c, quoted)) work[kept++] = c;
    if (c == '"') quoted = !quoted;
  }
  work[kept] = 0;
  // The result is at most as long as the input, so it fits back in place; the extra byte carries
  // the zero.
  memcpy(text, work, static_cast<size_t>(kept) + 1);
}

void scr_strip_blanks(char* text) {
  // Blanks inside quoted texts go as well, unlike in scr_strip_blanks_outside_quotes.
  scr_filter(text, [](char c, bool) { return !scr_is_blank(c); });
}

void scr_strip_blanks_outside_quotes(char* text) {
  scr_filter(text, [](char c, bool quoted) { return quoted || !scr_is_blank(c); });
}

void scr_tabs_to_spaces(char* text) {
  for (char* p = text; *p; ++p)
    if (*p == '\t') *p = ' ';
  // Line ends are removed, not turned into spaces, so the last word of one line joins the first
  // word of the next.
  scr_filter(text, [](char c, bool) { return c != '\r' && c != '\n'; });
}

void scr_remove_newlines(char* text) {
  scr_filter(text, [](char c, bool) { return c != '\n'; });
}

void scr_drop_quoted_text(char* text) {
  // The quotes themselves stay, which needs its own test because the closing one arrives as
  // quoted: f("a,b") becomes f("").
  scr_filter(text, [](char c, bool quoted) { return c == '"' || !quoted; });
}

void scr_cut_at(char* text, char character) {
  char* at = strchr(text, character);
  if (at) *at = 0;
}

// A '#' inside a double-quoted text or a character literal is text ("#1 PLAYER", '#'): the
// comment starts at the first one outside both.
void scr_cut_comment(char* text) {
  bool quoted = false;
  for (char* p = text; *p; ++p) {
    if (*p == '"') quoted = !quoted;
    if (quoted) continue;
    if (*p == '\'') {
      // Jumping to the closing apostrophe keeps a '"' literal from toggling the quote state. An
      // apostrophe without a partner is passed over as an ordinary character.
      if (char* close = strchr(p + 1, '\'')) p = close;
      continue;
    }
    if (*p == '#') {
      *p = 0;
      return;
    }
  }
}

// ---- enclosed text ------------------------------------------------------------------------------

static char* scr_copy_enclosed(const char* start, size_t length, char* buffer, size_t size) {
  // Longer text is cut to the buffer without telling the caller.
  if (length > size - 1) length = size - 1;
  memcpy(buffer, start, length);
  buffer[length] = 0;
  return buffer;
}

static const char* scr_matching_closer(const char* open, char opener, char closer) {
  // `open` points at the opener itself, which is already counted here, so the scan starts behind
  // it. Quotes are not considered.
  int depth = 1;
  for (const char* p = open + 1; *p; ++p) {
    if (*p == opener) depth++;
    if (*p == closer && --depth == 0) return p;
  }
  return nullptr;
}

static char* scr_inside_pair(const char* text, char opener, char closer, char* buffer,
                             size_t size) {
  // Only the first opener is tried. "f(a,(b))" gives "a,(b)"; a missing opener or one that is not
  // closed gives null.
  const char* open = strchr(text, opener);
  if (!open) return nullptr;
  const char* close = scr_matching_closer(open, opener, closer);
  if (!close) return nullptr;
  return scr_copy_enclosed(open + 1, static_cast<size_t>(close - open - 1), buffer, size);
}

// The result lives in scr_enclosed, which the brackets and quotes variants also fill. Copy it
// before calling any of the three again, directly or through a translation.
char* scr_inside_parens(const char* text) {
  return scr_inside_pair(text, '(', ')', scr_enclosed, sizeof scr_enclosed);
}
char* scr_inside_brackets(const char* text) {
  return scr_inside_pair(text, '[', ']', scr_enclosed, sizeof scr_enclosed);
}

static char* scr_inside_double_quotes(const char* text, char* buffer, size_t size) {
  const char* open = strchr(text, '"');
  if (!open) return nullptr;
  const char* close = strchr(open + 1, '"');
  if (!close) return nullptr;
  return scr_copy_enclosed(open + 1, static_cast<size_t>(close - open - 1), buffer, size);
}

char* scr_inside_quotes(const char* text) {
  return scr_inside_double_quotes(text, scr_enclosed, sizeof scr_enclosed);
}

// Walks a list one item per call. With "1,2" and position 0 it returns "1" and moves the position
// to 2, then returns "2" and leaves it at 3, the end of the text. The item sits in scr_comma_item
// until the next call.
char* scr_next_comma_item(const char* text, int* position) {
  size_t length = strlen(text);
  // A position outside the text is moved to its end, which yields an empty item instead of a read
  // out of bounds.
  if (*position < 0 || static_cast<size_t>(*position) > length)
    *position = static_cast<int>(length);
  const char* start = text + *position;
  const char* comma = strchr(start, ',');
  size_t count = comma ? static_cast<size_t>(comma - start) : strlen(start);
  // A long item is cut in the buffer, but the position below still advances by its full length.
  scr_copy_enclosed(start, count, scr_comma_item, sizeof scr_comma_item);
  *position += static_cast<int>(count) + (comma ? 1 : 0);
  return scr_comma_item;
}

float* scr_parse_vector_text(const char* text) {
  int position = 0;
  for (int i = 0; i < 3; ++i) {
    scr_vector_result[i] = 0.0f;
    // Missing components stay 0, and so does one that sscanf cannot read: "1,2" gives 1, 2, 0.
    if (text[position]) sscanf(scr_next_comma_item(text, &position), "%f", &scr_vector_result[i]);
  }
  return scr_vector_result;
}

// ---- words and copies ---------------------------------------------------------------------------

bool scr_has_type_word(const char* text) {
  return strstr(text, "float") || strstr(text, "int") || strstr(text, "vector") ||
         strstr(text, "matrix") || strstr(text, "char *") || strstr(text, "char*");
}

int scr_name_start_at(const char* text, int end) {
  int start = end;
  // Walks back from `end` to just behind a space, '*' or '='. For "float *p" with end 8 the name
  // starts at 7.
  while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '*' && text[start - 1] != '=')
    start--;
  return start;
}

int scr_name_start_before(const char* text, char character) {
  const char* at = strrchr(text, character);
  if (!at) return -1;
  return scr_name_start_at(text, static_cast<int>(at - text));
}

int scr_last_word_start(const char* text) {
  // Without a space the whole text is the word; a trailing space gives the index of the
  // terminating zero, an empty word.
  const char* blank = strrchr(text, ' ');
  return blank ? static_cast<int>(blank - text) + 1 : 0;
}

char* scr_copy_range_text(const char* text, int start, int count) {
  // The block has the full SCR_TEXT_SIZE whatever the count, and the caller must free it. `start`
  // is not checked, so it must lie within the text.
  char* block = static_cast<char*>(malloc(SCR_TEXT_SIZE));
  if (count < 0) count = 0;
  if (count > SCR_TEXT_SIZE - 1) count = SCR_TEXT_SIZE - 1;
  int copied = 0;
  for (; copied < count && text[start + copied]; ++copied) block[copied] = text[start + copied];
  block[copied] = 0;
  return block;
}

char* scr_copy_text(const char* text) {
  // A null text gives an empty block, which has to be freed like any other.
  return scr_copy_range_text(text ? text : "", 0, SCR_TEXT_SIZE - 1);
}

int32_t scr_read_count(const char* text) {
  long long value = strtoll(text, nullptr, 10);  // saturates past its own range
  // Clamping keeps the sign of a huge count: 3000000000 becomes INT32_MAX where a plain cast would
  // turn negative.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int scr_find_text(const char* needle, const char* text) {
  // An empty needle is found at 0, even in an empty text.
  if (!*needle) return 0;
  if (!*text) return -1;
  const char* at = strstr(text, needle);
  return at ? static_cast<int>(at - text) : -1;
}

bool scr_contains_outside_quotes(const char* needle, const char* text) {
  char work[SCR_EDIT_SIZE];
  // The quoted text is dropped from a copy, so the caller's text stays as it was.
  snprintf(work, sizeof work, "%s", text);
  scr_drop_quoted_text(work);
  return strstr(work, needle) != nullptr;
}

// ---- scanners -----------------------------------------------------------------------------------

bool scr_is_parenthesized(const char* text) {
  if (text[0] != '(') return false;
  int depth = 0;
  for (int i = 0; text[i]; ++i) {
    if (text[i] == '(') depth++;
    // The first pair must close at the very end: "(a+b)" passes, while "(a)+(b)" fails because
    // depth 0 is reached at index 2.
    if (text[i] == ')' && --depth == 0) return text[i + 1] == 0;
  }
  return true;  // never closes again
}

void scr_parenthesize(char* text, int size) {
  size_t length = strlen(text);
  // Two brackets and the zero need three more bytes; a text that does not fit is left unchanged.
  if (length + 3 > static_cast<size_t>(size)) return;
  memmove(text + 1, text, length);
  text[0] = '(';
  text[length + 1] = ')';
  text[length + 2] = 0;
}

int scr_find_top_level_char(char character, const char* text) {
  int depth = 0;
  for (int i = 0; text[i]; ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')') depth--;
    // The depth is updated before this test, so the ')' that closes an outermost pair can itself
    // be found. scr_unwrap relies on that.
    if (text[i] == character && depth == 0) return i;
  }
  return -1;
}

int scr_find_argument_comma(const char* text) {
  int depth = 0;
  bool quoted = false;
  for (int i = 0; text[i]; ++i) {
    if (text[i] == '"') quoted = !quoted;
    // Commas and brackets in quoted text are ignored: in "a,b",c with its quotes the result is 5,
    // not 2.
    if (quoted) continue;
    if (text[i] == '(') depth++;
    if (text[i] == ')') depth--;
    if (text[i] == ',' && depth == 0) return i;
  }
  return -1;
}

bool scr_is_balanced_text(const char* text, int length) {
  int parens = 0, brackets = 0;
  for (int i = 0; i < length && text[i]; ++i) {
    parens += (text[i] == '(') - (text[i] == ')');
    brackets += (text[i] == '[') - (text[i] == ']');
  }
  // Just the totals over the first `length` characters are compared, not the order of the
  // brackets.
  return parens == 0 && brackets == 0;
}

int scr_matching_bracket(const char* text, int position) {
  // `position` must be the index of a '['. Nested pairs are counted: "a[b[1]]" with position 1
  // gives 6.
  const char* close = scr_matching_closer(text + position, '[', ']');
  return close ? static_cast<int>(close - text) : -1;
}

// A '.' before the first '[' selects a member and the brackets are the member's ("P.b[1]"): the
// variable itself has no subscript.
void scr_split_operand(const char* text, int* subscript, int* member) {
  const char* open = strchr(text, '[');
  const char* first_dot = strchr(text, '.');
  if (open && first_dot && first_dot < open) {
    *subscript = -1;
    *member = static_cast<int>(first_dot - text);
    return;
  }
  *subscript = open ? static_cast<int>(open - text) : -1;
  // The member dot is sought behind the matching ']', so a dot inside the subscript is not taken:
  // "a[p.x].y" gives subscript 1 and member 6. An unclosed bracket leaves no member.
  const char* from = text;
  if (open) {
    int close = scr_matching_bracket(text, *subscript);
    from = close >= 0 ? text + close : text + strlen(text);
  }
  const char* dot = strchr(from, '.');
  *member = dot ? static_cast<int>(dot - text) : -1;
}

bool scr_is_number_text(const char* text) {
  for (; *text; ++text)
    if ((*text < '0' || *text > '9') && *text != '.') return false;
  // An empty text passes, and a signed number does not.
  return true;
}

// Uses scr_literal, so a result held in scr_enclosed survives this call; scr_string_literal_text
// shares the buffer.
char* scr_parens_text(const char* text) {
  return scr_inside_pair(text, '(', ')', scr_literal, sizeof scr_literal);
}

char* scr_string_literal_text(const char* text) {
  return scr_inside_double_quotes(text, scr_literal, sizeof scr_literal);
}

int scr_comparison_kind(const char* text) {
  // The two-character forms come first, or "<=" would be taken for "<". The kind is the index plus
  // one, and 0 covers everything else, "!=" included.
  static const char* const comparisons[] = {"==", "<=", ">=", "<", ">"};
  for (int kind = 0; kind < 5; ++kind)
    if (strstr(text, comparisons[kind])) return kind + 1;
  return 0;
}

static int scr_comparison_start(const char* text) {
  // Without a comparison this is the length of the text, so the left side is the whole text and
  // the right side is empty.
  return static_cast<int>(strcspn(text, "!<=>"));
}

char* scr_condition_left(const char* text) {
  return scr_copy_range_text(text, 0, scr_comparison_start(text));
}

char* scr_condition_right(const char* text) {
  int start = scr_comparison_start(text);
  // Steps over one or two comparison characters: for "a<=b;" the start moves from 1 to 3 and the
  // copy is "b", as the ';' ends it. The caller frees both sides.
  if (text[start]) {
    start++;
    if (text[start] == '=') start++;
  }
  int count = static_cast<int>(strcspn(text + start, ";"));
  return scr_copy_range_text(text, start, count);
}
