// The menu fonts drawn with FreeType from Debian's DejaVu Sans into glyph strips.
#include "tools/writers/menu_font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/imaging.h"

namespace {

constexpr uint8_t SEPARATOR[4] = {255, 0, 255, 255};
constexpr int SEPARATOR_COLUMNS = 2;

// The lists of the asset loader; the last three of the menu and help lists are the Latin-1 bytes
// of U, O and A with diaeresis, and the score list ends with the dot of the default names.
const char* const MENU_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?*\xDC\xD6\xC4";
const char* const SCORE_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.";
const char* const HELP_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.()-'\xDC\xD6\xC4";

struct GlyphBitmap {
  int width, rows, left, top;
  std::vector<uint8_t> coverage;
};

bool demo_render_glyphs(const DemoMenuFont& font, int pixels_per_em,
                        std::vector<GlyphBitmap>* glyphs) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool drawn = FT_New_Face(library, font.face_path, 0, &face) == 0 &&
               FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels_per_em)) == 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(font.characters);
       drawn && *c; ++c) {
    drawn = FT_Load_Char(face, *c, FT_LOAD_RENDER) == 0;
    if (!drawn) break;
    const FT_GlyphSlot slot = face->glyph;
    GlyphBitmap glyph = {static_cast<int>(slot->bitmap.width),
                         static_cast<int>(slot->bitmap.rows),
                         slot->bitmap_left,
                         slot->bitmap_top,
                         {}};
    for (int y = 0; y < glyph.rows; ++y) {
      const uint8_t* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
      glyph.coverage.insert(glyph.coverage.end(), row, row + glyph.width);
    }
    glyphs->push_back(std::move(glyph));
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!drawn) std::fprintf(stderr, "%s: cannot draw the menu font %s\n", font.face_path, font.file);
  return drawn;
}

// Every glyph sits on one baseline; the strip spans the highest top to the lowest bottom.
int demo_strip_top(const std::vector<GlyphBitmap>& glyphs) {
  int top = 0;
  for (const GlyphBitmap& glyph : glyphs) top = std::max(top, glyph.top);
  return top;
}

int demo_strip_height(const std::vector<GlyphBitmap>& glyphs) {
  int bottom = 0;
  for (const GlyphBitmap& glyph : glyphs) bottom = std::min(bottom, glyph.top - glyph.rows);
  return demo_strip_top(glyphs) - bottom;
}

// The glyphs at the largest size up to the font's own whose strip is at most max_rows tall.
bool demo_render_fitting_glyphs(const DemoMenuFont& font, std::vector<GlyphBitmap>* glyphs) {
  for (int size = font.pixels_per_em; size > 0; --size) {
    glyphs->clear();
    if (!demo_render_glyphs(font, size, glyphs)) return false;
    if (demo_strip_height(*glyphs) <= font.max_rows) return true;
  }
  std::fprintf(stderr, "%s: no size of the menu font %s fits %d rows\n", font.face_path, font.file,
               font.max_rows);
  return false;
}

uint8_t demo_row_colour(const DemoMenuFont& font, int channel, int y, int height) {
  const int top = font.top[channel], bottom = font.bottom[channel];
  return static_cast<uint8_t>(top + (bottom - top) * y / std::max(1, height - 1));
}

}  // namespace

// The fonts are drawn at screen width / 1600 and the screens' rows are laid out at screen width /
// 1920, so a strip of h rows stands 1.2 h layout units tall: it must stay below the tightest row
// pitch P of the screens that draw it, h < P / 1.2. The menu fonts' rows are 50 apart (menus,
// options, key redefinition), the score font's 25 (the high-score list), and the help font's 20
// (the key panel; the text page draws it at 0.9 of the layout scale, 20 apart, which fits more).
constexpr int demo_rows_below_pitch(int pitch) { return (pitch * 5 - 1) / 6; }

// The score font lays every character of a score in a cell of its widest glyph, so a face whose
// letters are as wide as its digits keeps the digits of a score together.
const char* const SCORE_FACE_PATH = DEMO_FONT_FOLDER "/DejaVuSansMono.ttf";

const std::vector<DemoMenuFont>& demo_menu_fonts() {
  // clang-format off
  static const std::vector<DemoMenuFont> fonts = {
      {"font0.png", 32, MENU_CHARACTERS, DEMO_OUTLINE_FONT_PATH, 34, demo_rows_below_pitch(50),
       {255, 255, 255}, {200, 210, 230}},
      {"font1.png", 33, MENU_CHARACTERS, DEMO_OUTLINE_FONT_PATH, 34, demo_rows_below_pitch(50),
       {255, 236, 120}, {255, 140, 20}},
      {"fontescore.png", 34, SCORE_CHARACTERS, SCORE_FACE_PATH, 38, demo_rows_below_pitch(25),
       {255, 255, 255}, {255, 255, 255}},
      {"fonteshelp.png", 1200, HELP_CHARACTERS, DEMO_OUTLINE_FONT_PATH, 26,
       demo_rows_below_pitch(20), {255, 255, 255}, {220, 220, 220}},
  };
  // clang-format on
  return fonts;
}

bool demo_draw_menu_font(const DemoMenuFont& font, std::vector<uint8_t>* pixels, int* width,
                         int* height) {
  std::vector<GlyphBitmap> glyphs;
  if (!demo_render_fitting_glyphs(font, &glyphs)) return false;
  const int top = demo_strip_top(glyphs);
  int columns = SEPARATOR_COLUMNS;
  for (const GlyphBitmap& glyph : glyphs) columns += std::max(1, glyph.width) + SEPARATOR_COLUMNS;
  *width = columns;
  *height = demo_strip_height(glyphs);
  pixels->assign(static_cast<size_t>(*width) * *height * 4, 0);
  for (size_t p = 0; p < pixels->size(); p += 4) std::memcpy(&(*pixels)[p], SEPARATOR, 4);

  int x = SEPARATOR_COLUMNS;
  for (const GlyphBitmap& glyph : glyphs) {
    const int cell = std::max(1, glyph.width);
    for (int y = 0; y < *height; ++y) {
      for (int c = 0; c < cell; ++c) {
        uint8_t* out = &(*pixels)[(static_cast<size_t>(y) * *width + x + c) * 4];
        const int row = y - (top - glyph.top);
        const bool inside = row >= 0 && row < glyph.rows && c < glyph.width;
        const uint8_t coverage = inside ? glyph.coverage[size_t(row) * glyph.width + c] : 0;
        for (int k = 0; k < 3; ++k) out[k] = coverage ? demo_row_colour(font, k, y, *height) : 0;
        out[3] = coverage;
      }
    }
    x += cell + SEPARATOR_COLUMNS;
  }
  return true;
}
