// Symbol tables of a description's [DEFINES]: vertex constants by constant register, pixel
// constants in declaration order and the texture names. Searches compare whole names exactly
// and the last entry with a name wins; a hit leaves (index, register count) in the context.
#pragma once

#include "effects/internal/compile_context.h"

extern const int fxc_symbol_register_counts[4];

void fxc_add_vertex_constant(EffectCompileContext* context, int type, const char* name);
void fxc_add_vertex_constant_array(EffectCompileContext* context, int length, int type,
                                   const char* name);
int fxc_set_vertex_constant_value(EffectCompileContext* context, const char* name,
                                  const char* value_text);
const char* fxc_find_constant(EffectCompileContext* context, const char* name);

void fxc_add_pixel_constant(EffectCompileContext* context, const char* name);
void fxc_add_pixel_matrix(EffectCompileContext* context, const char* name);
const char* fxc_find_pixel_vector(EffectCompileContext* context, const char* name);
const char* fxc_find_pixel_matrix(EffectCompileContext* context, const char* name);
int fxc_set_pixel_vector_value(EffectCompileContext* context, const char* name,
                               const char* value_text);
int fxc_set_pixel_matrix_value(EffectCompileContext* context, const char* name,
                               const char* value_text);

// The names the driver uses for the same tables: vertex symbols and pixel constants.
void fxc_add_vertex_symbol(EffectCompileContext* context, int type, const char* name);
void fxc_add_vertex_array(EffectCompileContext* context, int count, int type, const char* name);
const char* fxc_find_vertex_symbol(EffectCompileContext* context, const char* name);
const char* fxc_find_pixel_constant(EffectCompileContext* context, const char* name);
int fxc_set_pixel_constant_value(const char* name, EffectCompileContext* context,
                                 const char* value_text);

void fxc_add_texture(EffectCompileContext* context, const char* name);
int fxc_find_texture(const EffectCompileContext* context, const char* name);
