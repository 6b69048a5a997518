// The menu fonts' glyph strips: each strip holds the glyphs of its font's character list, drawn
// with FreeType from DejaVu Sans (the score font from DejaVu Sans Mono) inside a dark outline,
// left to right on a transparent ground with magenta separator columns between them, all on one
// 256 x 256 page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoMenuFont {
  const char* file;        // under data/fonts
  int32_t slot;            // the texture slot the game loads it into
  const char* characters;  // in strip order; Latin-1 bytes
  const char* face_path;   // the outline font drawn from
  int pixels_per_em;       // the largest size drawn
  // The strip's height at most: the glyph height the row pitch of the screens drawing the font
  // leaves, so that no two rows touch (see demo_menu_fonts). The size shrinks until it fits.
  int max_rows;
  uint8_t top[3], bottom[3];  // glyph colour at the top and at the bottom row
  // The dark ring around every glyph, in strip pixels, cut to the strip's rows: menus are drawn
  // over the moving table, and a letter of the table's own colour must still stand out from it.
  float outline;
};

// The colour of the outline ring.
extern const uint8_t DEMO_MENU_OUTLINE_COLOUR[3];

// font0.png, font1.png, fontescore.png and fonteshelp.png with the game's character lists.
const std::vector<DemoMenuFont>& demo_menu_fonts();

// The strip of one font as RGBA pixels, at the largest size whose strip fits max_rows and whose
// glyphs pack onto one 256 x 256 page as the font reader packs them; false when the outline font
// cannot be read or no size fits.
bool demo_draw_menu_font(const DemoMenuFont& font, std::vector<uint8_t>* pixels, int* width,
                         int* height);
