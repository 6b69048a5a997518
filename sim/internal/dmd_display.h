// The score display's own: the panel font (38 glyphs cut from a 680 x 16 strip), its layout and
// the language entries of the main line. Every dot drawn lands inside the buffer, wherever the
// text is.
#pragma once

#include <cstdint>

#include "sim/sim.h"

constexpr int DMD_FONT_WIDTH = 680;
constexpr int DMD_FONT_BYTES = DMD_FONT_WIDTH * DMD_FONT_HEIGHT;
constexpr int DMD_GLYPH_COUNT = 38;
// The panel alphabet in glyph order; the lower-case x is the times sign.
constexpr const char DMD_ALPHABET[] = "0123456789!xABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int DMD_SPACE_ADVANCE = 5;
constexpr int DMD_GLYPH_GAP = 3;
constexpr int DMD_LINE_ROW = 19;
constexpr int DMD_LINE_CENTRE = 123;
constexpr int DMD_LINE_SIZE = 256;
constexpr const char DMD_FONT_PATH[] = "data/fonts/fontepanneau.raw";

// Language entries the main line shows.
constexpr int DMD_TEXT_MULTIPLIER = 19;
constexpr int DMD_TEXT_EXTRA_BALL = 20;
constexpr int DMD_TEXT_TILT = 24;
constexpr int DMD_TEXT_END_OF_BALL = 25;

struct DmdGlyph {
  int32_t first_column;
  int32_t width;  // 0: the font file had no such glyph, and it draws nothing
};

extern uint8_t dmd_font_pixels[DMD_FONT_BYTES];
extern DmdGlyph dmd_glyphs[DMD_GLYPH_COUNT];

// Draws one glyph with its top-left dot at (column, row); returns its width (0 for an index
// outside the alphabet).
int dmd_draw_glyph(int glyph, int row, int column);
// The glyph of a character, or -1 for characters the panel font does not have.
int dmd_glyph_of(char c);
