// Screen rectangles: the engine's two-dimensional items (glyphs, menu and overlay pictures,
// slides) drawn as textured rectangles of pre-transformed vertices, each at once as a fan of two
// triangles with whatever texture is bound to stage 0 and whatever states are set. The calls
// change no state but the vertex format.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "platform/d3d9.h"

constexpr DWORD LIB3D_SPRITE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The four corners of a rectangle, clockwise on screen from (x, y): (x, y), (x + width, y),
// (x + width, y + height), (x, y + height), with the texture coordinates of the top-left and
// bottom-right corners. Colour channels from 0 to 1 become trunc(value x 255) kept to 8 bits.
void lib3d_sprite_vertices(const EngineContext& context, SpriteVertex out[4], float x, float y,
                           float width, float height, float left_u, float top_v, float right_u,
                           float bottom_v, float red, float green, float blue, float alpha);
