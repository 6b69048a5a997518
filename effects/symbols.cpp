// Vertex constant, pixel constant and texture tables. Every table is fixed; a declaration
// past its end refuses the description instead of writing outside the table.
#include "effects/internal/symbols.h"

#include <cstdlib>
#include <cstring>

// Registers taken by one element, indexed by type: none for type 0, four for type 1, one each for
// types 2 and 3.
const int fxc_symbol_register_counts[4] = {0, 4, 1, 1};

namespace {

int register_count_of(int type) {
  return type >= 0 && type < 4 ? fxc_symbol_register_counts[type] : 0;
}

// A symbol is stored at its first register and the count moves past the rest. Starting from 0, a
// type 1 symbol sits at 0 and the next symbol at 4, so an index in these arrays is a register
// number.
void add_vertex_symbol(EffectCompileContext* context, int type_word, int registers,
                       const char* name) {
  int first = context->vertex_register_count;
  // The second test catches symbols that take no registers: at a full table the sum alone would
  // let them through and first would lie outside the arrays.
  if (first + registers > FXC_CONSTANT_REGISTERS || first >= FXC_CONSTANT_REGISTERS) {
    fxc_refuse(context, "too many vertex constants");
    return;
  }
  // A symbol without registers leaves the count where it was, so the next one takes the same slot;
  // the name it replaces is released here.
  std::free(context->vertex_symbol_names[first]);
  context->vertex_symbol_names[first] = fxc_duplicate(name);
  context->vertex_type_words[first] = type_word;
  context->vertex_register_count = first + registers;
}

// Each constant takes one slot, matrices included, so these indices count constants and not
// registers.
void add_pixel_symbol(EffectCompileContext* context, int kind, const char* name) {
  int index = context->pixel_constant_count;
  if (index >= FXC_PIXEL_CONSTANTS) {
    fxc_refuse(context, "too many pixel constants");
    return;
  }
  context->pixel_constant_names[index] = fxc_duplicate(name);
  context->pixel_constant_kinds[index] = static_cast<uint8_t>(kind);
  context->pixel_constant_count = index + 1;
}

// The last match wins. The index and register count are recorded on a hit, and a miss leaves the
// values of the previous lookup. The count comes from the caller; the stored kind is not
// consulted.
const char* find_pixel(EffectCompileContext* context, const char* name, int register_count) {
  const char* found = nullptr;
  for (int i = 0; i < context->pixel_constant_count; i++) {
    const char* entry = context->pixel_constant_names[i];
    if (entry && std::strcmp(entry, name) == 0) {
      found = entry;
      context->last_lookup_index = i;
      context->last_lookup_register_count = register_count;
    }
  }
  return found;
}

// The old text is freed before the new one is duplicated, so text must not point at the slot's own
// string.
void store_text(char*& slot, const char* text) {
  std::free(slot);
  slot = fxc_duplicate(text);
}

}  // namespace

void fxc_add_vertex_constant(EffectCompileContext* context, int type, const char* name) {
  add_vertex_symbol(context, type, register_count_of(type), name);
}

void fxc_add_vertex_constant_array(EffectCompileContext* context, int length, int type,
                                   const char* name) {
  // The length is checked before it is multiplied or packed below.
  if (length < 0 || length > FXC_CONSTANT_REGISTERS) {
    fxc_refuse(context, "too many vertex constants");
    return;
  }
  // The type word holds the length in its upper half and the type in its lower half: three
  // elements of type 1 give 3 * 65536 + 1 = 196609 and take 12 registers.
  add_vertex_symbol(context, length * 65536 + type, length * register_count_of(type), name);
}

// The last entry with the name wins. For an array the recorded count is that of one element,
// because the length is masked off the type word.
const char* fxc_find_constant(EffectCompileContext* context, const char* name) {
  // Symbols are only ever added at the register count, so no name lies beyond it.
  const char* found = nullptr;
  for (int r = 0; r < context->vertex_register_count; r++) {
    const char* entry = context->vertex_symbol_names[r];
    if (entry && std::strcmp(entry, name) == 0) {
      found = entry;
      context->last_lookup_index = r;
      context->last_lookup_register_count =
          register_count_of(context->vertex_type_words[r] & 0xFFFF);
    }
  }
  return found;
}

int fxc_set_vertex_constant_value(EffectCompileContext* context, const char* name,
                                  const char* value_text) {
  if (fxc_find_constant(context, name)) {
    // The lookup has just recorded the symbol's first register, so the value lands beside its
    // name; another lookup in between would redirect it.
    store_text(context->vertex_value_texts[context->last_lookup_index], value_text);
  }
  return context->last_lookup_index;
}

void fxc_add_pixel_constant(EffectCompileContext* context, const char* name) {
  add_pixel_symbol(context, 1, name);
}

void fxc_add_pixel_matrix(EffectCompileContext* context, const char* name) {
  add_pixel_symbol(context, 4, name);
}

const char* fxc_find_pixel_vector(EffectCompileContext* context, const char* name) {
  return find_pixel(context, name, 1);
}

const char* fxc_find_pixel_matrix(EffectCompileContext* context, const char* name) {
  return find_pixel(context, name, 4);
}

int fxc_set_pixel_vector_value(EffectCompileContext* context, const char* name,
                               const char* value_text) {
  if (fxc_find_pixel_vector(context, name)) {
    store_text(context->pixel_constant_values[context->last_lookup_index], value_text);
  }
  return context->last_lookup_index;
}

int fxc_set_pixel_matrix_value(EffectCompileContext* context, const char* name,
                               const char* value_text) {
  if (fxc_find_pixel_matrix(context, name)) {
    store_text(context->pixel_constant_values[context->last_lookup_index], value_text);
  }
  return context->last_lookup_index;
}

void fxc_add_vertex_symbol(EffectCompileContext* context, int type, const char* name) {
  fxc_add_vertex_constant(context, type, name);
}

void fxc_add_vertex_array(EffectCompileContext* context, int count, int type, const char* name) {
  fxc_add_vertex_constant_array(context, count, type, name);
}

const char* fxc_find_vertex_symbol(EffectCompileContext* context, const char* name) {
  return fxc_find_constant(context, name);
}

const char* fxc_find_pixel_constant(EffectCompileContext* context, const char* name) {
  return fxc_find_pixel_vector(context, name);
}

// Takes the name before the context, unlike the other setters.
int fxc_set_pixel_constant_value(const char* name, EffectCompileContext* context,
                                 const char* value_text) {
  return fxc_set_pixel_vector_value(context, name, value_text);
}

void fxc_add_texture(EffectCompileContext* context, const char* name) {
  if (context->texture_count >= FXC_STAGE_COUNT) {
    fxc_refuse(context, "too many textures");
    return;
  }
  context->texture_names[context->texture_count++] = fxc_duplicate(name);
}

// Returns the first match, where the constant lookups return the last, and -1 when the name is
// unknown.
int fxc_find_texture(const EffectCompileContext* context, const char* name) {
  for (int i = 0; i < context->texture_count; i++) {
    if (std::strcmp(context->texture_names[i], name) == 0) return i;
  }
  return -1;
}
