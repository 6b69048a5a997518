// The program and declaration parser and the function body parser: they read a program block
// line by line and statement by statement into scr_current_program, recognising constructs by the
// words a line contains. Problems go to the parse error log; every capacity is checked before an
// add, and a declaration or body over capacity is refused with a log line.
#pragma once

#include <cstdint>

#include "script/internal/program.h"
#include "script/internal/stream.h"

constexpr int SCR_MAX_BLOCK_DEPTH = 256;

// Program and declarations.
int scr_parse_program(TextStream* stream);
// The member lines from the next line holding '{' (or at once when `opened`: the '{' is read) up
// to the line holding '}'.
int scr_define_struct(const char* type_name, ScriptStructType* slot, TextStream* stream,
                      bool opened);
int scr_find_member(const ScriptStructType* type, const char* name);
int scr_define_global(TextStream* stream, ScriptProgram* program);
bool scr_define_local(ScriptFunction* function, TextStream* stream);
int scr_parse_parameters(ScriptFunction* function, const char* text);
bool scr_define_struct_variable(ScriptFunction* function, ScriptProgram* program, const char* line);
void scr_add_parse_error(const char* message);
void scr_clear_parse_log();
// The function that the log's lines name (scr_set_log_function).
extern char scr_log_function[SCR_TEXT_SIZE];
void scr_set_log_function(const char* name);
void scr_report_error(const char* statement, const char* note);
// A log line "Warning ligne n\xB0<line> [<subject>] <what>" naming a line of the rules file.
void scr_log_line_warning(int line, const char* subject, const char* what);
void scr_free_struct_type(ScriptStructType* type);

// Adds return the new slot, or null (with a log line) when the holder is full or the size is
// refused; the name is owned by the slot on success and freed on failure.
ScriptVariable* scr_add_local(ScriptFunction* function, char* name, int32_t kind);
ScriptVariable* scr_add_global(ScriptProgram* program, char* name, int32_t kind);
ScriptVariable* scr_add_local_array(ScriptFunction* function, char* name, int32_t count,
                                    int32_t kind);
ScriptVariable* scr_add_global_array(ScriptProgram* program, char* name, int32_t count,
                                     int32_t kind);
ScriptVariable* scr_add_struct_local(ScriptFunction* function, char* name, const char* type_name,
                                     int32_t count);
ScriptVariable* scr_add_struct_global(ScriptProgram* program, char* name, const char* type_name,
                                      int32_t count);

// Function bodies.

struct ScriptBlock {
  uint8_t closing_kind;
  char* saved_text;
  uint8_t single;
};

// The state of one body parse.
struct ScriptBodyParse {
  TextStream* stream;
  ScriptFunction* function;
  ScriptBlock blocks[SCR_MAX_BLOCK_DEPTH];
  int depth;
  int statements_read;
  char carried[SCR_TEXT_SIZE];
  bool has_carried;
  char previous[SCR_TEXT_SIZE];
  bool result;
  bool failed;  // a refusal that ends the parse at once
};

// One parse state for every body (the parser is not re-entered): a fresh 7 KB block per function
// was most of what reading a small body cost.
extern ScriptBodyParse scr_body_parse;

// The body from the next line holding '{', or, when `opened` (the head line's '{' is read), from
// the stream's position.
bool scr_parse_function_body(TextStream* stream, const char* parameter_text,
                             ScriptFunction* function, bool opened = false);
void scr_read_statement(TextStream* stream, char* destination);
bool scr_body_is_single_statement(TextStream* stream);
void scr_skip_parenthesized(TextStream* stream);
void scr_skip_past_else(TextStream* stream);
bool scr_split_for_header(const char* text, char* variable, char* start, char* condition,
                          char* step);
bool scr_is_function_head(const char* text);
int scr_assignment_operator(const char* text);
int scr_assignment_operator_outside_quotes(const char* text);
char* scr_assignment_target(const char* text);
char* scr_assignment_value(const char* text);
bool scr_append_statement(ScriptFunction* function, const char* text1, int kind, const char* text2,
                          const char* text3);
