// The translator from script expression text to EncodedExpression: every variable, host
// variable, host record field and function is replaced by a letter and an index byte (index + 128)
// so that the interpreter never looks a name up at run time. Pieces live in a pool of 128-byte
// work strings; a translation that does not fit (or exhausts the pool) sets
// scr_translation_failed, and the compiler then makes the statement inert.
#pragma once

#include "script/internal/program.h"
#include "script/internal/strings.h"

constexpr int SCR_WORK_STRING_COUNT = 1024;
constexpr int SCR_WORK_STRING_SIZE = 128;
constexpr int SCR_STRING_LITERAL_INDEX = -666;  // argument index of a char * literal

// Letters of the encoded form.
constexpr char SCR_OP_HOST = 'T', SCR_OP_CONTEXT = 'C', SCR_OP_LOCAL = 'V', SCR_OP_PARAM = 'P',
               SCR_OP_GLOBAL = 'G', SCR_OP_CALL = 'F', SCR_OP_SUBSCRIPT = ':', SCR_OP_MEMBER = '~',
               SCR_OP_MEMORY = 'X', SCR_OP_MATRIX_METHOD = 'M', SCR_OP_VECTOR_METHOD = 'N';

extern bool scr_translation_failed;

// Work-string pool: SCR_WORK_STRING_COUNT strings, the first scr_work_used of them busy.
extern char (*scr_work_strings)[SCR_WORK_STRING_SIZE];
extern int scr_work_used;
extern char scr_empty_piece[1];  // what a failed translation hands back
void scr_init_string_pool();
char* scr_take_string();
char* scr_take_string_recycling();
char* scr_concat(const char* left, const char* right);

// Translation (results in work strings or static buffers; copy what you keep).
extern char scr_argument_result[SCR_EDIT_SIZE];
extern char scr_method_result[SCR_WORK_STRING_SIZE];
char* scr_translate_expression(ScriptFunction* function, const char* text);
char* scr_translate_condition(ScriptFunction* function, const char* text);
char* scr_translate_argument_list(const char* text, ScriptFunction* function);
char* scr_translate_method(ScriptFunction* function, const char* text);
void scr_replace_char_literals(char* text, int size);
bool scr_is_value_target(ScriptFunction* function, const char* text);

// Name lookups: an index or -1.
int scr_find_host_variable(const ScriptFunction* function, const char* name);
int scr_find_context_field(const ScriptFunction* function, const char* name);
int scr_find_local(const ScriptFunction* function, const char* name);
int scr_find_parameter(const ScriptFunction* function, const char* name);
int scr_find_global(const ScriptFunction* function, const char* name);
int scr_find_function(const ScriptFunction* function, const char* name);
ScriptFunction* scr_function_at(const ScriptFunction* function, int index);  // by chain position
int scr_classify_memory_builtin(const char* name);

// The index byte of an encoded operand, and the function index of a call's two bytes.
inline int scr_index_of(char byte) { return static_cast<unsigned char>(byte) - 128; }
inline int scr_call_index(char high, char low) {
  return scr_index_of(high) * 127 + scr_index_of(low);
}
// The function a call's index bytes name in the function index table, or null: an unknown name
// that begins with 'F' reaches the runners as its own text, and its letters make a negative index.
inline ScriptFunction* scr_called_function(const ScriptFunction* function, char high, char low) {
  const int index = scr_call_index(high, low);
  return index >= 0 && index < SCR_FUNCTION_TABLE_SIZE ? function->function_table[index] : nullptr;
}
