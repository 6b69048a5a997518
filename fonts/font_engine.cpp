// The engine's calls as the fonts make them: a font whose engine is null builds and measures
// without one, and states wait for the device.
#include "fonts/internal/font_engine.h"

int32_t font_engine_set_state(int32_t category, EngineContext* engine, int32_t value) {
  // States live in the device; before it exists there is nothing to set.
  return engine && lib3d_has_device() ? lib3d_set_state(category, *engine, value) : 0;
}

int32_t font_engine_get_option(EngineContext* engine, const char* name) {
  return engine ? lib3d_get_option(*engine, name) : LIB3D_OPTION_ABSENT;
}

void font_engine_create_texture_at(EngineContext* engine, int32_t slot, int32_t width,
                                   int32_t height, const uint8_t* pixels, int32_t source_width,
                                   int32_t source_height, int32_t flags) {
  if (engine)
    lib3d_create_texture_at(slot, width, height, pixels, source_width, source_height, flags);
}

void font_engine_free_texture(EngineContext* engine, int32_t slot) {
  if (engine) lib3d_free_texture(slot);
}

void font_engine_bind_texture(EngineContext* engine, int32_t slot) {
  if (engine) lib3d_bind_texture(*engine, slot);
}

void font_engine_add_sprite(EngineContext* engine, float x, float y, float width, float height,
                            float u0, float v0, float u1, float v1, float r, float g, float b) {
  if (engine) lib3d_add_sprite(*engine, x, y, width, height, u0, v0, u1, v1, r, g, b);
}

void font_engine_add_sprite_rgba(EngineContext* engine, float x, float y, float width, float height,
                                 float u0, float v0, float u1, float v1, float r, float g, float b,
                                 float a) {
  if (engine) lib3d_add_sprite_rgba(*engine, x, y, width, height, u0, v0, u1, v1, r, g, b, a);
}
