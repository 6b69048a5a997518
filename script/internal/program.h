// The records of a table's rules program and the twelve program objects of the game.
// Everything is fixed-size: the parser and compiler write into these slots and check every
// capacity before they add. Variables and host rows carry their element counts so that the
// evaluators can keep subscripts inside their blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/script.h"

struct ScriptExprNode;
struct ScriptMethodPlan;

constexpr int SCR_MAX_STATEMENTS = 8192;
constexpr int SCR_MAX_LOCALS = 64;
constexpr int SCR_MAX_GLOBALS = 64;
constexpr int SCR_TEXT_SIZE = 256;           // a statement text block
constexpr int SCR_MAX_ELEMENTS = 65536;      // largest array or struct-array count accepted
constexpr int SCR_MAX_STRUCT_BYTES = 65536;  // largest struct type accepted

enum ScriptStatementKind : uint8_t {
  TYPE_OPERATION = 1,
  TYPE_CONDITION = 2,
  TYPE_RETOUR = 3,
  TYPE_ACTION = 4,
  TYPE_FINCONDITION = 5,
  TYPE_FOR = 6,
  TYPE_NEXT = 7,
  TYPE_SWITCH = 8,
  TYPE_BREAK = 9,
  TYPE_CASE = 10,
  TYPE_ENDSWITCH = 11,
  TYPE_ELSE = 12,
  TYPE_WHILE = 13,
  TYPE_ENDWHILE = 14,
};

// What an operation statement does, from its operator text "=", "+=", "-=", "++" or "--"
// (decoded when the statement is compiled); any other text does nothing.
enum ScriptOperationKind : uint8_t {
  SCR_ASSIGN,
  SCR_ADD_ASSIGN,
  SCR_SUBTRACT_ASSIGN,
  SCR_INCREMENT,
  SCR_DECREMENT,
  SCR_NO_OPERATOR
};

struct ScriptStatement {
  uint8_t kind;
  uint8_t operation;  // of an operation statement
  char* text1;
  char* text2;
  char* text3;
  char* text4;
  int16_t jump;
  ScriptExprNode* tree1;
  ScriptExprNode* tree2;
  ScriptExprNode* tree3;
  int16_t for_step;
  uint8_t single_body;
  uint8_t vector_value;
  ScriptMethodPlan* method_plan;  // of a method call that can run from a plan (run.cpp)
};

struct ScriptFunction {
  const ScriptHostEntry* host_table;
  const ScriptContextField* context_fields;
  char* name;
  int32_t return_type;
  int32_t local_count;
  int32_t statement_count;
  // The statements and their source lines grow with the body, up to SCR_MAX_STATEMENTS: a
  // function record stays a few kilobytes, so loading and linking a small file stays cheap.
  int32_t statement_capacity;
  ScriptStatement* statements;
  int16_t* source_lines;
  ScriptVariable locals[SCR_MAX_LOCALS];
  ScriptVariable params[SCR_MAX_PARAMS];
  int32_t param_count;
  ScriptStructType* struct_types;
  int32_t* struct_type_count;
  ScriptVariable* globals;
  int32_t global_count;
  ScriptIntCallback int_callback;
  ScriptFloatCallback float_callback;
  int32_t native_kind;  // 0 script, 1 int callback, 2 float callback
  bool compiled;        // set by the compiler; an uncompiled script function is never run
  bool abort_reported;  // a run ended in it was reported; quiet until a run ends clean
  int32_t* host_ints;
  float* host_floats;
  void* host_record;
  int32_t context_field_count;  // words of the host record the context table describes
  int32_t host_variable_count;  // rows of the host table's variable section
  ScriptFunction* next;
  ScriptFunction* function_list;
  ScriptFunction* function_table[SCR_FUNCTION_TABLE_SIZE];
};

// Whether scr_programs are built (scr_construct_programs; scr_destroy_programs clears it).
extern bool scr_programs_built;

// Freed function records kept for reuse, poisoned while spare; the first
// scr_spare_function_count are held.
constexpr int SCR_SPARE_FUNCTION_COUNT = 32;
extern ScriptFunction* scr_spare_functions[SCR_SPARE_FUNCTION_COUNT];
extern int scr_spare_function_count;

// Builds the twelve programs unless they are built; the script's calls that take a program do it
// first, so a caller never sees an unbuilt one through them.
void scr_construct_programs();
// Releases every program and the spare records, leaving the programs unbuilt.
void scr_destroy_programs();
void scr_init_program(ScriptProgram* program);
void scr_destroy_program(ScriptProgram* program);

void scr_init_function(ScriptFunction* function);
ScriptFunction* scr_new_function(const char* name, int32_t return_type);
ScriptFunction* scr_add_function(const char* name, ScriptProgram* program, int32_t return_type);
void scr_free_function(ScriptFunction* function);
// Makes room for `count` statements (zeroed when new); false when count is past the limit.
bool scr_reserve_statements(ScriptFunction* function, int32_t count);
void scr_delete_function(ScriptFunction* function);  // trees, contents, then the record
void scr_free_variable(ScriptVariable* variable);
void scr_clear_variable(ScriptVariable* variable);
void scr_bind_host_tables(ScriptProgram* program);
void scr_bind_function_list(ScriptFunction* first, ScriptProgram* program,
                            const ScriptHostEntry* host_table,
                            const ScriptContextField* context_fields);
ScriptFunction* scr_last_function(ScriptFunction* function);
int scr_chain_length(const ScriptProgram* program);
// The program a bound script function belongs to, or null.
ScriptProgram* scr_program_of(const ScriptFunction* function);
// The name the program's diagnostics give its table: its name, else its table number.
const char* scr_program_label(const ScriptProgram* program, char* buffer, size_t size);
