// Screen rectangles: the engine's two-dimensional items (glyphs, menu and overlay pictures,
// slides) drawn as textured rectangles of pre-transformed vertices, each at once as a fan of two
// triangles with whatever texture is bound to stage 0 and whatever states are set. The calls
// change no state but the vertex format.
#pragma once

#include <cstdint>

#include "platform/d3d9.h"

struct EngineContext;

// A pre-transformed, coloured, textured vertex of 28 bytes.
struct SpriteVertex {
  float x, y;       // screen position in pixels
  float z;          // 0.01
  float rhw;        // 2 / (far plane + near plane) of the context's camera
  uint32_t colour;  // A << 24 | R << 16 | G << 8 | B
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 28);

constexpr DWORD LIB3D_SPRITE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The four corners of a rectangle, clockwise on screen from (x, y): (x, y), (x + width, y),
// (x + width, y + height), (x, y + height), with the texture coordinates of the top-left and
// bottom-right corners. Colour channels from 0 to 1 become trunc(value x 255) kept to 8 bits.
void lib3d_sprite_vertices(const EngineContext& context, SpriteVertex out[4], float x, float y,
                           float width, float height, float left_u, float top_v, float right_u,
                           float bottom_v, float red, float green, float blue, float alpha);

// Draws the rectangle at once, alpha 255.
void lib3d_add_sprite(EngineContext& context, float x, float y, float width, float height,
                      float left_u, float top_v, float right_u, float bottom_v, float red,
                      float green, float blue);
void lib3d_add_sprite_rgba(EngineContext& context, float x, float y, float width, float height,
                           float left_u, float top_v, float right_u, float bottom_v, float red,
                           float green, float blue, float alpha);
// Every rectangle is drawn when it is added, so nothing waits here; callers that end a run of
// sprites before changing states call it all the same.
void lib3d_flush_sprites(EngineContext& context);
