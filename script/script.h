// The public face of the table rules language: one program per table number, filled from the
// table's rules file, linked against the host tables and run by the rules tick.
//   scr_current_program = &scr_programs[number];
//   scr_load_source("DATA/TABLES/<folder>/SCRIPT/code.txt");
//   scr_link_program(scr_current_program);
//   scr_run_function(program->open_function, nullptr);      // on reset
//   scr_run_function(program->loop_function, &ball_record);  // every rules tick
//   scr_free_program(program);                              // at exit
// The simulation points scr_imports.rules_host_table and .rules_context_fields at its tables first.
// A program's functions and statements are the language's own: here they are only handles.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptFunction;

constexpr int SCR_PROGRAM_COUNT = 12;
constexpr int SCR_MAX_PARAMS = 12;
constexpr int SCR_MAX_STRUCT_TYPES = 16;
constexpr int SCR_MAX_MEMBERS = 128;
constexpr int SCR_FUNCTION_TABLE_SIZE = 512;

enum ScriptVariableKind : int32_t {
  SCR_KIND_FREE = 0,
  SCR_KIND_INT = 1,
  SCR_KIND_FLOAT = 2,
  SCR_KIND_STRING = 3,
  SCR_KIND_INT_ARRAY = 4,
  SCR_KIND_FLOAT_ARRAY = 6,
  SCR_KIND_STRUCT = 7,
};

enum ScriptHostKind : int32_t {
  SCR_HOST_END = -1,
  SCR_HOST_INT = 1,
  SCR_HOST_FLOAT = 2,
  SCR_HOST_INT_ARRAY = 4,
  SCR_HOST_BUILTIN = 5,
};

// A variable, parameter or global of a program; a built-in reads its arguments as these.
struct ScriptVariable {
  int32_t kind;
  char* name;
  int32_t int_value;
  float float_value;
  char* string_value;
  int32_t initial_int;
  float initial_float;
  int32_t* int_array;  // kind 7: the data block, shared with float_array
  float* float_array;
  int32_t struct_type;  // -1 when none
  void* initial_data;
  int32_t initial_size;
  int32_t element_count;  // elements of an array, values of a struct variable
  int32_t string_size;    // bytes of the string_value block (0: no block known)
};

struct ScriptStructType {
  char* name;
  uint8_t member_kinds[SCR_MAX_MEMBERS];
  char* member_names[SCR_MAX_MEMBERS];
  int32_t member_count;
  int32_t byte_size;
  int32_t member_offsets[SCR_MAX_MEMBERS];
};

typedef int32_t (*ScriptIntCallback)(ScriptVariable* params);
typedef float (*ScriptFloatCallback)(ScriptVariable* params);

// A row of a host table: a host variable a script names, or a built-in it calls.
struct ScriptHostEntry {
  int32_t kind;
  const char* name;  // for a built-in, its prototype text
  int32_t* int_address;
  float* float_address;
  ScriptIntCallback int_callback;
  ScriptFloatCallback float_callback;
  int32_t element_count;  // elements behind the address of an int array row
};

// A field of the host record that a function run is handed.
struct ScriptContextField {
  int32_t kind;  // 1 int, any other value float, -1 end
  const char* name;
};

struct ScriptProgram {
  ScriptFunction* loop_function;
  ScriptFunction* open_function;
  ScriptFunction* close_function;
  ScriptFunction* function_list;
  const ScriptHostEntry* host_table;
  const ScriptContextField* context_fields;
  ScriptVariable* globals;
  int32_t global_count;
  ScriptStructType struct_types[SCR_MAX_STRUCT_TYPES];
  int32_t struct_type_count;
  ScriptFunction* function_table[SCR_FUNCTION_TABLE_SIZE];
  bool linked;  // set by a successful scr_link_program; an unlinked program is never run
  // The table the rules belong to, as the reader found it (the folder of ".../<table>/SCRIPT/
  // code.txt", or the name a memory source was given), for the diagnostics of its link and runs.
  char name[64];
};

extern ScriptProgram scr_programs[SCR_PROGRAM_COUNT];
extern ScriptProgram* scr_current_program;

// What the rules language needs of the library that runs it (the simulation, when it starts; the
// script library never links upward): the rules' host tables that a program is linked against,
// and where its diagnostics go. Tests install their own.
struct ScrImports {
  // The host variables and built-ins of the rules, and the fields of the ball record a loop
  // function reads; never null (empty tables bind nothing).
  const ScriptHostEntry* rules_host_table;
  const ScriptContextField* rules_context_fields;
  // One diagnostic line (an unreadable rules file, an abandoned tick), without its line end; null
  // drops it.
  void (*print)(const char* line);
};

// Defaults: empty host tables, diagnostics to the platform's sink.
extern ScrImports scr_imports;
void scr_reset_imports();

// Reads the rules file's program blocks into scr_current_program; the memory form takes the
// file's bytes, with the same results.
void scr_load_source(const char* path);
void scr_load_source_memory(const void* bytes, size_t size, const char* name);

// The parse log of the program read last: one line per problem, and how much of it is written
// (0 when the program parsed cleanly).
constexpr int SCR_LOG_SIZE = 5120;
extern char scr_parse_error_log[SCR_LOG_SIZE];
extern int32_t scr_parse_error_position;

// Hands the parse log to the diagnostics sink, one line per problem, each naming the table the
// rules belong to: the loader calls it after linking a table's program, so that a table author
// sees why a rule does nothing.
void scr_print_parse_log(const char* table_name);

bool scr_link_program(ScriptProgram* program);
int32_t scr_run_function(ScriptFunction* function, void* host_record);

// The loop turns (a FOR or WHILE going round again) that one run may take, counted over the run
// and every call it makes. Past them the run ends with a diagnostic naming the table and the
// function, as a call nested too deep does, and the next run starts afresh: a loop that never
// ends would hold the rules tick, and the game, for ever. A fault that ends every tick says so
// once, until a run of its table's rules ends clean. No sane rule comes near the default; tests
// and the fuzz harness lower it, and scr_reset_state puts it back.
constexpr int32_t SCR_DEFAULT_LOOP_LIMIT = 1000000;
extern int32_t scr_loop_limit;
// The statements of a compiled function, 0 for none.
int32_t scr_statement_count(const ScriptFunction* function);
void scr_free_program(ScriptProgram* program);

// Puts every global of the language back to its start value: frees the programs (leaving them
// unbuilt until the next call that takes one), the spare records and the work strings, and
// restores the default imports. Tests and a restart call it after the programs' last use.
void scr_reset_state();
