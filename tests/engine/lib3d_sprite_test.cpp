// Screen rectangles: their vertices, that drawing one changes only the vertex format, and on
// the headless GL device the pixels a rectangle covers and the texels of every texture format
// (with the ordered dither) as they reach the screen.
#include "engine/internal/lib3d_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_texmgr.h"
#include "platform/d3d9_hooks.h"
#include "tests/engine/engine_fixture.h"

namespace {

class SpriteTest : public EngineFixture {
 protected:
  void start(D3D9BackendKind backend, int32_t width, int32_t height) {
    start_engine(backend, width, height);
  }

  // A frame with the depth test on and untextured, flat-coloured sprites.
  void begin_untextured_frame() {
    ASSERT_TRUE(lib3d_begin_frame(c));
    lib3d_clear(c);
    lib3d_set_state(LIB3D_STATE_STAGE0, c, 0);
  }
};

TEST_F(SpriteTest, VerticesRunClockwiseWithTheCameraRhwAndTruncatedColour) {
  start(D3D9_BACKEND_NULL, 16, 16);
  c.camera.near_plane = 0.1f;
  c.camera.far_plane = 3000.0f;
  SpriteVertex v[4];
  lib3d_sprite_vertices(c, v, 10, 20, 30, 40, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f);
  const float rhw = 2.0f / 3000.1f;
  const SpriteVertex expected[4] = {{10, 20, 0.01f, rhw, 0xFFFF7F00, 0.25f, 0.5f},
                                    {40, 20, 0.01f, rhw, 0xFFFF7F00, 0.75f, 0.5f},
                                    {40, 60, 0.01f, rhw, 0xFFFF7F00, 0.75f, 1.0f},
                                    {10, 60, 0.01f, rhw, 0xFFFF7F00, 0.25f, 1.0f}};
  EXPECT_EQ(std::memcmp(v, expected, sizeof expected), 0);
  // The colour's channels keep their low 8 bits: 1.5 x 255 = 382 gives 126.
  lib3d_sprite_vertices(c, v, 10, 20, -30, 40, 0, 0, 1, 1, 0.0f, 0.0f, 1.5f, 0.25f);
  EXPECT_EQ(v[0].colour, 0x3F00007Eu);
  EXPECT_EQ(v[1].x, -20.0f);  // a negative width mirrors the rectangle
}

TEST_F(SpriteTest, DrawingARectangleChangesOnlyTheVertexFormat) {
  start(D3D9_BACKEND_NULL, 16, 16);
  ASSERT_TRUE(lib3d_begin_frame(c));
  c.device->SetFVF(D3DFVF_XYZ);
  D3D9DeviceState before;
  std::memcpy(&before, d3d9_device_state(c.device), sizeof before);
  const uint64_t draws = d3d9_draw_count(c.device);
  lib3d_add_sprite(c, 1, 2, 3, 4, 0, 0, 1, 1, 1, 1, 1);
  lib3d_add_sprite_rgba(c, 1, 2, 3, 4, 0, 0, 1, 1, 1, 1, 1, 0.5f);
  lib3d_flush_sprites(c);
  EXPECT_EQ(d3d9_draw_count(c.device), draws + 2);
  before.fvf = LIB3D_SPRITE_FVF;
  EXPECT_EQ(std::memcmp(&before, d3d9_device_state(c.device), sizeof before), 0);
  lib3d_end_frame(c);
}

TEST_F(SpriteTest, ARectangleCoversExactlyItsPixelsAndAMirroredOneIsCulled) {
  start(D3D9_BACKEND_HEADLESS_GL, 12, 10);
  begin_untextured_frame();
  lib3d_add_sprite(c, 2, 3, 5, 4, 0, 0, 1, 1, 1.0f, 0.0f, 0.0f);
  // Mirrored, it winds the other way and counter-clockwise culling drops it.
  lib3d_add_sprite(c, 11, 0, -3, 2, 0, 0, 1, 1, 0.0f, 1.0f, 0.0f);
  lib3d_end_frame(c);
  std::vector<uint32_t> pixels = screen();
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
      EXPECT_EQ(pixels[static_cast<size_t>(y * c.width + x)], inside ? 0xFF0000u : 0u)
          << x << "," << y;
    }
  }

  begin_untextured_frame();
  lib3d_set_state(LIB3D_STATE_CULL, c, 0);
  lib3d_add_sprite_rgba(c, 11, 0, -3, 2, 0, 0, 1, 1, 0.0f, 1.0f, 0.0f, 1.0f);
  lib3d_end_frame(c);
  pixels = screen();
  EXPECT_EQ(pixels[0 * 12 + 8], 0x00FF00u);
  EXPECT_EQ(pixels[1 * 12 + 10], 0x00FF00u);
  EXPECT_EQ(pixels[0 * 12 + 7], 0u);
  EXPECT_EQ(pixels[2 * 12 + 9], 0u);
}

// A 4 x 4 texture of every format drawn texel for texel: each texel reaches the screen as its
// format's bits widened back to 8 (within one step of rounding).
TEST_F(SpriteTest, EveryTextureFormatAndTheDitherReachTheScreen) {
  start(D3D9_BACKEND_HEADLESS_GL, 4, 4);
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (int i = 0; i < 16; ++i) {
    uint8_t* p = &pixels[static_cast<size_t>(i) * 4];
    p[0] = static_cast<uint8_t>(16 * i + 3), p[1] = static_cast<uint8_t>(255 - 13 * i);
    p[2] = static_cast<uint8_t>(0x13 + 4 * i), p[3] = 255;
  }
  struct Case {
    const char* name;
    int32_t option_w, flags;
    D3DFORMAT refused;
    int red_bits, green_bits, blue_bits;
  };
  const Case cases[] = {
      {"R5G6B5", 0, 0, D3DFMT_UNKNOWN, 5, 6, 5},
      {"R5G6B5 dithered", 0, LIB3D_TEX_DITHER, D3DFMT_UNKNOWN, 5, 6, 5},
      {"X1R5G5B5", 0, 0, D3DFMT_R5G6B5, 5, 5, 5},
      {"A4R4G4B4", 0, LIB3D_TEX_ALPHA | LIB3D_TEX_DITHER, D3DFMT_UNKNOWN, 4, 4, 4},
      {"X8R8G8B8", 1, 0, D3DFMT_UNKNOWN, 8, 8, 8},
      {"A8R8G8B8", 1, LIB3D_TEX_ALPHA, D3DFMT_UNKNOWN, 8, 8, 8},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    lib3d_option_ref(c, "W") = test.option_w;
    if (test.refused != D3DFMT_UNKNOWN) d3d9_hook_refuse_format(test.refused, true);
    ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 1, 4, 4, pixels.data(), 4, 4, test.flags), 1);
    if (test.refused != D3DFMT_UNKNOWN) d3d9_hook_refuse_format(test.refused, false);
    ASSERT_NE(c.textures->slots[1]->texture, nullptr);

    ASSERT_TRUE(lib3d_begin_frame(c));
    lib3d_clear(c);
    lib3d_bind_texture(c, 1);
    c.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    c.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // Shifted by half a pixel so that every pixel centre samples one texel centre.
    lib3d_add_sprite(c, -0.5f, -0.5f, 4, 4, 0, 0, 1, 1, 1, 1, 1);
    lib3d_end_frame(c);
    const std::vector<uint32_t> shown = screen();

    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        uint8_t texel[4];
        std::memcpy(texel, &pixels[static_cast<size_t>(y * 4 + x) * 4], 4);
        if (test.flags & LIB3D_TEX_DITHER) lib3d_texmgr_dither_pixel(texel, x, y);
        auto widened = [](uint8_t value, int bits) {
          const int top = (1 << bits) - 1;
          return static_cast<int>(std::lround((value >> (8 - bits)) * 255.0 / top));
        };
        const uint32_t got = shown[static_cast<size_t>(y * 4 + x)];
        EXPECT_NEAR(static_cast<int>(got >> 16), widened(texel[0], test.red_bits), 1)
            << x << "," << y;
        EXPECT_NEAR(static_cast<int>(got >> 8 & 0xFF), widened(texel[1], test.green_bits), 1)
            << x << "," << y;
        EXPECT_NEAR(static_cast<int>(got & 0xFF), widened(texel[2], test.blue_bits), 1)
            << x << "," << y;
      }
    }
  }
}

}  // namespace
