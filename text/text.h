// Character-level routines over NUL-terminated byte texts, shared by the effect compiler and the
// table script language. Readers cut the next piece of a text at a caller-held position and return
// it in static storage valid until the next call sharing that buffer; nothing allocates, a missing
// character is -1 and a missing piece is null. Every result stays inside its fixed buffer: longer
// pieces are cut (the position still moves past the whole piece).
#pragma once

#include <cstdint>

constexpr int TXT_PIECE_SIZE = 1024;     // piece, token and argument buffers
constexpr int TXT_ENCLOSED_SIZE = 4096;  // enclosed-text buffer
constexpr int TXT_NEEDLE_LIMIT = 127;    // longest needle txt_contains_window takes
constexpr int TXT_FLOAT_LIST_SIZE = 16;

// Lines read by txt_next_line; reset and read by the effect compiler's error-line searches.
extern int32_t txt_line_count;

// Tests and searches.
bool txt_is_all_digits(const char* text);
bool txt_starts_with(const char* prefix, const char* text);
bool txt_has_prefix(const char* text, const char* prefix);
int txt_find_char(char character, const char* text);
int txt_count_dots(const char* text);
int txt_find_top_comma(const char* text);
int txt_find_member_dot(const char* text);
bool txt_contains(const char* needle, const char* text);
bool txt_contains_window(const char* needle, const char* text);
bool txt_is_balanced(const char* text);

// In-place edits.
void txt_to_upper(char* text);
void txt_remove_blanks(char* text);
// Copies count characters of source from index start (never past its end) and terminates
// destination, which must hold count + 1 bytes.
void txt_copy_range(int count, int start, char* destination, const char* source);

// Readers: null when the position already stands on the terminating NUL.
char* txt_next_token(const char* text, int* position);
char* txt_next_statement(const char* text, int* position);
char* txt_next_line(const char* text, int* position);
char* txt_next_until(char terminator, const char* text, int* position);
char* txt_next_argument(const char* text, int* position);

// Enclosed text.
char* txt_inside_parens(const char* text);
char* txt_inside_brackets(const char* text);
char* txt_inside_quotes(const char* text);

// Number lists: comma-separated values read with "%f" into a zeroed static result.
float* txt_parse_vec4(const char* text);
float* txt_parse_float_list(const char* text);

// Every global of the text routines back to its start value, as after start-up.
void txt_reset_state();
