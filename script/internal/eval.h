// Direct evaluation of encoded expressions from their text (return values, call arguments inside
// directly evaluated expressions, method lists, memory built-ins, char * sizes), the stores
// addressed by encoded text, and the range scanners and place resolution the trees share.
// Every place is resolved through one checked path: out-of-range subscripts, members and context
// fields, missing blocks and a missing host record read 0 and write nothing.
#pragma once

#include <cstdint>

#include "script/internal/program.h"

constexpr int32_t SCR_DIV_ZERO_TEXT = 99999999;
constexpr int32_t SCR_MAX_TEXT_BLOCK = 1 << 20;  // largest block a char * assignment allocates

int32_t scr_eval_int(ScriptFunction* function, const char* text, int start, int length);
float scr_eval_float(ScriptFunction* function, const char* text, int start, int length);
// A new zeroed block of the size behind "malloc" (clamped to 0..SCR_MAX_TEXT_BLOCK), or null when
// the text is no "malloc(" form; its size goes to *size.
char* scr_eval_malloc(const char* text, ScriptFunction* function, int length, int32_t* size);
// A global or local receives the block (its previous block is released: nothing else refers to it).
void scr_store_pointer(const char* target, char* pointer, int32_t size, ScriptFunction* function);
void scr_store_float(const char* text, ScriptFunction* function, float value);
void scr_store_float_text(const char* text, int length, ScriptFunction* function, float value);
bool scr_is_string_variable(ScriptFunction* function, const char* name);

// Range scanners.
int scr_scan_operators(const char* text, int start, int length);
int scr_scan_connectives(int start, const char* text, int length);
int scr_find_in_range(char character, const char* text, int start, int count);
bool scr_is_balanced(int length, int start, const char* text);
int32_t scr_parse_digits(int count, const char* text, int start);
float scr_parse_decimal(int start, int count, const char* text);
float scr_abs_float(float x);
int scr_matching_paren(const char* text, int open, int end);  // its ')' or end when unclosed
int scr_find_additive(const char* text, int from, int end);   // first '+'/'-' at depth 0, or -1

// ---- places -------------------------------------------------------------------------------------

enum ScriptCellType { SCR_CELL_NONE, SCR_CELL_INT, SCR_CELL_FLOAT, SCR_CELL_BYTE };
struct ScriptCell {
  int type;
  void* address;
};

// An encoded operand "L" i [":(" e ")"] ["~" m [":(" e ")"]] located in a range.
struct ScriptOperandRef {
  char letter;
  int index;
  bool has_subscript;
  int subscript_start, subscript_length;  // the parenthesised subscript
  bool has_member;
  int member;
  bool has_member_subscript;
  int member_subscript_start, member_subscript_length;
};
void scr_parse_operand_ref(const char* text, int start, int length, ScriptOperandRef* ref);

ScriptVariable* scr_operand_variable(ScriptFunction* function, char letter, int index);
ScriptCell scr_variable_cell(ScriptFunction* function, const ScriptVariable* variable,
                             bool subscripted, int32_t element, int member, int32_t member_element);
ScriptCell scr_host_cell(ScriptFunction* function, int index, bool subscripted, int32_t element);
ScriptCell scr_context_cell(ScriptFunction* function, int index);
ScriptCell scr_operand_cell(ScriptFunction* function, const char* text, const ScriptOperandRef& ref,
                            bool force_subscript);
int32_t scr_cell_int(ScriptCell cell);
float scr_cell_float(ScriptCell cell);
void scr_cell_store_float(ScriptCell cell, float value);
void scr_cell_store_int(ScriptCell cell, int32_t value);
