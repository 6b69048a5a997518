// The table's dot-matrix score display: a 246 x 54 dot buffer drawn each frame with the panel font
// (38 glyphs cut from a 680 x 16 strip) and the main line of the frame: a bonus, a message of the
// rules or the script, or the score. Every dot drawn lands inside the buffer, wherever the text is.
#pragma once

#include <cstdint>

constexpr int DMD_WIDTH = 246;
constexpr int DMD_HEIGHT = 54;
constexpr int DMD_DOT_BYTES = 3;
constexpr int DMD_BUFFER_BYTES = DMD_WIDTH * DMD_HEIGHT * DMD_DOT_BYTES;
constexpr int DMD_FONT_WIDTH = 680;
constexpr int DMD_FONT_HEIGHT = 16;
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

extern uint8_t dmd_buffer[DMD_BUFFER_BYTES];
extern uint8_t dmd_font_pixels[DMD_FONT_BYTES];
extern DmdGlyph dmd_glyphs[DMD_GLYPH_COUNT];

// Reads the panel font through the path resolver and finds its glyphs. A missing or short file is
// refused with a diagnostic and leaves an empty font (texts then draw nothing); false also when
// the strip holds fewer than 38 glyphs (those found are kept).
bool dmd_load_font();
bool dmd_load_font_file(const char* path);

// Draws one glyph with its top-left dot at (column, row); returns its width (0 for an index
// outside the alphabet).
int dmd_draw_glyph(int glyph, int row, int column);
// Draws a text from (column, row); returns the column after it.
int dmd_draw_text(const char* text, int column, int row);
// Width of a text in dots, the gap after its last glyph included.
int dmd_measure_text(const char* text);
// Clears the buffer and draws the main line of the frame, counting down what it shows.
void dmd_compose_line();
// The glyph of a character, or -1 for characters the panel font does not have.
int dmd_glyph_of(char c);
