// Text routines shared by the effect compiler and the script language (see text.h).
#include "text/text.h"

#include <cstdio>
#include <cstring>

// The routines' scratch, defined in txt_state.cpp.
extern char txt_piece[TXT_PIECE_SIZE];
// Tokens and arguments have buffers of their own, so cutting one out of a statement or line held
// in txt_piece leaves that text intact.
extern char txt_token[TXT_PIECE_SIZE];
extern char txt_argument[TXT_PIECE_SIZE];
extern char txt_enclosed[TXT_ENCLOSED_SIZE];
extern float txt_vec4[4];
extern float txt_float_list[TXT_FLOAT_LIST_SIZE];

// ---- tests and searches -------------------------------------------------------------------------

bool txt_is_all_digits(const char* text) {
  // An empty text passes, since no character fails the test.
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

bool txt_starts_with(const char* prefix, const char* text) {
  return strncmp(prefix, text, strlen(prefix)) == 0;
}

// The same test as txt_starts_with with the arguments the other way round; an empty prefix matches
// every text.
bool txt_has_prefix(const char* text, const char* prefix) { return txt_starts_with(prefix, text); }

int txt_find_char(char character, const char* text) {
  for (int i = 0; text[i]; ++i)
    if (text[i] == character) return i;
  return -1;
}

int txt_count_dots(const char* text) {
  int dots = 0;
  for (; *text; ++text) dots += *text == '.';
  return dots;
}

// Finds the first comma outside parentheses: "max(a,b),c" gives 8, as the comma at 5 is met at
// depth 1.
int txt_find_top_comma(const char* text) {
  int depth = 0;
  for (int i = 0; text[i]; ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')') depth--;
    if (text[i] == ',' && depth == 0) return i;
  }
  return -1;
}

// A text starting with 'i' or 'o' is searched from index 2 with brackets ignored, so "i.pos.x"
// gives 5, not 1. In others a dot inside an index is passed over: "a[b.c].x" gives 6.
int txt_find_member_dot(const char* text) {
  if (text[0] == 'i' || text[0] == 'o') {
    if (strlen(text) <= 2) return -1;
    for (int i = 2; text[i]; ++i)
      if (text[i] == '.') return i;
    return -1;
  }
  int depth = 0;
  for (int i = 0; text[i]; ++i) {
    if (text[i] == '[') depth++;
    if (text[i] == ']') depth--;
    if (text[i] == '.' && depth == 0) return i;
  }
  return -1;
}

bool txt_contains(const char* needle, const char* text) {
  // Without this test strstr would find an empty needle in an empty text.
  if (!*text) return false;
  return strstr(text, needle) != nullptr;
}

// Only the first TXT_NEEDLE_LIMIT characters of a longer needle are compared. Unlike txt_contains,
// an empty needle is found even in an empty text.
bool txt_contains_window(const char* needle, const char* text) {
  size_t needle_length = strlen(needle);
  if (needle_length > TXT_NEEDLE_LIMIT) needle_length = TXT_NEEDLE_LIMIT;
  size_t text_length = strlen(text);
  if (text_length < needle_length) return false;
  for (size_t start = 0; start + needle_length <= text_length; ++start)
    if (memcmp(text + start, needle, needle_length) == 0) return true;
  return false;
}

// Compares totals only, not order or nesting, and an empty text counts as unbalanced.
bool txt_is_balanced(const char* text) {
  if (!*text) return false;
  int parens = 0, brackets = 0;
  for (; *text; ++text) {
    parens += (*text == '(') - (*text == ')');
    brackets += (*text == '[') - (*text == ']');
  }
  return parens == 0 && brackets == 0;
}

// ---- in-place edits -----------------------------------------------------------------------------

void txt_to_upper(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// Safe to do in place because the write index never passes the read pointer. At most
// TXT_PIECE_SIZE - 1 characters are kept, so the result fits a piece buffer.
void txt_remove_blanks(char* text) {
  int kept = 0;
  for (const char* read = text; *read; ++read) {
    char c = *read;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (kept < TXT_PIECE_SIZE - 1) text[kept++] = c;
  }
  text[kept] = 0;
}

void txt_copy_range(int count, int start, char* destination, const char* source) {
  int copied = 0;
  // The start is checked against the length before any read; a negative count or a start out of
  // range leaves destination an empty string.
  if (count > 0 && start >= 0 && static_cast<size_t>(start) <= strlen(source))
    for (; copied < count && source[start + copied]; ++copied)
      destination[copied] = source[start + copied];
  destination[copied] = 0;
}

// ---- readers ------------------------------------------------------------------------------------

// Copies text[*position] up to a stop character (or the end) into buffer, cutting what does not
// fit, and leaves the position behind the stop character. The piece is found first and copied in
// one go: the scan is the only work a character costs.
template <typename StopTest>
static char* txt_read_piece(const char* text, int* position, char* buffer, StopTest is_stop) {
  // Null comes only at the NUL, so a stop character at the very end yields no extra empty piece:
  // "a;" gives "a", then null, while ";a" gives "" and then "a".
  if (!text[*position]) return nullptr;
  const int start = *position;
  int pos = start;
  while (text[pos] && !is_stop(text[pos])) ++pos;
  const int kept = pos - start < TXT_PIECE_SIZE - 1 ? pos - start : TXT_PIECE_SIZE - 1;
  memcpy(buffer, text + start, static_cast<size_t>(kept));
  buffer[kept] = 0;
  // Looks for the NUL instead of calling is_stop again: the test may carry state, as the depth in
  // txt_next_argument, and must see each character once.
  if (text[pos]) pos++;
  *position = pos;
  return buffer;
}

static bool txt_is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char* txt_next_token(const char* text, int* position) {
  if (!text[*position]) return nullptr;
  while (text[*position] && txt_is_separator(text[*position])) (*position)++;
  // Trailing separators give one empty token before the null, so callers can meet "" as well as
  // null.
  if (!text[*position]) {
    txt_token[0] = 0;
    return txt_token;
  }
  return txt_read_piece(text, position, txt_token, [](char c) { return txt_is_separator(c); });
}

char* txt_next_statement(const char* text, int* position) {
  return txt_read_piece(text, position, txt_piece, [](char c) { return c == ';'; });
}

char* txt_next_line(const char* text, int* position) {
  char* line = txt_read_piece(text, position, txt_piece, [](char c) { return c == '\n'; });
  // Empty lines count too; the null at the end of the text does not.
  if (line) txt_line_count++;
  return line;
}

char* txt_next_until(char terminator, const char* text, int* position) {
  return txt_read_piece(text, position, txt_piece,
                        [terminator](char c) { return c == terminator; });
}

// Splits at commas outside parentheses: "f(a,b),c" gives "f(a,b)", then "c". The depth starts at 0
// on each call.
char* txt_next_argument(const char* text, int* position) {
  int depth = 0;
  return txt_read_piece(text, position, txt_argument, [&depth](char c) {
    if (c == '(') depth++;
    if (c == ')') depth--;
    return c == ',' && depth == 0;
  });
}

// ---- enclosed text ------------------------------------------------------------------------------

static char* txt_inside_pair(const char* text, char opener, char closer) {
  const char* open = strchr(text, opener);
  if (!open) return nullptr;
  // Counts nested pairs so the matching closer ends the text: "f(a(b)c)d" gives "a(b)c". An opener
  // that is never closed gives null.
  int depth = 1;
  for (const char* p = open + 1; *p; ++p) {
    if (*p == opener) depth++;
    if (*p == closer && --depth == 0) {
      // The cut leaves room for the NUL that txt_copy_range writes after the copied characters.
      txt_copy_range(static_cast<int>(p - open - 1) < TXT_ENCLOSED_SIZE - 1
                         ? static_cast<int>(p - open - 1)
                         : TXT_ENCLOSED_SIZE - 1,
                     0, txt_enclosed, open + 1);
      return txt_enclosed;
    }
  }
  return nullptr;
}

char* txt_inside_parens(const char* text) { return txt_inside_pair(text, '(', ')'); }
char* txt_inside_brackets(const char* text) { return txt_inside_pair(text, '[', ']'); }

char* txt_inside_quotes(const char* text) {
  const char* open = strchr(text, '\'');
  if (!open) return nullptr;
  const char* close = strchr(open + 1, '\'');
  // An unclosed quote takes everything up to the end of the text, where an unclosed parenthesis
  // would give null.
  int length = close ? static_cast<int>(close - open - 1) : static_cast<int>(strlen(open + 1));
  if (length > TXT_ENCLOSED_SIZE - 1) length = TXT_ENCLOSED_SIZE - 1;
  txt_copy_range(length, 0, txt_enclosed, open + 1);
  return txt_enclosed;
}

// ---- number lists -------------------------------------------------------------------------------

static void txt_parse_floats(const char* text, float* values, int capacity) {
  // Zeroing first gives missing or unreadable values a 0: "1,,3" read as four values is 1, 0, 3,
  // 0.
  for (int i = 0; i < capacity; ++i) values[i] = 0.0f;
  int position = 0;
  for (int i = 0; i < capacity; ++i) {
    // Each value is cut into txt_piece, so the text being parsed must not itself lie in that
    // buffer.
    char* piece = txt_next_until(',', text, &position);
    if (!piece) break;
    sscanf(piece, "%f", &values[i]);
  }
}

float* txt_parse_vec4(const char* text) {
  txt_parse_floats(text, txt_vec4, 4);
  return txt_vec4;
}

// Values beyond the sixteenth are ignored.
float* txt_parse_float_list(const char* text) {
  txt_parse_floats(text, txt_float_list, TXT_FLOAT_LIST_SIZE);
  return txt_float_list;
}
