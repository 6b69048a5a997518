// The FreeType text rasteriser on DejaVu Sans (copied as the game's outline font into a folder of
// the test): style attributes, face metrics and pen advances against FreeType's own figures,
// outline growth on a hand-made map, and the glyph strip's outline, shadow, gradient and pattern,
// checked by structure since FreeType versions differ (the bitmap fonts' tests cut such a strip).
#include "imaging/internal/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/diagnostics_capture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder holding data/logo/zav.fnt, made the current folder for the test's life.
class FontFaceTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "data/logo");
    fs::copy_file(VELLORAN_DEJAVU_SANS, folder_ / FONT_LOGO_FACE_PATH);
    styles_.reserve(8);
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
  }
  void TearDown() override {
    for (TextStyle& style : styles_) {
      if (style.face) FT_Done_Face(style.face);
    }
    FT_Done_FreeType(library_);
  }

  // The overlay's style: white fill, black outline, one pass, shadow (3, 3) at alpha 190, size 20.
  TextStyle& overlay_style() {
    TextStyle& style = new_style();
    style.shadow_alpha = 128;
    font_set_style(0xFFFFFF, FONT_STYLE_FILL, &style);
    font_set_style(0, FONT_STYLE_OUTLINE, &style);
    font_set_style(20, FONT_STYLE_SIZE, &style);
    font_set_style(1, FONT_STYLE_OUTLINE_PASSES, &style);
    font_set_style(0x30003, FONT_STYLE_SHADOW_OFFSET, &style);
    font_set_style(190, FONT_STYLE_SHADOW_ALPHA, &style);
    return style;
  }
  TextStyle& new_style() {
    styles_.push_back(TextStyle{});
    styles_.back().library = library_;
    return styles_.back();
  }
  TextStyle& open(TextStyle& style) {
    EXPECT_TRUE(font_open_logo_face(&style));
    return style;
  }

  // FreeType's own face at the size the style asks for (2 x size pixels per em).
  FT_Face reference_face(int size) {
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library_, FONT_LOGO_FACE_PATH, 0, &face), 0);
    EXPECT_EQ(FT_Set_Char_Size(face, size * 128, 0, 0, 0), 0);
    return face;
  }

  FT_Library library_ = nullptr;
  std::vector<TextStyle> styles_;
  TempFolder temp_{"font-raster", TempFolder::WORKING};
  const fs::path folder_ = temp_.path();
};

struct Rgba {
  uint8_t r, g, b, a;
};

Rgba pixel_at(const uint8_t* strip, int width, int x, int y) {
  const uint8_t* p = strip + (size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(FontStyle, EachAttributeSetsItsFields) {
  static const uint8_t pattern[4] = {};
  TextStyle style = {};
  font_set_style(0x336699, FONT_STYLE_FILL, &style);  // 0xBBGGRR
  EXPECT_EQ(style.fill_top[0], 0x99);
  EXPECT_EQ(style.fill_top[1], 0x66);
  EXPECT_EQ(style.fill_top[2], 0x33);
  EXPECT_EQ(style.fill_bottom[0], 0x99);
  font_set_style(0x0000FF, FONT_STYLE_FILL_TOP, &style);
  font_set_style(0xFF0000, FONT_STYLE_FILL_BOTTOM, &style);
  EXPECT_EQ(style.fill_top[0], 255);
  EXPECT_EQ(style.fill_bottom[0], 0);
  EXPECT_EQ(style.fill_bottom[2], 255);
  font_set_style(0x010203, FONT_STYLE_OUTLINE, &style);
  EXPECT_EQ(style.outline_top[0], 3);
  EXPECT_EQ(style.outline_bottom[2], 1);
  font_set_style(0x00FF00, FONT_STYLE_OUTLINE_TOP, &style);
  font_set_style(0x000010, FONT_STYLE_OUTLINE_BOTTOM, &style);
  EXPECT_EQ(style.outline_top[1], 255);
  EXPECT_EQ(style.outline_bottom[0], 16);
  font_set_style(0x50007, FONT_STYLE_SHADOW_OFFSET, &style);
  EXPECT_EQ(style.shadow_dx, 7);
  EXPECT_EQ(style.shadow_dy, 5);
  EXPECT_EQ(style.shadow_on, 1);
  font_set_style(0x200040, FONT_STYLE_PATTERN_SIZE, &style);
  EXPECT_EQ(style.pattern_width, 64);
  EXPECT_EQ(style.pattern_height, 32);
  // The pattern's pointer passes whole, all 64 bits of it.
  font_set_style(reinterpret_cast<intptr_t>(pattern), FONT_STYLE_PATTERN, &style);
  EXPECT_EQ(style.pattern_pixels, pattern);
  const std::pair<FontStyleAttribute, int32_t TextStyle::*> numbers[] = {
      {FONT_STYLE_SIZE, &TextStyle::size},
      {FONT_STYLE_OUTLINE_PASSES, &TextStyle::outline_passes},
      {FONT_STYLE_BOLD_PERCENT, &TextStyle::bold_percent},
      {FONT_STYLE_SHADOW_ALPHA, &TextStyle::shadow_alpha},
  };
  for (const auto& [number, field] : numbers) {
    font_set_style(41 + number, number, &style);
    EXPECT_EQ(style.*field, 41 + number) << number;
  }
  const TextStyle before = style;
  font_set_style(99, 13, &style);
  EXPECT_EQ(std::memcmp(&before, &style, sizeof style), 0);
}

TEST_F(FontFaceTest, FaceMetricsFollowFreeType) {
  TextStyle& style = new_style();
  style.size = 20;
  style.bold_percent = 10;
  open(style);
  ASSERT_NE(style.face, nullptr);
  FT_Face face = reference_face(20);
  const FT_Fixed y_scale = face->size->metrics.y_scale;
  EXPECT_EQ(face->size->metrics.x_ppem, 40);
  EXPECT_EQ(style.y_scale, y_scale);
  EXPECT_EQ(style.ascent, (FT_MulFix(face->bbox.yMax, y_scale) + 63) >> 6);
  EXPECT_EQ(style.descent, (FT_MulFix(face->bbox.yMin, y_scale) + 63) >> 6);
  EXPECT_GT(style.ascent, 30);
  EXPECT_LT(style.descent, 0);
  EXPECT_EQ(style.bold_spacing, 256);  // 10 % of a 40-pixel em, 26.6
  FT_Done_Face(face);
}

TEST_F(FontFaceTest, MissingOrDamagedFontGivesNoFaceAndOneDiagnostic) {
  for (const char* content : {"", "not a font at all"}) {
    fs::remove(FONT_LOGO_FACE_PATH);
    if (*content) {
      FILE* file = std::fopen(FONT_LOGO_FACE_PATH, "wb");
      std::fputs(content, file);
      std::fclose(file);
    }
    TextStyle& style = new_style();
    style.size = 20;
    plat_diagnostics_capture_start();
    EXPECT_FALSE(font_open_logo_face(&style));
    const std::string diagnostics = plat_diagnostics_capture_take();
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
    EXPECT_EQ(style.face, nullptr);
    // Without a face nothing is made, and the font built from it is empty.
    EXPECT_EQ(font_rasterise_text(&style, "ABC"), nullptr);
    EXPECT_EQ(font_render_glyph_strip(&style), nullptr);
    EXPECT_EQ(style.map_width, 0);
    EXPECT_EQ(style.map_height, 0);
  }
}

// The pen advance after a character, from FreeType's metrics of its glyph.
int32_t reference_advance(FT_Face face, unsigned char character) {
  EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT), 0);
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  const FT_Pos w = (m.width + 63) >> 6;
  return static_cast<int32_t>((m.horiAdvance + (m.width != 0 ? w * 128 + 128 : 384)) / 3) +
         (character == ' ' ? 640 : 0);
}

int first_coverage_column(const uint8_t* map, int width, int height, int from) {
  for (int x = from; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (map[size_t(y) * width + x]) return x;
    }
  }
  return -1;
}

int last_coverage_column(const uint8_t* map, int width, int height) {
  for (int x = width - 1; x >= 0; --x) {
    for (int y = 0; y < height; ++y) {
      if (map[size_t(y) * width + x]) return x;
    }
  }
  return -1;
}

TEST_F(FontFaceTest, MapSizesAndAdvancesFollowFreeTypesMetrics) {
  TextStyle& style = open(overlay_style());
  style.shadow_on = 0;
  FT_Face face = reference_face(20);

  // Two spaces: no glyph, so the width is the pen's end plus 2, rounded up to even.
  const int32_t space = reference_advance(face, ' ');
  uint8_t* map = font_rasterise_text(&style, "  ");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(style.map_width, ((2 * space / 64 + 2) + 1) & ~1);
  EXPECT_EQ(style.map_width % 2, 0);
  EXPECT_EQ(style.map_height % 2, 0);
  std::free(map);

  // The second '!' starts one advance after the first.
  map = font_rasterise_text(&style, "!!");
  ASSERT_NE(map, nullptr);
  const int width = style.map_width, height = style.map_height;
  const int first = first_coverage_column(map, width, height, 0);
  int gap = first;
  while (first_coverage_column(map, width, height, gap) == gap) ++gap;
  const int second = first_coverage_column(map, width, height, gap);
  EXPECT_EQ(second - first, reference_advance(face, '!') / 64);
  // The height spans the ascent down to the glyph's bottom.
  FT_Load_Glyph(face, FT_Get_Char_Index(face, '!'), FT_LOAD_DEFAULT);
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  const FT_Pos bottom = (m.horiBearingY >> 6) - ((m.height + 63) >> 6);
  EXPECT_EQ(height, ((style.ascent - bottom + 1) + 1) & ~1);
  std::free(map);

  // With the shadow on, its offset widens and heightens the map.
  style.shadow_on = 1;
  map = font_rasterise_text(&style, "!!");
  EXPECT_GE(style.map_width, width + 2);
  EXPECT_GE(style.map_height, height + 2);
  std::free(map);

  // Bold smears every row 256 / 64 = 4 columns further right.
  style.shadow_on = 0;
  map = font_rasterise_text(&style, "l");
  const int plain_right = last_coverage_column(map, style.map_width, style.map_height);
  std::free(map);
  style.bold_percent = 10;
  style.bold_spacing = 256;
  map = font_rasterise_text(&style, "l");
  EXPECT_EQ(last_coverage_column(map, style.map_width, style.map_height), plain_right + 4);
  std::free(map);
  FT_Done_Face(face);
}

TEST(FontOutline, EachPassGrowsARingOf128) {
  // One glyph pixel in the middle of a 9 x 7 map and one in a corner, lost with its border.
  const int width = 9, height = 7;
  uint8_t* map = static_cast<uint8_t*>(std::calloc(width * height, 1));
  map[3 * width + 4] = 255;
  map[6 * width + 8] = 255;
  map = font_grow_outline(height, map, width);
  map = font_grow_outline(height, map, width);
  // Two passes: a diamond of 128 of radius 2 around the glyph pixel.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int distance = std::abs(x - 4) + std::abs(y - 3);
      const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      const int expected = border ? 0 : distance == 0 ? 255 : distance <= 2 ? 128 : 0;
      EXPECT_EQ(map[y * width + x], expected) << x << "," << y;
    }
  }
  std::free(map);
}

TEST_F(FontFaceTest, StripHasOutlineAndShadowWhereTheStyleSays) {
  // The overlay's style with a green outline, told apart from the white fill and black shadow.
  TextStyle& style = open(overlay_style());
  font_set_style(0x00FF00, FONT_STYLE_OUTLINE, &style);
  // The strip is the halved map of the 669-character text.
  uint8_t* strip = font_render_glyph_strip(&style);
  ASSERT_NE(strip, nullptr);
  const int width = style.map_width, height = style.map_height;
  std::string text;
  for (int c = 33; c <= 255; ++c) text += std::string(1, char(c)) + "  ";
  std::free(font_rasterise_text(&style, text.c_str()));
  EXPECT_EQ(width, style.map_width / 2);
  EXPECT_EQ(height, style.map_height / 2);

  int white = 0, outline = 0, shadow = 0, runs = 0;
  bool in_run = false;
  for (int x = 0; x < width; ++x) {
    bool any = false;
    for (int y = 0; y < height; ++y) {
      const Rgba p = pixel_at(strip, width, x, y);
      any = any || p.a != 0;
      white += p.r == 255 && p.g == 255 && p.b == 255 && p.a == 255;
      outline += p.g > p.r && p.a == 255;
      shadow += p.r == 0 && p.g == 0 && p.b == 0 && p.a > 0 && p.a < 255;
    }
    runs += any && !in_run;
    in_run = any;
  }
  EXPECT_GT(white, 1000);
  EXPECT_GT(outline, 1000);
  EXPECT_GT(shadow, 1000);
  // One run of columns per character: none renders empty or in pieces.
  EXPECT_EQ(runs, FONT_STRIP_GLYPHS);
  std::free(strip);
}

TEST_F(FontFaceTest, ShadowLiesBelowAndRightOfTheGlyphs) {
  // No outline, an even offset (4, 4) so that whole 2 x 2 blocks of shadow halve to alpha 190.
  TextStyle& style = open(overlay_style());
  style.outline_passes = 0;
  font_set_style(0x40004, FONT_STYLE_SHADOW_OFFSET, &style);
  uint8_t* strip = font_render_glyph_strip(&style);
  ASSERT_NE(strip, nullptr);
  const int width = style.map_width, height = style.map_height;
  int shadow = 0;
  for (int y = 2; y < height; ++y) {
    for (int x = 2; x < width; ++x) {
      const Rgba p = pixel_at(strip, width, x, y);
      if (p.a != 190 || p.r || p.g || p.b) continue;
      ++shadow;
      const Rgba source = pixel_at(strip, width, x - 2, y - 2);
      EXPECT_EQ(source.a, 255) << x << "," << y;
      EXPECT_EQ(source.r, 255) << x << "," << y;
    }
  }
  EXPECT_GT(shadow, 1000);
  std::free(strip);
}

TEST_F(FontFaceTest, GradientRunsFromTopColourToBottomColourAndPatternTiles) {
  TextStyle& style = open(overlay_style());
  style.outline_passes = 0;
  style.shadow_on = 0;
  font_set_style(0x0000FF, FONT_STYLE_FILL_TOP, &style);     // red
  font_set_style(0xFF0000, FONT_STYLE_FILL_BOTTOM, &style);  // blue
  uint8_t* strip = font_render_glyph_strip(&style);
  ASSERT_NE(strip, nullptr);
  const int width = style.map_width, height = style.map_height;
  // Row Y of the 2H rows before halving is red 255 + Y x (0 - 255) / 2H, blue Y x 255 / 2H; an
  // opaque pixel of the strip averages rows 2y and 2y + 1.
  const int rows = 2 * height;
  auto red = [&](int y) { return 255 + y * (0 - 255) / rows; };
  auto blue = [&](int y) { return y * 255 / rows; };
  int opaque = 0, first_red = -1, last_red = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel_at(strip, width, x, y);
      if (p.a != 255) continue;
      ++opaque;
      ASSERT_EQ(p.r, (2 * red(2 * y) + 2 * red(2 * y + 1)) >> 2) << x << "," << y;
      ASSERT_EQ(p.b, (2 * blue(2 * y) + 2 * blue(2 * y + 1)) >> 2) << x << "," << y;
      ASSERT_EQ(p.g, 0);
      if (first_red < 0) first_red = p.r;
      last_red = p.r;
    }
  }
  EXPECT_GT(opaque, 1000);
  EXPECT_GT(first_red, last_red + 100);  // from red at the glyphs' tops to blue at their feet
  std::free(strip);

  // A 2 x 2 pattern: each halved block of glyph averages its four colours.
  static const uint8_t pattern[16] = {200, 0, 0,   255, 0,   200, 0,   255,
                                      0,   0, 200, 255, 200, 200, 200, 255};
  font_set_style(reinterpret_cast<intptr_t>(pattern), FONT_STYLE_PATTERN, &style);
  font_set_style(0x20002, FONT_STYLE_PATTERN_SIZE, &style);
  strip = font_render_glyph_strip(&style);
  ASSERT_NE(strip, nullptr);
  int averaged = 0, plain_fill = 0;
  for (int i = 0; i < style.map_width * style.map_height; ++i) {
    const uint8_t* p = strip + size_t(i) * 4;
    averaged += p[0] == 100 && p[1] == 100 && p[2] == 100 && p[3] == 255;
    plain_fill += p[3] == 255 && p[0] + p[2] >= 254 && p[1] == 0;
  }
  EXPECT_GT(averaged, 1000);
  EXPECT_EQ(plain_fill, 0);
  std::free(strip);
}

}  // namespace
