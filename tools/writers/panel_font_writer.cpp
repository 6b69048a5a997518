// The panel font strips: the drawn glyphs in the panel alphabet's order, each cut to its lit
// columns with a dark column between neighbours, and the synthetic strip whose pixels name their
// glyph. A glyph has no dark column inside it, since the reader cuts glyphs at dark columns.
#include "tools/writers/panel_font_writer.h"

#include <string>

namespace {

constexpr int DOT_ROWS = 7;
constexpr int GLYPHS = 38;
constexpr uint8_t LIT = 255;

// Drawn for the panel, in its alphabet's order "0123456789!xABCDEFGHIJKLMNOPQRSTUVWXYZ". Every
// column between a glyph's first and last lit column has a lit dot: the font reader cuts glyphs
// at dark columns.
const char* const DOT_GLYPHS[GLYPHS][DOT_ROWS] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},  // 9
    {"#", "#", "#", "#", "#", ".", "#"},                              // !
    {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // x
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
    {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."},  // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},  // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"},                // I
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},  // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},  // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},  // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
};

// One dot letter doubled in both directions, one row down, cut to its lit columns.
PanelGlyph panel_scale_dot_glyph(const char* const rows[DOT_ROWS]) {
  const int dot_width = static_cast<int>(std::string(rows[0]).size());
  int first = dot_width, last = -1;
  for (int r = 0; r < DOT_ROWS; ++r)
    for (int c = 0; c < dot_width; ++c)
      if (rows[r][c] == '#') {
        first = c < first ? c : first;
        last = c > last ? c : last;
      }
  PanelGlyph glyph;
  glyph.width = 2 * (last - first + 1);
  glyph.pixels.assign(size_t(glyph.width) * PANEL_FONT_HEIGHT, 0);
  for (int r = 0; r < DOT_ROWS; ++r)
    for (int c = first; c <= last; ++c) {
      if (rows[r][c] != '#') continue;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          glyph.pixels[size_t(1 + 2 * r + dy) * glyph.width + 2 * (c - first) + dx] = LIT;
    }
  return glyph;
}

}  // namespace

std::vector<uint8_t> panel_font_strip(const std::vector<PanelGlyph>& glyphs, int first_column) {
  std::vector<uint8_t> strip(size_t(PANEL_FONT_WIDTH) * PANEL_FONT_HEIGHT, 0);
  int column = first_column;
  for (const PanelGlyph& glyph : glyphs) {
    if (column + glyph.width > PANEL_FONT_WIDTH) break;
    for (int r = 0; r < PANEL_FONT_HEIGHT; ++r)
      for (int c = 0; c < glyph.width; ++c)
        strip[size_t(r) * PANEL_FONT_WIDTH + column + c] =
            glyph.pixels[size_t(r) * glyph.width + c];
    column += glyph.width + 1;
  }
  return strip;
}

int panel_font_synthetic_width(int glyph) {
  if (glyph < 10) return 8;
  if (glyph == 10) return 3;
  if (glyph == 11) return 7;
  return 9;
}

std::vector<PanelGlyph> panel_font_synthetic_glyphs() {
  std::vector<PanelGlyph> glyphs;
  for (int g = 0; g < GLYPHS; ++g) {
    int width = panel_font_synthetic_width(g);
    glyphs.push_back(
        {width, std::vector<uint8_t>(size_t(width) * PANEL_FONT_HEIGHT, uint8_t(g + 1))});
  }
  return glyphs;
}

std::vector<uint8_t> panel_font_synthetic() {
  return panel_font_strip(panel_font_synthetic_glyphs());
}

std::vector<PanelGlyph> panel_font_drawn_glyphs() {
  std::vector<PanelGlyph> glyphs;
  for (const auto& rows : DOT_GLYPHS) glyphs.push_back(panel_scale_dot_glyph(rows));
  return glyphs;
}

std::vector<uint8_t> panel_font_drawn() { return panel_font_strip(panel_font_drawn_glyphs(), 2); }
