// The texture manager: mip level counts, the halving and coverage filters and the ordered dither
// on their own,
// then on the null backend the formats and packings of both uploads, nearest resampling, the
// per-frame rectangle refresh, binding, the slots' lifecycle with its refusals and the renderer's
// lookup of a slot's texture.
#include "engine/internal/lib3d_texmgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_render_states.h"
#include "platform/d3d9_hooks.h"
#include "tests/engine/engine_fixture.h"

namespace {

TEST(TextureMipLevels, LowestSetBitAboveBitZeroOfTheSmallerSide) {
  struct Case {
    int32_t width, height;
    bool mip;
    int32_t levels;
  };
  const Case cases[] = {{256, 256, true, 9}, {256, 256, false, 1}, {256, 64, true, 7},
                        {1, 1, true, 1},     {12, 12, true, 3},    {5, 8, true, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(lib3d_texmgr_mip_levels(c.width, c.height, c.mip), c.levels)
        << c.width << "x" << c.height;
}

TEST(TextureHalving, EachChannelWeighsTheCentreFourTimesAndRepeatsItAtTheEdges) {
  // 2 x 2, one channel 80 at (0, 0): (4 x 80 + 80 + 0 + 80 + 0) >> 3 = 60.
  uint8_t small[16] = {80, 0, 0, 0};
  uint8_t* half = lib3d_texmgr_halve_image(small, 2, 2);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half[0], 60);
  std::free(half);

  // 4 x 4 with one marked pixel per channel: red at (1, 2) is the left neighbour of (2, 2) and
  // the right one of (0, 2); green at (2, 1) is below (2, 0) and above (2, 2); blue at (0, 0)
  // stands in for its missing left and upper neighbours; alpha at (3, 0) is right of (2, 0).
  uint8_t image[64] = {};
  auto at = [&](int x, int y, int channel) -> uint8_t& { return image[(y * 4 + x) * 4 + channel]; };
  at(1, 2, 0) = 80;
  at(2, 1, 1) = 160;
  at(0, 0, 2) = 255;
  at(3, 0, 3) = 8;
  half = lib3d_texmgr_halve_image(image, 4, 4);
  ASSERT_NE(half, nullptr);
  const uint8_t expected[4][4] = {{0, 0, 191, 0}, {0, 20, 0, 1}, {10, 0, 0, 0}, {10, 20, 0, 0}};
  for (int p = 0; p < 4; ++p) {
    for (int channel = 0; channel < 4; ++channel)
      EXPECT_EQ(half[p * 4 + channel], expected[p][channel]) << p << " " << channel;
  }
  std::free(half);
  EXPECT_EQ(lib3d_texmgr_halve_image(image, 1, 4), nullptr);
}

TEST(TextureDither, TwoByTwoPatternByBrightnessAndPosition) {
  struct Case {
    uint8_t in[4];
    int32_t column, row;
    uint8_t out[4];
  };
  const Case cases[] = {
      {{0x13, 0, 0, 9}, 0, 0, {0x18, 0, 0, 9}},              // red class 3, position 0: up a step
      {{0x13, 0, 0, 9}, 1, 0, {0x10, 0, 0, 9}},              // position 2: down to the step below
      {{0, 0x41, 0x13, 0}, 0, 0, {0, 0x44, 0x18, 0}},        // green class 1, blue like red
      {{0, 0x41, 0, 0}, 0, 1, {0, 0x40, 0, 0}},              // green class 1, position 1
      {{0, 0x42, 0, 0}, 1, 1, {0, 0x44, 0, 0}},              // green class 2, position 3
      {{0xFF, 0xFF, 0xFE, 0}, 1, 1, {0xFF, 0xFF, 0xFF, 0}},  // class 4 saturates
      {{0x0C, 0, 0, 0}, 0, 0, {0x10, 0, 0, 0}},              // red & 7 = 4 stays class 4
      {{0x0C, 0, 0, 0}, 1, 1, {0x10, 0, 0, 0}},
      {{0x0B, 0, 0, 0}, 1, 1, {0x10, 0, 0, 0}},  // class 3 at position 3
      {{0x0B, 0, 0, 0}, 1, 0, {0x08, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t pixel[4];
    std::memcpy(pixel, c.in, 4);
    lib3d_texmgr_dither_pixel(pixel, c.column, c.row);
    for (int channel = 0; channel < 4; ++channel)
      EXPECT_EQ(pixel[channel], c.out[channel]) << "in " << int(c.in[channel]) << " at " << c.column
                                                << "," << c.row << " channel " << channel;
  }
}

// ---- On the null backend ------------------------------------------------------------------------

class TextureManagerTest : public EngineFixture {
 protected:
  void SetUp() override { start_engine(D3D9_BACKEND_NULL, 32, 32); }
  const D3D9DeviceState& state() { return *d3d9_device_state(c.device); }
  // One pre-transformed triangle through whatever is bound.
  void draw_a_triangle() {
    struct Vertex {
      float x, y, z, rhw;
      DWORD colour;
      float u, v;
    };
    const Vertex vertices[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                {4, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    c.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    c.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(Vertex));
  }
  TextureRecord* record(int32_t slot) {
    return c.textures->slots ? c.textures->slots[slot] : nullptr;
  }

  // The texel values of a level as the device stores them (2 or 4 bytes each).
  std::vector<uint32_t> texels(const TextureRecord& r, UINT level = 0) {
    std::vector<uint32_t> out;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(r.texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const int32_t w = std::max(r.width >> level, 1), h = std::max(r.height >> level, 1);
    const int bytes = r.format >= 0 ? 2 : 4;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
      for (int32_t x = 0; x < w; ++x) {
        uint32_t v = 0;
        std::memcpy(&v, row + x * bytes, static_cast<size_t>(bytes));
        out.push_back(v);
      }
    }
    r.texture->UnlockRect(level);
    return out;
  }
};

// One pixel R 0x84, G 0x46, B 0x2A, A 0xC8 in every format, as each option and refusal picks it.
TEST_F(TextureManagerTest, EachUploadTakesTheFirstAcceptedFormatAndPacksItsBits) {
  const uint8_t pixel[4] = {0x84, 0x46, 0x2A, 0xC8};
  struct Case {
    int32_t option_w, flags;
    std::vector<D3DFORMAT> refused;
    int32_t format;
    uint32_t texel;
  };
  const Case cases[] = {
      {0, 0, {}, LIB3D_TEXFMT_R5G6B5, 0x8225},
      {0, 0, {D3DFMT_R5G6B5}, LIB3D_TEXFMT_X1R5G5B5, 0x4105},
      {0, 0, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, LIB3D_TEXFMT_A4R4G4B4, 0xC842},
      {0, LIB3D_TEX_ALPHA, {}, LIB3D_TEXFMT_A4R4G4B4, 0xC842},
      {1, 0, {}, LIB3D_TEXFMT_X8R8G8B8, 0xC884462A},
      {1, 0, {D3DFMT_X8R8G8B8}, LIB3D_TEXFMT_A8R8G8B8, 0xC884462A},
      {7, LIB3D_TEX_ALPHA, {}, LIB3D_TEXFMT_A8R8G8B8, 0xC884462A},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.format);
    lib3d_option_ref(c, "W") = test.option_w;
    for (D3DFORMAT f : test.refused) d3d9_hook_refuse_format(f, true);
    ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 3, 1, 1, pixel, 1, 1, test.flags), 3);
    for (D3DFORMAT f : test.refused) d3d9_hook_refuse_format(f, false);
    const TextureRecord& r = *record(3);
    EXPECT_EQ(r.format, test.format);
    ASSERT_NE(r.texture, nullptr);
    EXPECT_EQ(texels(r), std::vector<uint32_t>{test.texel});
  }
}

TEST_F(TextureManagerTest,
       NoAcceptedFormatLeavesARecordWithoutTextureThatBindsAndRefreshesNothing) {
  const uint8_t pixels[16] = {};
  lib3d_option_ref(c, "W") = 0;
  d3d9_hook_refuse_format(D3DFMT_A4R4G4B4, true);
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 9, 2, 2, pixels, 2, 2, LIB3D_TEX_ALPHA), 9);
  ASSERT_NE(record(9), nullptr);
  EXPECT_EQ(record(9)->format, LIB3D_TEXFMT_NONE_16);
  EXPECT_EQ(record(9)->texture, nullptr);
  lib3d_option_ref(c, "W") = 1;
  d3d9_hook_refuse_format(D3DFMT_A8R8G8B8, true);
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 10, 2, 2, pixels, 2, 2, LIB3D_TEX_ALPHA), 10);
  EXPECT_EQ(record(10)->format, LIB3D_TEXFMT_NONE_32);

  lib3d_bind_texture(c, 0);  // nothing at slot 0 either; then the failed one
  lib3d_bind_texture(c, 9);
  EXPECT_EQ(state().textures[0], nullptr);
  EXPECT_EQ(c.bound_slot[0], 9);
  // A refresh finds no texture to write into: it makes none, locks nothing and leaves the
  // frame end nothing to mark.
  const int objects = d3d9_live_object_count();
  const uint8_t rgb[12] = {255, 255, 255};
  d3d9_hook_log_calls(true);
  lib3d_texmgr_update_rect(0, 0, record(9), 2, 2, rgb);
  lib3d_texmgr_flush_dirty(c.textures);
  EXPECT_TRUE(d3d9_call_log().empty());
  d3d9_hook_log_calls(false);
  EXPECT_EQ(record(9)->texture, nullptr);
  EXPECT_EQ(record(9)->dirty_rects.count, 0);
  EXPECT_EQ(d3d9_live_object_count(), objects);
}

TEST_F(TextureManagerTest, MipLevelsAreHalvingsOfTheLevelAbove) {
  lib3d_option_ref(c, "W") = 1;
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 % 251);
  d3d9_hook_log_calls(true);
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 4, 4, 4, pixels.data(), 4, 4, LIB3D_TEX_MIP), 4);
  char creation[96];
  std::snprintf(creation, sizeof creation, "CreateTexture(4, 4, 3, 0x0, %u, %u)", D3DFMT_X8R8G8B8,
                D3DPOOL_MANAGED);
  EXPECT_EQ(d3d9_call_log().at(0), creation);
  const TextureRecord& r = *record(4);
  EXPECT_EQ(r.mip, 1);
  uint8_t* level1 = lib3d_texmgr_halve_image(pixels.data(), 4, 4);
  uint8_t* level2 = lib3d_texmgr_halve_image(level1, 2, 2);
  auto packed = [](const uint8_t* image, int count) {
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = image + 4 * i;
      out.push_back(static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2]);
    }
    return out;
  };
  EXPECT_EQ(texels(r, 1), packed(level1, 4));
  EXPECT_EQ(texels(r, 2), packed(level2, 1));
  std::free(level1);
  std::free(level2);

  // A 256 x 256 texture with mip levels has nine.
  std::vector<uint8_t> big(256 * 256 * 4, 0x80);
  d3d9_hook_log_calls(true);
  lib3d_texmgr_create_at(*c.textures, 5, 256, 256, big.data(), 256, 256, LIB3D_TEX_MIP);
  std::snprintf(creation, sizeof creation, "CreateTexture(256, 256, 9, 0x0, %u, %u)",
                D3DFMT_X8R8G8B8, D3DPOOL_MANAGED);
  EXPECT_EQ(d3d9_call_log().at(0), creation);
}

// Glyph pages: a stroke one texel thin on an odd row and column, which the halving filter weighs
// an eighth, keeps half its ink one level down and a quarter two levels down, in its own colour
// (the transparent texels around it add no black).
TEST_F(TextureManagerTest, CoverageMipLevelsKeepThinStrokesInTheirOwnColour) {
  lib3d_option_ref(c, "W") = 1;
  constexpr int32_t kEdge = 4;
  std::vector<uint8_t> pixels(kEdge * kEdge * 4, 0);
  auto put = [&](int x, int y) {
    const uint8_t orange[4] = {255, 128, 0, 255};
    std::memcpy(&pixels[(size_t(y) * kEdge + x) * 4], orange, 4);
  };
  for (int x = 0; x < kEdge; ++x) put(x, 1);  // a horizontal stroke on row 1
  for (int y = 0; y < kEdge; ++y) put(3, y);  // a vertical stroke on column 3
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 7, kEdge, kEdge, pixels.data(), kEdge, kEdge,
                                   LIB3D_TEX_ALPHA | LIB3D_TEX_COVERAGE_MIP),
            7);
  const TextureRecord& r = *record(7);
  EXPECT_EQ(r.mip, 1);
  auto argb = [](uint32_t alpha) { return alpha << 24 | 0xFF8000u; };
  // Level 1, 2 x 2: the top blocks hold two stroke texels of four, the bottom-left none, the
  // bottom-right two of the vertical stroke.
  EXPECT_EQ(texels(r, 1), (std::vector<uint32_t>{argb(128), argb(191), 0x00000000u, argb(128)}));
  EXPECT_EQ(texels(r, 2), (std::vector<uint32_t>{argb(112)}));
  // The halving filter of ordinary mip chains keeps an eighth of the horizontal stroke at (0, 0).
  uint8_t* halved = lib3d_texmgr_halve_image(pixels.data(), kEdge, kEdge);
  EXPECT_EQ(halved[3], 31);
  std::free(halved);
}

TEST_F(TextureManagerTest, SixteenBitUploadDithersBySourcePositionBeforePacking) {
  lib3d_option_ref(c, "W") = 0;
  // Red 0x13 everywhere: class 3 steps up at positions 0, 1 and 3 and down at position 2.
  std::vector<uint8_t> pixels(2 * 2 * 4, 0);
  for (int i = 0; i < 4; ++i) pixels[i * 4] = 0x13;
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 6, 2, 2, pixels.data(), 2, 2, LIB3D_TEX_DITHER), 6);
  // Texels in row order (x, y): (0,0) p 0, (1,0) p 2, (0,1) p 1, (1,1) p 3.
  EXPECT_EQ(texels(*record(6)), (std::vector<uint32_t>{3u << 11, 2u << 11, 3u << 11, 3u << 11}));
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 6, 2, 2, pixels.data(), 2, 2, 0), 6);
  EXPECT_EQ(texels(*record(6)), std::vector<uint32_t>(4, 2u << 11));
}

TEST_F(TextureManagerTest, LoadTextureAtLowersTheEdgeToOptionDAndSamplesTheNearestPixel) {
  lib3d_option_ref(c, "W") = 1;
  lib3d_option_ref(c, "D") = 256;
  lib3d_option_ref(c, "X") = 1;  // mip levels
  lib3d_option_ref(c, "Y") = 0;  // wrapped
  // Each source pixel carries its own coordinates: R x mod 256, G y mod 256, B the high bits.
  std::vector<uint8_t> source(512 * 512 * 4);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      uint8_t* p = &source[(y * 512 + x) * 4];
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>((x >> 8) << 4 | y >> 8), p[3] = 255;
    }
  }
  lib3d_load_texture_at(0, 512, c, 12, source.data(), 512);
  const TextureRecord& r = *record(12);
  EXPECT_EQ(r.width, 256);
  EXPECT_EQ(r.size, 256);
  EXPECT_EQ(r.mip, 1);
  EXPECT_EQ(r.clamp, 0);
  const std::vector<uint32_t> level0 = texels(r);
  for (int y : {0, 1, 127, 128, 255}) {
    for (int x : {0, 1, 200, 255}) {
      const int sx = 2 * x, sy = 2 * y;
      const uint32_t expected =
          0xFF000000u | (sx & 0xFF) << 16 | (sy & 0xFF) << 8 | (sx >> 8) << 4 | sy >> 8;
      EXPECT_EQ(level0[static_cast<size_t>(y * 256 + x)], expected) << x << "," << y;
    }
  }

  // The same through the first free slot, clamped when option Y is on.
  lib3d_option_ref(c, "Y") = 1;
  const int32_t slot = lib3d_create_texture(0, 64, c, source.data(), 512);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(record(0)->clamp, 1);
  EXPECT_EQ(texels(*record(0))[1], 0xFF080000u);  // column 1 samples source column 8
}

TEST_F(TextureManagerTest, RefreshedRectanglesAreMergedAndAnnouncedOnceAtTheFrameEnd) {
  lib3d_option_ref(c, "W") = 1;
  std::vector<uint8_t> blank(256 * 256 * 4, 0);
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 87, 256, 256, blank.data(), 256, 256, 0), 87);
  TextureRecord* r = record(87);
  std::vector<uint8_t> display(246 * 54 * 3);
  for (size_t i = 0; i < display.size(); ++i) display[i] = static_cast<uint8_t>(i % 253);
  const uint8_t corner[10 * 10 * 3] = {0x10, 0x20, 0x30};
  ASSERT_TRUE(lib3d_begin_frame(c));
  lib3d_bind_texture(c, 87);
  draw_a_triangle();  // uploads what creation wrote, so only the refresh is left to announce
  ASSERT_FALSE(d3d9_texture_level_dirty(r->texture, 0));
  d3d9_hook_log_calls(true);
  lib3d_texmgr_update_rect(175, 5, r, 246, 54, display.data());
  lib3d_texmgr_update_rect(0, 0, r, 10, 10, corner);
  char lock[64];
  std::snprintf(lock, sizeof lock, "Texture::LockRect(0, 0x%X)", D3DLOCK_NO_DIRTY_UPDATE);
  EXPECT_EQ(d3d9_call_log().at(0), lock);
  EXPECT_EQ(r->dirty_rects.count, 2);
  EXPECT_FALSE(d3d9_texture_level_dirty(r->texture, 0));  // the locks announced nothing

  d3d9_hook_log_calls(true);
  lib3d_end_frame(c);
  int announced = 0;
  for (const std::string& line : d3d9_call_log()) announced += line == "Texture::AddDirtyRect()";
  EXPECT_EQ(announced, 1);
  RECT merged = {};
  ASSERT_TRUE(d3d9_texture_level_dirty(r->texture, 0, &merged));
  EXPECT_EQ(merged.left, 0);
  EXPECT_EQ(merged.top, 0);
  EXPECT_EQ(merged.right, 251);
  EXPECT_EQ(merged.bottom, 229);
  EXPECT_EQ(r->dirty_rects.count, 0);

  // 32-bit texels take R, G, B with alpha 0.
  const std::vector<uint32_t> all = texels(*r);
  EXPECT_EQ(all[0], 0x00102030u);
  EXPECT_EQ(all[175 * 256 + 5], 0x00000102u);
  EXPECT_EQ(all[175 * 256 + 6], 0x00030405u);
  EXPECT_EQ(all[(175 + 53) * 256 + 250], 0x00808182u);  // the block's last pixel
  EXPECT_EQ(all[(175 + 53) * 256 + 251], 0u);
}

TEST_F(TextureManagerTest, RefreshConvertsToSixteenBitsAndIsClippedToTheTexture) {
  lib3d_option_ref(c, "W") = 0;
  const uint8_t blank[4 * 4 * 4] = {};
  struct Case {
    int32_t flags;
    std::vector<D3DFORMAT> refused;
    uint32_t texel;  // of RGB (0x84, 0x46, 0x2A)
  };
  const Case cases[] = {{0, {}, 0x8225},
                        {0, {D3DFMT_R5G6B5}, 0x4105},
                        {LIB3D_TEX_ALPHA, {}, 0xF842}};  // alpha 15 in the refresh
  for (const Case& test : cases) {
    SCOPED_TRACE(test.texel);
    for (D3DFORMAT f : test.refused) d3d9_hook_refuse_format(f, true);
    lib3d_texmgr_create_at(*c.textures, 1, 4, 4, blank, 4, 4, test.flags);
    for (D3DFORMAT f : test.refused) d3d9_hook_refuse_format(f, false);
    TextureRecord* r = record(1);
    // A 3 x 3 block at (-1, 2): only its right two columns and top two rows land.
    uint8_t block[3 * 3 * 3];
    for (int i = 0; i < 9; ++i)
      block[i * 3] = 0x84, block[i * 3 + 1] = 0x46, block[i * 3 + 2] = 0x2A;
    block[0] = 0xFF;  // the clipped-off column
    lib3d_texmgr_update_rect(2, -1, r, 3, 3, block);
    ASSERT_EQ(r->dirty_rects.count, 1);
    EXPECT_EQ(r->dirty_rects.head->rect[0], 0);
    EXPECT_EQ(r->dirty_rects.head->rect[1], 2);
    EXPECT_EQ(r->dirty_rects.head->rect[2], 2);
    EXPECT_EQ(r->dirty_rects.head->rect[3], 4);
    const std::vector<uint32_t> t = texels(*r);
    const uint32_t v = test.texel;
    EXPECT_EQ(t, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, v, v, 0, 0, v, v, 0, 0}));
    // Entirely outside, or empty: nothing written, nothing recorded.
    lib3d_texmgr_update_rect(4, 0, r, 3, 3, block);
    lib3d_texmgr_update_rect(0, 0, r, 0, 3, block);
    lib3d_texmgr_update_rect(0, -3, r, 3, 3, block);
    EXPECT_EQ(r->dirty_rects.count, 1);
  }
}

TEST_F(TextureManagerTest, BindingSetsTheStageAddressingAndFilteringOfTheSlot) {
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 1);
  ASSERT_EQ(lib3d_create_device(c), 1);  // again, with a render texture
  ASSERT_NE(c.render_textures[0], nullptr);
  const uint8_t pixels[16] = {};
  lib3d_texmgr_create_at(*c.textures, 20, 2, 2, pixels, 2, 2, LIB3D_TEX_CLAMP | LIB3D_TEX_MIP);
  lib3d_texmgr_create_at(*c.textures, 21, 2, 2, pixels, 2, 2, 0);
  IDirect3DBaseTexture9* texture20 = record(20)->texture;
  IDirect3DBaseTexture9* texture21 = record(21)->texture;
  IDirect3DBaseTexture9* render0 = c.render_textures[0];

  auto sampler = [&](DWORD stage, D3DSAMPLERSTATETYPE type) {
    return state().sampler_states[stage][type];
  };
  for (DWORD stage = 0; stage < 2; ++stage) {
    SCOPED_TRACE(stage);
    auto bind = [&](int32_t slot) {
      stage == 0 ? lib3d_bind_texture(c, slot) : lib3d_bind_texture_stage1(c, slot);
    };
    c.device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    bind(-1);
    EXPECT_EQ(state().textures[stage], render0);
    EXPECT_EQ(sampler(stage, D3DSAMP_ADDRESSU), D3DTADDRESS_CLAMP);
    EXPECT_EQ(sampler(stage, D3DSAMP_ADDRESSV), D3DTADDRESS_CLAMP);
    EXPECT_EQ(sampler(stage, D3DSAMP_MIPFILTER), D3DTEXF_NONE);
    EXPECT_EQ(sampler(stage, D3DSAMP_MAGFILTER), D3DTEXF_LINEAR);
    EXPECT_EQ(sampler(stage, D3DSAMP_MINFILTER), D3DTEXF_LINEAR);
    EXPECT_EQ(c.bound_slot[stage], -1);

    bind(20);
    EXPECT_EQ(state().textures[stage], texture20);
    EXPECT_EQ(sampler(stage, D3DSAMP_ADDRESSU), D3DTADDRESS_CLAMP);
    EXPECT_EQ(sampler(stage, D3DSAMP_MIPFILTER), D3DTEXF_LINEAR);
    lib3d_option_ref(c, "f") = 0;  // mip filtering switched off
    bind(20);
    EXPECT_EQ(sampler(stage, D3DSAMP_MIPFILTER), D3DTEXF_NONE);
    lib3d_option_ref(c, "f") = 1;

    bind(21);
    EXPECT_EQ(state().textures[stage], texture21);
    EXPECT_EQ(sampler(stage, D3DSAMP_ADDRESSU), D3DTADDRESS_WRAP);
    EXPECT_EQ(sampler(stage, D3DSAMP_ADDRESSV), D3DTADDRESS_WRAP);
    EXPECT_EQ(sampler(stage, D3DSAMP_MIPFILTER), D3DTEXF_NONE);

    // A free slot binds nothing and keeps the filters; -555 binds nothing too.
    bind(22);
    EXPECT_EQ(state().textures[stage], nullptr);
    EXPECT_EQ(sampler(stage, D3DSAMP_ADDRESSU), D3DTADDRESS_WRAP);
    EXPECT_EQ(c.bound_slot[stage], 22);
    bind(21);
    bind(LIB3D_NO_SLOT);
    EXPECT_EQ(state().textures[stage], nullptr);
    EXPECT_EQ(c.bound_slot[stage], LIB3D_NO_SLOT);

    // Numbers no slot or render texture has change nothing.
    bind(21);
    for (int32_t slot : {2048, 5000, -11, -554}) {
      bind(slot);
      EXPECT_EQ(state().textures[stage], texture21) << slot;
      EXPECT_EQ(c.bound_slot[stage], 21) << slot;
    }
  }
}

TEST_F(TextureManagerTest, SlotsAreFilledReplacedFreedAndRefusedOutsideTheirRange) {
  const uint8_t pixels[16] = {};
  const int live = d3d9_live_object_count();
  EXPECT_EQ(lib3d_texmgr_create(*c.textures, 2, 2, pixels, 2, 2, 0), 0);
  EXPECT_EQ(lib3d_texmgr_create(*c.textures, 2, 2, pixels, 2, 2, 0), 1);
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, 2047, 2, 2, pixels, 2, 2, 0), 2047);
  EXPECT_EQ(c.textures->records.count, 3);
  EXPECT_EQ(d3d9_live_object_count(), live + 3);

  // Replacing a slot releases the old texture and record at once.
  TextureMaterial* material = lib3d_texture_material(1);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->colours[2][3], 1.0f);
  EXPECT_EQ(material->power, 20);
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, 1, 4, 4, pixels, 2, 2, 0), 1);
  EXPECT_EQ(record(1)->width, 4);
  EXPECT_EQ(record(1)->material, nullptr);
  EXPECT_EQ(c.textures->records.count, 3);
  EXPECT_EQ(d3d9_live_object_count(), live + 3);

  // Out of range, empty, oversized or without pixels: refused, nothing made.
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, 2048, 2, 2, pixels, 2, 2, 0), -1);
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, -1, 2, 2, pixels, 2, 2, 0), -1);
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, 5, 0, 2, pixels, 2, 2, 0), -1);
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, 5, 8192, 8192, pixels, 2, 2, 0), -1);
  EXPECT_EQ(lib3d_texmgr_create_at(*c.textures, 5, 2, 2, pixels, 0, 2, 0), -1);
  EXPECT_EQ(lib3d_texmgr_create(*c.textures, 2, 2, nullptr, 2, 2, 0), -1);
  EXPECT_EQ(lib3d_texmgr_reset_slot(*c.textures, 4096), nullptr);
  lib3d_texmgr_free_slot(-3, *c.textures);
  lib3d_texmgr_free_slot(9999, *c.textures);
  EXPECT_EQ(lib3d_texture_material(2048), nullptr);
  EXPECT_EQ(record(5), nullptr);
  EXPECT_EQ(c.textures->records.count, 3);

  lib3d_texmgr_free_slot(0, *c.textures);
  EXPECT_EQ(record(0), nullptr);
  EXPECT_EQ(lib3d_texture_material(0), nullptr);
  EXPECT_EQ(lib3d_texmgr_create(*c.textures, 2, 2, pixels, 2, 2, 0), 0);  // the freed slot again
  lib3d_texmgr_free_group(*c.textures);
  EXPECT_EQ(c.textures->records.count, 0);
  EXPECT_EQ(d3d9_live_object_count(), live);
}

TEST_F(TextureManagerTest, AGroupTagFreesOnlyItsOwnRecordsAndAFullTableGivesNoSlot) {
  const uint8_t pixels[4] = {};
  static const char kTable[] = "table";
  static const char kTableCopy[] = "table";
  lib3d_texmgr_create_at(*c.textures, 1, 1, 1, pixels, 1, 1, 0);
  c.textures->group_tag = kTable;
  lib3d_texmgr_create_at(*c.textures, 2, 1, 1, pixels, 1, 1, 0);
  EXPECT_EQ(record(2)->group_tag, kTable);
  c.textures->group_tag = kTableCopy;  // equal text, another pointer
  lib3d_texmgr_free_group(*c.textures);
  EXPECT_NE(record(1), nullptr);
  EXPECT_EQ(record(2), nullptr);
  c.textures->group_tag = nullptr;

  for (int i = 0; i < LIB3D_TEXTURE_SLOTS - 1; ++i)
    ASSERT_GE(lib3d_texmgr_create(*c.textures, 1, 1, pixels, 1, 1, 0), 0);
  EXPECT_EQ(lib3d_texmgr_create(*c.textures, 1, 1, pixels, 1, 1, 0), -1);
  EXPECT_EQ(c.textures->records.count, LIB3D_TEXTURE_SLOTS);
  lib3d_texmgr_remove_tail(*c.textures);
  EXPECT_EQ(c.textures->slots[LIB3D_TEXTURE_SLOTS - 1], nullptr);
}

// The renderer's lookup of a slot's texture answers null wherever there is nothing to bind.
TEST_F(TextureManagerTest, DirectTextureLookupIsNullWithoutATextureToGive) {
  const uint8_t pixels[16] = {};
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 3, 2, 2, pixels, 2, 2, 0), 3);
  ASSERT_NE(record(3)->texture, nullptr);
  EXPECT_EQ(lib3d_texmgr_d3d_texture(c.textures, 3), record(3)->texture);
  EXPECT_EQ(lib3d_texmgr_d3d_texture(c.textures, 4), nullptr);   // an empty slot
  EXPECT_EQ(lib3d_texmgr_d3d_texture(c.textures, -1), nullptr);  // outside the table
  EXPECT_EQ(lib3d_texmgr_d3d_texture(c.textures, 2048), nullptr);
  EXPECT_EQ(lib3d_texmgr_d3d_texture(nullptr, 3), nullptr);  // no manager
  TextureManager* fresh = lib3d_texmgr_construct(&c);
  EXPECT_EQ(fresh->slots, nullptr);
  EXPECT_EQ(lib3d_texmgr_d3d_texture(fresh, 3), nullptr);  // no slot table yet
  lib3d_texmgr_destroy(fresh);
  // A record whose upload found no format holds no texture.
  lib3d_option_ref(c, "W") = 0;
  d3d9_hook_refuse_format(D3DFMT_A4R4G4B4, true);
  ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 5, 2, 2, pixels, 2, 2, LIB3D_TEX_ALPHA), 5);
  d3d9_hook_refuse_format(D3DFMT_A4R4G4B4, false);
  ASSERT_NE(record(5), nullptr);
  EXPECT_EQ(lib3d_texmgr_d3d_texture(c.textures, 5), nullptr);
}

TEST_F(TextureManagerTest, ShutdownAndReleaseFreeBothManagers) {
  const uint8_t pixels[4] = {};
  lib3d_texmgr_create_at(*c.textures, 7, 1, 1, pixels, 1, 1, 0);
  lib3d_texmgr_create_at(*c.textures_second, 3, 1, 1, pixels, 1, 1, 0);
  lib3d_release_textures(c);
  EXPECT_EQ(c.textures_second->slots, nullptr);
  EXPECT_EQ(c.textures_second->records.count, 0);
  EXPECT_NE(record(7), nullptr);
  lib3d_shutdown(c);
  EXPECT_EQ(c.textures->records.count, 0);
  EXPECT_EQ(d3d9_live_object_count(), 0);
}

}  // namespace
