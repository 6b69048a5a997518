// Section walk, statement forms, temporaries, scratch strings and the small mask helpers.
#include "effects/internal/statements.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/internal/expressions.h"
#include "effects/internal/functions.h"
#include "effects/internal/operands.h"
#include "text/text.h"

namespace {

// Each nesting depth has its own letter, and translate_loop_start appends the depth number, so the
// outer loop counts with a0 and the third one with c2. Raising FXC_MAX_LOOP_DEPTH without adding
// letters here would leave zero characters, which end the formatted loop line early.
const char loop_letters[FXC_MAX_LOOP_DEPTH] = {'a', 'b', 'c', 'd'};

// A carriage return does not separate statements; it stays in the statement text until
// without_blanks drops it.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Calls visit(statement) for each blank-, TAB- or LF-separated statement of a section.
template <typename Visit>
void for_each_statement(const char* section, Visit visit) {
  const char* p = section;
  for (;;) {
    while (*p && is_separator(*p)) p++;
    if (!*p) return;
    const char* end = p;
    while (*end && !is_separator(*end)) end++;
    // The visitor gets a terminated copy that dies when the call returns, so it must not keep the
    // pointer.
    std::string statement(p, static_cast<size_t>(end - p));
    visit(statement.c_str());
    p = end;
  }
}

std::string without_blanks(const char* text) {
  std::string out;
  for (const char* p = text; *p; p++) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') out += *p;
  }
  return out;
}

// The first failure wins: once either error flag is up, later calls leave the stored text alone.
// Callers therefore save the statement first and raise the flag afterwards.
void save_statement(EffectCompileContext* context, const char* statement) {
  if (context->syntax_error || context->modifier_error) return;
  fxc_copy_text(context->failing_statement, FXC_STATEMENT_TEXT_LENGTH, statement);
}

// Loop heads and braces must not end like statements. The flag goes down for one line and then
// returns to the caller's value, because write_glsl_functions translates with it set to 1.
void emit_unterminated(EffectLineList* list, EffectCompileContext* context, const char* line) {
  uint8_t terminate = context->terminate_statements;
  context->terminate_statements = 0;
  fxc_emit_line(list, context, line);
  context->terminate_statements = terminate;
}

// if(X op Y)break; and its kin, emitted for every target as written.
void translate_conditional_jump(const char* statement, EffectLineList* list,
                                EffectCompileContext* context) {
  const char* inside = txt_inside_parens(statement);
  // Without parentheses the condition is empty, so no comparison is found and the statement ends
  // as a syntax error.
  std::string condition = inside ? inside : "";
  size_t at = condition.find('>');
  bool greater = at != std::string::npos;
  if (!greater) at = condition.find('<');
  bool any_keyword = std::strstr(statement, "break") || std::strstr(statement, "continue") ||
                     std::strstr(statement, "discard");
  if (at == std::string::npos || !any_keyword) {
    // No comparison or no jump: outside the language.
    save_statement(context, statement);
    context->syntax_error = 1;
    return;
  }
  // For "if(r0.x>=c1.x)break" the operator is at index 4 and '=' follows it, so left is "r0.x" and
  // right starts at index 6, giving "c1.x". With a bare '>' right would start at index 5.
  bool or_equal = at + 1 < condition.size() && condition[at + 1] == '=';
  std::string left = condition.substr(0, at);
  std::string right = condition.substr(at + 1 + (or_equal ? 1 : 0));
  const char* x = fxc_resolve_operand(context, left.c_str(), 0);
  const char* y = fxc_resolve_operand(context, right.c_str(), 0);
  const char* op = greater ? (or_equal ? ">=" : ">") : (or_equal ? "<=" : "<");
  static const char* const keywords[] = {"break", "continue", "discard"};
  for (const char* keyword : keywords) {
    if (std::strstr(statement, keyword))
      fxc_emit_format(list, context, "if (%s%s%s) %s", x, op, y, keyword);
  }
}

void translate_loop_start(const char* statement, EffectLineList* list,
                          EffectCompileContext* context) {
  // The depth indexes loop_letters, so it must be in range before the letter is read. A loop
  // nested too deeply is a syntax error and emits nothing.
  if (context->loop_depth < 0 || context->loop_depth >= FXC_MAX_LOOP_DEPTH) {
    save_statement(context, statement);
    context->syntax_error = 1;
    return;
  }
  // A missing or non-numeric count leaves 0 here, which gives a loop that runs no times.
  int count = 0;
  const char* inside = txt_inside_parens(statement);
  if (inside) std::sscanf(inside, "%d", &count);
  char letter = loop_letters[context->loop_depth];
  int depth = context->loop_depth;
  char line[FXC_LINE_LENGTH];
  // rep(8) inside one other loop has depth 1 and gives "[loop] for (int b1=0;b1<8;b1++)".
  std::snprintf(line, sizeof line, "[loop] for (int %c%d=0;%c%d<%d;%c%d++)", letter, depth, letter,
                depth, count, letter, depth);
  emit_unterminated(list, context, line);
  emit_unterminated(list, context, "{");
  // The depth rises once both lines are out, since the head uses the old value; translate_loop_end
  // takes it back.
  context->loop_depth++;
}

void translate_loop_end(const char* statement, EffectLineList* list,
                        EffectCompileContext* context) {
  if (context->loop_depth <= 0) {  // an endrep without its rep
    save_statement(context, statement);
    context->syntax_error = 1;
    return;
  }
  emit_unterminated(list, context, "}");
  context->loop_depth--;
}

// Resolves the destination first, hands it to the expression translator as the place for the
// result, and adds a final move if the result ended up elsewhere. The statement must contain '=';
// fxc_translate_statement sends no other kind here.
void translate_assignment(const char* statement, EffectLineList* list,
                          EffectCompileContext* context) {
  std::string text = without_blanks(statement);
  size_t equals = text.find('=');
  std::string destination = text.substr(0, equals);
  std::string rhs = text.substr(equals + 1);
  // These two flags describe the current statement, so they are set afresh each time, before the
  // operand and expression code runs.
  context->destination_read = txt_contains_window(destination.c_str(), rhs.c_str()) ||
                              fxc_is_output_operand(context, destination.c_str());
  context->colour_or_depth = destination == "Out" || destination == "Depth";
  char* resolved = fxc_resolve_operand(context, destination.c_str(), 0);
  if (resolved[0] == 'n') resolved = fxc_resolve_operand(context, destination.c_str(), 0);
  const char* value = fxc_translate_expression(context, rhs.c_str(), resolved, list);
  // Releasing changes marks and not text, so value can still be used in the move below. While
  // binding is set the marks stay, which keeps those registers from being handed out as
  // temporaries again.
  if (!context->binding) fxc_release_temps(context);
  // Equal texts mean the expression already wrote into the destination, and a move would copy a
  // register onto itself.
  if (std::strcmp(value, resolved) != 0) {
    fxc_emit_format(list, context, context->hlsl ? "%s = %s" : "mov %s,%s", resolved, value);
  }
}

// Returns the lowest usable register or -1. Held registers are skipped in both modes. A variable
// may take a register that carries an ordinary temporary mark, while a temporary needs one with no
// mark at all. With marks 1, FXC_TEMP_RESERVED, 0 and nothing held, a variable gets r0 and a
// temporary gets r2.
int first_free(const EffectCompileContext* context, bool for_variable) {
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    if (context->temp_held[r]) continue;
    if (for_variable ? context->temp_taken[r] == FXC_TEMP_RESERVED : context->temp_taken[r] != 0)
      continue;
    return r;
  }
  return -1;
}

}  // namespace

// Strings handed out earlier may be overwritten after this. The section walk calls it before each
// statement, so no scratch pointer may be kept from one statement to the next; write_pixel_code
// copies its output name for that reason.
void fxc_restart_scratch() { fxc_scratch_next = 0; }

char* fxc_scratch(EffectCompileContext* context) {
  if (fxc_scratch_next >= FXC_SCRATCH_COUNT) {
    fxc_refuse(context, "statement too complex");
    // The refusal marks the failure, and wrapping to the start still gives the caller a valid
    // buffer, at the price of overwriting the oldest strings.
    fxc_scratch_next = 0;
  }
  char* text = fxc_scratch_strings[fxc_scratch_next++];
  text[0] = 0;
  return text;
}

// A text that does not fit refuses the description, but the caller still gets a pointer and need
// not test for null.
char* fxc_scratch_copy(EffectCompileContext* context, const char* text) {
  char* copy = fxc_scratch(context);
  if (!fxc_copy_text(copy, FXC_SCRATCH_LENGTH, text)) fxc_refuse(context, "operand too long");
  return copy;
}

char* fxc_scratch_format(EffectCompileContext* context, const char* format, ...) {
  char* text = fxc_scratch(context);
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(text, FXC_SCRATCH_LENGTH, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a result equal to the buffer
  // size already means that it was cut.
  if (written < 0 || written >= FXC_SCRATCH_LENGTH) fxc_refuse(context, "operand too long");
  return text;
}

// The target must be a buffer of FXC_SCRATCH_LENGTH characters, because that is the size checked.
// A suffix that does not fit is left out whole, and the text stays as it was.
void fxc_scratch_append(EffectCompileContext* context, char* scratch, const char* suffix) {
  size_t length = std::strlen(scratch);
  // The comparison is >= because the terminating zero needs a place too.
  if (length + std::strlen(suffix) >= FXC_SCRATCH_LENGTH) {
    fxc_refuse(context, "operand too long");
    return;
  }
  std::strcat(scratch, suffix);
}

// Called for its effect on the variables; the resolved text is thrown away. Statements without
// '=', such as rep, endrep and phase, declare nothing.
void fxc_declare_left_side(EffectCompileContext* context, const char* statement) {
  std::string text = without_blanks(statement);
  size_t equals = text.find('=');
  if (equals == std::string::npos) return;
  size_t cut = equals;
  // Compound assignments carry their sign before '='. In "pos+=r1" the '=' is at index 4 and the
  // cut moves back to 3, so "pos" is declared and not "pos+".
  if (cut > 0 && (text[cut - 1] == '-' || text[cut - 1] == '+')) cut--;
  fxc_resolve_operand(context, text.substr(0, cut).c_str(), 1);
}

void fxc_translate_section(const char* section, EffectLineList* list,
                           EffectCompileContext* context) {
  // Each section starts outside any loop, so depth left over from an earlier section cannot change
  // the letters or let a stray endrep through.
  context->loop_depth = 0;
  context->binding = 0;
  context->output_list = list;
  // Every left side is declared in a walk of its own before any statement is translated, so the
  // translation below starts with all the section's destinations known.
  for_each_statement(section, [&](const char* statement) {
    fxc_restart_scratch();
    // Conditional jumps name no variable of their own.
    if (!std::strstr(statement, "if(")) fxc_declare_left_side(context, statement);
  });
  for_each_statement(section, [&](const char* statement) {
    // Stored before the translation, so that an error raised deeper down finds its statement
    // already recorded.
    save_statement(context, statement);
    fxc_restart_scratch();
    context->statement_active = 1;
    fxc_translate_statement(statement, list, context, 0);
    context->statement_active = 0;
  });
}

// Picks the statement form by searching for substrings, so the order of the tests matters:
// "endrep" contains "rep" and has to be tried first. What remains must be an assignment.
void fxc_translate_statement(const char* statement, EffectLineList* list,
                             EffectCompileContext* context, int) {
  if (std::strstr(statement, "if(")) {
    translate_conditional_jump(statement, list, context);
  } else if (std::strstr(statement, "endrep")) {
    translate_loop_end(statement, list, context);
  } else if (std::strstr(statement, "rep")) {
    translate_loop_start(statement, list, context);
  } else if (std::strcmp(statement, "phase") == 0) {
    // The marker is written for assembly output outside MODEL2X; in the other cases it is accepted
    // and dropped without an error.
    if (!context->model2x && !context->hlsl) {
      fxc_emit_line(list, context, "phase");
      context->phase_emitted = 1;
    }
  } else if (!std::strchr(statement, '=')) {
    save_statement(context, statement);
    context->syntax_error = 1;
  } else {
    translate_assignment(statement, list, context);
  }
}

// Takes a register for the current statement; the mark 1 is what fxc_release_temps later clears.
// When none is free the result is 0, which is also a real register number, so the refusal is the
// sign of failure.
int fxc_alloc_temp(EffectCompileContext* context) {
  int r = first_free(context, false);
  if (r < 0) {
    fxc_refuse(context, "no free temporary register");
    return 0;
  }
  context->temp_taken[r] = 1;
  // Unlike temp_taken, this mark survives the release. It records that the program needs the
  // register, which the OpenGL target reads when it declares and checks temporaries.
  context->temp_used[r] = 1;
  return r;
}

// The register is marked in temp_held, which fxc_release_temps does not touch, so it outlives the
// statement and stays taken until the variables are cleared.
int fxc_alloc_temp_unreserved(EffectCompileContext* context) {
  int r = first_free(context, true);
  if (r < 0) {
    fxc_refuse(context, "no free temporary register");
    return 0;
  }
  context->temp_held[r] = 1;
  context->temp_used[r] = 1;
  return r;
}

// Clears marks equal to 1 and leaves all other values, so reservations last beyond the statement.
void fxc_release_temps(EffectCompileContext* context) {
  for (int32_t& mark : context->temp_taken) {
    if (mark == 1) mark = 0;
  }
}

// Starts a new program's names and registers. temp_used is left as it is, so code that counts
// registers per program has to clear that as well.
void fxc_clear_variables(EffectCompileContext* context) {
  context->program_serial++;
  fxc_clear_variables_list(&context->variables);
  context->declared_variable_count = 0;
  for (int r = 0; r < FXC_TEMPORARY_COUNT; r++) {
    context->temp_held[r] = 0;
    context->temp_taken[r] = 0;
  }
}

// The search runs to the end of the table, so with duplicate names the alias added last wins.
static const FxcRegisterAlias* find_alias(const FxcAliasTable* table, const char* name) {
  const FxcRegisterAlias* found = nullptr;
  for (int i = 0; i < table->count; i++) {
    if (std::strcmp(table->entries[i].script_name, name) == 0) found = &table->entries[i];
  }
  return found;
}

const FxcRegisterAlias* fxc_find_input_alias(const EffectCompileContext* context,
                                             const char* name) {
  return find_alias(&context->input_aliases, name);
}

const FxcRegisterAlias* fxc_find_output_alias(const EffectCompileContext* context,
                                              const char* name) {
  // The function table applies just to HLSL user functions; functions of other targets look in the
  // same table as the main program.
  if (context->in_user_function && context->hlsl)
    return find_alias(&context->function_aliases, name);
  return find_alias(&context->output_aliases, name);
}

void fxc_add_alias(EffectCompileContext* context, FxcAliasTable* table, const char* script_name,
                   const char* target) {
  if (table->count >= FXC_ALIAS_CAPACITY) {
    fxc_refuse(context, "too many register aliases");
    return;
  }
  table->entries[table->count++] = {script_name, target};
}

// Splits at the leftmost sign outside parentheses and returns 1 for '-', 2 for '+', or 0 with both
// outputs untouched. In "a*(b-c)+d" the '-' is skipped because "a*(b" is unbalanced; the '+' at
// index 7 gives "a*(b-c)" and "d" with result 2.
int fxc_split_additive(EffectCompileContext* context, const char* text, char** left, char** right) {
  std::string whole = text;
  for (size_t i = 0; i < whole.size(); i++) {
    if (whole[i] != '+' && whole[i] != '-') continue;
    std::string before = whole.substr(0, i), after = whole.substr(i + 1);
    if (!txt_is_balanced(before.c_str()) || !txt_is_balanced(after.c_str())) continue;
    *left = fxc_scratch_copy(context, before.c_str());
    *right = fxc_scratch_copy(context, after.c_str());
    return whole[i] == '-' ? 1 : 2;
  }
  return 0;
}

// Commas inside parentheses do not split: "a,f(b,c),d" gives three arguments. An empty text gives
// one empty argument, provided capacity is at least 1.
int fxc_split_arguments(EffectCompileContext* context, const char* text, char** arguments,
                        int capacity) {
  int count = 0, depth = 0;
  std::string current;
  for (const char* p = text;; p++) {
    if (*p == '(') depth++;
    if (*p == ')') depth--;
    if (*p == 0 || (*p == ',' && depth == 0)) {
      // Checked before the store, so the array is not written past its end; the arguments
      // collected so far remain usable.
      if (count >= capacity) {
        fxc_refuse(context, "too many arguments");
        return count;
      }
      arguments[count++] = fxc_scratch_copy(context, current.c_str());
      current.clear();
      if (*p == 0) return count;
      continue;
    }
    current += *p;
  }
}

// "r0.xy" gives 2 and a bare register 4. A literal gives 0, where fxc_component_count gives 1.
int fxc_swizzle_length(const char* operand) {
  if (fxc_is_literal(operand)) return 0;
  int dot = txt_find_member_dot(operand);
  if (dot < 0) return 4;
  return static_cast<int>(std::strlen(operand + dot + 1));
}

int fxc_component_count(const char* operand, const EffectCompileContext* context) {
  if (fxc_is_literal(operand)) return 1;
  for (int k = 0; k < FXC_MAX_PARAMETERS; k++) {
    // The whole operand is compared, so a parameter p is found as "p" and gets its type's width,
    // while "p.x" falls through to the letters after the dot and gives 1.
    if (context->parameter_names[k][0] && std::strcmp(context->parameter_names[k], operand) == 0) {
      return fxc_type_width(context->parameter_types[k]);
    }
  }
  int dot = txt_find_member_dot(operand);
  if (dot < 0) return 4;
  return static_cast<int>(std::strlen(operand + dot + 1));
}

// Full width is written as no mask at all, so 4 shares the empty result with lengths outside the
// range.
const char* fxc_mask_of_length(int length) {
  switch (length) {
    case 1: return ".x";
    case 2: return ".xy";
    case 3: return ".xyz";
    default: return "";
  }
}

// Widens operand in place to the reference's component count. Against "r0.xyz", "r1" becomes
// "r1.xyz", "r1.x" becomes "r1.xxx", and "r1.xy" stays as it is. The operand must be a scratch
// buffer, because it grows by fxc_scratch_append.
void fxc_match_swizzle(EffectCompileContext* context, char* operand, const char* reference) {
  if (fxc_is_literal(operand)) return;
  int reference_dot = txt_find_member_dot(reference);
  if (reference_dot < 0) return;
  int length = static_cast<int>(std::strlen(reference + reference_dot + 1));
  int dot = txt_find_member_dot(operand);
  if (dot < 0) {
    static const char* const masks[] = {"", ".x", ".xy", ".xyz", ".xyzw"};
    if (length >= 1 && length <= 4) fxc_scratch_append(context, operand, masks[length]);
    return;
  }
  if (std::strlen(operand + dot + 1) != 1 || length < 1 || length > 4) return;
  char letter = operand[dot + 1];
  std::string repeated(static_cast<size_t>(length), letter);
  // Cuts the text just behind the dot, so that the repeated letters replace the single one.
  operand[dot + 1] = 0;
  fxc_scratch_append(context, operand, repeated.c_str());
}

// A reference with four components adds nothing here, because fxc_mask_of_length returns an empty
// mask; fxc_format_with_mask would write ".xyzw".
void fxc_mask_like(EffectCompileContext* context, const char* reference, char* register_text) {
  if (fxc_has_selection(register_text)) return;
  int dot = txt_find_member_dot(reference);
  if (dot < 0) return;
  fxc_scratch_append(context, register_text,
                     fxc_mask_of_length(static_cast<int>(std::strlen(reference + dot + 1))));
}

void fxc_format_with_mask(EffectCompileContext* context, const char* source, char* output,
                          const char* operand) {
  // Source and output may be the same buffer, as in the second call of fxc_format_with_masks; the
  // copy is then skipped. Output must hold FXC_SCRATCH_LENGTH characters.
  if (output != source && !fxc_copy_text(output, FXC_SCRATCH_LENGTH, source)) {
    fxc_refuse(context, "operand too long");
  }
  if (fxc_has_selection(output)) return;
  if (fxc_is_literal(operand)) {
    fxc_scratch_append(context, output, ".x");
    return;
  }
  int dot = txt_find_member_dot(operand);
  if (dot < 0) return;
  static const char* const masks[] = {"", ".x", ".xy", ".xyz", ".xyzw"};
  size_t length = std::strlen(operand + dot + 1);
  if (length >= 1 && length <= 4) fxc_scratch_append(context, output, masks[length]);
}

// The first operand that supplies a mask decides. With "r0", first "c1" and second "c2.xy", the
// first call adds nothing and the second gives "r0.xy"; had the first added a mask, the second
// would find a selection and stop.
void fxc_format_with_masks(EffectCompileContext* context, const char* source, char* output,
                           const char* first, const char* second) {
  fxc_format_with_mask(context, source, output, first);
  fxc_format_with_mask(context, output, output, second);
}
