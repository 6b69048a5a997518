// Operand resolution: every name a statement uses (variable, declared constant, register
// alias, explicit register, literal, named scalar) becomes the text the target program writes,
// and a name seen for the first time is given its register. Lines reach the output lists
// through fxc_emit_line. Results are scratch strings valid until the next statement.
#pragma once

#include "effects/internal/compile_context.h"

enum FxcPrefixMode { FXC_PREFIX_NONE = 0, FXC_PREFIX_NEGATE = 1, FXC_PREFIX_COMPLEMENT = 2 };

void fxc_emit_line(EffectLineList* list, EffectCompileContext* context, const char* line);
void fxc_emit_format(EffectLineList* list, EffectCompileContext* context, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

char* fxc_resolve_operand(EffectCompileContext* context, const char* operand, int declaring);
char* fxc_prefix_operand(EffectCompileContext* context, int mode, const char* text);
void fxc_fill_name_record(EffectVariableRecord* record, int kind, const char* text);

// The resolver's record list: a record appended at the tail under its name key, and the first
// record from the head whose key equals a name exactly.
EffectVariableRecord* fxc_append_record(EffectVariableList* list, const char* name,
                                        EffectVariableRecord* record);
EffectVariableRecord* fxc_find_record(const EffectVariableList* list, const char* name);

bool fxc_is_output_operand(EffectCompileContext* context, const char* operand);
bool fxc_is_number_char(char c);
bool fxc_is_literal(const char* text);
bool fxc_is_simple_operand(const char* text);
bool fxc_has_selection(const char* operand);
