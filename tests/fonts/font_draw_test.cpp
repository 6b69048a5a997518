// Bitmap-font text on the headless GL device, through the engine's own calls: glyph pages become
// textures, glyphs cover their cells on the screen with their own alpha, the scaled form blends
// with the font's alpha, strokes one texel thin keep their ink when drawn smaller than the strip,
// and the demo data's menu font draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "fonts/fonts.h"
#include "fonts/internal/font_engine.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/temp_folder.h"
#include "tools/writers/menu_font_writer.h"

namespace {

struct Rect {
  float x0, y0, x1, y1;
};

class FontDrawTest : public ::testing::Test {
 protected:
  void start(int32_t width, int32_t height, D3D9BackendKind backend = D3D9_BACKEND_HEADLESS_GL) {
    test_engine_rebuild(backend, width, height);
    ASSERT_EQ(lib3d_create_device(c), 1) << "no device on this backend";
  }
  void TearDown() override {
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }

  void begin_frame() {
    ASSERT_TRUE(lib3d_begin_frame(c));
    lib3d_clear(c);
    lib3d_set_state(LIB3D_STATE_STAGE0, c, 1);  // texture times the sprite's colour
  }

  // The back buffer's red channel, rows top down.
  std::vector<int> screen_red() {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(lib3d_device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<int> red;
    for (int32_t y = 0; y < lib3d_screen_height(); ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
      for (int32_t x = 0; x < lib3d_screen_width(); ++x) red.push_back(row[4 * x + 2]);
    }
    back->UnlockRect();
    back->Release();
    return red;
  }

  EngineContext& c = lib3d_context;
};

bool inside(const Rect& r, int x, int y, float margin) {
  const float cx = x + 0.5f, cy = y + 0.5f;
  return cx > r.x0 - margin && cx < r.x1 + margin && cy > r.y0 - margin && cy < r.y1 + margin;
}

// A rendered strip: '!' 8 x 10 opaque white, '"' 8 x 10 opaque in its top 5 rows and white of
// alpha 0 below, the other characters 2 columns each, all a transparent column apart.
uint8_t* two_glyph_strip(int* width) {
  const int height = 10, count = FONT_STRIP_GLYPHS;
  *width = 2 * 9 + (count - 2) * 3;
  uint8_t* strip = static_cast<uint8_t*>(std::calloc(size_t(*width) * height, 4));
  auto put = [&](int x, int y) { std::memset(strip + (size_t(y) * *width + x) * 4, 255, 4); };
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < height; ++y) put(x, y);
    for (int y = 0; y < 5; ++y) put(9 + x, y);
    for (int y = 5; y < height; ++y) {
      put(9 + x, y);
      strip[(size_t(y) * *width + 9 + x) * 4 + 3] = 0;
    }
  }
  for (int g = 2; g < count; ++g) {
    for (int y = 0; y < height; ++y) put(18 + (g - 2) * 3, y), put(19 + (g - 2) * 3, y);
  }
  return strip;
}

// The fonts reach the engine's textures, options, states and sprites by its own calls; a font
// without an engine reaches none of them.
TEST_F(FontDrawTest, TheEngineCallsReachItsTexturesStatesAndSprites) {
  start(16, 16, D3D9_BACKEND_NULL);
  const FontEngineCalls& engine = font_engine_calls;
  EXPECT_EQ(engine.get_option(&c, "D"), 4096);
  EXPECT_EQ(engine.get_option(&c, "no such option"), LIB3D_OPTION_ABSENT);
  const uint8_t pixels[16] = {};
  engine.create_texture_at(&c, 1010, 2, 2, pixels, 2, 2, LIB3D_TEX_ALPHA);
  ASSERT_NE(lib3d_texture(1010), nullptr);
  ASSERT_TRUE(lib3d_begin_frame(c));
  EXPECT_EQ(engine.set_state(LIB3D_STATE_BLEND, &c, 1), 1);
  engine.bind_texture(&c, 1010);
  EXPECT_EQ(d3d9_device_state(lib3d_device())->textures[0], lib3d_texture(1010)->texture);
  const uint64_t draws = d3d9_draw_count(lib3d_device());
  engine.add_sprite(&c, 0, 0, 2, 2, 0, 0, 1, 1, 1, 1, 1);
  engine.add_sprite_rgba(&c, 0, 0, 2, 2, 0, 0, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(d3d9_draw_count(lib3d_device()), draws + 2);

  EXPECT_EQ(engine.get_option(nullptr, "D"), LIB3D_OPTION_ABSENT);
  EXPECT_EQ(engine.set_state(LIB3D_STATE_BLEND, nullptr, 0), 0);
  engine.create_texture_at(nullptr, 1011, 2, 2, pixels, 2, 2, LIB3D_TEX_ALPHA);
  EXPECT_EQ(lib3d_texture(1011), nullptr);
  engine.free_texture(nullptr, 1010);
  engine.add_sprite(nullptr, 0, 0, 2, 2, 0, 0, 1, 1, 1, 1, 1);
  EXPECT_EQ(d3d9_draw_count(lib3d_device()), draws + 2);
  lib3d_end_frame(c);
  ASSERT_NE(lib3d_texture(1010), nullptr);
  engine.free_texture(&c, 1010);
  EXPECT_EQ(lib3d_texture(1010), nullptr);
}

TEST_F(FontDrawTest, GlyphsCoverTheirCellsWithTheirOwnAlpha) {
  start(64, 32);
  BitmapFont font;
  font.engine = &c;
  int width = 0;
  uint8_t* strip = two_glyph_strip(&width);
  ASSERT_TRUE(font_build_from_strip(&font, strip, width, 10));
  font.scale = 1.0f;
  ASSERT_NE(lib3d_texture(1010), nullptr);

  begin_frame();
  // '!' at 10, then 8 + 3, a space of 10, and '"' at 31; red.
  font_draw_text(&font, 10, 8, "! \"", 1, 0, 0);
  std::vector<int> red = screen_red();
  lib3d_end_frame(c);
  const Rect bang = {10, 8, 18, 18}, quote_top = {31, 8, 39, 13}, quote = {31, 8, 39, 18};
  int lit = 0;
  for (int y = 0; y < lib3d_screen_height(); ++y) {
    for (int x = 0; x < lib3d_screen_width(); ++x) {
      const int r = red[size_t(y) * lib3d_screen_width() + x];
      if (inside(bang, x, y, -1) || inside(quote_top, x, y, -1)) {
        EXPECT_GT(r, 240) << x << "," << y;
        ++lit;
      } else if (!inside(bang, x, y, 1) && !inside(quote_top, x, y, 1)) {
        EXPECT_EQ(r, 0) << x << "," << y;  // the quote's transparent lower half included
      }
    }
  }
  EXPECT_EQ(lit, 6 * 8 + 6 * 3);
  EXPECT_TRUE(inside(quote, 35, 16, -1));

  // Scaled twice with the font's alpha at one half: '!' covers 16 x 20, blended half way.
  begin_frame();
  font.alpha = 0.5f;
  font_draw_text_scaled(&font, "!", 4, 4, 2.0f, 1, 1, 1);
  red = screen_red();
  lib3d_end_frame(c);
  const Rect scaled = {4, 4, 20, 24};
  for (int y = 0; y < lib3d_screen_height(); ++y) {
    for (int x = 0; x < lib3d_screen_width(); ++x) {
      const int r = red[size_t(y) * lib3d_screen_width() + x];
      if (inside(scaled, x, y, -1)) {
        EXPECT_NEAR(r, 128, 8) << x << "," << y;
      } else if (!inside(scaled, x, y, 1)) {
        EXPECT_EQ(r, 0) << x << "," << y;
      }
    }
  }
  font_free_pages(&font);
  EXPECT_EQ(lib3d_texture(1010), nullptr);
}

// A PNG strip of one glyph, as the menu fonts are cut: an H of strokes one texel thin inside a
// transparent margin of two columns and rows, 16 x 28, magenta separator columns either side. Its
// sides are columns 2 and 13, its bar row 15.
constexpr int kThinMargin = 2, kThinWidth = 12, kThinHeight = 24, kThinBar = 13;
std::string write_thin_h_strip(const std::string& folder) {
  const int cell = kThinWidth + 2 * kThinMargin, width = cell + 2;
  const int height = kThinHeight + 2 * kThinMargin;
  std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
  auto set = [&](int x, int y, uint32_t rgba) {
    for (int k = 0; k < 4; ++k)
      pixels[(size_t(y) * width + x) * 4 + k] = uint8_t(rgba >> (24 - 8 * k));
  };
  for (int y = 0; y < height; ++y) set(0, y, 0xFF00FFFF), set(width - 1, y, 0xFF00FFFF);
  const int left = 1 + kThinMargin, top = kThinMargin;
  for (int y = 0; y < kThinHeight; ++y)
    set(left, top + y, ~0u), set(left + kThinWidth - 1, top + y, ~0u);
  for (int x = 0; x < kThinWidth; ++x) set(left + x, top + kThinBar, ~0u);
  ImageRecord record = {};
  record.width = width, record.height = height, record.pixels = pixels.data();
  const std::string path = folder + "/thin_h.png";
  img_write_png(path.c_str(), &record);
  return path;
}

// Menus draw glyphs at a third to a whole of their strip's size, at whatever fraction of a pixel
// the layout puts them: at each such size and position the H's bar and sides still show, at no
// less than a sixth of full ink where they cross the screen pixels most thinly.
TEST_F(FontDrawTest, ThinStrokesKeepTheirInkWhenDrawnSmallerThanTheStrip) {
  start(64, 40);
  const TempFolder folder("thin_h");
  BitmapFont font;
  font.engine = &c;
  font.separator[0] = 255, font.separator[2] = 255, font.separator[3] = 255;
  ASSERT_TRUE(
      font_load_png_strip(32, &font, write_thin_h_strip(folder.path().string()).c_str(), "H"));
  constexpr int kLeast = 255 / 6;
  for (float scale : {0.8f, 0.6f, 0.5f, 0.375f}) {
    for (float offset : {0.0f, 0.25f, 0.5f, 0.75f}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", offset " << offset);
      font.scale = scale;
      // The glyph's strokes start past its margin.
      const float x0 = 8 + offset + kThinMargin * scale, y0 = 4 + offset + kThinMargin * scale;
      begin_frame();
      font_draw_text(&font, 8 + offset, 4 + offset, "H", 1, 0, 0);
      const std::vector<int> red = screen_red();
      lib3d_end_frame(c);
      auto at = [&](int x, int y) { return red[size_t(y) * lib3d_screen_width() + x]; };
      // The bar: every screen column between the sides finds it in the rows about it.
      const int bar_y = int(y0 + (kThinBar + 0.5f) * scale);
      int faintest_bar = 255;
      for (int x = int(x0 + 2 * scale) + 1; x < int(x0 + (kThinWidth - 2) * scale); ++x) {
        int strongest = 0;
        for (int y = bar_y - 2; y <= bar_y + 2; ++y) strongest = std::max(strongest, at(x, y));
        faintest_bar = std::min(faintest_bar, strongest);
      }
      EXPECT_GE(faintest_bar, kLeast) << "the bar";
      // The sides: every screen row of the glyph's middle finds each in the columns about it.
      for (float side : {0.5f, kThinWidth - 0.5f}) {
        const int side_x = int(x0 + side * scale);
        int faintest_side = 255;
        for (int y = int(y0 + 3 * scale) + 1; y < int(y0 + (kThinHeight - 3) * scale); ++y) {
          int strongest = 0;
          for (int x = side_x - 2; x <= side_x + 2; ++x) strongest = std::max(strongest, at(x, y));
          faintest_side = std::min(faintest_side, strongest);
        }
        EXPECT_GE(faintest_side, kLeast) << "the side at " << side;
      }
    }
  }
  font_free_pages(&font);
}

TEST_F(FontDrawTest, DemoMenuFontDrawsEachGlyphInItsCell) {
  start(128, 64);
  const DemoMenuFont& menu = demo_menu_fonts().front();
  BitmapFont font;
  font.engine = &c;
  font.separator[0] = 255, font.separator[2] = 255, font.separator[3] = 255;
  font.scale = 1.0f;
  const std::string path = std::string(VELLORAN_BUILD_DIR) + "/data/fonts/" + menu.file;
  ASSERT_TRUE(font_load_png_strip(menu.slot, &font, path.c_str(), menu.characters));

  begin_frame();
  font_draw_text(&font, 4, 4, "80", 1, 1, 1);
  const std::vector<int> red = screen_red();
  lib3d_end_frame(c);
  const FontGlyph& eight = *font_find_glyph(&font, '8');
  const FontGlyph& zero = *font_find_glyph(&font, '0');
  const float h = float(font.strip_height);
  const Rect cells[2] = {
      {4, 4, 4.0f + eight.glyph_width, 4 + h},
      {7.0f + eight.glyph_width, 4, 7.0f + eight.glyph_width + zero.glyph_width, 4 + h}};
  int lit[2] = {0, 0};
  for (int y = 0; y < lib3d_screen_height(); ++y) {
    for (int x = 0; x < lib3d_screen_width(); ++x) {
      const int r = red[size_t(y) * lib3d_screen_width() + x];
      bool near_a_cell = false;
      for (int k = 0; k < 2; ++k) {
        near_a_cell = near_a_cell || inside(cells[k], x, y, 1);
        if (inside(cells[k], x, y, 0)) lit[k] += r > 128;
      }
      if (!near_a_cell) {
        EXPECT_EQ(r, 0) << x << "," << y;
      }
    }
  }
  // Strokes, not boxes: each glyph lights part of its cell.
  for (int k = 0; k < 2; ++k) {
    const float area = (cells[k].x1 - cells[k].x0) * h;
    EXPECT_GT(lit[k], area * 0.15f) << k;
    EXPECT_LT(lit[k], area * 0.7f) << k;
  }
}

}  // namespace
