// What the renderer's files share: the target picture, pixel helpers and the drawing routines of
// each kind of operation.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imaging/internal/comp_reader.h"
#include "imaging/internal/comp_render.h"

struct CompTarget {
  uint8_t* pixels;  // RGBA, rows top to bottom
  int32_t width, height;

  bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t* at(int32_t x, int32_t y) const { return pixels + (size_t(y) * width + x) * 4; }
};

inline uint8_t comp_clamp_byte(double value) {
  if (!(value > 0)) return 0;
  return value >= 255 ? 255 : static_cast<uint8_t>(value);
}

// Scales a script position: truncation towards zero, defined for any value.
int32_t comp_scale_position(float scale, double value);

// The soft-edge factor of (column, row) in a box of width x height with margin n: 0 on the box's
// edges, rising to 1 at n pixels inside (1 everywhere for a margin of 0 or less).
float comp_soft_edge(int32_t column, int32_t row, int32_t width, int32_t height, int32_t margin);

// Boxes and bitmaps (comp_render.cpp).
void comp_draw_gradient_box(const CompTarget& target, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t margin, const int32_t (&colour)[3]);
void comp_draw_box_shadow(const CompTarget& target, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t margin);
void comp_draw_feathered_bitmap(const CompTarget& target, const CompositionBitmap& bitmap,
                                int32_t x, int32_t y);

// Texts (comp_render_text.cpp). The map functions return malloc'd coverage maps.
uint8_t* comp_rasterise_text(const CompositionFont& font, const char16_t* text, int32_t* width,
                             int32_t* height);
void comp_measure_text(const CompositionFont& font, const char16_t* text);
uint8_t* comp_grow_outline(const uint8_t* map, int32_t width, int32_t height);
void comp_draw_text(const CompTarget& target, const CompositionFont& font, const char16_t* text,
                    int32_t x, int32_t y, bool centred);
// The target rectangle comp_draw_text paints for a text at (x, y), outline and shadow included;
// false for a text that draws nothing.
bool comp_place_text(const CompositionFont& font, const char16_t* text, int32_t x, int32_t y,
                     bool centred, CompTextBox* box);

// Whole-picture effects (comp_render_effects.cpp).
float comp_ripple_height(int32_t row, int32_t column, int32_t width, int32_t height,
                         int32_t amplitude, int32_t waves);
void comp_ripple(const CompTarget& target, const CompositionOp& op, bool shaded);
void comp_emboss(const CompTarget& target, const CompositionOp& op);
