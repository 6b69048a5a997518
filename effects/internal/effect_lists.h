// Output lines and record lists of the effect compiler: every output list is a EffectLineList of
// EffectLine nodes of up to 511 characters; user functions and macros are EffectFunction records;
// the branch flattening and the operand resolver keep small record lists of their own.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"

constexpr int FXC_LINE_LENGTH = 512;
constexpr int FXC_FUNCTION_NAME_LENGTH = 1024;
constexpr int FXC_FUNCTION_PARAMS_LENGTH = 1024;
constexpr int FXC_FUNCTION_BODY_LENGTH = 2176;
constexpr int FXC_MAX_PARAMETERS = 4;
constexpr int FXC_VARIABLE_TARGET_LENGTH = 128;

// A line's text lives in the node's own allocation, right after it, sized to the text: a
// compile makes hundreds of lines, mostly short ones.
struct EffectLine {
  const char* text;
  EffectLine* next;
  EffectLine* prev;
};

struct EffectFunction {
  char name[FXC_FUNCTION_NAME_LENGTH];
  char parameter_names[FXC_FUNCTION_PARAMS_LENGTH];  // joined with ','
  char body[FXC_FUNCTION_BODY_LENGTH];               // one statement per line
  int32_t parameter_types[FXC_MAX_PARAMETERS];
  int32_t return_type;
  int32_t parameter_registers[FXC_MAX_PARAMETERS];
  int32_t bind_word;
  int32_t bound_program;  // program_serial of the program whose registers the parameters hold
};

struct EffectFunctionNode {
  EffectFunction record;
  EffectFunctionNode* next;
  EffectFunctionNode* prev;
};

using EffectLineList = ListHeader<EffectLine>;
using EffectFunctionList = ListHeader<EffectFunctionNode>;

struct EffectBranchRecord {
  char* then_text;
  char* else_text;
  const char* break_marker;
  const char* continue_marker;
  const char* discard_marker;
  int32_t branch_flag;  // 1: last recorded from the then-body, 0: from the else-body
  char name[FXC_LINE_LENGTH];
  EffectBranchRecord* next;
  EffectBranchRecord* prev;
};

struct EffectBranchList {
  EffectBranchRecord* head;
  EffectBranchRecord* tail;
  int32_t count;
};

enum EffectVariableKind : int32_t {
  FXC_VAR_CONSTANT = 1,
  FXC_VAR_TEMPORARY = 2,
  FXC_VAR_INPUT = 3,
  FXC_VAR_OUTPUT = 4,
};

struct EffectVariableRecord {
  int32_t kind;
  char target[FXC_VARIABLE_TARGET_LENGTH];
  uint8_t alias_mark;
  char name[FXC_LINE_LENGTH];
  EffectVariableRecord* next;
  EffectVariableRecord* prev;
};

struct EffectVariableList {
  EffectVariableRecord* head;
  EffectVariableRecord* tail;
  int32_t count;
};

// Line lists. A text longer than a line is cut to FXC_LINE_LENGTH - 1 characters; producers
// that may reach the limit check with fxc_line_fits first.
EffectLine* fxc_append_line(EffectLineList* list, const char* line);
EffectLine* fxc_prepend_line(EffectLineList* list, const char* line);
void fxc_clear_lines(EffectLineList* list);
EffectLine* fxc_first_line(const EffectLineList* list);
bool fxc_line_fits(const char* text);

// Macro and user-function records kept in a EffectLineList.
EffectFunctionNode* fxc_append_function_record(EffectFunctionList* list,
                                               const EffectFunction* record);
EffectFunctionNode* fxc_first_function_record(const EffectFunctionList* list);
void fxc_clear_function_records(EffectFunctionList* list);

// Branch records of one flattened if/else.
EffectBranchRecord* fxc_append_branch_record(EffectBranchList* list, const char* name);
EffectBranchRecord* fxc_find_branch_record(EffectBranchList* list, const char* name);
void fxc_clear_branch_records(EffectBranchList* list);

// Variable records of the operand resolver.
EffectVariableRecord* fxc_append_variable(EffectVariableList* list,
                                          const EffectVariableRecord* record);
// Puts a record ahead of every record of the same name, which it hides until it is removed.
EffectVariableRecord* fxc_prepend_variable(EffectVariableList* list,
                                           const EffectVariableRecord* record);
EffectVariableRecord* fxc_find_variable(const EffectVariableList* list, const char* name);
void fxc_clear_variables_list(EffectVariableList* list);

// Bounded text helpers shared by the compiler's files: each reports whether the whole text fit.
bool fxc_copy_text(char* destination, int capacity, const char* source);
bool fxc_format(char* destination, int capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
char* fxc_duplicate(const char* text);
