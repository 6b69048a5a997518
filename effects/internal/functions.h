// User functions and macros of a description: [FUNCTIONS], [PSFUNCTIONS] and [MACROS] are split
// into EffectFunction records with their signatures (return type, parameter types and names),
// and a call finds the function it names.
#pragma once

#include "effects/internal/compile_context.h"

int fxc_split_vertex_functions(EffectCompileContext* context, const char* text);
int fxc_split_pixel_functions(EffectCompileContext* context, const char* text);
int fxc_split_function_blocks(EffectCompileContext* context, const char* text);

int fxc_parse_type_name(const char* text);
void fxc_parse_return_type(EffectFunction* record, char* header);
bool fxc_parse_parameter_types(EffectFunction* record, char* parameters);

int fxc_find_vertex_function(const char* call, const EffectCompileContext* context);
int fxc_find_pixel_function(const char* call, const EffectCompileContext* context);
EffectFunction* fxc_find_macro(const char* call, const EffectCompileContext* context);

// The width (1 to 4) of a parameter or return type code; inout codes count as their type.
int fxc_type_width(int type_code);
