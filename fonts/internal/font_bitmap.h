// The bitmap fonts' own: page and strip layout, drawing one glyph, and reading a strip from
// memory without a kept buffer. The font records, the game's fonts and the text calls are in the
// face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fonts/fonts.h"

constexpr int FONT_PAGE_SIZE = 256;
// A rendered strip holds the characters 33 to 255; its pages start at this slot.
constexpr int FONT_STRIP_FIRST_CHARACTER = 33;
constexpr int32_t FONT_STRIP_FIRST_SLOT = 1010;
// A row of a page holds glyphs spanning fewer columns than the page is wide.
constexpr int32_t FONT_MAX_GLYPH_WIDTH = FONT_PAGE_SIZE - 1;

// font_load_png_strip for a PNG strip's bytes held in memory; `name` stands for the path in
// diagnostics.
bool font_load_png_strip_bytes(int32_t slot, BitmapFont* font, const char* name,
                               const uint8_t* bytes, size_t size, const char* characters);

// Draws one character; returns its drawn width (0 when missing).
float font_draw_glyph(const BitmapFont* font, float x, float y, unsigned char character, float r,
                      float g, float b);
// Draws the left part of a character of font_font1: `visible` is the shown width in glyph columns
// times the font's scale. Returns the drawn width.
float font_draw_glyph_clipped(float x, float y, unsigned char character, float visible, float r,
                              float g, float b);
// One character at a scale of its own with the font's alpha.
float font_draw_glyph_scaled(const BitmapFont* font, float x, float y, unsigned char character,
                             float scale, float r, float g, float b);
