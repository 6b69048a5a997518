// The FreeType text rasteriser: glyph metrics and pen advances in 26.6 units, a coverage map sized
// from the measured text, outline growth, and the RGBA glyph strip of the overlay font. Every copy
// into a map is clipped to it, and maps never grow past FONT_MAX_MAP_SIDE.
//
// Sections: style attributes; the face; glyph metrics; rasterising; outline; glyph strip.
#include "imaging/internal/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/img_imports.h"
#include "platform/files.h"
#include "platform/numeric.h"

// ---- Style attributes ---------------------------------------------------------------------------

namespace {

// The lowest byte goes to index 0, which is later written as the pixel's red byte: 0x102030 splits
// into 0x30, 0x20, 0x10.
void font_split_colour(intptr_t value, int32_t (&colour)[3]) {
  colour[0] = static_cast<int32_t>(value & 0xFF);
  colour[1] = static_cast<int32_t>((value >> 8) & 0xFF);
  colour[2] = static_cast<int32_t>((value >> 16) & 0xFF);
}

// Both halves are masked without sign extension, so the results run from 0 to 65535.
int32_t font_low_half(intptr_t value) { return static_cast<int32_t>(value & 0xFFFF); }
int32_t font_high_half(intptr_t value) { return static_cast<int32_t>((value >> 16) & 0xFFFF); }

}  // namespace

// Stores one attribute; unknown numbers change nothing. The fill and outline cases set both ends
// of the vertical blend, giving one flat colour. Setting a shadow offset also switches the shadow
// on, even for offset 0. The pattern is kept as a pointer, so its pixels must outlive their use by
// the style.
void font_set_style(intptr_t value, int32_t number, TextStyle* style) {
  const int32_t number_value = static_cast<int32_t>(value);
  switch (number) {
    case FONT_STYLE_FILL:
      font_split_colour(value, style->fill_top);
      font_split_colour(value, style->fill_bottom);
      break;
    case FONT_STYLE_SIZE: style->size = number_value; break;
    case FONT_STYLE_FILL_TOP: font_split_colour(value, style->fill_top); break;
    case FONT_STYLE_FILL_BOTTOM: font_split_colour(value, style->fill_bottom); break;
    case FONT_STYLE_OUTLINE_PASSES: style->outline_passes = number_value; break;
    case FONT_STYLE_SHADOW_OFFSET:
      style->shadow_dx = font_low_half(value);
      style->shadow_dy = font_high_half(value);
      style->shadow_on = 1;
      break;
    case FONT_STYLE_PATTERN: style->pattern_pixels = reinterpret_cast<const uint8_t*>(value); break;
    case FONT_STYLE_OUTLINE:
      font_split_colour(value, style->outline_top);
      font_split_colour(value, style->outline_bottom);
      break;
    case FONT_STYLE_OUTLINE_TOP: font_split_colour(value, style->outline_top); break;
    case FONT_STYLE_OUTLINE_BOTTOM: font_split_colour(value, style->outline_bottom); break;
    case FONT_STYLE_BOLD_PERCENT: style->bold_percent = number_value; break;
    case FONT_STYLE_PATTERN_SIZE:
      style->pattern_width = font_low_half(value);
      style->pattern_height = font_high_half(value);
      break;
    case FONT_STYLE_SHADOW_ALPHA: style->shadow_alpha = number_value; break;
    default: break;
  }
}

// ---- The face -----------------------------------------------------------------------------------

namespace {

// Whole pixels of a 26.6 value, rounded up (also for negative values).
int32_t font_ceil_pixels(FT_Long value) { return static_cast<int32_t>((value + 63) >> 6); }
// The arithmetic shift rounds towards minus infinity: -10 gives -1, where a division by 64 would
// give 0.
int32_t font_floor_pixels(FT_Long value) { return static_cast<int32_t>(value >> 6); }

}  // namespace

// Size and bold percentage must be set before this call, because the scale, ascent, descent and
// bold spacing are worked out here only. On failure the face stays null, which makes the
// rasteriser return no map.
bool font_open_logo_face(TextStyle* style) {
  style->face = nullptr;
  const std::string path = plat_resolve_path(FONT_LOGO_FACE_PATH);
  FT_Face face = nullptr;
  if (FT_New_Face(style->library, path.c_str(), 0, &face) != 0) {
    img_print("%s: cannot open the outline font; the text it draws stays empty", path.c_str());
    return false;
  }
  // The size is in 1/64 points, and zero resolutions mean 72 dpi, so a point is a pixel. Size 20
  // gives 2560, or 40 pixels: twice the nominal size, which the glyph strip later loses again by
  // halving.
  if (FT_Set_Char_Size(face, FT_F26Dot6{style->size} * 128, 0, 0, 0) != 0) {
    img_print("%s: the outline font cannot be set to size %d; not used", path.c_str(), style->size);
    FT_Done_Face(face);
    return false;
  }
  style->face = face;
  const FT_Size_Metrics& metrics = face->size->metrics;
  style->y_scale = static_cast<int32_t>(metrics.y_scale);
  // The face's box is in font units; multiplying by the 16.16 scale gives 26.6 values. The ascent
  // becomes the baseline's row in the map.
  style->ascent = font_ceil_pixels(FT_MulFix(face->bbox.yMax, metrics.y_scale));
  style->descent = font_ceil_pixels(FT_MulFix(face->bbox.yMin, metrics.y_scale));
  // A percentage of the em width in 26.6 units: 40 pixels per em at 10 percent gives 40 * 6.4 * 10
  // / 10 = 256, or 4 pixels.
  style->bold_spacing = plat_float_to_int(metrics.x_ppem * 6.4 * style->bold_percent / 10);
  return true;
}

// ---- Glyph metrics ------------------------------------------------------------------------------

namespace {

constexpr int32_t FONT_SPACE_EXTRA = 640;  // 10 pixels after a space, 26.6
// Minimums start high and maximums start low, so the first character replaces them. Empty text
// leaves them crossed, the sizes come out negative and the map is clamped to 2 x 2.
constexpr int32_t FONT_BOUND_START = 2024;

struct FontGlyphMetrics {
  int32_t bearing_x, bearing_y;  // whole pixels, rounded down
  int32_t w, h;                  // whole pixels, rounded up
  int32_t advance;               // pen advance after the character, 26.6
};

// Loads the character's glyph into the face's slot; a glyph FreeType cannot load measures as an
// empty one.
bool font_load_character(const TextStyle& style, unsigned char character, FontGlyphMetrics* out) {
  FT_Face face = style.face;
  // The byte itself is the character code. A code the face lacks maps to glyph 0, so it normally
  // loads as the face's missing-glyph shape rather than failing.
  const bool loaded = FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT) == 0;
  FT_Glyph_Metrics metrics = {};
  if (loaded) metrics = face->glyph->metrics;
  out->bearing_x = font_floor_pixels(metrics.horiBearingX);
  out->bearing_y = font_floor_pixels(metrics.horiBearingY);
  out->w = font_ceil_pixels(metrics.width);
  out->h = font_ceil_pixels(metrics.height);
  // The advance is a third of the sum of the face's advance, two glyph widths and 2 pixels. With
  // an advance of 1280 and a width of 18 pixels: (1280 + 18 * 128 + 128) / 3 = 1237, about 19
  // pixels. A glyph that failed to load still moves the pen by 384 / 3 = 128, or 2 pixels.
  const FT_Long widening = metrics.width != 0 ? FT_Long{out->w} * 128 + 128 : 384;
  out->advance = static_cast<int32_t>((metrics.horiAdvance + widening) / 3);
  if (style.bold_percent != 0) out->advance += style.bold_spacing;
  if (character == ' ') out->advance += FONT_SPACE_EXTRA;
  return loaded;
}

// ---- Rasterising --------------------------------------------------------------------------------

// Where a character's bitmap went in the map: its first column and its width.
struct FontCharacterSpan {
  // In pixels of the full-size map, before the strip is halved; the width is 0 when nothing was
  // rendered.
  int32_t left;
  int32_t width;
};

// Bounds are whole pixels with y pointing up from the baseline; the pen is in 26.6 units.
struct FontTextBounds {
  int32_t min_x = FONT_BOUND_START, max_x = -FONT_BOUND_START;
  int32_t min_y = FONT_BOUND_START, max_y = -FONT_BOUND_START;
  int32_t pen = 0;
};

// Walks the text with the same metrics and advances as the drawing loop in font_rasterise_spans.
// The two must stay in step, or the map will not match what is drawn into it.
FontTextBounds font_measure_bounds(const TextStyle& style, const unsigned char* text) {
  FontTextBounds bounds;
  for (const unsigned char* c = text; *c; ++c) {
    FontGlyphMetrics m;
    font_load_character(style, *c, &m);
    const int32_t left = bounds.pen / 64 + m.bearing_x;
    bounds.min_x = std::min(bounds.min_x, left);
    bounds.max_x = std::max(bounds.max_x, left + m.w);
    bounds.min_y = std::min(bounds.min_y, m.bearing_y - m.h);
    // Counting the ascent for each character keeps the baseline at the same row whether or not the
    // text has tall letters.
    bounds.max_y = std::max(bounds.max_y, std::max(m.bearing_y, style.ascent));
    bounds.pen += m.advance;
  }
  return bounds;
}

// Even, at least 2, at most the map limit.
int32_t font_map_side(int64_t side) {
  // Even sides let font_halve cover the whole map with 2 x 2 blocks: 103 becomes 104.
  side = std::clamp<int64_t>(side, 2, FONT_MAX_MAP_SIDE);
  return static_cast<int32_t>((side + 1) & ~int64_t{1});
}

// Copies the slot's rendered bitmap with its top-left corner at (left, top), clipped to the map.
void font_copy_bitmap(const FT_Bitmap& bitmap, uint8_t* map, int32_t map_width, int32_t map_height,
                      int32_t left, int32_t top) {
  if (!bitmap.buffer) return;
  const int32_t rows = static_cast<int32_t>(bitmap.rows);
  const int32_t columns = static_cast<int32_t>(bitmap.width);
  // A bitmap starting left of the map loses its first columns: with left = -3, copying starts at
  // source column 3 and lands in map column 0.
  const int32_t x0 = std::max(0, -left);
  const int32_t x1 = std::min(columns, map_width - left);
  if (x0 >= x1) return;
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t y = top + row;
    if (y < 0 || y >= map_height) continue;
    // Rows are stepped by the signed pitch, which may include padding beyond the width. The copy
    // replaces what is in the map, zeros included, so where two bitmaps overlap the later one
    // wins.
    const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    std::memcpy(map + static_cast<size_t>(y) * map_width + left + x0, source + x0,
                static_cast<size_t>(x1 - x0));
  }
}

// Smears every row to the right once per whole pixel of bold spacing.
void font_smear_bold(const TextStyle& style, uint8_t* map, int32_t width, int32_t height) {
  // A zero or negative spacing gives no passes; more passes than columns would add nothing.
  const int32_t passes = std::min(style.bold_spacing / 64, width);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * width;
    for (int32_t pass = 0; pass < passes; ++pass) {
      // Going right to left reads each left neighbour before this pass changes it, so a pass
      // spreads ink by exactly one column: 0 100 200 0 becomes 0 100 255 200.
      for (int32_t x = width - 1; x >= 1; --x) {
        row[x] = static_cast<uint8_t>(std::min(255, row[x - 1] + row[x]));
      }
    }
  }
}

// Measures the text, allocates a zeroed map and renders each character into it. The caller frees
// the map. The style's map sides are set only on success and are 0 whenever null is returned.
uint8_t* font_rasterise_spans(TextStyle* style, const char* text,
                              std::vector<FontCharacterSpan>* spans) {
  style->map_width = style->map_height = 0;
  if (!style->face || !text) return nullptr;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  const FontTextBounds bounds = font_measure_bounds(*style, bytes);
  // The wider of the ink and the final pen position counts. With min_x = -1, max_x = 100 and the
  // pen at 95, the width is 100 + 1 + 2 = 103. The sums are 64-bit and are clamped only
  // afterwards.
  int64_t width = int64_t{std::max(bounds.max_x, bounds.pen / 64)} - bounds.min_x + 2;
  int64_t height = int64_t{bounds.max_y} - bounds.min_y + 1;
  // Room to the right and below, so that the moved shadow is not cut off.
  if (style->shadow_on) {
    width += style->shadow_dx;
    height += style->shadow_dy;
  }
  if (width > FONT_MAX_MAP_SIDE || height > FONT_MAX_MAP_SIDE) {
    img_print("text of %lld x %lld pixels is cut to %d pixels a side",
              static_cast<long long>(width), static_cast<long long>(height), FONT_MAX_MAP_SIDE);
  }
  const int32_t map_width = font_map_side(width);
  const int32_t map_height = font_map_side(height);
  uint8_t* map = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(map_width), map_height));
  if (!map) return nullptr;

  // This start cancels the min_x added to left below, so the first bitmap begins in column 1.
  // Column 0 stays free, which matters because outline growth never writes the border.
  int32_t pen = -bounds.min_x * 64;
  for (const unsigned char* c = bytes; *c; ++c) {
    FontGlyphMetrics m;
    const bool loaded = font_load_character(*style, *c, &m);
    const int32_t left = bounds.min_x + pen / 64 + 1;
    // Rows count down from the ascent: with ascent 40 and bearing 30, the bitmap starts at row 10.
    // A glyph rising above the ascent starts at row 0.
    const int32_t top = std::max(0, style->ascent - m.bearing_y);
    int32_t drawn = 0;
    // The face has a single glyph slot, so rendering must follow this character's load before
    // another character is loaded.
    if (loaded && FT_Render_Glyph(style->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = style->face->glyph->bitmap;
      font_copy_bitmap(bitmap, map, map_width, map_height, left, top);
      drawn = static_cast<int32_t>(bitmap.width);
    }
    // One span is added for each byte, also for spaces and failed glyphs, because
    // font_join_glyph_runs finds characters by their index.
    if (spans) spans->push_back({left, drawn});
    pen += m.advance;
  }
  if (style->bold_percent != 0) font_smear_bold(*style, map, map_width, map_height);
  style->map_width = map_width;
  style->map_height = map_height;
  return map;
}

}  // namespace

// Gives a coverage map of one byte per pixel, which the caller frees; its sides are left in the
// style.
uint8_t* font_rasterise_text(TextStyle* style, const char* text) {
  return font_rasterise_spans(style, text, nullptr);
}

// ---- Outline ------------------------------------------------------------------------------------

uint8_t* font_grow_outline(int32_t rows, uint8_t* map, int32_t row_width) {
  // At least one byte is requested, so that an empty size does not look like a failed allocation.
  uint8_t* grown = static_cast<uint8_t*>(
      std::calloc(static_cast<size_t>(std::max(row_width, 1)), std::max(rows, 1)));
  // The input map is consumed on every path, so callers must use only the returned pointer. A null
  // map gives an empty grown one.
  if (!grown || !map) {
    std::free(map);
    return grown;
  }
  // The border is skipped because each pixel reads its four neighbours; it stays 0 in the result.
  for (int32_t y = 1; y < rows - 1; ++y) {
    const uint8_t* row = map + static_cast<size_t>(y) * row_width;
    uint8_t* out = grown + static_cast<size_t>(y) * row_width;
    for (int32_t x = 1; x < row_width - 1; ++x) {
      // Reading the old map and writing a new one limits growth to one pixel a pass: 0 0 255 0 0
      // becomes 0 128 255 128 0. Only 255 counts as glyph; any other value next to ink becomes
      // outline.
      if (row[x] == 255) {
        out[x] = 255;
      } else if (row[x - 1] || row[x + 1] || row[x - row_width] || row[x + row_width]) {
        out[x] = 128;
      }
    }
  }
  std::free(map);
  return grown;
}

// ---- Glyph strip --------------------------------------------------------------------------------

namespace {

// Coverage of 121 or more becomes glyph, 120 or less becomes empty.
constexpr int32_t FONT_COVERAGE_THRESHOLD = 120;
// This value and the next must equal the 255 and 128 written by font_grow_outline.
constexpr uint8_t FONT_MAP_GLYPH = 255;
constexpr uint8_t FONT_MAP_OUTLINE = 128;

// 223 characters, each followed by two spaces that keep their runs apart in the strip. The order
// must match the character list of the font built from the strip, and font_join_glyph_runs relies
// on the groups of three.
std::string font_strip_text() {
  std::string text;
  for (int c = 33; c <= 255; ++c) {
    text += static_cast<char>(c);
    text += "  ";
  }
  return text;
}

void font_put_rgba(uint8_t* pixel, int32_t r, int32_t g, int32_t b, int32_t a) {
  pixel[0] = static_cast<uint8_t>(r);
  pixel[1] = static_cast<uint8_t>(g);
  pixel[2] = static_cast<uint8_t>(b);
  pixel[3] = static_cast<uint8_t>(a);
}

// Black pixels of shadow_alpha wherever the map, moved by the shadow offset, is not empty.
void font_draw_shadow(const TextStyle& style, const uint8_t* map, int32_t width, int32_t height,
                      uint8_t* rgba) {
  const int32_t dx = style.shadow_dx, dy = style.shadow_dy;
  // The limits keep both the target and the moved source inside the map: with dx = 3 and width 10,
  // columns 3 to 9 read from 0 to 6.
  for (int32_t y = std::max(0, dy); y < std::min(height, height + dy); ++y) {
    for (int32_t x = std::max(0, dx); x < std::min(width, width + dx); ++x) {
      if (map[static_cast<size_t>(y - dy) * width + (x - dx)] == 0) continue;
      font_put_rgba(rgba + (static_cast<size_t>(y) * width + x) * 4, 0, 0, 0, style.shadow_alpha);
    }
  }
}

// Rows must not be 0. The bottom colour is approached but not quite reached: from 0 to 200 over
// 100 rows, row 50 gives 100 and row 99 gives 198.
int32_t font_row_blend(int32_t top, int32_t bottom, int32_t y, int32_t rows) {
  return top + y * (bottom - top) / rows;
}

// Glyph pixels take the row's fill colour (or the pattern), outline pixels the row's outline
// colour, both opaque over the shadow.
void font_draw_colours(const TextStyle& style, const uint8_t* map, int32_t width, int32_t height,
                       uint8_t* rgba) {
  // A pattern without a usable size falls back to the fill colour, which also avoids a modulo by
  // zero below.
  const bool patterned =
      style.pattern_pixels && style.pattern_width > 0 && style.pattern_height > 0;
  for (int32_t y = 0; y < height; ++y) {
    int32_t fill[3], outline[3];
    for (int c = 0; c < 3; ++c) {
      fill[c] = font_row_blend(style.fill_top[c], style.fill_bottom[c], y, height);
      outline[c] = font_row_blend(style.outline_top[c], style.outline_bottom[c], y, height);
    }
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t value = map[static_cast<size_t>(y) * width + x];
      uint8_t* pixel = rgba + (static_cast<size_t>(y) * width + x) * 4;
      if (value == FONT_MAP_GLYPH && patterned) {
        // The pattern repeats from the map's top-left corner: with a width of 64, column 70 takes
        // pattern column 6. Its pixels are four bytes each, and their alpha is ignored.
        const size_t at = static_cast<size_t>(y % style.pattern_height) * style.pattern_width +
                          x % style.pattern_width;
        const uint8_t* p = style.pattern_pixels + at * 4;
        font_put_rgba(pixel, p[0], p[1], p[2], 255);
      } else if (value == FONT_MAP_GLYPH) {
        font_put_rgba(pixel, fill[0], fill[1], fill[2], 255);
      } else if (value == FONT_MAP_OUTLINE) {
        font_put_rgba(pixel, outline[0], outline[1], outline[2], 255);
      }
    }
  }
}

// Each pixel of the result is the average of a 2 x 2 block.
uint8_t* font_halve(const uint8_t* rgba, int32_t width, int32_t height) {
  const int32_t half_width = width / 2, half_height = height / 2;
  uint8_t* half =
      static_cast<uint8_t*>(std::malloc(static_cast<size_t>(half_width) * half_height * 4));
  if (!half) return nullptr;
  for (int32_t y = 0; y < half_height; ++y) {
    for (int32_t x = 0; x < half_width; ++x) {
      const uint8_t* a = rgba + (static_cast<size_t>(2 * y) * width + 2 * x) * 4;
      const uint8_t* b = a + static_cast<size_t>(width) * 4;
      uint8_t* out = half + (static_cast<size_t>(y) * half_width + x) * 4;
      // Alpha is averaged like the colours, which softens edges: two opaque and two empty pixels
      // give 510 >> 2 = 127.
      for (int c = 0; c < 4; ++c)
        out[c] = static_cast<uint8_t>((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
    }
  }
  return half;
}

// Must agree with font_column_has_alpha, the test by which the strip is cut into glyphs.
bool font_strip_column_has_alpha(const uint8_t* strip, int32_t width, int32_t height, int32_t x) {
  for (int32_t y = 0; y < height; ++y) {
    if (strip[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0) return true;
  }
  return false;
}

// The bitmap-font reader takes each run of columns with some alpha as one glyph, so a character
// that renders empty (a no-break space) or in pieces side by side (a quotation mark) would shift
// every later character. Such characters get pixels of alpha 1, invisible when drawn, that make
// each of them exactly one run.
void font_join_glyph_runs(const TextStyle& style, const std::vector<FontCharacterSpan>& spans,
                          uint8_t* strip, int32_t width, int32_t height) {
  // How far past its bitmap a character's ink can extend to the right, in full-size pixels:
  // outline, shadow and bold smear together.
  const int32_t reach = std::max(0, style.outline_passes) +
                        (style.shadow_on ? std::max(0, style.shadow_dx) : 0) +
                        (style.bold_percent != 0 ? std::max(0, style.bold_spacing / 64) : 0);
  for (size_t k = 0; k < spans.size(); k += 3) {  // every character is followed by two spaces
    // Full-size positions become halved ones, the right end rounded up. With left 41, width 20 and
    // two outline passes, the range is 39 / 2 = 19 up to, but not including, 64 / 2 = 32.
    int32_t lo = (spans[k].left - std::max(0, style.outline_passes)) / 2;
    int32_t hi = (spans[k].left + spans[k].width + reach + 1) / 2;
    // Stopping where the next character's range begins keeps its columns from being joined to this
    // one.
    if (k + 3 < spans.size()) {
      hi = std::min(hi, (spans[k + 3].left - std::max(0, style.outline_passes)) / 2);
    }
    lo = std::clamp(lo, 0, width);
    hi = std::clamp(hi, lo, width);
    int32_t first = -1, last = -1;
    for (int32_t x = lo; x < hi; ++x) {
      if (!font_strip_column_has_alpha(strip, width, height, x)) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) {
      // An empty character still needs a run of its own, so one pixel in the top row marks its
      // place.
      const int32_t x = std::clamp(spans[k].left / 2, 0, width - 1);
      if (height > 0 && width > 0) strip[static_cast<size_t>(x) * 4 + 3] = 1;
      continue;
    }
    // Gaps between the first and last inked columns are bridged in the top row: pieces at 10 to 12
    // and 15 to 17 get marks at 13 and 14.
    for (int32_t x = first; x <= last; ++x) {
      if (!font_strip_column_has_alpha(strip, width, height, x)) {
        strip[static_cast<size_t>(x) * 4 + 3] = 1;
      }
    }
  }
}

}  // namespace

// Returns a strip that the caller frees, with its halved size in the style's map sides, or null
// with both sides 0. Thresholding comes first because outline growth recognises glyph pixels only
// by the value 255.
uint8_t* font_render_glyph_strip(TextStyle* style) {
  std::vector<FontCharacterSpan> spans;
  uint8_t* map = font_rasterise_spans(style, font_strip_text().c_str(), &spans);
  if (!map) return nullptr;
  const int32_t width = style->map_width, height = style->map_height;
  const size_t pixels = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    map[i] = map[i] > FONT_COVERAGE_THRESHOLD ? FONT_MAP_GLYPH : 0;
  }
  // The null check ends the loop after a failed allocation; another pass would turn null into an
  // empty map and hide the failure.
  for (int32_t pass = 0; pass < style->outline_passes && map; ++pass) {
    map = font_grow_outline(height, map, width);
  }
  // Zeroed memory makes every pixel that neither shadow nor colours touch fully transparent.
  uint8_t* rgba = map ? static_cast<uint8_t*>(std::calloc(pixels, 4)) : nullptr;
  if (!rgba) {
    std::free(map);
    style->map_width = style->map_height = 0;
    return nullptr;
  }
  // The shadow goes first so that glyph and outline pixels overwrite it.
  if (style->shadow_on) font_draw_shadow(*style, map, width, height, rgba);
  font_draw_colours(*style, map, width, height, rgba);
  std::free(map);

  uint8_t* strip = font_halve(rgba, width, height);
  std::free(rgba);
  style->map_width = strip ? width / 2 : 0;
  style->map_height = strip ? height / 2 : 0;
  // Joining has to follow the halving, since averaging a lone alpha of 1 with three zeros would
  // give 0 and lose the mark.
  if (strip) font_join_glyph_runs(*style, spans, strip, style->map_width, style->map_height);
  return strip;
}
