// Operand resolution for the three output forms: assembly model 1 (vs.1.1 / ps.1.4), model 2
// (vs.2.x / ps.2.x) and HLSL.
#include "effects/internal/operands.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "effects/internal/expressions.h"
#include "effects/internal/statements.h"
#include "effects/internal/symbols.h"
#include "effects/internal/targets.h"
#include "text/text.h"

namespace {

// Turns operand text from effect expressions into the register, constant or literal text of the
// chosen output form, and writes finished instruction lines. An operand is checked in turn against
// literals, named scalars, explicit registers and recorded names; a name met for the first time
// gets a record, so later uses resolve to the same target. The context carries the shared state:
// temporaries in use, the variable lists and the result of the last constant lookup. Resolving can
// itself emit lines, because a computed array index has to be evaluated before the instruction
// that uses it.
struct NamedScalar {
  const char* name;
  const char* component;
};

// The component replaces the name before names are looked up, so it resolves like a constant
// written by hand: SCALAR_HALF becomes trigo_cst2.w, which splits into the name trigo_cst2 and the
// selection .w.
const NamedScalar named_scalars[] = {
    {"SCALAR_1DIV3", "trigo_cst3.x"},  {"SCALAR_1DIV5", "trigo_cst4.y"},
    {"SCALAR_1DIV10", "trigo_cst3.w"}, {"SCALAR_1DIV4", "trigo_cst4.w"},
    {"SCALAR_HALF", "trigo_cst2.w"},   {"SCALAR_ZERO", "trigo_cst.x"},
    {"SCALAR_ONE", "trigo_cst.z"},     {"SCALAR_PI", "trigo_cst.w"},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decides whether a second digit after 'r' still belongs to the register number.
int highest_register(const EffectCompileContext* context) {
  if (context->hlsl) return 31;
  return context->model2x ? 16 : 11;
}

// An explicit register r<n>: marks it and returns its text with the prefix and selection.
char* resolve_explicit_register(EffectCompileContext* context, const char* body, int mode) {
  // The caller has already checked that body starts with 'r' and a digit, so body[1] needs no
  // test, and body[2] is at worst the terminator.
  int number = body[1] - '0';
  if (is_digit(body[2])) {
    // For r10 in model 1 this is 1*10+0 = 10, which is within 11 and so becomes the number.
    int two_digits = number * 10 + (body[2] - '0');
    if (two_digits <= highest_register(context)) number = two_digits;
  }
  const char* selection = "";
  // The selection keeps its dot, so the formats below can append it directly.
  if (std::strchr(body, '.') && !std::strchr(body, '[')) selection = std::strchr(body, '.');
  context->temp_used[number] = 1;
  // With a binding, registers 0 to 11 are marked as used but not held. Without one, or from 12
  // upwards, the register is held as well.
  if (!(number < 12 && context->binding)) context->temp_held[number] = 1;
  if (mode == FXC_PREFIX_NEGATE) return fxc_scratch_format(context, "-r%d%s", number, selection);
  if (mode == FXC_PREFIX_COMPLEMENT)
    return fxc_scratch_format(context, "1 - r%d%s", number, selection);
  // The prefix is already applied here, so fxc_resolve_operand returns this text without going
  // through fxc_prefix_operand.
  return fxc_scratch_format(context, "r%d%s", number, selection);
}

const char* reserved_mask_name(const EffectCompileContext* context, const char* base) {
  static const char* const model3[] = {"r29", "r30", "r31"};
  static const char* const assembly[] = {"r9", "r10", "r11"};
  const char* const* names = context->hlsl ? model3 : assembly;
  for (int i = 0; i < 3; i++) {
    if (std::strcmp(base, names[i]) == 0) return names[i];
  }
  return nullptr;
}

// The text of a known record, by its relative and binding forms.
char* record_text(EffectCompileContext* context, const EffectVariableRecord* record, bool local,
                  bool relative, const char* base, const char* selection) {
  if (!relative) return fxc_scratch_format(context, "%s%s", record->target, selection);
  if (local || !context->hlsl) {
    // target + 1 skips the register letter, so the target c12 gives c[12+a0.x].
    return fxc_scratch_format(context, "c[%s+a0.x]%s", record->target + 1, selection);
  }
  if (context->binding) return fxc_scratch_format(context, "%s[a0.x]%s", record->target, selection);
  // In HLSL the resolver has already built base with its index, as in bones[r3.x], so only the
  // selection is added.
  return fxc_scratch_format(context, "%s%s", base, selection);
}

// The length of an element name (bones2) without its element number.
int element_name_length(const char* name) {
  // Digits are dropped from the end only: bones12 gives 5, and a name made of digits alone gives
  // 0.
  int length = static_cast<int>(std::strlen(name));
  while (length > 0 && is_digit(name[length - 1])) length--;
  return length;
}

// A vertex constant of that name; for OpenGL and the CPU, whose arrays may be one symbol each,
// also element k of an array written as its element name (bones2), at the element's register.
bool find_vertex_constant(EffectCompileContext* context, const char* name, int* element) {
  *element = -1;
  // A symbol with the full name wins over an array element, so a constant really called bones2 is
  // never taken for bones[2]. The lookup leaves its register in last_lookup_index.
  if (fxc_find_constant(context, name)) return true;
  int length = element_name_length(name);
  // name[length] is 0 when there was no trailing number, and then there is no element to look for.
  if (context->api == 0 || length == 0 || name[length] == 0) return false;
  std::string array(name, static_cast<size_t>(length));
  if (!fxc_find_constant(context, array.c_str())) return false;
  int first = context->last_lookup_index;
  // The upper 16 bits of the type word hold the element count. An element number at or past it is
  // not part of the array, and the name is treated as not found.
  int count = context->vertex_type_words[first] >> 16;
  int k = std::atoi(name + length);
  if (k >= count) return false;
  *element = k;
  // Callers read the register from last_lookup_index, so it is moved from the array to the
  // element: an array at 10 with 4 registers per element puts element 2 at 10 + 2*4 = 18.
  context->last_lookup_index = first + k * context->last_lookup_register_count;
  return true;
}

// A name seen for the first time: decides what it stands for and records it.
char* resolve_new_name(EffectCompileContext* context, const char* base, bool relative,
                       const char* selection, int declaring) {
  EffectVariableRecord record = {};
  char name[FXC_LINE_LENGTH];
  fxc_copy_text(name, sizeof name, base);
  // The constant lookups need the bare name, while base keeps its bracketed index because that is
  // the name the record is stored under.
  if (char* bracket = std::strchr(name, '[')) *bracket = 0;
  bool found = false;
  int element = -1;
  // The order of these tests is the precedence: constants, then output names, then input names,
  // and only a name that matches none of them gets a temporary.
  if (!context->pixel_context && find_vertex_constant(context, name, &element)) {
    int reg = context->last_lookup_index;
    // The record keeps the plain register c<n>, and a0.x is added only to the returned text. Later
    // uses get theirs from record_text, according to whether they are relative.
    if (relative && !context->hlsl) {
      char target[32];
      std::snprintf(target, sizeof target, "c%d", reg);
      fxc_fill_name_record(&record, FXC_VAR_CONSTANT, target);
      fxc_append_record(&context->variables, base, &record);
      return fxc_scratch_format(context, "c[%d+a0.x]%s", reg, selection);
    }
    char target[FXC_VARIABLE_TARGET_LENGTH];
    // The element was found through its array's symbol, so the target is written as an index into
    // it: bones2 becomes bones[2].
    if (context->hlsl && element >= 0) {
      std::snprintf(target, sizeof target, "%.*s[%d]", element_name_length(name), name, element);
    } else if (context->hlsl) {
      fxc_copy_text(target, sizeof target, name);
    } else {
      std::snprintf(target, sizeof target, "c%d", reg);
    }
    fxc_fill_name_record(&record, FXC_VAR_CONSTANT, target);
    found = true;
  } else if (context->pixel_context && fxc_find_pixel_vector(context, name)) {
    char target[FXC_VARIABLE_TARGET_LENGTH];
    if (context->hlsl && element >= 0) {
      std::snprintf(target, sizeof target, "%.*s[%d]", element_name_length(name), name, element);
    } else if (context->hlsl) {
      fxc_copy_text(target, sizeof target, name);
    } else {
      std::snprintf(target, sizeof target, "c%d", context->last_lookup_index);
    }
    fxc_fill_name_record(&record, FXC_VAR_CONSTANT, target);
    found = true;
  } else if (const FxcRegisterAlias* alias = fxc_find_output_alias(context, base)) {
    fxc_fill_name_record(&record, FXC_VAR_OUTPUT, alias->target);
    found = true;
  } else if (const FxcRegisterAlias* input = fxc_find_input_alias(context, base)) {
    fxc_fill_name_record(&record, FXC_VAR_INPUT, input->target);
    found = true;
  }
  if (!found) {
    if (const char* reserved = reserved_mask_name(context, base)) {
      context->temp_used[std::atoi(reserved + 1)] = 1;
      fxc_fill_name_record(&record, FXC_VAR_TEMPORARY, reserved);
    } else {
      int reg;
      // Only names outside a binding count as declared variables, and they take their register
      // from the unreserved allocator.
      if (context->binding) {
        reg = fxc_alloc_temp(context);
      } else {
        reg = fxc_alloc_temp_unreserved(context);
        context->declared_variable_count++;
        // Outside a binding, HLSL output needs a name to be declared before it is used; a first
        // sighting in any other place marks the source as wrong.
        if (context->hlsl && !declaring) context->syntax_error = 1;
      }
      char target[16];
      std::snprintf(target, sizeof target, "r%d", reg);
      fxc_fill_name_record(&record, FXC_VAR_TEMPORARY, target);
    }
  }
  // The record's name field must hold the whole base, since later lookups compare against it and a
  // cut name would not match.
  if (std::strlen(base) >= sizeof record.name) fxc_refuse(context, base);
  EffectVariableRecord* stored = fxc_append_record(&context->variables, base, &record);
  return record_text(context, stored, false, relative, base, selection);
}

}  // namespace

namespace {

// Adds the ';' where the output form wants it and counts pixel instructions. Lines containing
// texld are left out of that count.
void emit_text(EffectLineList* list, EffectCompileContext* context, const char* line) {
  char text[FXC_LINE_LENGTH];
  bool fits = context->terminate_statements ? fxc_format(text, sizeof text, "%s;", line)
                                            : fxc_copy_text(text, sizeof text, line);
  if (!fits) fxc_refuse(context, "output line too long");
  if (context->pixel_context && !std::strstr(text, "texld")) context->pixel_instruction_count++;
  fxc_append_line(list, text);
}

}  // namespace

// OpenGL lines are respelled for their program; a CPU vertex line also becomes its records.
void fxc_emit_line(EffectLineList* list, EffectCompileContext* context, const char* line) {
  if (context->api == 1) {
    // One source line may become several, and each passes through emit_text, so each gets its own
    // terminator and is counted separately.
    EffectLineList lines;
    list_init(lines);
    if (!fxc_opengl_rewrite_line(context, line, &lines))
      fxc_refuse(context, "output line too long");
    for (EffectLine* text = fxc_first_line(&lines); text; text = text->next)
      emit_text(list, context, text->text);
    fxc_clear_lines(&lines);
    return;
  }
  // The CPU records are built from the line as it stands before emit_text adds the ';'.
  if (context->api == 2 && !context->pixel_context) fxc_append_cpu_line(context, line);
  emit_text(list, context, line);
}

void fxc_emit_format(EffectLineList* list, EffectCompileContext* context, const char* format, ...) {
  char line[FXC_LINE_LENGTH];
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a value equal to the buffer size
  // already means that the text was cut.
  if (written < 0 || written >= FXC_LINE_LENGTH) fxc_refuse(context, "output line too long");
  fxc_emit_line(list, context, line);
}

// Leaves the name field alone; fxc_append_record fills it when the record is stored.
void fxc_fill_name_record(EffectVariableRecord* record, int kind, const char* text) {
  record->kind = kind;
  fxc_copy_text(record->target, sizeof record->target, text);
  // This compares kinds by value, so the order of the FXC_VAR_ constants matters when one is
  // added.
  record->alias_mark = kind >= FXC_VAR_TEMPORARY ? 1 : 0;
}

char* fxc_prefix_operand(EffectCompileContext* context, int mode, const char* text) {
  if (mode == FXC_PREFIX_NEGATE) return fxc_scratch_format(context, "-%s", text);
  if (mode == FXC_PREFIX_COMPLEMENT) return fxc_scratch_format(context, "1-%s", text);
  return fxc_scratch_copy(context, text);
}

// Returns scratch text. On the way it may allocate a temporary, add a record and emit index code
// to output_list, so call it before emitting the instruction that uses the operand.
char* fxc_resolve_operand(EffectCompileContext* context, const char* operand, int declaring) {
  int mode = FXC_PREFIX_NONE;
  const char* body = operand;
  if (operand[0] == '-') {
    mode = FXC_PREFIX_NEGATE;
    body = operand + 1;
  } else if (operand[0] == '1' && operand[1] == '-') {
    mode = FXC_PREFIX_COMPLEMENT;
    body = operand + 2;
  }
  // The whole operand is returned with its sign, so mode plays no part here. Only a number with a
  // point and no suffix gains an 'f': -1.5 becomes -1.5f, while 2 stays 2.
  if (fxc_is_literal(operand) || (mode == FXC_PREFIX_NEGATE && fxc_is_literal(body))) {
    size_t length = std::strlen(operand);
    bool suffix = std::strchr(operand, '.') && !(length && operand[length - 1] == 'f');
    return fxc_scratch_format(context, "%s%s", operand, suffix ? "f" : "");
  }
  for (const NamedScalar& scalar : named_scalars) {
    if (std::strcmp(body, scalar.name) == 0) body = scalar.component;
  }
  if (body[0] == 'r' && is_digit(body[1])) return resolve_explicit_register(context, body, mode);

  // The name is cut and extended below, so the work is done on a copy and the caller's operand
  // stays intact.
  char* base = fxc_scratch_copy(context, body);
  char* selection = fxc_scratch(context);
  // With a bracket present, the first dot may belong to the index, as in bones[i.x].y, so the
  // selection is then taken from behind the last ']' instead.
  if (std::strchr(base, '.') && !std::strchr(base, '[')) {
    char* dot = std::strchr(base, '.');
    fxc_copy_text(selection, FXC_SCRATCH_LENGTH, dot);
    *dot = 0;
  }
  bool relative = false;
  if (char* bracket = std::strchr(base, '[')) {
    const char* inside = txt_inside_brackets(base);
    char index[FXC_SCRATCH_LENGTH];
    fxc_copy_text(index, sizeof index, inside ? inside : "");
    if (const char* close = std::strrchr(base, ']')) {
      if (const char* dot = std::strchr(close, '.'))
        fxc_copy_text(selection, FXC_SCRATCH_LENGTH, dot);
    }
    *bracket = 0;
    // A constant index is joined to the name, so bones[2] is looked up as bones2.
    if (index[0] && txt_is_all_digits(index)) {
      fxc_scratch_append(context, base, index);
    } else {
      int t = fxc_alloc_temp(context);
      char target[16];
      std::snprintf(target, sizeof target, context->hlsl ? "r%d.x" : "r%d", t);
      EffectLineList* output = context->output_list;
      const char* value = fxc_translate_expression(context, index, target, output);
      relative = true;
      // The temporary stays taken in this form, because the returned text may still name it as the
      // index.
      if (context->hlsl) {
        char* indexed = fxc_scratch_format(context, "%s[%s]", base, value);
        base = indexed;
      } else {
        fxc_emit_format(output, context, context->model2x ? "mova a0.x,%s" : "mov a0.x,%s", value);
        context->temp_taken[t] = 0;  // a0.x holds the index from here on
        // The name of element 0 resolves to the first register of the array, to which a0.x is then
        // added.
        fxc_scratch_append(context, base, "0");
      }
    }
  }
  char* result = nullptr;
  // Within a binding, its local variables hide recorded names of the same spelling.
  if (context->binding) {
    if (EffectVariableRecord* local = fxc_find_record(&context->local_variables, base)) {
      result = record_text(context, local, true, relative, base, selection);
    }
  }
  if (!result) {
    if (EffectVariableRecord* known = fxc_find_record(&context->variables, base)) {
      result = record_text(context, known, false, relative, base, selection);
    }
  }
  if (!result) result = resolve_new_name(context, base, relative, selection, declaring);
  return mode == FXC_PREFIX_NONE ? result : fxc_prefix_operand(context, mode, result);
}

EffectVariableRecord* fxc_append_record(EffectVariableList* list, const char* name,
                                        EffectVariableRecord* record) {
  fxc_copy_text(record->name, sizeof record->name, name);
  return fxc_append_variable(list, record);
}

EffectVariableRecord* fxc_find_record(const EffectVariableList* list, const char* name) {
  return fxc_find_variable(list, name);
}

// Strips the prefix and selection as the resolver does, but only asks the alias table: no record
// is added and no register allocated.
bool fxc_is_output_operand(EffectCompileContext* context, const char* operand) {
  const char* body = operand;
  if (body[0] == '-') {
    body++;
  } else if (body[0] == '1' && body[1] == '-') {
    body += 2;
  }
  char* name = fxc_scratch_copy(context, body);
  if (!std::strchr(name, '[')) {
    if (char* dot = std::strchr(name, '.')) *dot = 0;
  }
  return fxc_find_output_alias(context, name) != nullptr;
}

bool fxc_is_number_char(char c) { return is_digit(c) || c == '.'; }

// Empty text counts as a literal, and so does text such as 1-2, because '-' is accepted at every
// position. A lone 'f' does not, since the suffix is dropped only when something stands before it.
bool fxc_is_literal(const char* text) {
  size_t length = std::strlen(text);
  size_t end = length;
  if (length > 1 && text[length - 1] == 'f') end = length - 1;
  for (size_t i = 0; i < end; i++) {
    if (!fxc_is_number_char(text[i]) && text[i] != '-') return false;
  }
  return true;
}

// Tells whether the text is one operand rather than an expression. The leading '-' or '1-' is
// skipped first, so 1-x is simple, while x*y and bones[i+1] are not.
bool fxc_is_simple_operand(const char* text) {
  if (fxc_is_literal(text)) return true;
  const char* rest = text;
  if (rest[0] == '-') {
    rest++;
    if (fxc_is_literal(rest)) return true;
  } else if (rest[0] == '1' && rest[1] == '-') {
    rest += 2;
  }
  return std::strpbrk(rest, "+-*/|(^") == nullptr;
}

bool fxc_has_selection(const char* operand) { return txt_find_member_dot(operand) >= 0; }
