// The calls through imaging's imports table. Each entry left empty is a call that does nothing
// (an option then reads as absent), so pictures and fonts work without an engine; diagnostics go
// to the table's print entry.
#include "imaging/img_imports.h"

#include <cstdarg>

#include "platform/diagnostics.h"

int32_t img_engine_set_state(int32_t category, EngineContext* engine, int32_t value) {
  return img_imports.set_state ? img_imports.set_state(category, engine, value) : 0;
}

int32_t img_engine_option(EngineContext* engine, const char* name) {
  return img_imports.get_option ? img_imports.get_option(engine, name) : IMG_OPTION_ABSENT;
}

void img_engine_create_texture_at(EngineContext* engine, int32_t slot, int32_t width,
                                  int32_t height, const uint8_t* pixels, int32_t source_width,
                                  int32_t source_height, int32_t flags) {
  if (!img_imports.create_texture_at) return;
  img_imports.create_texture_at(engine, slot, width, height, pixels, source_width, source_height,
                                flags);
}

void img_engine_free_texture_slot(EngineContext* engine, int32_t slot) {
  if (img_imports.free_texture_slot) img_imports.free_texture_slot(engine, slot);
}

void img_engine_bind_texture(EngineContext* engine, int32_t slot) {
  if (img_imports.bind_texture) img_imports.bind_texture(engine, slot);
}

void img_engine_add_sprite(EngineContext* engine, float x, float y, float width, float height,
                           float u0, float v0, float u1, float v1, float r, float g, float b) {
  if (img_imports.add_sprite)
    img_imports.add_sprite(engine, x, y, width, height, u0, v0, u1, v1, r, g, b);
}

void img_engine_add_sprite_rgba(EngineContext* engine, float x, float y, float width, float height,
                                float u0, float v0, float u1, float v1, float r, float g, float b,
                                float a) {
  if (!img_imports.add_sprite_rgba) return;
  img_imports.add_sprite_rgba(engine, x, y, width, height, u0, v0, u1, v1, r, g, b, a);
}

void img_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(img_imports.print, format, arguments);
  va_end(arguments);
}
