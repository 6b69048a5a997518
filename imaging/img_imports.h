// What the picture and font code needs of the libraries above it: of the 3D engine, render
// states, the engine's named options, texture slots of its main texture manager and its sprite
// batch, which the engine fills when its context starts; and where its diagnostics go. Tests
// install their own. An empty engine entry does nothing (an option then reads as absent), so the
// fonts can be built and measured without one.
#pragma once

#include <cstdint>

struct EngineContext;

// The value an engine option reads as when it does not exist.
constexpr int32_t IMG_OPTION_ABSENT = -666;

struct ImgImports {
  // Sets a render state by category and value (the engine's state codes); 1 when recognised.
  int32_t (*set_state)(int32_t category, EngineContext* engine, int32_t value);
  // The value of a named engine option, IMG_OPTION_ABSENT when it does not exist.
  int32_t (*get_option)(EngineContext* engine, const char* name);
  // Creates the texture of a slot of the main texture manager from RGBA pixels of the source
  // size, resampled to the texture size (texture creation flags of the engine).
  void (*create_texture_at)(EngineContext* engine, int32_t slot, int32_t width, int32_t height,
                            const uint8_t* pixels, int32_t source_width, int32_t source_height,
                            int32_t flags);
  // Releases the texture of a slot of the main texture manager and empties the slot.
  void (*free_texture_slot)(EngineContext* engine, int32_t slot);
  // Binds a slot's texture to stage 0.
  void (*bind_texture)(EngineContext* engine, int32_t slot);
  // Queues a screen rectangle of the bound texture with an RGB colour (alpha 255) or an RGBA
  // colour; components 0 to 1.
  void (*add_sprite)(EngineContext* engine, float x, float y, float width, float height, float u0,
                     float v0, float u1, float v1, float r, float g, float b);
  void (*add_sprite_rgba)(EngineContext* engine, float x, float y, float width, float height,
                          float u0, float v0, float u1, float v1, float r, float g, float b,
                          float a);
  // One diagnostic line (an unreadable composition or font), without its line end; null drops it.
  void (*print)(const char* line);
};

// Defaults: every engine entry empty, diagnostics to the platform's sink.
extern ImgImports img_imports;
void img_reset_imports();

// The calls through the table, each doing nothing when its entry is empty.
int32_t img_engine_set_state(int32_t category, EngineContext* engine, int32_t value);
int32_t img_engine_option(EngineContext* engine, const char* name);
void img_engine_create_texture_at(EngineContext* engine, int32_t slot, int32_t width,
                                  int32_t height, const uint8_t* pixels, int32_t source_width,
                                  int32_t source_height, int32_t flags);
void img_engine_free_texture_slot(EngineContext* engine, int32_t slot);
void img_engine_bind_texture(EngineContext* engine, int32_t slot);
void img_engine_add_sprite(EngineContext* engine, float x, float y, float width, float height,
                           float u0, float v0, float u1, float v1, float r, float g, float b);
void img_engine_add_sprite_rgba(EngineContext* engine, float x, float y, float width, float height,
                                float u0, float v0, float u1, float v1, float r, float g, float b,
                                float a);
// Formats one diagnostic line and hands it to img_imports.print.
void img_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
