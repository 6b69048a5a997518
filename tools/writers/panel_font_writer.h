// The score display's panel font as the project draws it: 38 glyphs in the panel alphabet's order
// side by side on a 680 x 16 strip of one-byte pixels, one dark column between neighbours. The
// demo-data generator writes the drawn font; tests use the synthetic one, whose every pixel names
// its glyph.
#pragma once

#include <cstdint>
#include <vector>

constexpr int PANEL_FONT_WIDTH = 680;
constexpr int PANEL_FONT_HEIGHT = 16;

struct PanelGlyph {
  int width;
  std::vector<uint8_t> pixels;  // 16 rows of width pixels, 0 dark
};

// The strip of the glyphs from column `first_column`, one dark column apart; glyphs that do not
// fit are left out.
std::vector<uint8_t> panel_font_strip(const std::vector<PanelGlyph>& glyphs, int first_column = 0);

// Glyph g is solid, every pixel of value g + 1; digits are 8 wide, '!' 3, 'x' 7, letters 9.
std::vector<PanelGlyph> panel_font_synthetic_glyphs();
int panel_font_synthetic_width(int glyph);
std::vector<uint8_t> panel_font_synthetic();

// Our own 5 x 7 dot letters, doubled to 10 x 14 and set one row down, trimmed to their lit columns.
std::vector<PanelGlyph> panel_font_drawn_glyphs();
std::vector<uint8_t> panel_font_drawn();
