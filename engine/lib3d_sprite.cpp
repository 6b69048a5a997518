// Screen rectangles drawn at once as two pre-transformed triangles with whatever texture and
// states are set; only the vertex format is changed. Nothing is batched, so the flush has
// nothing to do.
#include "engine/internal/lib3d_sprite.h"

#include "engine/internal/lib3d_context.h"
#include "platform/numeric.h"

namespace {

// The product is cut to a whole number, so 0.5 gives 127 and 1.0 gives 255. Only the low 8 bits
// are kept, so a value above 1 wraps instead of saturating: 1.01 gives 257, which becomes 1.
uint32_t channel(float value) {
  return static_cast<uint32_t>(plat_float_to_int(value * 255.0f)) & 0xFF;
}

}  // namespace

void lib3d_sprite_vertices(const EngineContext& context, SpriteVertex out[4], float x, float y,
                           float width, float height, float left_u, float top_v, float right_u,
                           float bottom_v, float red, float green, float blue, float alpha) {
  const float x1 = x + width, y1 = y + height;
  // All four corners share one rhw, so the texture is interpolated evenly across the rectangle.
  // With planes at 1 and 999 it is 0.002.
  const float rhw = 2.0f / (context.camera.far_plane + context.camera.near_plane);
  const uint32_t colour =
      channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
  // The corners follow the outline, as the fan needs: its triangles are 0, 1, 2 and 0, 2, 3.
  // Swapping two of them would fold the rectangle.
  out[0] = {x, y, 0.01f, rhw, colour, left_u, top_v};
  out[1] = {x1, y, 0.01f, rhw, colour, right_u, top_v};
  out[2] = {x1, y1, 0.01f, rhw, colour, right_u, bottom_v};
  out[3] = {x, y1, 0.01f, rhw, colour, left_u, bottom_v};
}

void lib3d_add_sprite(EngineContext& context, float x, float y, float width, float height,
                      float left_u, float top_v, float right_u, float bottom_v, float red,
                      float green, float blue) {
  lib3d_add_sprite_rgba(context, x, y, width, height, left_u, top_v, right_u, bottom_v, red, green,
                        blue, 1.0f);
}

void lib3d_add_sprite_rgba(EngineContext& context, float x, float y, float width, float height,
                           float left_u, float top_v, float right_u, float bottom_v, float red,
                           float green, float blue, float alpha) {
  if (!context.device) return;
  SpriteVertex vertices[4];
  lib3d_sprite_vertices(context, vertices, x, y, width, height, left_u, top_v, right_u, bottom_v,
                        red, green, blue, alpha);
  context.device->SetFVF(LIB3D_SPRITE_FVF);
  // The vertices are read before the call returns, so a local array is enough. Direct3D leaves
  // stream 0 unset afterwards, so a later draw from a vertex buffer has to set its stream again.
  context.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SpriteVertex));
}

void lib3d_flush_sprites(EngineContext&) {}
