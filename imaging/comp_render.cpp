// The composition renderer's frame: target size and scales, the operation loop, the backgrounds
// (tiled and stretched), bitmaps (plain and feathered) and the soft boxes. Loops run over the part
// of each operation that lies on the target only, so no position or size reaches past it.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/internal/comp_render_internal.h"
#include "platform/numeric.h"

// A reference side of 0 or less falls back to 1280 or 1024, so neither division can be by zero,
// and the lower clamp of 1 keeps the scales positive for code that later divides by them. With a
// 1280 x 1024 reference, a 1920 x 1080 target gives 1.5 and about 1.055, and 3.0 and 2.25 against
// 640 x 480.
void comp_set_target_size(int32_t width, int32_t height) {
  comp_target_width = std::clamp(width, 1, COMP_MAX_TARGET_SIDE);
  comp_target_height = std::clamp(height, 1, COMP_MAX_TARGET_SIDE);
  const int32_t ref_width = comp_ref_width > 0 ? comp_ref_width : 1280;
  const int32_t ref_height = comp_ref_height > 0 ? comp_ref_height : 1024;
  comp_scale_x = float(comp_target_width) / float(ref_width);
  comp_scale_y = float(comp_target_height) / float(ref_height);
  comp_scale_x640 = float(comp_target_width) / 640.0f;
  comp_scale_y480 = float(comp_target_height) / 480.0f;
}

int32_t comp_scale_position(float scale, double value) { return plat_float_to_int(scale * value); }

// Measures how much of a square window reaching `margin` pixels each way still lies inside the
// box, and maps half the window to 0 and the whole to 1. With margin 6 in a 100 x 100 box, column
// 3 of a middle row keeps 9 x 12 = 108; the band is 72, so the result is (108 - 72) / 72 = 0.5.
float comp_soft_edge(int32_t column, int32_t row, int32_t width, int32_t height, int32_t margin) {
  if (margin <= 0) return 1.0f;
  const int64_t n = margin;
  const int64_t across =
      std::min<int64_t>(column + n, width - 1) - std::max<int64_t>(column - n, 0);
  const int64_t down = std::min<int64_t>(row + n, height - 1) - std::max<int64_t>(row - n, 0);
  // For a pixel well outside the box both extents can be negative; without the floor at 0 their
  // product would be positive and count as covered.
  const double area = double(std::max<int64_t>(across, 0)) * double(std::max<int64_t>(down, 0));
  const double band = 2.0 * double(n) * double(n);
  return static_cast<float>(std::clamp((area - band) / band, 0.0, 1.0));
}

namespace {

// The columns and rows of a box at (x, y) that lie on the target: [first, last).
struct CompSpan {
  int32_t first, last;
};

// A box at -10 of length 50 on a side of 30 gives 10 to 40, which lands on target pixels 0 to 29.
// A box wholly off the target, or of zero or negative length, gives first >= last, so the callers'
// loops do not run.
CompSpan comp_visible(int64_t origin, int64_t length, int32_t side) {
  const int64_t first = std::max<int64_t>(0, -origin);
  const int64_t last = std::min<int64_t>(length, int64_t(side) - origin);
  return {static_cast<int32_t>(std::min<int64_t>(first, INT32_MAX)),
          static_cast<int32_t>(std::max<int64_t>(last, 0))};
}

// a mod b in 0 to b - 1, also for negative a.
int32_t comp_wrap(int64_t a, int32_t b) { return static_cast<int32_t>(((a % b) + b) % b); }

// Coordinates outside the bitmap read its nearest edge pixel. The clamp needs both sides to be at
// least 1, which comp_named_bitmap checks before comp_run_op draws.
const uint8_t* comp_bitmap_pixel(const CompositionBitmap& bitmap, int64_t x, int64_t y) {
  x = std::clamp<int64_t>(x, 0, bitmap.width - 1);
  y = std::clamp<int64_t>(y, 0, bitmap.height - 1);
  return bitmap.pixels + (size_t(y) * bitmap.width + size_t(x)) * 4;
}

// ---- Backgrounds --------------------------------------------------------------------------------

void comp_draw_mosaic(const CompTarget& target, const CompositionBitmap& bitmap, int32_t x,
                      int32_t y) {
  // The source column does not depend on the row, so it is worked out once. The position is added,
  // so a larger x moves the pattern left: at scale 1.5 with x = 30, target column 0 gives 30 / 1.5
  // = 20, which wraps to column 4 of a bitmap 16 wide.
  std::vector<int32_t> columns(target.width);
  for (int32_t i = 0; i < target.width; ++i) {
    columns[i] = comp_wrap(plat_float_to_int((double(i) + x) / comp_scale_x), bitmap.width);
  }
  for (int32_t j = 0; j < target.height; ++j) {
    const int32_t row = comp_wrap(plat_float_to_int((double(j) + y) / comp_scale_y), bitmap.height);
    for (int32_t i = 0; i < target.width; ++i) {
      std::memcpy(target.at(i, j), comp_bitmap_pixel(bitmap, columns[i], row), 3);
    }
  }
}

// A running single-precision sum per column and row, as the stretch has always stepped.
std::vector<int32_t> comp_stretch_steps(int32_t count, int32_t source_side) {
  std::vector<int32_t> steps(count);
  // Five source columns over 8 target columns advance by 0.5, so the last sum is 3.5. A side of
  // one pixel gives a step of 0. The cap in the loop catches rounding error gathered by the sum.
  const float step = float(source_side - 1) / float(count);
  float sum = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    steps[i] = std::min(plat_float_to_int(sum), source_side - 1);
    sum += step;
  }
  return steps;
}

// The shift is added to the source index after the stretch, and comp_bitmap_pixel holds it at the
// edge, so a shifted picture repeats its border pixels where the mosaic would start over.
void comp_draw_stretched(const CompTarget& target, const CompositionBitmap& bitmap, int32_t x,
                         int32_t y) {
  const std::vector<int32_t> columns = comp_stretch_steps(target.width, bitmap.width);
  const std::vector<int32_t> rows = comp_stretch_steps(target.height, bitmap.height);
  for (int32_t j = 0; j < target.height; ++j) {
    for (int32_t i = 0; i < target.width; ++i) {
      std::memcpy(target.at(i, j),
                  comp_bitmap_pixel(bitmap, int64_t(columns[i]) + x, int64_t(rows[j]) + y), 3);
    }
  }
}

// ---- Bitmaps ------------------------------------------------------------------------------------

void comp_draw_frame(const CompTarget& target, int64_t left, int64_t top, int64_t right,
                     int64_t bottom) {
  // The spans below clip along a side's length, but its fixed row or column can still be off the
  // target, so the point itself is tested too.
  auto white = [&](int64_t x, int64_t y) {
    if (target.contains(x, y)) std::memset(target.at(int32_t(x), int32_t(y)), 255, 3);
  };
  const CompSpan across = comp_visible(left, right - left + 1, target.width);
  for (int32_t c = across.first; c < across.last; ++c)
    white(left + c, top), white(left + c, bottom);
  const CompSpan down = comp_visible(top, bottom - top + 1, target.height);
  for (int32_t r = down.first; r < down.last; ++r) white(left, top + r), white(right, top + r);
}

void comp_draw_bitmap(const CompTarget& target, const CompositionBitmap& bitmap, int32_t x,
                      int32_t y, int32_t source_x, int32_t source_y) {
  const int32_t width = comp_scale_position(comp_scale_x, bitmap.width);
  const int32_t height = comp_scale_position(comp_scale_y, bitmap.height);
  // The shadow is drawn first so that the bitmap covers their overlap. Its offsets count triple
  // and are scaled together with the script position: at scale 1.5, an offset of 4 on position 100
  // gives 1.5 x 112 = 168, against 150 for the bitmap.
  if (bitmap.shadow_on) {
    const int32_t shadow_x =
        comp_scale_position(comp_scale_x, 3.0 * bitmap.shadow_dx + double(source_x));
    const int32_t shadow_y =
        comp_scale_position(comp_scale_y, 3.0 * bitmap.shadow_dy + double(source_y));
    comp_draw_box_shadow(target, shadow_x, shadow_y, width, height, 6);
  }
  const CompSpan columns = comp_visible(x, width, target.width);
  const CompSpan rows = comp_visible(y, height, target.height);
  for (int32_t r = rows.first; r < rows.last; ++r) {
    for (int32_t c = columns.first; c < columns.last; ++c) {
      const uint8_t* source = comp_bitmap_pixel(bitmap, plat_float_to_int(c / comp_scale_x),
                                                plat_float_to_int(r / comp_scale_y));
      uint8_t* pixel = target.at(x + c, y + r);
      // The colour is weighted by alpha here, so the source must not already be multiplied by it.
      // Alpha 51 is 0.2, so 200 over 100 becomes 120.
      const float alpha = source[3] / 255.0f;
      for (int k = 0; k < 3; ++k) {
        pixel[k] = comp_clamp_byte(alpha * source[k] + (1.0f - alpha) * pixel[k]);
      }
    }
  }
  // Exactly one pass draws the frame; other counts draw none. It lies just outside the bitmap, so
  // its right side is x + width, the first column past it.
  if (bitmap.outline_passes == 1) {
    comp_draw_frame(target, int64_t(x) - 1, int64_t(y) - 1, int64_t(x) + width,
                    int64_t(y) + height);
  }
}

}  // namespace

void comp_draw_feathered_bitmap(const CompTarget& target, const CompositionBitmap& bitmap,
                                int32_t x, int32_t y) {
  const int32_t bw = bitmap.width, bh = bitmap.height;
  // The feather is a tenth of the bitmap's diagonal times the horizontal scale: 300 x 400 has a
  // diagonal of 500, giving 50 at scale 1 and 75 at 1.5.
  const int32_t feather =
      plat_float_to_int(std::sqrt(double(bw) * bw + double(bh) * bh) * comp_scale_x / 10.0);
  const int32_t width = comp_scale_position(comp_scale_x, bw);
  const int32_t height = comp_scale_position(comp_scale_y, bh);
  const CompSpan columns = comp_visible(x, width, target.width);
  const CompSpan rows = comp_visible(y, height, target.height);
  if (columns.first >= columns.last || rows.first >= rows.last) return;
  // The border blends with the target as it was before the bitmap, read at scaled positions.
  const std::vector<uint8_t> before(target.pixels,
                                    target.pixels + size_t(target.width) * target.height * 4);
  for (int32_t r = rows.first; r < rows.last; ++r) {
    for (int32_t c = columns.first; c < columns.last; ++c) {
      const uint8_t* source = comp_bitmap_pixel(bitmap, c, r);
      uint8_t* pixel = target.at(x + c, y + r);
      // Strictly inside the feather the whole window fits and comp_soft_edge would return 1, so a
      // plain copy can stand in for the blend.
      if (feather < c && c < bw - feather && feather < r && r < bh - feather) {
        std::memcpy(pixel, source, 3);
        continue;
      }
      const float d = comp_soft_edge(c, r, bw, bh, feather);
      // Squaring lets the old picture hold longer near the border: d = 0.5 gives the bitmap a
      // weight of 0.25.
      const float weight = d * d;
      const int64_t under_x = std::clamp<int64_t>(int64_t(x) + plat_float_to_int(c / comp_scale_x),
                                                  0, target.width - 1);
      const int64_t under_y = std::clamp<int64_t>(int64_t(y) + plat_float_to_int(r / comp_scale_y),
                                                  0, target.height - 1);
      const uint8_t* under = before.data() + (size_t(under_y) * target.width + under_x) * 4;
      for (int k = 0; k < 3; ++k) {
        pixel[k] = comp_clamp_byte(weight * source[k] + (1.0f - weight) * under[k]);
      }
    }
  }
}

// ---- Boxes --------------------------------------------------------------------------------------

void comp_draw_gradient_box(const CompTarget& target, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t margin, const int32_t (&colour)[3]) {
  const CompSpan columns = comp_visible(x, width, target.width);
  const CompSpan rows = comp_visible(y, height, target.height);
  for (int32_t r = rows.first; r < rows.last; ++r) {
    for (int32_t c = columns.first; c < columns.last; ++c) {
      // The weight is 0 at the edge, where the target stays as it was, and reaches 1 `margin`
      // pixels inwards if the box is large enough to hold the window. A margin of 0 or less fills
      // the box evenly.
      const float d = comp_soft_edge(c, r, width, height, margin);
      const float weight = d * d;
      uint8_t* pixel = target.at(x + c, y + r);
      for (int k = 0; k < 3; ++k) {
        pixel[k] = comp_clamp_byte(weight * float(colour[k]) + (1.0f - weight) * pixel[k]);
      }
    }
  }
}

void comp_draw_box_shadow(const CompTarget& target, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t margin) {
  const CompSpan columns = comp_visible(x, width, target.width);
  const CompSpan rows = comp_visible(y, height, target.height);
  for (int32_t r = rows.first; r < rows.last; ++r) {
    for (int32_t c = columns.first; c < columns.last; ++c) {
      const float d = comp_soft_edge(c, r, width, height, margin);
      uint8_t* pixel = target.at(x + c, y + r);
      // Darkening runs from nothing at the edge to half in the middle: d = 0.5 keeps 1 - 0.125 =
      // 0.875, turning 200 into 175. At d = 1 the formula would keep exactly half, which the shift
      // does directly.
      if (d >= 1.0f) {
        for (int k = 0; k < 3; ++k) pixel[k] >>= 1;
      } else {
        const float keep = 1.0f - d * d * 0.5f;
        for (int k = 0; k < 3; ++k) pixel[k] = comp_clamp_byte(pixel[k] * keep);
      }
    }
  }
}

// ---- The operation loop -------------------------------------------------------------------------

namespace {

// An unknown name and a bitmap that could not be read both give null, and comp_run_op then skips
// the operation.
const CompositionBitmap* comp_named_bitmap(const CompositionScript& script,
                                           const CompositionOp& op) {
  const int32_t index = comp_find_bitmap(&script, op.name);
  if (index < 0) return nullptr;
  const CompositionBitmap& bitmap = script.bitmaps[index];
  return bitmap.pixels && bitmap.width > 0 && bitmap.height > 0 ? &bitmap : nullptr;
}

const CompositionFont* comp_named_font(const CompositionScript& script, const CompositionOp& op) {
  const int32_t index = comp_find_font(&script, op.name);
  return index >= 0 && script.fonts[index].face ? &script.fonts[index] : nullptr;
}

void comp_run_op(const CompTarget& target, const CompositionScript& script,
                 const CompositionOp& op) {
  const int32_t x = comp_scale_position(comp_scale_x, op.x);
  const int32_t y = comp_scale_position(comp_scale_y, op.y);
  const CompositionBitmap* bitmap = nullptr;
  const CompositionFont* font = nullptr;
  switch (op.code) {
    case COMP_OP_MOSAIC:
      if ((bitmap = comp_named_bitmap(script, op))) comp_draw_mosaic(target, *bitmap, x, y);
      break;
    case COMP_OP_ETIRER:
      if ((bitmap = comp_named_bitmap(script, op))) comp_draw_stretched(target, *bitmap, x, y);
      break;
    case COMP_OP_BITMAP:
      if ((bitmap = comp_named_bitmap(script, op))) {
        comp_draw_bitmap(target, *bitmap, x, y, op.x, op.y);
      }
      break;
    case COMP_OP_FBITMAP:
      if ((bitmap = comp_named_bitmap(script, op))) {
        comp_draw_feathered_bitmap(target, *bitmap, x, y);
      }
      break;
    case COMP_OP_TEXTE:
    case COMP_OP_CTEXTE:
      if (op.text && (font = comp_named_font(script, op))) {
        comp_draw_text(target, *font, op.text, x, y, op.code == COMP_OP_CTEXTE);
      }
      break;
    case COMP_OP_CARREDEGRADE: {
      const int32_t width = comp_scale_position(comp_scale_x, op.w);
      const int32_t height = comp_scale_position(comp_scale_y, op.h);
      // Held at the int limits rather than wrapped: a box past the far edge keeps its shadow
      // there instead of casting it at the opposite one.
      const int32_t shadow_x = plat_float_to_int(double(x) + 16.0);
      const int32_t shadow_y = plat_float_to_int(double(y) + 16.0);
      // The shadow's offset of 16 and margin of 24 are plain target pixels, while the box's own
      // margin follows the scale: 24 becomes 36 at 1.5. The box is drawn second, over the shadow.
      comp_draw_box_shadow(target, shadow_x, shadow_y, width, height, 24);
      const int32_t colour[3] = {op.r, op.g, op.b};
      comp_draw_gradient_box(target, x, y, width, height, comp_scale_position(comp_scale_x, 24),
                             colour);
      break;
    }
    // Ripples and the emboss rework the picture drawn so far, so their place in the script decides
    // which operations they affect.
    case COMP_OP_ONDE: comp_ripple(target, op, false); break;
    case COMP_OP_ONDEOMBREE: comp_ripple(target, op, true); break;
    case COMP_OP_EMBOSS: comp_emboss(target, op); break;
    default: break;
  }
}

}  // namespace

// Scaling, font test and centring flag must stay the same as in the text case of comp_run_op, or
// the box would no longer match what is drawn.
bool comp_text_box(const CompositionScript* script, const CompositionOp* op, CompTextBox* box) {
  *box = {};
  if (op->code != COMP_OP_TEXTE && op->code != COMP_OP_CTEXTE) return false;
  const CompositionFont* font = op->text ? comp_named_font(*script, *op) : nullptr;
  return font &&
         comp_place_text(*font, op->text, comp_scale_position(comp_scale_x, op->x),
                         comp_scale_position(comp_scale_y, op->y), op->code == COMP_OP_CTEXTE, box);
}

uint8_t* comp_render(const CompositionScript* script) {
  // The sizes are globals that can change without comp_set_target_size, so they are clamped again
  // before the allocation. The scales are not recomputed here; a new target or reference size
  // needs that call first.
  const int32_t width = std::clamp(comp_target_width, 1, COMP_MAX_TARGET_SIDE);
  const int32_t height = std::clamp(comp_target_height, 1, COMP_MAX_TARGET_SIDE);
  uint8_t* pixels = static_cast<uint8_t*>(std::calloc(size_t(width) * height, 4));
  if (!pixels || !script) return pixels;
  const CompTarget target = {pixels, width, height};
  const int32_t count = std::clamp(script->op_count, 0, COMP_MAX_ENTRIES);
  for (int32_t i = 0; i < count; ++i) comp_run_op(target, *script, script->ops[i]);
  return pixels;
}
