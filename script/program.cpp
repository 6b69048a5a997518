// The twelve program objects, their construction, release and destruction, and the binding of
// a program to the host tables (see program.h).
#include "script/internal/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/memory_poison.h"
#include "script/internal/compile.h"
#include "script/internal/parser.h"
#include "script/internal/run.h"
#include "script/internal/scr_imports.h"
#include "script/internal/stream.h"

// Keeps the script programs and their function records from first use until the reset. Emptying a
// program drops its functions, globals and loaded struct types, but keeps the globals block and
// the two built-in types, which are parsed from the texts below. Destroying it gives those up too.
// Functions are chained on their program's list, and their records go back to a small pool of
// spares. Binding copies the program's pointers and counts into a function, so it has to follow
// the declaration of the globals and be repeated when their number changes.
static const char scr_vector_text[] = "{\nfloat x;\nfloat y;\nfloat z;\n}\n";
static const char scr_matrix_text[] =
    "{\nfloat a11;\nfloat a12;\nfloat a13;\nfloat a14;\nfloat a21;\nfloat a22;\nfloat a23;\n"
    "float a24;\nfloat a31;\nfloat a32;\nfloat a33;\nfloat a34;\nfloat a41;\nfloat a42;\n"
    "float a43;\nfloat a44;\n}\n";

// The programs start unbuilt, so that nothing allocates before main: the first call that loads,
// links or frees a program builds all twelve. They are released by scr_destroy_programs, which
// the reset calls; until then their blocks stay held by the programs.
void scr_construct_programs() {
  if (scr_programs_built) return;
  for (ScriptProgram& program : scr_programs) scr_init_program(&program);
  scr_programs_built = true;
}

static void scr_empty_program(ScriptProgram* program);
static void scr_free_spare_functions();

void scr_destroy_programs() {
  if (scr_programs_built) {
    // Emptying has to come first: scr_destroy_program frees the types and the globals block, but
    // neither the functions nor the names and texts that the globals own.
    for (int i = SCR_PROGRAM_COUNT - 1; i >= 0; --i) {
      scr_empty_program(&scr_programs[i]);
      scr_destroy_program(&scr_programs[i]);
    }
    scr_programs_built = false;
  }
  // Comes last because emptying the programs puts function records into the pool. It stands
  // outside the test so that spares are freed even when no program is built.
  scr_free_spare_functions();
}

static void scr_define_builtin_type(ScriptProgram* program, int slot, const char* name,
                                    const char* text) {
  TextStream stream;
  scr_open_string_stream(text, &stream);
  scr_define_struct(name, &program->struct_types[slot], &stream, false);
  scr_close_stream(&stream);
}

void scr_init_program(ScriptProgram* program) {
  // Forgets whatever the program held without freeing it, so this is for a program that is new or
  // has been destroyed.
  memset(program, 0, sizeof *program);
  program->globals = static_cast<ScriptVariable*>(calloc(SCR_MAX_GLOBALS, sizeof(ScriptVariable)));
  // Zero would be a valid slot, that of the vector type, so -1 marks a variable with no struct
  // type.
  for (int i = 0; i < SCR_MAX_GLOBALS; ++i) program->globals[i].struct_type = -1;
  // Slots 0 and 1 belong to the built-in types, and loaded types follow from slot 2.
  // scr_empty_program relies on this split when it keeps the first two.
  program->struct_type_count = 2;
  scr_define_builtin_type(program, 0, "vector", scr_vector_text);
  scr_define_builtin_type(program, 1, "matrix", scr_matrix_text);
}

void scr_destroy_program(ScriptProgram* program) {
  // Starts at slot 0, so the built-in types go as well, unlike in scr_empty_program.
  for (int i = 0; i < program->struct_type_count; ++i)
    scr_free_struct_type(&program->struct_types[i]);
  program->struct_type_count = 0;
  free(program->globals);
  program->globals = nullptr;
}

void scr_free_program(ScriptProgram* program) {
  // If nothing was built yet, this leaves the caller with an empty program that already has its
  // globals block and built-in types.
  scr_construct_programs();
  scr_empty_program(program);
}

static void scr_empty_program(ScriptProgram* program) {
  ScriptFunction* function = program->function_list;
  while (function) {
    // Read before the delete, which may free the record or poison it as a spare.
    ScriptFunction* next = function->next;
    scr_delete_function(function);
    function = next;
  }
  // The loop, open and close functions hang on their own pointers and are not reached by the walk
  // above. Each may be null, which scr_delete_function accepts.
  scr_delete_function(program->loop_function);
  scr_delete_function(program->open_function);
  scr_delete_function(program->close_function);
  program->loop_function = program->open_function = program->close_function = nullptr;
  program->function_list = nullptr;
  program->host_table = nullptr;
  program->context_fields = nullptr;
  memset(program->function_table, 0, sizeof program->function_table);
  // With five types, slots 2, 3 and 4 are freed and the count falls back to 2. The built-in types
  // stay for the next load.
  for (int i = 2; i < program->struct_type_count; ++i)
    scr_free_struct_type(&program->struct_types[i]);
  if (program->struct_type_count > 2) program->struct_type_count = 2;
  // The block itself is kept. Clearing a used entry frees what it owns and sets its struct type
  // back to -1, so the next load finds it as scr_init_program left it.
  if (program->globals)
    for (int i = 0; i < program->global_count; ++i) scr_clear_variable(&program->globals[i]);
  program->global_count = 0;
  program->linked = false;
  program->name[0] = 0;
}

ScriptProgram* scr_program_of(const ScriptFunction* function) {
  // A function gets its globals pointer from binding. Before that it belongs to no program as far
  // as this lookup can tell, and the result is null.
  if (!function || !function->globals) return nullptr;
  // Each program has its own globals block, so comparing the block's address is enough to identify
  // the owner.
  for (ScriptProgram& program : scr_programs)
    if (program.globals == function->globals) return &program;
  return nullptr;
}

const char* scr_program_label(const ScriptProgram* program, char* buffer, size_t size) {
  // The result is either the program's own name or the caller's buffer, so it is valid only while
  // both are. An unnamed third program gives "number 2", as counting starts at 0.
  if (program && program->name[0]) return program->name;
  if (program) {
    snprintf(buffer, size, "number %d", static_cast<int>(program - scr_programs));
    return buffer;
  }
  snprintf(buffer, size, "?");
  return buffer;
}

// ---- functions ----------------------------------------------------------------------------------

static void scr_init_variable(ScriptVariable* variable) {
  // Overwrites pointers without freeing them. A variable that owns anything goes through
  // scr_clear_variable instead.
  memset(variable, 0, sizeof *variable);
  variable->struct_type = -1;
}

void scr_init_function(ScriptFunction* function) {
  memset(function, 0, sizeof *function);
  for (ScriptVariable& local : function->locals) scr_init_variable(&local);
  for (ScriptVariable& param : function->params) scr_init_variable(&param);
}

// Spare function records. Every link adds a record per built-in and every load one per function,
// and freeing the program drops them all again: a table reload (or a fuzzer, thousands of times a
// second) would otherwise take a fresh 11 KB block for each, and with a sanitizer's quarantine
// that is fresh memory and page faults every time. A few freed records wait here for reuse, kept
// poisoned while spare so that a use after free is still caught (the pool is in program.h).
static ScriptFunction* scr_take_function_record() {
  if (scr_spare_function_count == 0)
    return static_cast<ScriptFunction*>(calloc(1, sizeof(ScriptFunction)));
  ScriptFunction* function = scr_spare_functions[--scr_spare_function_count];
  // Must precede the memset, which would otherwise be reported as a write to poisoned memory.
  // Zeroing then makes a reused record equal to one fresh from calloc.
  ASAN_UNPOISON_MEMORY_REGION(function, sizeof *function);
  memset(function, 0, sizeof *function);
  return function;
}

static void scr_release_function_record(ScriptFunction* function) {
  if (scr_spare_function_count == SCR_SPARE_FUNCTION_COUNT) {
    free(function);
    return;
  }
  // From here on the record can't be touched, so everything it owns must have been freed before.
  // scr_delete_function therefore calls this last.
  ASAN_POISON_MEMORY_REGION(function, sizeof *function);
  scr_spare_functions[scr_spare_function_count++] = function;
}

static void scr_free_spare_functions() {
  while (scr_spare_function_count > 0) {
    ScriptFunction* function = scr_spare_functions[--scr_spare_function_count];
    ASAN_UNPOISON_MEMORY_REGION(function, sizeof *function);
    free(function);
  }
}

// A fresh record, without statements until the parser appends them.
ScriptFunction* scr_new_function(const char* name, int32_t return_type) {
  ScriptFunction* function = scr_take_function_record();
  // The record arrives zeroed, so only the fields whose neutral value isn't zero are set here.
  for (ScriptVariable& local : function->locals) local.struct_type = -1;
  for (ScriptVariable& param : function->params) param.struct_type = -1;
  function->name = strdup(name);
  function->return_type = return_type;
  return function;
}

ScriptFunction* scr_add_function(const char* name, ScriptProgram* program, int32_t return_type) {
  ScriptFunction* function = scr_new_function(name, return_type);
  // Null for a program's first function. The assignment after the linking repeats this, so that
  // the first function also sees itself as the head of the list.
  function->function_list = program->function_list;
  function->struct_types = program->struct_types;
  // A pointer to the count, not a copy: types defined after this function are visible to it
  // without a new binding.
  function->struct_type_count = &program->struct_type_count;
  // New functions go to the end, so the list keeps the order in which they were added.
  if (program->function_list)
    scr_last_function(program->function_list)->next = function;
  else
    program->function_list = function;
  function->function_list = program->function_list;
  return function;
}

void scr_free_variable(ScriptVariable* variable) {
  free(variable->name);
  free(variable->string_value);
  free(variable->initial_data);
  // Both array pointers may refer to one block, seen as integers or as floats. The test makes sure
  // that such a block is freed once, through int_array.
  if (variable->float_array != reinterpret_cast<float*>(variable->int_array))
    free(variable->float_array);
  free(variable->int_array);
  variable->name = variable->string_value = nullptr;
  variable->initial_data = nullptr;
  variable->int_array = nullptr;
  variable->float_array = nullptr;
  variable->initial_size = 0;
}

void scr_clear_variable(ScriptVariable* variable) {
  scr_free_variable(variable);
  scr_init_variable(variable);
}

// Parameters own only their name: their texts and blocks are references bound by a call.
static void scr_free_parameter(ScriptVariable* param) {
  free(param->name);
  scr_init_variable(param);
}

void scr_free_function(ScriptFunction* function) {
  // Only script functions, with native_kind 0, have locals and statement texts to free here.
  if (function->native_kind == 0) {
    for (int i = 0; i < function->local_count; ++i) scr_free_variable(&function->locals[i]);
    // The count is trusted only when the array exists, so a function whose statements were never
    // allocated is skipped.
    int32_t filled = function->statements ? function->statement_count : 0;
    for (int i = 0; i < filled; ++i) {
      ScriptStatement& statement = function->statements[i];
      free(statement.text1);
      free(statement.text2);
      free(statement.text3);
      free(statement.text4);
      statement.text1 = statement.text2 = statement.text3 = statement.text4 = nullptr;
    }
  }
  for (ScriptVariable& param : function->params) scr_free_parameter(&param);
  // The entries are dropped, not freed: this function doesn't own its callees.
  memset(function->function_table, 0, sizeof function->function_table);
  free(function->name);
  function->name = nullptr;
}

bool scr_reserve_statements(ScriptFunction* function, int32_t count) {
  if (count <= function->statement_capacity) return true;
  if (count > SCR_MAX_STATEMENTS) return false;
  // Doubling keeps the number of reallocations low. A request for 70 on an empty function goes 32,
  // 64, 128, cut to SCR_MAX_STATEMENTS if that is smaller.
  int32_t capacity = function->statement_capacity > 0 ? function->statement_capacity : 32;
  while (capacity < count) capacity *= 2;
  if (capacity > SCR_MAX_STATEMENTS) capacity = SCR_MAX_STATEMENTS;
  auto* statements = static_cast<ScriptStatement*>(
      realloc(function->statements, sizeof(ScriptStatement) * static_cast<size_t>(capacity)));
  if (!statements) return false;
  // Stored at once, because realloc may have released the old block. If the second realloc fails,
  // the capacity stays at its old value, which both blocks still satisfy.
  function->statements = statements;
  auto* lines = static_cast<int16_t*>(
      realloc(function->source_lines, sizeof(int16_t) * static_cast<size_t>(capacity)));
  if (!lines) return false;
  function->source_lines = lines;
  size_t added = static_cast<size_t>(capacity - function->statement_capacity);
  // realloc leaves the added part undefined. scr_free_function frees the four texts of a
  // statement, so unused ones have to be null.
  memset(statements + function->statement_capacity, 0, sizeof(ScriptStatement) * added);
  memset(lines + function->statement_capacity, 0, sizeof(int16_t) * added);
  function->statement_capacity = capacity;
  return true;
}

void scr_delete_function(ScriptFunction* function) {
  if (!function) return;
  // Without this the count of quiet functions would stay too high after the record is gone.
  if (function->abort_reported) scr_quiet_functions--;  // it keeps quiet no longer
  // Trees and texts go before the arrays, since scr_free_function still walks the statements to
  // find their texts.
  scr_free_function_trees(function);
  scr_free_function(function);
  free(function->statements);
  free(function->source_lines);
  scr_release_function_record(function);
}

// ---- binding ------------------------------------------------------------------------------------

static int scr_count_context_fields(const ScriptContextField* fields) {
  // A null table counts as empty. Otherwise the list runs to the entry whose kind is -1, which
  // isn't counted.
  int count = 0;
  while (fields && fields[count].kind != -1) count++;
  return count;
}

static int scr_count_host_variables(const ScriptHostEntry* rows) {
  int count = 0;
  while (rows && rows[count].kind != SCR_HOST_END) count++;
  return count;
}

static void scr_bind_one(ScriptFunction* function, ScriptProgram* program) {
  function->host_table = program->host_table;
  function->host_variable_count = scr_count_host_variables(program->host_table);
  function->context_fields = program->context_fields;
  function->context_field_count = scr_count_context_fields(program->context_fields);
  function->globals = program->globals;
  // The number of globals is copied by value, so a global declared later isn't seen until the
  // function is bound again.
  function->global_count = program->global_count;
  function->function_list = program->function_list;
  function->struct_types = program->struct_types;
  function->struct_type_count = &program->struct_type_count;
}

void scr_bind_function_list(ScriptFunction* first, ScriptProgram* program,
                            const ScriptHostEntry* host_table,
                            const ScriptContextField* context_fields) {
  // The program is updated first because scr_bind_one takes the tables from it.
  program->host_table = host_table;
  program->context_fields = context_fields;
  for (ScriptFunction* function = first; function; function = function->next)
    scr_bind_one(function, program);
}

void scr_bind_host_tables(ScriptProgram* program) {
  scr_bind_function_list(program->function_list, program, scr_imports.rules_host_table,
                         scr_imports.rules_context_fields);
  // These three aren't on the function list. They are bound after it, when the program already
  // holds the new tables.
  ScriptFunction* entries[] = {program->open_function, program->loop_function,
                               program->close_function};
  for (ScriptFunction* entry : entries)
    if (entry) scr_bind_one(entry, program);
}

ScriptFunction* scr_last_function(ScriptFunction* function) {
  while (function && function->next) function = function->next;
  return function;
}

int scr_chain_length(const ScriptProgram* program) {
  int length = 0;
  // Counts the list only, without the open, loop and close functions.
  for (const ScriptFunction* f = program->function_list; f; f = f->next) length++;
  return length;
}

int32_t scr_statement_count(const ScriptFunction* function) {
  return function ? function->statement_count : 0;
}
