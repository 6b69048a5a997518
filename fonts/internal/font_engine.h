// The engine's calls the fonts make, gathered in one table: the render states around the glyphs,
// the options that size and address the page textures, the pages' textures by slot, binding a
// page and a glyph's sprite. Its entries are the engine's own calls (a font without an engine
// makes none); the fonts' tests put recorders in their place to see every page and sprite, which
// the device does not keep. Game thread only.
#pragma once

#include <cstdint>

#include "fonts/fonts.h"

struct FontEngineCalls {
  int32_t (*set_state)(int32_t category, EngineContext* engine, int32_t value);
  // LIB3D_OPTION_ABSENT for an option that does not exist.
  int32_t (*get_option)(EngineContext* engine, const char* name);
  void (*create_texture_at)(EngineContext* engine, int32_t slot, int32_t width, int32_t height,
                            const uint8_t* pixels, int32_t source_width, int32_t source_height,
                            int32_t flags);
  void (*free_texture)(EngineContext* engine, int32_t slot);
  void (*bind_texture)(EngineContext* engine, int32_t slot);
  void (*add_sprite)(EngineContext* engine, float x, float y, float width, float height, float u0,
                     float v0, float u1, float v1, float r, float g, float b);
  void (*add_sprite_rgba)(EngineContext* engine, float x, float y, float width, float height,
                          float u0, float v0, float u1, float v1, float r, float g, float b,
                          float a);
};

// The engine's calls, each doing nothing for a null engine (an option then reads as absent) and
// setting no state before the device exists.
int32_t font_engine_set_state(int32_t category, EngineContext* engine, int32_t value);
int32_t font_engine_get_option(EngineContext* engine, const char* name);
void font_engine_create_texture_at(EngineContext* engine, int32_t slot, int32_t width,
                                   int32_t height, const uint8_t* pixels, int32_t source_width,
                                   int32_t source_height, int32_t flags);
void font_engine_free_texture(EngineContext* engine, int32_t slot);
void font_engine_bind_texture(EngineContext* engine, int32_t slot);
void font_engine_add_sprite(EngineContext* engine, float x, float y, float width, float height,
                            float u0, float v0, float u1, float v1, float r, float g, float b);
void font_engine_add_sprite_rgba(EngineContext* engine, float x, float y, float width, float height,
                                 float u0, float v0, float u1, float v1, float r, float g, float b,
                                 float a);

// What the fonts call: the engine's calls above unless a test put its own in;
// font_reset_engine_calls (and font_reset_state) put them back.
extern FontEngineCalls font_engine_calls;
void font_reset_engine_calls();
