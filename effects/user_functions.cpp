// Macro expansion, user-function calls and the definitions of user functions.
#include "effects/internal/user_functions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/internal/expressions.h"
#include "effects/internal/functions.h"
#include "effects/internal/operands.h"
#include "effects/internal/statements.h"
#include "text/text.h"

namespace {

// Turns the text of a call into lines of assembly or HLSL, as context->hlsl selects, and writes
// the routines those calls reach. A macro is expanded at the place of the call, while a function
// call passes its arguments to a routine that is written separately. In assembly the two halves
// meet in the EffectFunction record: translating a call picks the parameter registers and stores
// them there, and writing the routine reads them back, so a call has to be translated first. The
// result of an assembly routine travels in r11. Variables, temporaries and error flags are shared
// through the context, which is why the writer cleans up after itself.
constexpr int MAX_MACRO_PARAMETERS = 16;
// Macros expanded inside one another: far deeper than any real description nests them.
constexpr int MAX_MACRO_NESTING = 16;

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Blanks cut at any depth, but a comma cuts only outside parentheses, so with at_commas "f(a,b),c"
// gives "f(a,b)" and "c". Empty pieces are dropped: "a,,b" gives two tokens, and the ones after a
// gap move up a position.
std::vector<std::string> split_tokens(const char* text, bool at_commas) {
  std::vector<std::string> tokens;
  std::string current;
  int depth = 0;
  for (const char* p = text;; p++) {
    if (*p == '(') depth++;
    if (*p == ')') depth--;
    bool cut = *p == 0 || is_separator(*p) || (at_commas && *p == ',' && depth == 0);
    if (cut) {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
      if (*p == 0) return tokens;
      continue;
    }
    current += *p;
  }
}

std::vector<std::string> parameter_names_of(const EffectFunction* record) {
  return split_tokens(record->parameter_names, true);
}

// A plain substring test, wherever the match falls. A token that fails it is taken by write_body
// as the value the function returns.
bool is_statement(const std::string& statement) {
  return statement.find("if(") != std::string::npos ||
         statement.find("endrep") != std::string::npos ||
         statement.find("rep") != std::string::npos || statement.find('=') != std::string::npos;
}

void save_statement(EffectCompileContext* context, const std::string& statement) {
  // Once an error flag is set the text is left alone, so failing_statement keeps the statement
  // that was current when the first error was raised.
  if (context->syntax_error || context->modifier_error) return;
  fxc_copy_text(context->failing_statement, FXC_STATEMENT_TEXT_LENGTH, statement.c_str());
}

int take_parameter_register(EffectCompileContext* context) {
  int r = fxc_alloc_temp(context);
  context->temp_held[r] = 1;
  return r;
}

// Unlinks and frees only the first record of that name, counted from the head. Parameters are
// prepended, so this takes the parameter and leaves an older variable of the same name in the
// list.
void remove_variable(EffectVariableList* list, const char* name) {
  for (EffectVariableRecord* record = list->head; record; record = record->next) {
    if (std::strcmp(record->name, name) != 0) continue;
    if (record->prev)
      record->prev->next = record->next;
    else
      list->head = record->next;
    if (record->next)
      record->next->prev = record->prev;
    else
      list->tail = record->prev;
    list->count--;
    std::free(record);
    // The loop has to end here, since its step would read the next pointer of the record just
    // freed.
    return;
  }
}

// An assembly routine shares the program's variables, so a program variable may carry a
// parameter's name (a macro parameter, say); inside the routine the parameter must win, and
// removing it by name afterwards uncovers the program's variable again.
void add_parameter_variable(EffectCompileContext* context, const char* name, const char* target) {
  // The record is filled from the target and then given the parameter's name, so the two can
  // differ: in assembly a parameter "a" may stand for "r3", while in HLSL both are "a".
  EffectVariableRecord record = {};
  fxc_fill_name_record(&record, FXC_VAR_TEMPORARY, target);
  if (!fxc_copy_text(record.name, sizeof record.name, name)) fxc_refuse(context, name);
  fxc_prepend_variable(&context->variables, &record);
}

void clear_parameter_slots(EffectCompileContext* context) {
  for (int k = 0; k < FXC_MAX_PARAMETERS; k++) {
    context->parameter_names[k][0] = 0;
    context->parameter_types[k] = 0;
  }
}

// Undoes what writing one function put into the context. The caller passes the declared count to
// go back to: the count on entry for assembly, zero for HLSL.
void finish_function(EffectCompileContext* context, const std::vector<std::string>& parameters,
                     int declared) {
  context->binding = 0;
  for (const std::string& name : parameters) remove_variable(&context->variables, name.c_str());
  context->declared_variable_count = declared;
  fxc_release_temps(context);
  for (int32_t& mark : context->temp_taken) {
    // Only the marks set for parameter registers are lifted; other values in temp_taken stay as
    // they are.
    if (mark == FXC_TEMP_RESERVED) mark = 0;
  }
  context->in_user_function = 0;
  clear_parameter_slots(context);
}

// Codes 5 to 7 name the same types as 1 to 3, and write_signature adds "inout" for 5 to 8. Codes
// 4, 8 and anything unlisted come out as float4.
const char* type_word(int code) {
  switch (code) {
    case 1:
    case 5: return "float";
    case 2:
    case 6: return "float2";
    case 3:
    case 7: return "float3";
    default: return "float4";
  }
}

// Builds the HLSL header and makes the parameters known to the body in the same pass. With return
// type 3 and parameters a of code 1 and b of code 7, the function f becomes "float3 f(float
// a,inout float3 b)". The text goes to context->function_signature, not to the line list.
void write_signature(EffectFunction* record, const std::vector<std::string>& parameters,
                     EffectCompileContext* context) {
  static const char* const returns[] = {"float4 %s", "float %s", "float2 %s", "float3 %s"};
  // Slot 0 holds float4, so return type 4 and any value out of range share it.
  int r = record->return_type >= 1 && record->return_type <= 3 ? record->return_type : 0;
  std::string signature;
  char piece[FXC_FUNCTION_NAME_LENGTH + 32];
  std::snprintf(piece, sizeof piece, returns[r], record->name);
  signature = piece;
  signature += "(";
  for (size_t k = 0; k < parameters.size() && k < FXC_MAX_PARAMETERS; k++) {
    int code = record->parameter_types[k];
    if (k > 0) signature += ",";
    if (code >= 5 && code <= 8) signature += "inout ";
    signature += std::string(type_word(code)) + " " + parameters[k];
    // In HLSL a parameter is called by its own name in the output, so it is registered as a
    // variable that stands for itself.
    add_parameter_variable(context, parameters[k].c_str(), parameters[k].c_str());
    fxc_copy_text(context->parameter_names[k], FXC_PARAMETER_NAME_LENGTH, parameters[k].c_str());
    context->parameter_types[k] = code;
  }
  signature += ")";
  if (!fxc_copy_text(context->function_signature, FXC_LINE_LENGTH, signature.c_str())) {
    fxc_refuse(context, record->name);
  }
}

void write_body(EffectFunction* record, EffectLineList* list, EffectCompileContext* context) {
  // The body is cut at blanks alone, so a statement is a run of text without blanks, and commas
  // inside it are kept.
  for (const std::string& statement : split_tokens(record->body, false)) {
    save_statement(context, statement);
    fxc_restart_scratch();
    if (is_statement(statement)) {
      fxc_translate_statement(statement.c_str(), list, context, 0);
      fxc_release_temps(context);
      continue;
    }
    if (context->hlsl) {
      size_t dots = 0;
      for (char c : statement) dots += c == '.';
      // An HLSL return value must be a bare operand: "c.xyz" passes with its one dot, while "a*b",
      // "f(a)" and "-a" set the error. The return line is emitted in either case.
      if (statement.find_first_of("+-/*()") != std::string::npos || dots > 1) {
        context->syntax_error = 1;
      }
      fxc_emit_format(list, context, "return %s",
                      fxc_resolve_operand(context, statement.c_str(), 0));
    } else {
      const char* value = fxc_resolve_operand(context, statement.c_str(), 0);
      // r11 is where fxc_translate_user_call tells the caller to find the result, so the value is
      // moved there unless it already is that register.
      if (std::strcmp(value, "r11") != 0) fxc_emit_format(list, context, "mov r11,%s", value);
    }
  }
}

// The macro's statements written out with its parameters bound to the call's arguments.
const char* expand_macro(EffectFunction* macro, EffectLineList* list, EffectCompileContext* context,
                         char* arguments) {
  fxc_release_temps(context);
  context->binding = 1;
  context->output_list = list;
  std::vector<std::string> body = split_tokens(macro->body, false);
  // The left sides are resolved before the parameters and arguments are. The returned text is
  // dropped; the calls are made for their effect on the context.
  for (const std::string& statement : body) {
    size_t equals = statement.find('=');
    if (equals != std::string::npos)
      fxc_resolve_operand(context, statement.substr(0, equals).c_str(), 0);
  }
  // Blanks are gone by the time the macro is read, so parameters and arguments are also cut
  // at commas: m(a,b) binds two parameters.
  std::vector<std::string> parameters = split_tokens(macro->parameter_names, true);
  std::vector<std::string> values = split_tokens(arguments, true);
  // Refusing does not leave the function, so the loops below carry the same limit and stop at 16
  // entries.
  if (parameters.size() > MAX_MACRO_PARAMETERS || values.size() > MAX_MACRO_PARAMETERS) {
    fxc_refuse(context, macro->name);
  }
  // Both lists are resolved completely before the first move is written, so the operand texts must
  // stay valid until the moves are emitted.
  std::vector<const char*> resolved_parameters, resolved_values;
  for (size_t i = 0; i < parameters.size() && i < MAX_MACRO_PARAMETERS; i++) {
    resolved_parameters.push_back(fxc_resolve_operand(context, parameters[i].c_str(), 0));
  }
  for (size_t i = 0; i < values.size() && i < MAX_MACRO_PARAMETERS; i++) {
    resolved_values.push_back(fxc_resolve_operand(context, values[i].c_str(), 0));
  }
  // Pairs are made up to the shorter list: a macro with two parameters called with one argument
  // gets one move, and surplus arguments are ignored.
  for (size_t i = 0; i < resolved_values.size() && i < resolved_parameters.size(); i++) {
    fxc_emit_format(list, context, context->hlsl ? "%s = %s" : "mov %s,%s", resolved_parameters[i],
                    resolved_values[i]);
  }
  // A macro made up only of assignments hands back its argument text unchanged. Otherwise the last
  // token without "=" gives the value: for the body "t=a*b t", the assignment is translated and
  // the operand for "t" is returned.
  const char* value = arguments;
  for (const std::string& statement : body) {
    if (statement.find('=') != std::string::npos) {
      fxc_translate_statement(statement.c_str(), list, context, 0);
    } else if (!statement.empty()) {
      value = fxc_resolve_operand(context, statement.c_str(), 0);
    }
  }
  fxc_release_temps(context);
  context->binding = 0;
  return value;
}

}  // namespace

// Returns the operand that stands for the macro's value. The depth counts expansions still in
// progress, so sixteen may be open at once and a seventeenth is refused, giving back the arguments
// untouched.
const char* fxc_bind_call_arguments(EffectFunction* macro, EffectLineList* list,
                                    EffectCompileContext* context, char* arguments) {
  // A macro is written out in place, so one that calls itself, directly or through another,
  // would never end: past a depth no real description reaches, the description is refused.
  if (context->macro_depth >= MAX_MACRO_NESTING) {
    fxc_refuse(context, "macros nest too deeply (a macro that calls itself?)");
    return arguments;
  }
  context->macro_depth++;
  const char* value = expand_macro(macro, list, context, arguments);
  context->macro_depth--;
  return value;
}

// Rewrites the argument text in place, so the buffer must hold FXC_SCRATCH_LENGTH characters.
// Simple operands are resolved directly; others are computed into a temporary by lines added to
// the list, which therefore stand ahead of the call. For two parameters, "a,b*c" becomes the
// operand for a, a comma and the operand holding the product.
void fxc_build_call_arguments(char* arguments, EffectLineList* list, EffectCompileContext* context,
                              const EffectFunction* record) {
  std::vector<std::string> values = split_tokens(arguments, true);
  std::string joined;
  std::vector<std::string> parameters = parameter_names_of(record);
  for (size_t k = 0; k < parameters.size(); k++) {
    // The parameter list sets the count: a missing argument is handled as empty text and extra
    // ones are dropped.
    std::string argument = k < values.size() ? values[k] : std::string();
    const char* text;
    if (fxc_is_simple_operand(argument.c_str())) {
      text = fxc_resolve_operand(context, argument.c_str(), 0);
    } else {
      char* temp = fxc_scratch_format(context, "r%d", take_parameter_register(context));
      text = fxc_translate_expression(context, argument.c_str(), temp, list);
    }
    joined += (k == 0 ? "" : ",") + std::string(text);
  }
  if (!fxc_copy_text(arguments, FXC_SCRATCH_LENGTH, joined.c_str())) {
    fxc_refuse(context, "call arguments too long");
  }
}

// The assembly counterpart of fxc_build_call_arguments: it loads the routine's parameter registers
// with moves, which must come before the call instruction.
void fxc_move_call_arguments(const char* call, EffectFunction* record,
                             EffectCompileContext* context, EffectLineList* list) {
  record->bind_word = 0;
  const char* inside = txt_inside_parens(call);
  std::vector<std::string> values = split_tokens(inside ? inside : "", true);
  std::vector<std::string> parameters = parameter_names_of(record);
  // Both tables are indexed by the parameter's width. For width 1 the value is spread over the
  // whole register: a bare c0 gives "mov r3.xyzw,c0.x". An argument that brings its own selection,
  // such as c0.y, uses the second table, where no further selection is appended to the source.
  static const char* const bare_forms[] = {"mov %s,%s", "mov %s.xyzw,%s.x", "mov %s.xy,%s.xy",
                                           "mov %s.xyz,%s.xyz", "mov %s,%s"};
  static const char* const selected_forms[] = {"mov %s,%s", "mov %s.xyzw,%s", "mov %s.xy,%s",
                                               "mov %s.xyz,%s", "mov %s,%s"};
  // The routine is written once per program and reads its parameters from fixed registers, so
  // every call of the function in one program moves its arguments into the same registers.
  bool bound = record->bound_program == context->program_serial;
  // Set only after the comparison above, which tells whether the stored registers belong to this
  // program or are left from another.
  record->bound_program = context->program_serial;
  for (size_t k = 0; k < parameters.size() && k < FXC_MAX_PARAMETERS; k++) {
    int r = bound ? record->parameter_registers[k] : take_parameter_register(context);
    record->parameter_registers[k] = r;
    char* target = fxc_scratch_format(context, "r%d", r);
    std::string argument = k < values.size() ? values[k] : std::string();
    const char* source = fxc_resolve_operand(context, argument.c_str(), 0);
    // An argument already in its parameter register needs no move.
    if (std::strcmp(source, target) == 0) continue;
    int width = fxc_type_width(record->parameter_types[k]);
    bool selected = argument.find('.') != std::string::npos;
    fxc_emit_format(list, context, selected ? selected_forms[width] : bare_forms[width], target,
                    source);
  }
}

// Pixel functions are searched before vertex functions, and null means the call names neither.
// HLSL assigns to the destination and returns it; assembly ignores the destination and returns
// r11, so callers must use the returned operand. A later call writes r11 again, so the value has
// to be used or copied before then.
const char* fxc_translate_user_call(EffectCompileContext* context, const char* call,
                                    const char* destination, EffectLineList* list) {
  int index = fxc_find_pixel_function(call, context);
  EffectFunction* record = index >= 0 ? &context->pixel_functions[index] : nullptr;
  if (!record) {
    index = fxc_find_vertex_function(call, context);
    if (index >= 0) record = &context->vertex_functions[index];
  }
  if (!record) return nullptr;
  if (context->hlsl) {
    const char* inside = txt_inside_parens(call);
    // A scratch copy is needed because fxc_build_call_arguments overwrites the text it is given.
    char* arguments = fxc_scratch_copy(context, inside ? inside : "");
    fxc_build_call_arguments(arguments, list, context, record);
    static const char* const bare_forms[] = {"%s = %s(%s)", "%s.x = %s(%s)", "%s.xy = %s(%s)",
                                             "%s.xyz = %s(%s)", "%s = %s(%s)"};
    int r = record->return_type >= 1 && record->return_type <= 4 ? record->return_type : 4;
    // The destination is narrowed to the return type unless it already has a selection: return
    // type 3 into r2 gives "r2.xyz = f(...)", while r2.xy is written as it stands.
    const char* form = fxc_has_selection(destination) ? "%s = %s(%s)" : bare_forms[r];
    fxc_emit_format(list, context, form, destination, record->name, arguments);
    return destination;
  }
  fxc_move_call_arguments(call, record, context, list);
  fxc_emit_format(list, context, "call l%d", index);
  fxc_release_temps(context);
  // Marked after the temporaries are released, so the mark is in place when r11 is handed back.
  context->temp_used[11] = 1;
  return fxc_scratch_copy(context, "r11");
}

// Registers the parameters, translates the body into the list and then restores the context. The
// assembly branch relies on parameter_registers, which fxc_move_call_arguments fills in when a
// call is translated.
const char* fxc_write_user_functions(EffectFunction* record, EffectLineList* list,
                                     EffectCompileContext* context) {
  std::vector<std::string> parameters = parameter_names_of(record);
  context->loop_depth = 0;
  context->output_list = list;
  int declared = context->declared_variable_count;
  if (context->hlsl) {
    clear_parameter_slots(context);
    context->in_user_function = 1;
    fxc_clear_variables(context);
    declared = 0;
    // Assigned names are declared in a pass of their own, before any of the body is translated.
    // The parameters follow in write_signature and are prepended, so a parameter that the body
    // assigns to comes ahead of the variable declared here.
    for (const std::string& statement : split_tokens(record->body, false)) {
      fxc_restart_scratch();
      if (statement.find("if(") == std::string::npos)
        fxc_declare_left_side(context, statement.c_str());
    }
    fxc_restart_scratch();
    write_signature(record, parameters, context);
  } else {
    for (size_t k = 0; k < parameters.size() && k < FXC_MAX_PARAMETERS; k++) {
      int r = record->parameter_registers[k];
      char target[16];
      std::snprintf(target, sizeof target, "r%d", r);
      add_parameter_variable(context, parameters[k].c_str(), target);
      // Reserves the register for the length of the body, since it holds a live argument;
      // finish_function lifts the mark.
      context->temp_taken[r] = FXC_TEMP_RESERVED;
      fxc_copy_text(context->parameter_names[k], FXC_PARAMETER_NAME_LENGTH, parameters[k].c_str());
      context->parameter_types[k] = record->parameter_types[k];
    }
  }
  write_body(record, list, context);
  finish_function(context, parameters, declared);
  return record->name;
}
