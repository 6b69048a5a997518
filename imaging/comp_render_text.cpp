// Composition texts: the text rasterised with FreeType into a coverage map at the font's size,
// then drawn at half that size times the target scale in two layers: an outline layer that darkens
// the target under the grown glyphs, and a fill layer in the font's gradient. A shadow draws both
// layers darkened first, at the shadow offset. Maps are capped at FONT_MAX_MAP_SIDE.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/internal/comp_render_internal.h"
#include "imaging/internal/font_raster.h"
#include "platform/numeric.h"

namespace {

// Outline passes beyond the map's 3-pixel border change nothing; a hostile count stays cheap.
constexpr int32_t COMP_MAX_OUTLINE_PASSES = 16;

// Heights count upwards from the baseline, so the glyph's lowest row is top - height, which is
// negative for a descender.
struct CompGlyphBox {
  int32_t left;   // pen position in whole pixels plus the bearing
  int32_t top;    // bearing above the baseline, whole pixels rounded down
  int32_t width;  // whole pixels rounded up
  int32_t height;
  FT_Pos advance;  // 26.6
};

// There are 64 units to a pixel. The shift rounds towards minus infinity, so -10 gives -1 rather
// than 0.
int32_t comp_floor_pixels(FT_Pos value) { return static_cast<int32_t>(value >> 6); }
// A partly covered pixel counts as a whole one: 64 gives 1 and 65 gives 2.
int32_t comp_ceil_pixels(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

// Loads one character into the face's glyph slot (rendered when asked); a character FreeType
// cannot load measures as an empty glyph.
CompGlyphBox comp_load_glyph(const CompositionFont& font, char16_t character, FT_Pos pen,
                             bool render) {
  FT_Face face = font.face;
  FT_Glyph_Metrics metrics = {};
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_IGNORE_TRANSFORM) == 0) {
    metrics = face->glyph->metrics;
    if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      // With no rows, comp_copy_glyph copies nothing. Otherwise a failed load or rendering could
      // put whatever the shared glyph slot still holds into the map.
      face->glyph->bitmap.rows = 0;
    }
  } else if (render) {
    face->glyph->bitmap.rows = 0;
  }
  CompGlyphBox box;
  // Pen and bearing are rounded down separately: 100 and 40 give 1 + 0 = 1, though their sum of
  // 140 would give 2. Measuring and drawing both get the position from here, so they agree.
  box.left = comp_floor_pixels(pen) + comp_floor_pixels(metrics.horiBearingX);
  box.top = comp_floor_pixels(metrics.horiBearingY);
  box.width = comp_ceil_pixels(metrics.width);
  box.height = comp_ceil_pixels(metrics.height);
  box.advance = metrics.horiAdvance + (font.bold ? font.bold_spacing : 0);
  return box;
}

struct CompTextExtent {
  int32_t min_x, max_x, bottom;
  FT_Pos pen;  // after the last character
  bool empty;
};

// Walks the text one UTF-16 unit at a time without rendering. The extremes start at opposite
// limits so that the first glyph replaces them. No top is kept, because the map's top row comes
// from the font's ascent. A text of blanks is not `empty`; that flag means no characters at all.
CompTextExtent comp_text_extent(const CompositionFont& font, const char16_t* text) {
  CompTextExtent extent = {INT32_MAX, INT32_MIN, INT32_MAX, 0, true};
  for (const char16_t* at = text; *at; ++at) {
    const CompGlyphBox box = comp_load_glyph(font, *at, extent.pen, false);
    extent.min_x = std::min(extent.min_x, box.left);
    extent.max_x = std::max(extent.max_x, box.left + box.width);
    extent.bottom = std::min(extent.bottom, box.top - box.height);
    extent.pen += box.advance;
    extent.empty = false;
  }
  return extent;
}

// Taking the pen into account keeps trailing blanks in the width. With ink from -2 to 40 and the
// pen at 2880, which is 45 pixels, the width is 45 + 2 = 47.
int32_t comp_extent_width(const CompTextExtent& extent) {
  return std::max(extent.max_x, comp_floor_pixels(extent.pen)) - extent.min_x;
}

// Copies the slot's bitmap into the map with its top-left corner at (left, top), clipped.
void comp_copy_glyph(FT_GlyphSlot slot, uint8_t* map, int32_t width, int32_t height, int32_t left,
                     int32_t top) {
  const FT_Bitmap& bitmap = slot->bitmap;
  // A blank such as a space has no bitmap to copy.
  if (!bitmap.buffer) return;
  const int32_t pitch = std::abs(bitmap.pitch);
  for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
    const int64_t y = int64_t(top) + row;
    if (y < 0 || y >= height) continue;
    const uint8_t* source =
        bitmap.buffer + size_t(bitmap.pitch >= 0 ? row : int32_t(bitmap.rows) - 1 - row) * pitch;
    for (int32_t column = 0; column < int32_t(bitmap.width); ++column) {
      const int64_t x = int64_t(left) + column;
      if (x < 0 || x >= width) continue;
      uint8_t& cell = map[size_t(y) * width + size_t(x)];
      // Neighbouring glyph boxes may overlap; keeping the larger value stops the blank part of one
      // from erasing the ink of the other.
      cell = std::max(cell, source[column]);
    }
  }
}

// Bold: each row smeared right, once per whole pixel of the bold spacing.
void comp_smear_bold(uint8_t* map, int32_t width, int32_t height, int32_t passes) {
  passes = std::min(passes, width);
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = map + size_t(y) * width;
      // Going from right to left, row[x - 1] still holds its value from before this pass. The row
      // 100, 0, 0 becomes 100, 100, 0 and then 100, 200, 100; going the other way, a single pass
      // would already smear it to the end.
      for (int32_t x = width - 1; x >= 1; --x) row[x] = uint8_t(std::min(255, row[x - 1] + row[x]));
    }
  }
}

int32_t comp_map_width(const CompTextExtent& extent) {
  return std::clamp(comp_extent_width(extent) + 1, 1, FONT_MAX_MAP_SIDE);
}

// The map runs from the ascent down to the lowest ink, plus one spare row: ascent 20 and bottom -4
// give 25 rows.
int32_t comp_map_height(const CompositionFont& font, const CompTextExtent& extent) {
  return std::clamp(int32_t(int64_t(font.ascent) - extent.bottom + 1), 1, FONT_MAX_MAP_SIDE);
}

}  // namespace

// Measures the text first to size the map, then loads the glyphs again to draw them. The caller
// owns the returned map and must free it. On a null result the two sizes are 0, but the global map
// sizes keep their earlier values.
uint8_t* comp_rasterise_text(const CompositionFont& font, const char16_t* text, int32_t* width,
                             int32_t* height) {
  *width = *height = 0;
  if (!font.face || !text) return nullptr;
  const CompTextExtent extent = comp_text_extent(font, text);
  if (extent.empty) return nullptr;
  const int32_t map_width = comp_map_width(extent);
  const int32_t map_height = comp_map_height(font, extent);
  uint8_t* map = static_cast<uint8_t*>(std::calloc(size_t(map_width) * map_height, 1));
  if (!map) return nullptr;
  FT_Pos pen = 0;
  for (const char16_t* at = text; *at; ++at) {
    const CompGlyphBox box = comp_load_glyph(font, *at, pen, true);
    // Subtracting min_x puts the leftmost glyph at column 0 even when its bearing is negative.
    // Subtracting from the ascent turns upward heights into downward rows: ascent 20 and top 10
    // start at row 10.
    comp_copy_glyph(font.face->glyph, map, map_width, map_height, box.left - extent.min_x,
                    font.ascent - box.top);
    pen += box.advance;
  }
  if (font.bold) comp_smear_bold(map, map_width, map_height, font.bold_spacing / 64);
  comp_text_map_width = *width = map_width;
  comp_text_map_height = *height = map_height;
  return map;
}

// Stores the extent multiplied by the target scales, without the map's spare pixel or size cap, in
// the same globals that comp_rasterise_text sets. A caller that needs the real map size must keep
// its own copy.
void comp_measure_text(const CompositionFont& font, const char16_t* text) {
  comp_text_map_width = comp_text_map_height = 0;
  if (!font.face || !text) return;
  const CompTextExtent extent = comp_text_extent(font, text);
  if (extent.empty) return;
  comp_text_map_width = comp_scale_position(comp_scale_x, comp_extent_width(extent));
  comp_text_map_height =
      comp_scale_position(comp_scale_y, double(font.ascent) - double(extent.bottom));
}

// Writes to a new map, since growing in place would let fresh cells spread further within the same
// pass. A lone full cell keeps 255 and gives its four direct neighbours 128. The outermost ring is
// skipped, so neighbours can be read without bounds checks, and it stays 0.
uint8_t* comp_grow_outline(const uint8_t* map, int32_t width, int32_t height) {
  uint8_t* grown = static_cast<uint8_t*>(std::calloc(size_t(width) * height, 1));
  if (!grown) return nullptr;
  for (int32_t y = 1; y + 1 < height; ++y) {
    for (int32_t x = 1; x + 1 < width; ++x) {
      const size_t i = size_t(y) * width + x;
      if (map[i] == 255) {
        grown[i] = 255;
      } else if (map[i - 1] || map[i + 1] || map[i - width] || map[i + width]) {
        grown[i] = 128;
      }
    }
  }
  return grown;
}

namespace {

// Sum of the 2 x 2 block of a map at (column, row), indices kept inside the map.
int32_t comp_block_sum(const uint8_t* map, int32_t width, int32_t height, int64_t column,
                       int64_t row) {
  int32_t sum = 0;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int64_t x = std::clamp<int64_t>(column + dx, 0, width - 1);
      const int64_t y = std::clamp<int64_t>(row + dy, 0, height - 1);
      sum += map[size_t(y) * width + size_t(x)];
    }
  }
  // The sum reaches 4 x 255 = 1020 at most, so the caller's shift by 2 gives the average. At the
  // last column or row the edge cells count twice.
  return sum;
}

void comp_draw_text_outline(const CompTarget& target, const CompositionFont& font,
                            const uint8_t* map, int32_t width, int32_t height, int32_t x, int32_t y,
                            bool shadow) {
  // Three empty cells on each side give the outline room to grow. With no passes the grid stays
  // the bare map, and this layer darkens the target just under the glyphs.
  const int32_t grid_width = width + 6, grid_height = height + 6;
  uint8_t* grid = static_cast<uint8_t*>(std::calloc(size_t(grid_width) * grid_height, 1));
  if (!grid) return;
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(grid + size_t(row + 3) * grid_width + 3, map + size_t(row) * width, width);
  }
  const int32_t passes = std::clamp(font.outline_passes, 0, COMP_MAX_OUTLINE_PASSES);
  // The old grid is freed whether or not growing worked. If memory runs out the grid becomes null
  // and this layer is left out, while the fill is still drawn.
  for (int32_t pass = 0; pass < passes && grid; ++pass) {
    uint8_t* grown = comp_grow_outline(grid, grid_width, grid_height);
    std::free(grid);
    grid = grown;
  }
  if (!grid) return;
  const int32_t out_width = comp_scale_position(comp_scale_x, grid_width / 2.0);
  const int32_t out_height = comp_scale_position(comp_scale_y, grid_height / 2.0);
  const int64_t left = int64_t(x) - 2, top = int64_t(y) - 2;
  for (int32_t r = 0; r < out_height; ++r) {
    if (top + r < 0 || top + r >= target.height) continue;
    // Since r is below out_height, the row stays below height + 5, the grid's last row, so the
    // second row of the 2 x 2 block exists as well.
    const int64_t row = int64_t(r) * (height + 5) / out_height;
    for (int32_t c = 0; c < out_width; ++c) {
      if (left + c < 0 || left + c >= target.width) continue;
      const int64_t column = int64_t(c) * (width + 5) / out_width;
      uint8_t* pixel = target.at(int32_t(left + c), int32_t(top + r));
      int32_t sum[3] = {};
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int64_t gx = std::min<int64_t>(column + dx, grid_width - 1);
          const int64_t gy = std::min<int64_t>(row + dy, grid_height - 1);
          const bool covered = grid[size_t(gy) * grid_width + size_t(gx)] != 0;
          for (int k = 0; k < 3; ++k) {
            // Four samples are averaged, and a sample counts as covered at any non-zero value. For
            // a pixel of 200 with two covered, the outline gives (200 + 200 + 100 + 100) / 4 = 150
            // and the shadow 400 / 4 = 100.
            sum[k] += !covered ? pixel[k] : shadow ? 0 : pixel[k] >> 1;
          }
        }
      }
      for (int k = 0; k < 3; ++k) pixel[k] = uint8_t(sum[k] >> 2);
    }
  }
  std::free(grid);
}

void comp_draw_text_fill(const CompTarget& target, const CompositionFont& font, const uint8_t* map,
                         int32_t width, int32_t height, int32_t x, int32_t y, bool shadow) {
  const int32_t out_width = comp_scale_position(comp_scale_x, width / 2.0);
  const int32_t out_height = comp_scale_position(comp_scale_y, height / 2.0);
  // The gradient is counted in drawn rows: size 48 spans 24 + 1 = 25 of them. The added 1 keeps
  // the divisor above zero for small sizes.
  const float gradient_rows = float((font.size >> 1) + 1);
  for (int32_t r = 0; r < out_height; ++r) {
    const int64_t ty = int64_t(y) + r;
    if (ty < 0 || ty >= target.height) continue;
    const int64_t row = int64_t(r) * (height - 1) / out_height;
    for (int32_t c = 0; c < out_width; ++c) {
      const int64_t tx = int64_t(x) + c;
      if (tx < 0 || tx >= target.width) continue;
      const int64_t column = int64_t(c) * (width - 1) / out_width;
      const float coverage = float(comp_block_sum(map, width, height, column, row) >> 2) / 255.0f;
      uint8_t* pixel = target.at(int32_t(tx), int32_t(ty));
      int64_t colour[3];
      if (shadow) {
        // The shadow has no colour of its own; it mixes in half of what is already there, so full
        // coverage halves the pixel.
        for (int k = 0; k < 3; ++k) colour[k] = pixel[k] >> 1;
      } else {
        int32_t bent = r;
        // SINUS alone bends the row; other colourings use it as it is, so a flat colour needs
        // equal top and bottom colours. The wave repeats every 180 columns and shifts by up to 7
        // rows: at column 45 the sine is about 1, so row 5 takes the colour of a row about 7
        // lower.
        if (font.colouring == COMP_COLOURING_SINUS) {
          bent = std::clamp(r + plat_float_to_int(7.0 * std::sin(c * 3.14159 / 90.0)), 0,
                            std::max(0, font.size / 2));
        }
        // Rows below the gradient's end keep the bottom colour rather than wrap past it.
        const float t = std::min(1.0f, float(bent) / gradient_rows);
        for (int k = 0; k < 3; ++k) {
          colour[k] = std::clamp<int64_t>(
              int64_t(font.top_colour[k]) +
                  plat_float_to_int((double(font.bottom_colour[k]) - font.top_colour[k]) * t),
              0, 255);
        }
      }
      for (int k = 0; k < 3; ++k) {
        const double mixed = coverage * double(colour[k]) + (1.0 - coverage) * pixel[k];
        pixel[k] = comp_clamp_byte(mixed);
      }
    }
  }
}

// A centred text starts half its drawn width (a quarter of its measured map) to the left.
int32_t comp_text_left(const CompositionFont& font, const char16_t* text, int32_t x, bool centred) {
  // The measured width is at full map size and the text is drawn at half of it, so a measured 200
  // is drawn about 100 wide and starts 50 to the left. Measuring overwrites the global map sizes.
  if (!centred) return x;
  comp_measure_text(font, text);
  return plat_wrap_sub(x, comp_text_map_width / 4);
}

// On a target 1920 wide the scale against 640 is 3, so an offset of 2 moves the shadow 6 pixels.
int32_t comp_shadow_x(const CompositionFont& font, int32_t x) {
  return plat_float_to_int(x + font.shadow_dx * double(comp_scale_x640));
}

int32_t comp_shadow_y(const CompositionFont& font, int32_t y) {
  return plat_float_to_int(y + font.shadow_dy * double(comp_scale_y480));
}

// The outline layer reaches two pixels up and left of the fill and its grid three map pixels
// past the map on every side; both layers are drawn at half the map's size times the scales.
CompTextBox comp_layer_box(int32_t map_width, int32_t map_height, int32_t x, int32_t y) {
  // Usually the outline reaches further right and down, but at small scales its fixed shift of 2
  // outweighs the border. For a map 100 wide at scale 0.25 the outline ends near x + 11 and the
  // fill near x + 12, hence the larger of both.
  const int64_t left = int64_t(x) - 2, top = int64_t(y) - 2;
  const int64_t right =
      std::max<int64_t>(left + comp_scale_position(comp_scale_x, (map_width + 6) / 2.0),
                        int64_t(x) + comp_scale_position(comp_scale_x, map_width / 2.0));
  const int64_t bottom =
      std::max<int64_t>(top + comp_scale_position(comp_scale_y, (map_height + 6) / 2.0),
                        int64_t(y) + comp_scale_position(comp_scale_y, map_height / 2.0));
  return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

CompTextBox comp_box_union(const CompTextBox& a, const CompTextBox& b) {
  const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int64_t right = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t bottom = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  return {int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

}  // namespace

// Repeats the placement steps of comp_draw_text without drawing, so a change to map size, centring
// or shadow offset must be made in both. Centring comes before the shadow, which is offset from
// the shifted x.
bool comp_place_text(const CompositionFont& font, const char16_t* text, int32_t x, int32_t y,
                     bool centred, CompTextBox* box) {
  *box = {};
  if (!font.face || !text) return false;
  const CompTextExtent extent = comp_text_extent(font, text);
  if (extent.empty) return false;
  const int32_t map_width = comp_map_width(extent), map_height = comp_map_height(font, extent);
  x = comp_text_left(font, text, x, centred);
  *box = comp_layer_box(map_width, map_height, x, y);
  if (font.shadow_on) {
    *box = comp_box_union(*box, comp_layer_box(map_width, map_height, comp_shadow_x(font, x),
                                               comp_shadow_y(font, y)));
  }
  return true;
}

void comp_draw_text(const CompTarget& target, const CompositionFont& font, const char16_t* text,
                    int32_t x, int32_t y, bool centred) {
  int32_t width = 0, height = 0;
  uint8_t* map = comp_rasterise_text(font, text, &width, &height);
  if (!map) return;
  // For centred text this call replaces the global map sizes, so the drawing below relies on the
  // local width and height.
  x = comp_text_left(font, text, x, centred);
  if (font.shadow_on) {
    const int32_t shadow_x = comp_shadow_x(font, x);
    const int32_t shadow_y = comp_shadow_y(font, y);
    // Both shadow layers go down before the text, which then covers them where they overlap.
    // Within a pair the outline comes first, because it also darkens the area under the glyphs
    // that the fill then colours.
    comp_draw_text_outline(target, font, map, width, height, shadow_x, shadow_y, true);
    comp_draw_text_fill(target, font, map, width, height, shadow_x, shadow_y, true);
  }
  comp_draw_text_outline(target, font, map, width, height, x, y, false);
  comp_draw_text_fill(target, font, map, width, height, x, y, false);
  std::free(map);
}
