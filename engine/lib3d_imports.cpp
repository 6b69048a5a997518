// Fills imaging's imports table with the engine's render states, options, texture slots and
// sprites. Every entry takes a null context or one without a device or textures as a call that
// does nothing, so fonts can be built before the device exists.
#include "engine/internal/lib3d_imports.h"

#include <cstdarg>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_sprite.h"
#include "engine/internal/lib3d_texmgr.h"
#include "imaging/imaging.h"
#include "platform/diagnostics.h"

namespace {

int32_t set_state(int32_t category, EngineContext* engine, int32_t value) {
  // States live in the device; before it exists there is nothing to set.
  return engine && engine->device ? lib3d_set_state(category, *engine, value) : 0;
}

int32_t get_option(EngineContext* engine, const char* name) {
  return engine ? lib3d_get_option(*engine, name) : LIB3D_OPTION_ABSENT;
}

void create_texture_at(EngineContext* engine, int32_t slot, int32_t width, int32_t height,
                       const uint8_t* pixels, int32_t source_width, int32_t source_height,
                       int32_t flags) {
  if (engine && engine->textures)
    lib3d_texmgr_create_at(*engine->textures, slot, width, height, pixels, source_width,
                           source_height, flags);
}

void free_texture_slot(EngineContext* engine, int32_t slot) {
  if (engine && engine->textures) lib3d_texmgr_free_slot(slot, *engine->textures);
}

void bind_texture(EngineContext* engine, int32_t slot) {
  if (engine) lib3d_bind_texture(*engine, slot);
}

void add_sprite(EngineContext* engine, float x, float y, float width, float height, float u0,
                float v0, float u1, float v1, float r, float g, float b) {
  if (engine) lib3d_add_sprite(*engine, x, y, width, height, u0, v0, u1, v1, r, g, b);
}

void add_sprite_rgba(EngineContext* engine, float x, float y, float width, float height, float u0,
                     float v0, float u1, float v1, float r, float g, float b, float a) {
  if (engine) lib3d_add_sprite_rgba(*engine, x, y, width, height, u0, v0, u1, v1, r, g, b, a);
}

}  // namespace

void lib3d_fill_imaging_imports() {
  img_imports.set_state = set_state;
  img_imports.get_option = get_option;
  img_imports.create_texture_at = create_texture_at;
  img_imports.free_texture_slot = free_texture_slot;
  img_imports.bind_texture = bind_texture;
  img_imports.add_sprite = add_sprite;
  img_imports.add_sprite_rgba = add_sprite_rgba;
}

void lib3d_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(lib3d_imports.print, format, arguments);
  va_end(arguments);
}
