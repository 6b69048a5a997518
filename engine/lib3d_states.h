// Render states: one call, lib3d_set_state, maps the engine's category and value codes onto
// device render, texture-stage and sampler states and materials, records settings in the option
// registry, and selects the render target (the back buffer or one of the render textures).
#pragma once

#include <cstdint>

struct EngineContext;

constexpr int32_t LIB3D_TARGET_BACK_BUFFER = 13;

enum Lib3dStateCategory : int32_t {
  LIB3D_STATE_DEPTH = 1,
  LIB3D_STATE_CULL = 4,
  LIB3D_STATE_STAGE0 = 5,
  LIB3D_STATE_BLEND = 6,
  LIB3D_STATE_TOGGLE = 7,
  LIB3D_STATE_RENDER_TEXTURES = 8,
  LIB3D_STATE_TARGET = 9,
  LIB3D_STATE_LIGHTING = 10,
  LIB3D_STATE_DEPTH_BIAS = 11,
  LIB3D_STATE_STENCIL = 12,
  LIB3D_STATE_DITHER = 13,
  LIB3D_STATE_STAGE1 = 14,
  LIB3D_STATE_SPECULAR = 15,
  LIB3D_STATE_SHADOWS = 17,
  LIB3D_STATE_ALPHA_TEST = 21,
  LIB3D_STATE_HW_VERTEX_PROCESSING = 22,
  LIB3D_STATE_MATERIAL = 23,
  LIB3D_STATE_TEXTURE_OFFSET_FIRST = 25,
  LIB3D_STATE_TEXTURE_OFFSET_SECOND = 26,
  LIB3D_STATE_PRESENT_INTERVAL = 28,
  LIB3D_STATE_CLIPPING = 31,
  LIB3D_STATE_AA_LINES = 32,
  LIB3D_STATE_SAMPLER_FILTER = 34,
  LIB3D_STATE_MIP_FILTER = 36,
  LIB3D_STATE_FILL_MODE = 37,
};

// Returns 1 when the category and value were recognised, 0 when nothing changed. A switch to a
// render texture that does not exist (render textures off, or index beyond the count) is refused.
int32_t lib3d_set_state(int32_t category, EngineContext& context, int32_t value);
// The renderer's technique choice; nothing to choose in this system.
void lib3d_select_techniques(EngineContext& context);
