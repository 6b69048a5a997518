// Statement translation: a section body is walked twice (left-hand sides are declared first,
// then every statement is translated); temporaries are allocated per statement and released
// after it; operand texts live in rotating scratch strings restarted before each statement.
#pragma once

#include "effects/internal/compile_context.h"

constexpr int FXC_SCRATCH_COUNT = 2048;
constexpr int FXC_SCRATCH_LENGTH = 512;
// The scratch strings, handed out in turn from fxc_scratch_next.
extern char fxc_scratch_strings[FXC_SCRATCH_COUNT][FXC_SCRATCH_LENGTH];
extern int fxc_scratch_next;

void fxc_restart_scratch();
char* fxc_scratch(EffectCompileContext* context);
char* fxc_scratch_copy(EffectCompileContext* context, const char* text);
char* fxc_scratch_format(EffectCompileContext* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Appends to a scratch string in place; a text that would not fit refuses the description.
void fxc_scratch_append(EffectCompileContext* context, char* scratch, const char* suffix);

void fxc_translate_section(const char* section, EffectLineList* list,
                           EffectCompileContext* context);
void fxc_translate_statement(const char* statement, EffectLineList* list,
                             EffectCompileContext* context, int last_statement);
void fxc_declare_left_side(EffectCompileContext* context, const char* statement);

int fxc_alloc_temp(EffectCompileContext* context);
int fxc_alloc_temp_unreserved(EffectCompileContext* context);
void fxc_release_temps(EffectCompileContext* context);
void fxc_clear_variables(EffectCompileContext* context);

const FxcRegisterAlias* fxc_find_input_alias(const EffectCompileContext* context, const char* name);
const FxcRegisterAlias* fxc_find_output_alias(const EffectCompileContext* context,
                                              const char* name);
void fxc_add_alias(EffectCompileContext* context, FxcAliasTable* table, const char* script_name,
                   const char* target);

int fxc_split_additive(EffectCompileContext* context, const char* text, char** left, char** right);
int fxc_split_arguments(EffectCompileContext* context, const char* text, char** arguments,
                        int capacity);
int fxc_swizzle_length(const char* operand);
int fxc_component_count(const char* operand, const EffectCompileContext* context);
void fxc_match_swizzle(EffectCompileContext* context, char* operand, const char* reference);
void fxc_mask_like(EffectCompileContext* context, const char* reference, char* register_text);
void fxc_format_with_mask(EffectCompileContext* context, const char* source, char* output,
                          const char* operand);
void fxc_format_with_masks(EffectCompileContext* context, const char* source, char* output,
                           const char* first, const char* second);
// ".x", ".xy", ".xyz" for a selection of length 1 to 3, else "".
const char* fxc_mask_of_length(int length);
