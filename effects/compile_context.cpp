// Construction, reset and teardown of the translation context.
#include "effects/internal/compile_context.h"

#include <cstdlib>
#include <cstring>

#include "effects/internal/statements.h"
#include "effects/internal/targets.h"

namespace {

// Walks the context's line lists for init, reset and teardown alike, so a list added to the
// context but not listed here would miss list_init and keep its lines through a reset. The macros
// list stays out because its entries are released by fxc_clear_function_records, not by
// fxc_clear_lines.
template <typename Visit>
void for_each_line_list(EffectCompileContext* context, Visit visit) {
  visit(&context->effect_lines);
  for (int pass = 0; pass < FXC_MAX_PASSES; pass++) {
    visit(&context->pass_vertex_function[pass]);
    visit(&context->pass_vertex_user_functions[pass]);
    visit(&context->pass_pixel_function[pass]);
    visit(&context->pass_pixel_user_functions[pass]);
    visit(&context->pass_states[pass]);
  }
  visit(&context->hlsl_globals);
  visit(&context->function_scratch);
  visit(&context->hlsl_structs);
  visit(&context->hlsl_declarations);
  for (int pass = 0; pass < FXC_MAX_PASSES; pass++) {
    visit(&context->gl_vertex_code[pass]);
    visit(&context->gl_pixel_code[pass]);
    visit(&context->gl_temporaries[pass]);
  }
  visit(&context->gl_declarations);
  visit(&context->gl_pixel_declarations);
  visit(&context->gl_functions);
  visit(&context->gl_pixel_functions);
}

// True when any of the slots holds a text. One pass with no branch of its own (the fuzz build
// leaves it without coverage callbacks, see fuzz/coverage_ignore.txt): most slot tables of a
// context are empty, and a reset or a teardown then costs one look at each table, not a test and
// a traced comparison a slot.
__attribute__((noinline)) bool fxc_any_slot_set(char* const* slots, int count) {
  uintptr_t any = 0;
  for (int i = 0; i < count; i++) any |= reinterpret_cast<uintptr_t>(slots[i]);
  return any != 0;
}

// Empty slots are skipped: a reset then makes no free calls for them, which cost a stack
// capture each under the address sanitizer.
template <int Count>
void release_texts(char* (&slots)[Count]) {
  if (!fxc_any_slot_set(slots, Count)) return;
  for (char*& text : slots) {
    if (!text) continue;
    std::free(text);
    // Nulling the slot lets a reset be followed by another reset or a teardown without freeing the
    // same text twice.
    text = nullptr;
  }
}

// Besides the texts, the type words, kinds and counts that describe them go back to zero, so no
// count still covers a released slot. Reset and teardown share this, and a second call finds
// nothing left to free.
void release_symbol_texts(EffectCompileContext* context) {
  release_texts(context->vertex_symbol_names);
  release_texts(context->vertex_value_texts);
  std::memset(context->vertex_type_words, 0, sizeof context->vertex_type_words);
  release_texts(context->pixel_constant_names);
  release_texts(context->pixel_constant_values);
  std::memset(context->pixel_constant_kinds, 0, sizeof context->pixel_constant_kinds);
  release_texts(context->texture_names);
  for (auto& program : context->function_header_texts) {
    for (auto& pass : program) release_texts(pass);
  }
  context->vertex_register_count = 0;
  context->pixel_constant_count = 0;
  context->texture_count = 0;
}

// The sizeof of each member covers its whole table only while the member is an array; turned into
// a pointer, it would clear just the first few bytes.
void clear_line_tables(EffectCompileContext* context) {
  std::memset(context->vertex_function_lines, 0, sizeof context->vertex_function_lines);
  std::memset(context->pixel_function_lines, 0, sizeof context->pixel_function_lines);
  std::memset(context->pass_function_lines, 0, sizeof context->pass_function_lines);
  std::memset(context->pass_vertex_function_count, 0, sizeof context->pass_vertex_function_count);
  std::memset(context->pass_pixel_function_count, 0, sizeof context->pass_pixel_function_count);
}

}  // namespace

// Expects raw memory or a context that owns nothing: the memset overwrites pointers without
// freeing them. It also leaves both function tables null with capacity 0, which the loops in
// fxc_reset_context rely on.
void fxc_init_context(EffectCompileContext* context) {
  std::memset(static_cast<void*>(context), 0, sizeof *context);
  // Has to follow the memset, which would wipe whatever list_init sets up.
  for_each_line_list(context, [](EffectLineList* list) { list_init(*list); });
  list_init(context->macros);
  context->flow_control = 1;
  context->last_lookup_index = 0;
}

// Readies a used context for another description. The vertex and pixel function tables stay
// allocated at their capacity, and only their names and counts are cleared.
void fxc_reset_context(EffectCompileContext* context) {
  context->syntax_error = 0;
  context->modifier_error = 0;
  context->colour_or_depth = 0;
  context->vertex_function_count = 0;
  context->pixel_function_count = 0;
  // Runs to the capacity, not to the count just zeroed, so names left anywhere in the table are
  // blanked. A capacity of 0 keeps the null table untouched.
  for (int i = 0; i < context->vertex_function_capacity; i++)
    context->vertex_functions[i].name[0] = 0;
  for (int i = 0; i < context->pixel_function_capacity; i++)
    context->pixel_functions[i].name[0] = 0;
  clear_line_tables(context);
  fxc_clear_variables(context);
  fxc_clear_variables_list(&context->local_variables);
  for_each_line_list(context, [](EffectLineList* list) { fxc_clear_lines(list); });
  fxc_clear_function_records(&context->macros);
  context->input_aliases.count = 0;
  context->output_aliases.count = 0;
  context->function_aliases.count = 0;
  context->declared_variable_count = 0;
  // These slots lie outside the context, so resetting one context clears them for whatever else
  // uses them.
  fxc_reset_state_values(&fxc_state_slots);
  for (RenderStateSet& block : context->state_blocks) fxc_reset_state_values(&block);
  release_symbol_texts(context);
  fxc_free_cpu_programs(context);
  context->failing_statement[0] = 0;
  context->render_state_error_text[0] = 0;
  // The value -1 comes from the reset alone; fxc_init_context leaves this field at 0.
  context->render_state_error_line = -1;
  context->error_line = 0;
}

// Releases what the context owns, not the context itself, which remains the caller's.
void fxc_free_context(EffectCompileContext* context) {
  std::free(context->vertex_functions);
  std::free(context->pixel_functions);
  // Pointers and capacities are cleared together because a reset indexes the tables up to their
  // capacity.
  context->vertex_functions = context->pixel_functions = nullptr;
  context->vertex_function_capacity = context->pixel_function_capacity = 0;
  context->vertex_function_count = context->pixel_function_count = 0;
  release_symbol_texts(context);
  fxc_free_cpu_programs(context);
  fxc_clear_function_records(&context->macros);
  fxc_clear_variables_list(&context->variables);
  fxc_clear_variables_list(&context->local_variables);
  for_each_line_list(context, [](EffectLineList* list) { fxc_clear_lines(list); });
}

// Keeps the text of the first failure: refusing "a" and then "b" leaves "a", since the first call
// sets syntax_error. An earlier modifier error or an active statement also preserves the text
// already there, but syntax_error is set in every case.
void fxc_refuse(EffectCompileContext* context, const char* what) {
  if (!context->syntax_error && !context->modifier_error && !context->statement_active) {
    fxc_copy_text(context->failing_statement, FXC_STATEMENT_TEXT_LENGTH, what);
  }
  context->syntax_error = 1;
}
