// Bitmap fonts against a recording engine: cutting PNG and rendered strips made here (and one
// that the picture library's FreeType rasteriser renders), page packing and the page textures'
// pixels and flags, and the metrics and sprites of every drawing form.
#include "fonts/internal/font_bitmap.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/diagnostics_capture.h"
#include "recording_engine.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/writers/menu_font_writer.h"

namespace {

using namespace fixtures;

constexpr uint8_t MAGENTA[4] = {255, 0, 255, 255};

// A strip of glyphs left to right, `gaps[i]` separator columns before glyph i. Glyph pixels are
// (column within the strip, row, glyph index + 1, 255) so that a page pixel names its source.
struct StripLayout {
  int height;
  std::vector<int> widths;
  std::vector<int> gaps;
};

int strip_width_of(const StripLayout& layout) {
  int width = 0;
  for (size_t i = 0; i < layout.widths.size(); ++i) width += layout.gaps[i] + layout.widths[i];
  return width + 1;  // a closing separator column
}

Bytes strip_pixels(const StripLayout& layout, const uint8_t* separator) {
  const int width = strip_width_of(layout);
  Bytes pixels(size_t(width) * layout.height * 4);
  for (size_t p = 0; p < pixels.size(); p += 4) std::memcpy(&pixels[p], separator, 4);
  int x = 0;
  for (size_t i = 0; i < layout.widths.size(); ++i) {
    x += layout.gaps[i];
    for (int c = 0; c < layout.widths[i]; ++c, ++x) {
      for (int y = 0; y < layout.height; ++y) {
        uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t(i + 1);
        p[3] = 255;
      }
    }
  }
  return pixels;
}

void write_rgba_png(const std::string& path, const Bytes& pixels, int width, int height) {
  PngFixture fixture;
  fixture.width = uint32_t(width);
  fixture.height = uint32_t(height);
  fixture.colour_type = 6;
  fixture.samples = pixels;
  write_file(path, make_png(fixture));
}

BitmapFont magenta_font() {
  BitmapFont font;
  for (int c = 0; c < 4; ++c) font.separator[c] = MAGENTA[c];
  font.scale = 1.0f;
  return font;
}

int diagnostic_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

const uint8_t* page_pixel(const RecordedTexture& page, int x, int y) {
  return &page.pixels[(size_t(y) * page.source_width + x) * 4];
}

TEST(FontPngStrip, CutsGlyphsOverSeparatorRunsAndPacksRowsOfOneSlice) {
  // Gaps of 1 to 3 columns; the last glyph's first column is separator-coloured with alpha 254,
  // which counts as glyph but becomes transparent in the page.
  const StripLayout layout = {20, {60, 60, 60, 60, 60, 10}, {2, 2, 1, 3, 2, 2}};
  Bytes pixels = strip_pixels(layout, MAGENTA);
  const int width = strip_width_of(layout);
  const int last_x = width - 1 - 10;
  for (int y = 0; y < layout.height; ++y) {
    const uint8_t odd[4] = {255, 0, 255, 254};
    std::memcpy(&pixels[(size_t(y) * width + last_x) * 4], odd, 4);
  }
  TempFolder folder("font_png");
  write_rgba_png(folder / "strip.png", pixels, width, layout.height);

  RecordingEngine engine;
  BitmapFont font = magenta_font();
  plat_diagnostics_capture_start();
  EXPECT_TRUE(font_load_png_strip(33, &font, (folder / "strip.png").c_str(), "ABCDEF"));
  EXPECT_EQ(plat_diagnostics_capture_take(), "");

  struct Expected {
    int strip_x, width, page_x, page_y;
  };
  // Row 1 holds A to D (D ends 247 columns after A's start); E starts row 2, 21 rows lower.
  const Expected expected[] = {{2, 60, 0, 0},     {64, 60, 62, 0},  {125, 60, 123, 0},
                               {188, 60, 186, 0}, {250, 60, 0, 21}, {312, 10, 62, 21}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(font.glyphs[i].strip_x, expected[i].strip_x);
    EXPECT_EQ(font.glyphs[i].glyph_width, expected[i].width);
    EXPECT_EQ(font.glyphs[i].page_x, expected[i].page_x);
    EXPECT_EQ(font.glyphs[i].page_y, expected[i].page_y);
    EXPECT_EQ(font.glyphs[i].page_slot, 33);
  }
  EXPECT_EQ(font.widest, 60.0f);
  EXPECT_EQ(font.first_slot, 33);
  EXPECT_EQ(font.page_count, 1);
  EXPECT_EQ(font.strip_pixels, nullptr);

  ASSERT_EQ(engine.textures.size(), 1u);
  const RecordedTexture& page = engine.textures[0];
  EXPECT_EQ(page.source_width, 256);
  // Glyph pixels land where packed; the row's slice carries the gaps between its glyphs, whose
  // separator pixels become transparent, as does the alpha-254 column.
  const uint8_t* b_pixel = page_pixel(page, 62 + 5, 7);
  EXPECT_EQ(b_pixel[0], uint8_t(64 + 5));
  EXPECT_EQ(b_pixel[1], 7);
  EXPECT_EQ(b_pixel[2], 2);
  EXPECT_EQ(b_pixel[3], 255);
  const uint8_t* e_pixel = page_pixel(page, 3, 21 + 19);
  EXPECT_EQ(e_pixel[2], 5);
  for (int y = 0; y < layout.height; ++y) {
    for (int x : {60, 61, 122, 184, 185}) {  // separator columns inside row 1's slice
      EXPECT_EQ(std::memcmp(page_pixel(page, x, y), "\0\0\0\0", 4), 0) << x << "," << y;
    }
    EXPECT_EQ(std::memcmp(page_pixel(page, 62, 21 + y), "\0\0\0\0", 4), 0);
    EXPECT_EQ(page_pixel(page, 63, 21 + y)[2], 6);
  }
  EXPECT_EQ(std::memcmp(page_pixel(page, 0, 20), "\0\0\0\0", 4), 0);  // the row gap
}

TEST(FontPngStrip, PageTexturesFollowTheSizeLimitAndClampOptions) {
  const StripLayout layout = {8, {5}, {1}};
  TempFolder folder("font_options");
  write_rgba_png(folder / "strip.png", strip_pixels(layout, MAGENTA), strip_width_of(layout), 8);
  struct Case {
    std::map<std::string, int32_t> options;
    int32_t size, flags;
  };
  const Case cases[] = {
      // Every page has coverage mip levels (0x20), whatever the options.
      {{}, 256, 1 | 4 | 0x20},                  // absent options: full size, clamped
      {{{"D", 128}, {"Y", 0}}, 128, 1 | 0x20},  // a lower limit, wrapped addressing
      {{{"D", 1024}, {"Y", 1}}, 256, 1 | 4 | 0x20},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    engine.options = c.options;
    BitmapFont font = magenta_font();
    font_load_png_strip(1200, &font, (folder / "strip.png").c_str(), "0");
    ASSERT_EQ(engine.textures.size(), 1u);
    EXPECT_EQ(engine.textures[0].slot, 1200);
    EXPECT_EQ(engine.textures[0].width, c.size);
    EXPECT_EQ(engine.textures[0].height, c.size);
    EXPECT_EQ(engine.textures[0].flags, c.flags);
    // The engine's own mip chains are switched off around the page and on again.
    const std::vector<std::pair<int32_t, int32_t>> states = {{7, 16}, {7, 15}};
    EXPECT_EQ(engine.states(), states);
    EXPECT_EQ(engine.calls[1].kind, RecordedCall::CREATE);
  }
}

TEST(FontPngStrip, FaultyStripsKeepWhatFitsWithOneDiagnostic) {
  TempFolder folder("font_faults");
  struct Case {
    const char* name;
    StripLayout layout;
    const char* characters;
    std::vector<int> widths;  // expected glyph widths
    int pages;
  };
  const Case cases[] = {
      // Fewer runs than characters: C and D get no columns.
      {"short", {10, {4, 6}, {1, 2}}, "ABCD", {4, 6, 0, 0}, 1},
      // 100-row glyphs: rows at 0 and 101 fit, the third (202 + 100 > 256) does not.
      {"rows", {100, {200, 200, 200}, {1, 1, 1}}, "ABC", {200, 200, 0}, 1},
      // A glyph wider than a page row is cut to 255 columns.
      {"wide", {10, {300, 5}, {1, 1}}, "AB", {255, 5}, 1},
      // Taller than a page: no page at all.
      {"tall", {300, {5}, {1}}, "A", {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / (std::string(c.name) + ".png");
    write_rgba_png(path, strip_pixels(c.layout, MAGENTA), strip_width_of(c.layout),
                   c.layout.height);
    RecordingEngine engine;
    BitmapFont font = magenta_font();
    plat_diagnostics_capture_start();
    EXPECT_FALSE(font_load_png_strip(34, &font, path.c_str(), c.characters));
    const std::string diagnostics = plat_diagnostics_capture_take();
    EXPECT_EQ(diagnostic_lines(diagnostics), 1) << diagnostics;
    EXPECT_NE(diagnostics.find(path), std::string::npos);
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(font.glyphs[i].glyph_width, c.widths[i]);
    EXPECT_EQ(font.page_count, c.pages);
    EXPECT_EQ(int(engine.textures.size()), c.pages);
  }
}

// A strip held in memory is cut as its file is, and its name stands for the path in diagnostics.
TEST(FontPngStrip, StripBytesInMemoryCutAsTheirFileDoes) {
  const StripLayout layout = {10, {4, 6}, {1, 2}};
  PngFixture fixture;
  fixture.width = uint32_t(strip_width_of(layout));
  fixture.height = uint32_t(layout.height);
  fixture.colour_type = 6;
  fixture.samples = strip_pixels(layout, MAGENTA);
  const Bytes file = make_png(fixture);
  RecordingEngine engine;
  BitmapFont font = magenta_font();
  plat_diagnostics_capture_start();
  EXPECT_FALSE(
      font_load_png_strip_bytes(34, &font, "memory strip", file.data(), file.size(), "ABC"));
  const std::string diagnostics = plat_diagnostics_capture_take();
  EXPECT_NE(diagnostics.find("memory strip: the glyph strip holds 2"), std::string::npos)
      << diagnostics;
  EXPECT_EQ(font.glyphs[0].strip_x, 1);
  EXPECT_EQ(font.glyphs[0].glyph_width, 4);
  EXPECT_EQ(font.glyphs[1].strip_x, 7);
  EXPECT_EQ(font.glyphs[1].glyph_width, 6);
  EXPECT_EQ(engine.textures.size(), 1u);
}

// A strip declared taller than a page is refused from its header, with the diagnostic its
// decoded picture gets; a header the PNG reader refuses still reads as no strip at all.
TEST(FontPngStrip, TallStripsAreRefusedAsTheirDecodedPictureIs) {
  struct Case {
    const char* name;
    uint32_t height;
    int colour_type, bit_depth, interlace;
    bool break_ihdr_checksum;
    const char* diagnostic;  // expected start; null when the strip is cut
  };
  const Case cases[] = {
      {"rgba", 300, 6, 8, 0, false, "strip: glyph strip of 7 x 300 pixels refused"},
      {"grey", 257, 0, 8, 0, false, "strip: glyph strip of 7 x 257 pixels refused"},
      {"header checksum", 300, 6, 8, 0, true, "strip: glyph strip of 7 x 300 pixels refused"},
      {"interlaced", 300, 6, 8, 1, false, "strip: cannot read the glyph strip"},
      {"16-bit", 300, 6, 16, 0, false, "strip: cannot read the glyph strip"},
      {"page high", 256, 6, 8, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StripLayout layout = {int(c.height), {5}, {1}};
    PngFixture fixture;
    fixture.width = uint32_t(strip_width_of(layout));
    fixture.height = c.height;
    fixture.colour_type = c.colour_type;
    fixture.bit_depth = c.bit_depth;
    fixture.interlace = c.interlace;
    fixture.break_ihdr_checksum = c.break_ihdr_checksum;
    fixture.samples = strip_pixels(layout, MAGENTA);
    if (c.colour_type == 0) fixture.samples.resize(fixture.samples.size() / 4);
    const Bytes file = make_png(fixture);
    RecordingEngine engine;
    BitmapFont font = magenta_font();
    plat_diagnostics_capture_start();
    const bool cut = font_load_png_strip_bytes(34, &font, "strip", file.data(), file.size(), "A");
    const std::string diagnostics = plat_diagnostics_capture_take();
    if (!c.diagnostic) {
      EXPECT_TRUE(cut) << diagnostics;
      EXPECT_EQ(font.glyphs[0].glyph_width, 5);
      continue;
    }
    EXPECT_FALSE(cut);
    EXPECT_EQ(diagnostics.rfind(c.diagnostic, 0), 0u) << diagnostics;
    EXPECT_EQ(diagnostic_lines(diagnostics), 1) << diagnostics;
    EXPECT_EQ(font.page_count, 0);
    EXPECT_TRUE(engine.textures.empty());
    EXPECT_EQ(font.glyphs[0].glyph_width, 0);
  }
}

// Strips decoded into a kept buffer cut as they do alone, whatever strip used the buffer before:
// a smaller RGBA strip, a grey one and one whose stream ends early after a larger strip.
TEST(FontPngStrip, StripsInAKeptBufferCutAsTheyDoAlone) {
  auto rgba_fixture = [](const StripLayout& layout) {
    PngFixture fixture;
    fixture.width = uint32_t(strip_width_of(layout));
    fixture.height = uint32_t(layout.height);
    fixture.colour_type = 6;
    fixture.samples = strip_pixels(layout, MAGENTA);
    return fixture;
  };
  PngFixture large = rgba_fixture({40, {30, 50, 20}, {1, 3, 2}});
  PngFixture small = rgba_fixture({12, {4, 6}, {1, 2}});
  PngFixture grey = small;
  grey.colour_type = 0;
  grey.samples.resize(grey.samples.size() / 4);
  PngFixture cut_short = rgba_fixture({20, {8, 9}, {2, 1}});
  cut_short.idat_pieces = 3;
  cut_short.left_out_idat = 1;  // the stream stops within the picture
  const Bytes large_file = make_png(large);
  ImgKeptPixels kept = {};
  for (const PngFixture* fixture : {&small, &grey, &cut_short}) {
    SCOPED_TRACE(fixture->height * 10 + fixture->colour_type);
    const Bytes file = make_png(*fixture);
    RecordingEngine alone_engine;
    BitmapFont alone = magenta_font();
    plat_diagnostics_capture_start();
    const bool alone_cut =
        font_load_png_strip_bytes(34, &alone, "strip", file.data(), file.size(), "AB");
    RecordingEngine kept_engine;
    BitmapFont first = magenta_font(), after = magenta_font();
    font_load_png_strip_bytes_kept(34, &first, "large", large_file.data(), large_file.size(), "ABC",
                                   &kept);
    const bool kept_cut =
        font_load_png_strip_bytes_kept(34, &after, "strip", file.data(), file.size(), "AB", &kept);
    plat_diagnostics_capture_take();
    EXPECT_EQ(kept_cut, alone_cut);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(after.glyphs[i].strip_x, alone.glyphs[i].strip_x);
      EXPECT_EQ(after.glyphs[i].glyph_width, alone.glyphs[i].glyph_width);
    }
    ASSERT_EQ(alone_engine.textures.size(), 1u);
    ASSERT_EQ(kept_engine.textures.size(), 2u);  // the large strip's page, then this one's
    EXPECT_TRUE(kept_engine.textures[1].pixels == alone_engine.textures[0].pixels);
  }
  img_free_kept_pixels(&kept);
}

// A separator channel outside the byte values equals no pixel: every column is a glyph column
// and no pixel is cleared.
TEST(FontPngStrip, SeparatorOutsideTheByteValuesMatchesNoPixel) {
  const StripLayout layout = {10, {4, 6}, {1, 2}};
  TempFolder folder("font_separator");
  const std::string path = folder / "strip.png";
  write_rgba_png(path, strip_pixels(layout, MAGENTA), strip_width_of(layout), layout.height);
  RecordingEngine engine;
  BitmapFont font = magenta_font();
  font.separator[0] = -1;
  plat_diagnostics_capture_start();
  EXPECT_FALSE(font_load_png_strip(34, &font, path.c_str(), "AB"));
  plat_diagnostics_capture_take();
  EXPECT_EQ(font.glyphs[0].strip_x, 0);
  EXPECT_EQ(font.glyphs[0].glyph_width, strip_width_of(layout));
  EXPECT_EQ(font.glyphs[1].glyph_width, 0);
  ASSERT_EQ(engine.textures.size(), 1u);
  EXPECT_EQ(std::memcmp(page_pixel(engine.textures[0], 0, 0), MAGENTA, 4), 0);
}

TEST(FontPngStrip, GreyStripIsWidenedAndMissingFileGivesAnEmptyFont) {
  TempFolder folder("font_grey");
  // Grey 0 is the black separator (0, 0, 0, 255) once widened; glyph columns are grey 200.
  const int width = 12, height = 4;
  Bytes grey(size_t(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x : {2, 3, 4, 8, 9}) grey[size_t(y) * width + x] = 200;
  }
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.colour_type = 0;
  fixture.samples = grey;
  write_file(folder / "grey.png", make_png(fixture));

  RecordingEngine engine;
  BitmapFont font;
  font.separator[3] = 255;
  EXPECT_TRUE(font_load_png_strip(32, &font, (folder / "grey.png").c_str(), "12"));
  EXPECT_EQ(font.glyphs[0].strip_x, 2);
  EXPECT_EQ(font.glyphs[0].glyph_width, 3);
  EXPECT_EQ(font.glyphs[1].strip_x, 8);
  EXPECT_EQ(font.glyphs[1].glyph_width, 2);
  ASSERT_EQ(engine.textures.size(), 1u);
  EXPECT_EQ(page_pixel(engine.textures[0], 0, 0)[0], 200);
  EXPECT_EQ(page_pixel(engine.textures[0], 0, 0)[3], 255);

  BitmapFont missing = magenta_font();
  missing.scale = 2.0f;
  plat_diagnostics_capture_start();
  EXPECT_FALSE(font_load_png_strip(32, &missing, (folder / "none.png").c_str(), "AB"));
  EXPECT_EQ(diagnostic_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_EQ(missing.page_count, 0);
  // Every glyph 0 columns wide: nothing drawn, 3 x scale / divisor per character.
  engine.clear();
  font_draw_text(&missing, 0, 0, "AB", 1, 1, 1);
  EXPECT_TRUE(engine.sprites.empty());
  EXPECT_FLOAT_EQ(font_measure_text(&missing, "AB"), 12.0f);
}

// A grey strip reads as its RGBA twin (R = G = B = grey, A = 255) does: the same glyph columns
// (all four channels against the separator) and the same page pixels (separator pixels, matched
// on R, G and B, cleared), whatever the separator.
TEST(FontPngStrip, GreyStripCutsAndCopiesAsItsWidenedTwin) {
  const int width = 14, height = 5;
  Bytes grey(size_t(width) * height), rgba(grey.size() * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool gap = x == 0 || x == 5 || x == 6 || x == 13;
      const uint8_t value = gap ? 0 : (x + y) % 3 == 0 ? 90 : uint8_t(40 * x + y);
      grey[size_t(y) * width + x] = value;
      const uint8_t pixel[4] = {value, value, value, 255};
      std::memcpy(&rgba[(size_t(y) * width + x) * 4], pixel, 4);
    }
  }
  auto cut = [&](const Bytes& samples, uint8_t colour_type, const int32_t(&separator)[4],
                 BitmapFont* font) {
    PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.colour_type = colour_type;
    fixture.samples = samples;
    const Bytes file = make_png(fixture);
    std::copy(separator, separator + 4, font->separator);
    plat_diagnostics_capture_start();
    font_load_png_strip_bytes(32, font, "strip", file.data(), file.size(), "ABC");
    plat_diagnostics_capture_take();
  };
  const int32_t separators[][4] = {
      {0, 0, 0, 255}, {90, 90, 90, 0}, {255, 0, 255, 255}, {90, 90, 90, 255}, {0, 0, 300, 255}};
  for (const auto& separator : separators) {
    SCOPED_TRACE(separator[0] * 1000 + separator[3]);
    RecordingEngine grey_engine;
    BitmapFont grey_font;
    cut(grey, 0, separator, &grey_font);
    RecordingEngine rgba_engine;
    BitmapFont rgba_font;
    cut(rgba, 6, separator, &rgba_font);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(grey_font.glyphs[i].strip_x, rgba_font.glyphs[i].strip_x);
      EXPECT_EQ(grey_font.glyphs[i].glyph_width, rgba_font.glyphs[i].glyph_width);
    }
    ASSERT_EQ(grey_engine.textures.size(), 1u);
    ASSERT_EQ(rgba_engine.textures.size(), 1u);
    EXPECT_TRUE(grey_engine.textures[0].pixels == rgba_engine.textures[0].pixels);
  }
}

// ---- Rendered strips ----------------------------------------------------------------------------

// Runs of `glyph_width` columns of alpha 255, two transparent columns after each.
uint8_t* rendered_strip(int glyph_width, int height, int* width, int glyphs = FONT_STRIP_GLYPHS) {
  *width = glyphs * (glyph_width + 2);
  uint8_t* strip = static_cast<uint8_t*>(std::calloc(size_t(*width) * height, 4));
  for (int g = 0; g < glyphs; ++g) {
    for (int c = 0; c < glyph_width; ++c) {
      const int x = g * (glyph_width + 2) + c;
      for (int y = 0; y < height; ++y) {
        uint8_t* p = strip + (size_t(y) * *width + x) * 4;
        p[0] = uint8_t(g);
        p[3] = 255;
      }
    }
  }
  return strip;
}

TEST(FontRenderedStrip, RowsFillPagesFromSlot1010) {
  struct Case {
    int glyph_width, height;
    int pages;
    int probe;  // a glyph that starts a new page
  };
  const Case cases[] = {
      // Two glyphs a row, rows of 41: six rows a page, so glyph 12 opens page 2; 112 rows.
      {100, 40, 19, 12},
      // One row a page (129 + 128 passes 256), and one page more after the last row.
      {200, 128, 224, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    RecordingEngine engine;
    BitmapFont font;
    int width = 0;
    uint8_t* strip = rendered_strip(c.glyph_width, c.height, &width);
    plat_diagnostics_capture_start();
    EXPECT_TRUE(font_build_from_strip(&font, strip, width, c.height));
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    EXPECT_EQ(font.page_count, c.pages);
    EXPECT_EQ(font.first_slot, 1010);
    ASSERT_EQ(int(engine.textures.size()), c.pages);
    EXPECT_EQ(engine.textures.back().slot, 1010 + c.pages - 1);
    const FontGlyph& before = font.glyphs[c.probe - 1];
    const FontGlyph& opening = font.glyphs[c.probe];
    EXPECT_EQ(before.page_slot, 1010);
    EXPECT_EQ(opening.page_slot, 1011);
    EXPECT_EQ(opening.page_x, 0);
    EXPECT_EQ(opening.page_y, 0);
    EXPECT_EQ(page_pixel(engine.textures[1], 0, 0)[0], uint8_t(c.probe));
    if (c.height == 40) {
      EXPECT_EQ(before.page_y, 5 * 41);
    }
    // Character 33 + i is glyph i.
    EXPECT_EQ(font_find_glyph(&font, '!'), &font.glyphs[0]);
    EXPECT_EQ(font_find_glyph(&font, 0xFF), &font.glyphs[222]);
    EXPECT_EQ(font_find_glyph(&font, ' '), nullptr);

    font_free_pages(&font);
    ASSERT_EQ(int(engine.freed.size()), c.pages);
    EXPECT_EQ(engine.freed.front(), 1010);
    EXPECT_EQ(engine.freed.back(), 1010 + c.pages - 1);
  }
}

TEST(FontRenderedStrip, NoStripOrAShortOneKeepsWhatWasFound) {
  RecordingEngine engine;
  BitmapFont font;
  plat_diagnostics_capture_start();
  EXPECT_FALSE(font_build_from_strip(&font, nullptr, 0, 0));
  EXPECT_EQ(diagnostic_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_EQ(font.page_count, 0);
  EXPECT_EQ(font_find_glyph(&font, 'A')->glyph_width, 0);

  // A strip cut after 100 glyphs.
  int width = 0;
  uint8_t* strip = rendered_strip(4, 10, &width, 100);
  plat_diagnostics_capture_start();
  EXPECT_FALSE(font_build_from_strip(&font, strip, width, 10));
  EXPECT_EQ(diagnostic_lines(plat_diagnostics_capture_take()), 1);
  EXPECT_EQ(font.glyphs[99].glyph_width, 4);
  EXPECT_EQ(font.glyphs[100].glyph_width, 0);
}

// The overlay's style (with a green outline) rendered from DejaVu Sans as the game's outline font:
// one glyph of some columns per character, left to right, over more than one page.
TEST(FontRenderedStrip, TheRasterisersStripCutsOneGlyphPerCharacter) {
  TempFolder folder{"font-rendered-strip", TempFolder::WORKING};
  std::filesystem::create_directories(folder.path() / "data/logo");
  std::filesystem::copy_file(VELLORAN_DEJAVU_SANS, folder.path() / "data/logo/zav.fnt");
  TextStyle style = {};
  ASSERT_EQ(FT_Init_FreeType(&style.library), 0);
  style.shadow_alpha = 128;
  font_set_style(0xFFFFFF, FONT_STYLE_FILL, &style);
  font_set_style(0x00FF00, FONT_STYLE_OUTLINE, &style);
  font_set_style(20, FONT_STYLE_SIZE, &style);
  font_set_style(1, FONT_STYLE_OUTLINE_PASSES, &style);
  font_set_style(0x30003, FONT_STYLE_SHADOW_OFFSET, &style);
  font_set_style(190, FONT_STYLE_SHADOW_ALPHA, &style);
  ASSERT_TRUE(font_open_logo_face(&style));
  uint8_t* strip = font_render_glyph_strip(&style);
  FT_Done_Face(style.face);
  FT_Done_FreeType(style.library);
  ASSERT_NE(strip, nullptr);

  RecordingEngine engine;
  BitmapFont font;
  plat_diagnostics_capture_start();
  EXPECT_TRUE(font_build_from_strip(&font, strip, style.map_width, style.map_height));
  EXPECT_EQ(plat_diagnostics_capture_take(), "");
  for (int i = 0; i < FONT_STRIP_GLYPHS; ++i) {
    EXPECT_GT(font.glyphs[i].glyph_width, 0) << i;
    EXPECT_LT(font.glyphs[i].glyph_width, 60) << i;
    if (i > 0) {
      EXPECT_GT(font.glyphs[i].strip_x, font.glyphs[i - 1].strip_x) << i;
    }
  }
  EXPECT_GE(font_find_glyph(&font, 'M')->glyph_width, font_find_glyph(&font, 'i')->glyph_width);
  EXPECT_GE(font.page_count, 2);
}

// Pages are filled in one buffer kept from font to font: a small font after one whose rows
// covered whole pages must find every pixel outside its own glyph rows transparent.
TEST(FontRenderedStrip, ASmallFontAfterALargeOneHasCleanPages) {
  RecordingEngine engine;
  BitmapFont large;
  int width = 0;
  uint8_t* strip = rendered_strip(250, 120, &width);
  EXPECT_TRUE(font_build_from_strip(&large, strip, width, 120));
  ASSERT_GT(engine.textures.size(), 2u);
  ASSERT_EQ(page_pixel(engine.textures[1], 249, 119)[3], 255);

  engine.clear();
  engine.textures.clear();
  BitmapFont small;
  strip = rendered_strip(3, 2, &width);
  EXPECT_TRUE(font_build_from_strip(&small, strip, width, 2));
  ASSERT_EQ(engine.textures.size(), 1u);
  const RecordedTexture& page = engine.textures[0];
  // Glyphs 0 to 50 fill row 0 (51 runs of 5 columns); each later row starts 3 rows lower.
  int drawn = 0;
  for (int y = 0; y < FONT_PAGE_SIZE; ++y) {
    for (int x = 0; x < FONT_PAGE_SIZE; ++x) {
      const bool glyph_row = y % 3 != 2 && y < 5 * 3;
      const bool glyph_column = x % 5 < 3 && x < 51 * 5;
      const int alpha = page_pixel(page, x, y)[3];
      if (!(glyph_row && glyph_column)) {
        ASSERT_EQ(alpha, 0) << x << "," << y;
      }
      drawn += alpha != 0;
    }
  }
  EXPECT_EQ(drawn, 223 * 3 * 2);
}

// ---- Measuring and drawing ----------------------------------------------------------------------

// "A" 20 columns at page (40, 50), "1" 6 columns at (0, 0), "8" 20 columns at (10, 0), 30 rows.
BitmapFont hand_made_font(float scale, float divisor) {
  BitmapFont font;
  font.characters = "A18";
  font.glyphs[0] = {0, 20, 40, 50, 7};
  font.glyphs[1] = {0, 6, 0, 0, 7};
  font.glyphs[2] = {0, 20, 10, 0, 8};
  font.strip_height = 30;
  font.scale = scale;
  font.divisor = divisor;
  font.widest = 20.0f;
  return font;
}

TEST(FontDraw, MeasureAndDrawAdvanceAsTheFontSays) {
  struct Case {
    float scale, divisor;
    const char* text;
    float measured;
    std::vector<float> sprite_x;  // drawn from x = 100
    float sprite_width, sprite_height;
  };
  const Case cases[] = {
      {1, 2, "A", 11.5f, {100}, 10, 30},
      {1, 2, "AA", 23, {100, 111.5f}, 10, 30},
      {1, 2, "A A", 28, {100, 116.5f}, 10, 30},
      // A missing character adds nothing measured but moves the pen 3 x 1 / 2.
      {1, 2, "AxA", 23, {100, 113}, 10, 30},
      {2, 1, "AA", 92, {100, 146}, 40, 60},
      {1, 1, "", 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingEngine engine;
    const BitmapFont font = hand_made_font(c.scale, c.divisor);
    EXPECT_FLOAT_EQ(font_measure_text(&font, c.text), c.measured);
    font_draw_text(&font, 100, 5, c.text, 1.0f, 0.5f, 0.25f);
    ASSERT_EQ(engine.sprites.size(), c.sprite_x.size());
    for (size_t i = 0; i < c.sprite_x.size(); ++i) {
      const RecordedSprite& s = engine.sprites[i];
      EXPECT_FLOAT_EQ(s.x, c.sprite_x[i]);
      EXPECT_FLOAT_EQ(s.y, 5);
      EXPECT_FLOAT_EQ(s.width, c.sprite_width);
      EXPECT_FLOAT_EQ(s.height, c.sprite_height);
      EXPECT_FLOAT_EQ(s.u0, 40 / 256.0f);
      EXPECT_FLOAT_EQ(s.v0, 50 / 256.0f);
      EXPECT_FLOAT_EQ(s.u1, 60 / 256.0f);
      EXPECT_FLOAT_EQ(s.v1, 80 / 256.0f);
      EXPECT_EQ(s.bound_slot, 7);
      EXPECT_FALSE(s.rgba);
      EXPECT_FLOAT_EQ(s.g, 0.5f);
    }
  }
}

TEST(FontDraw, EachGlyphIsBlendedWithoutDepthTest) {
  RecordingEngine engine;
  const BitmapFont font = hand_made_font(1, 1);
  EXPECT_FLOAT_EQ(font_draw_glyph(&font, 0, 0, 'A', 1, 1, 1), 20.0f);
  EXPECT_FLOAT_EQ(font_draw_glyph(&font, 0, 0, 'x', 1, 1, 1), 0.0f);
  using K = RecordedCall;
  const std::vector<std::pair<K::Kind, std::pair<int32_t, int32_t>>> expected = {
      {K::BIND, {7, 0}},   {K::STATE, {6, 1}}, {K::STATE, {1, 0}},
      {K::SPRITE, {0, 0}}, {K::STATE, {6, 0}}, {K::STATE, {1, 1}}};
  ASSERT_EQ(engine.calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(engine.calls[i].kind, expected[i].first);
    EXPECT_EQ(engine.calls[i].a, expected[i].second.first);
    EXPECT_EQ(engine.calls[i].b, expected[i].second.second);
  }
}

TEST(FontDraw, ScoreDigitsTakeEqualCellsRightAligned) {
  RecordingEngine engine;
  font_score = hand_made_font(1, 2);
  // Cells of (20 + 3) / 2; a space 5.
  EXPECT_FLOAT_EQ(font_measure_score_text("18"), 23.0f);
  EXPECT_FLOAT_EQ(font_measure_score_text("1 8"), 28.0f);
  EXPECT_FLOAT_EQ(font_measure_score_text("11"), font_measure_score_text("88"));
  font_draw_score_text(0, 0, "181", 1, 1, 1);
  ASSERT_EQ(engine.sprites.size(), 3u);
  // Each glyph's right edge is its cell's left edge plus the widest glyph.
  const float cell = 11.5f;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(engine.sprites[i].x + engine.sprites[i].width, i * cell + 10.0f) << i;
  }
  EXPECT_FLOAT_EQ(engine.sprites[0].x, 7.0f);
}

TEST(FontDraw, PartialTextRevealsFromTheLeft) {
  struct Case {
    float scale, divisor, fraction;
    size_t sprites;
    float last_width, last_u1;  // of the last sprite
  };
  // "AA", each A 20 columns at page_x 40: measured (20 + 3) x 2 x scale / divisor.
  const Case cases[] = {
      {1, 1, 0.0f, 0, 0, 0},
      {1, 1, 1.0f, 2, 20, 60 / 256.0f},
      // Limit trunc(46 x 0.5) = 23: the first A whole (20), the second cut to 3 columns.
      {1, 1, 0.5f, 2, 3, 43 / 256.0f},
      // Scale 2, divisor 2: limit 23 x 2 = 46 of totals 40 and 80; 6 / 2 wide, 6 / 2 columns.
      {2, 2, 0.5f, 2, 3, 43 / 256.0f},
      {1, 1, 0.25f, 1, 11, 51 / 256.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    RecordingEngine engine;
    font_font1 = hand_made_font(c.scale, c.divisor);
    font_draw_text_partial("AA", 0, 0, c.fraction, 1, 1, 1);
    ASSERT_EQ(engine.sprites.size(), c.sprites);
    if (c.sprites == 0) continue;
    EXPECT_FLOAT_EQ(engine.sprites.back().width, c.last_width);
    EXPECT_FLOAT_EQ(engine.sprites.back().u1, c.last_u1);
    EXPECT_FLOAT_EQ(engine.sprites.back().x, (c.sprites - 1) * 23.0f * c.scale / c.divisor);
  }
}

TEST(FontDraw, ScaledTextUsesItsOwnScaleAndTheFontsAlpha) {
  RecordingEngine engine;
  BitmapFont font = hand_made_font(5, 2);  // the font's own scale is not used
  font.alpha = 0.25f;
  font_draw_text_scaled(&font, "A xA", 10, 20, 2.0f, 1, 1, 1);
  ASSERT_EQ(engine.sprites.size(), 2u);
  for (const RecordedSprite& s : engine.sprites) {
    EXPECT_TRUE(s.rgba);
    EXPECT_FLOAT_EQ(s.a, 0.25f);
    EXPECT_FLOAT_EQ(s.width, 20.0f);
    EXPECT_FLOAT_EQ(s.height, 60.0f);
  }
  // 10 + (20 + 3) + 10 (space) + 3 (missing x).
  EXPECT_FLOAT_EQ(engine.sprites[1].x, 10 + 23 + 10 + 3);
  // Blending on once around the string, depth testing untouched.
  const std::vector<std::pair<int32_t, int32_t>> states = {{6, 1}, {6, 0}};
  EXPECT_EQ(engine.states(), states);

  font_help = hand_made_font(1, 2);
  EXPECT_FLOAT_EQ(font_measure_help_text("A A", 3.0f), 3 * 28.0f);
}

TEST(FontMenuFonts, GeneratedStripsLoadWithoutADiagnostic) {
  for (const DemoMenuFont& menu : demo_menu_fonts()) {
    SCOPED_TRACE(menu.file);
    RecordingEngine engine;
    BitmapFont font = magenta_font();
    const std::string path = std::string(VELLORAN_BUILD_DIR) + "/data/fonts/" + menu.file;
    plat_diagnostics_capture_start();
    EXPECT_TRUE(font_load_png_strip(menu.slot, &font, path.c_str(), menu.characters));
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    const int count = int(std::strlen(menu.characters));
    for (int i = 0; i < count; ++i) {
      EXPECT_GT(font.glyphs[i].glyph_width, 0) << i;
      EXPECT_LE(font.glyphs[i].page_y + font.strip_height, 256) << i;
    }
    // Digits keep their order and a 1 is narrower than an 8.
    EXPECT_LT(font_find_glyph(&font, '1')->strip_x, font_find_glyph(&font, '8')->strip_x);
    EXPECT_LT(font_find_glyph(&font, '1')->glyph_width, font_find_glyph(&font, '8')->glyph_width);
    // Tall enough to read, and within the rows the screens' pitch leaves the font (the help
    // font's 16 less the row its accented capitals take at the hinted size that fits).
    EXPECT_GE(font.strip_height, 15);
    EXPECT_LE(font.strip_height, menu.max_rows);
    ASSERT_EQ(engine.textures.size(), 1u);
    EXPECT_EQ(engine.textures[0].slot, menu.slot);
  }
}

TEST(FontDraw, GameFontsStartWithTheirDefaults) {
  for (const BitmapFont* font :
       {&font_font0, &font_font1, &font_score, &font_help, &font_overlay}) {
    EXPECT_EQ(font->page_count, 1);
    EXPECT_EQ(font->divisor, 1.0f);
    EXPECT_EQ(font->alpha, 1.0f);
    EXPECT_EQ(font->widest, 1.0f);
    EXPECT_EQ(font->scale, 0.0f);
  }
}

}  // namespace
