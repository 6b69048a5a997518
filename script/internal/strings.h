// Small text routines that the script parser, translator and compiler share. In-place edits go
// through a 512-byte work buffer, so a longer text is cut to 511 characters; the enclosed-text
// extractors return static buffers valid until the next call of the same family.
#pragma once

#include <cstdint>

constexpr int SCR_EDIT_SIZE = 512;
constexpr int SCR_ENCLOSED_SIZE = 1024;

// The static buffers that the extractors return.
extern char scr_enclosed[SCR_ENCLOSED_SIZE];
extern char scr_literal[SCR_EDIT_SIZE];  // shared by scr_parens_text and scr_string_literal_text
extern char scr_comma_item[SCR_EDIT_SIZE];
extern float scr_vector_result[3];

void scr_strip_blanks(char* text);
void scr_strip_blanks_outside_quotes(char* text);
void scr_tabs_to_spaces(char* text);
void scr_remove_newlines(char* text);
void scr_drop_quoted_text(char* text);
void scr_cut_at(char* text, char character);  // ends the text at the first such character
void scr_cut_comment(char* text);             // ends it where its comment starts

char* scr_inside_parens(const char* text);
char* scr_inside_brackets(const char* text);
char* scr_inside_quotes(const char* text);
char* scr_next_comma_item(const char* text, int* position);
float* scr_parse_vector_text(const char* text);

bool scr_has_type_word(const char* text);
int scr_name_start_before(const char* text, char character);
int scr_name_start_at(const char* text, int end);  // the word ending at index end
int scr_last_word_start(const char* text);
char* scr_copy_text(const char* text);  // a new 256-byte block, cut to 255 characters
char* scr_copy_range_text(const char* text, int start, int count);  // the same for a range
// The count a declaration writes, read as atoi reads it, but held to the int range: a count past
// it reads as the nearest end of the range, which every capacity check refuses.
int32_t scr_read_count(const char* text);
int scr_find_text(const char* needle, const char* text);
bool scr_contains_outside_quotes(const char* needle, const char* text);

// Scanners shared by the parser, the translator and the interpreter.
bool scr_is_parenthesized(const char* text);
void scr_parenthesize(char* text, int size);
int scr_find_top_level_char(char character, const char* text);
int scr_find_argument_comma(const char* text);
bool scr_is_balanced_text(const char* text, int length);
int scr_matching_bracket(const char* text, int position);
void scr_split_operand(const char* text, int* subscript, int* member);
bool scr_is_number_text(const char* text);
char* scr_parens_text(const char* text);
char* scr_string_literal_text(const char* text);
int scr_comparison_kind(const char* text);
char* scr_condition_left(const char* text);
char* scr_condition_right(const char* text);
