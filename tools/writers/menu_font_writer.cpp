// The menu fonts drawn with FreeType from Debian's DejaVu Sans into glyph strips.
#include "tools/writers/menu_font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/imaging.h"

namespace {

constexpr uint8_t SEPARATOR[4] = {255, 0, 255, 255};
constexpr int FONT_PAGE_SIZE = 256;
constexpr int SEPARATOR_COLUMNS = 2;

// The lists of the asset loader; the menu and help lists end with the Latin-1 bytes of the
// accented capitals of the five languages (U, O and A with diaeresis first), and the score list
// ends with the dot of the default names.
#define DEMO_ACCENTED_CAPITALS \
  "\xDC\xD6\xC4\xC0\xC1\xC2\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD9\xDA\xDB"
const char* const MENU_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?*" DEMO_ACCENTED_CAPITALS;
const char* const SCORE_CHARACTERS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.";
const char* const HELP_CHARACTERS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:.()-'" DEMO_ACCENTED_CAPITALS;

struct GlyphBitmap {
  int width, rows, left, top;
  int pad;                        // empty columns and rows around the ink, for the ring
  std::vector<uint8_t> coverage;  // the glyph's own ink
  std::vector<uint8_t> ring;      // the outline around it (covered by the ink where both are)
};

// The glyphs at a size in quarters of a pixel per em.
bool demo_render_glyphs(const DemoMenuFont& font, int quarter_pixels_per_em,
                        std::vector<GlyphBitmap>* glyphs) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool drawn = FT_New_Face(library, font.face_path, 0, &face) == 0 &&
               FT_Set_Char_Size(face, 0, quarter_pixels_per_em * 16, 72, 72) == 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(font.characters);
       drawn && *c; ++c) {
    drawn = FT_Load_Char(face, *c, FT_LOAD_RENDER) == 0;
    if (!drawn) break;
    const FT_GlyphSlot slot = face->glyph;
    GlyphBitmap glyph = {static_cast<int>(slot->bitmap.width),
                         static_cast<int>(slot->bitmap.rows),
                         slot->bitmap_left,
                         slot->bitmap_top,
                         0,
                         {},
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

// The glyph with `pad` empty columns and rows on every side, its ring not drawn yet.
GlyphBitmap demo_pad_glyph(const GlyphBitmap& glyph, int pad) {
  GlyphBitmap out = {
      glyph.width + 2 * pad, glyph.rows + 2 * pad, glyph.left - pad, glyph.top + pad, pad, {}, {}};
  out.coverage.assign(static_cast<size_t>(out.width) * out.rows, 0);
  for (int y = 0; y < glyph.rows; ++y)
    for (int x = 0; x < glyph.width; ++x)
      out.coverage[size_t(y + pad) * out.width + x + pad] =
          glyph.coverage[size_t(y) * glyph.width + x];
  return out;
}

// The ring: the ink spread over a disc of the outline's radius, with a soft edge a pixel wide.
void demo_draw_ring(GlyphBitmap* glyph, float radius) {
  glyph->ring.assign(glyph->coverage.size(), 0);
  const int reach = static_cast<int>(std::ceil(radius)) + 1;
  for (int y = 0; y < glyph->rows; ++y) {
    for (int x = 0; x < glyph->width; ++x) {
      float ring = 0.0f;
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= glyph->width || sy >= glyph->rows) continue;
          const float edge =
              std::clamp(radius + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
          ring = std::max(ring, edge * glyph->coverage[size_t(sy) * glyph->width + sx]);
        }
      }
      glyph->ring[size_t(y) * glyph->width + x] = static_cast<uint8_t>(std::lround(ring));
    }
  }
}

// Every glyph sits on one baseline; the strip spans the highest ink to the lowest. The rings
// are cut to those rows: the glyphs that reach them are the accents and the descenders, and every
// other letter keeps its whole ring in the room they leave, at the size it had without one.
int demo_strip_top(const std::vector<GlyphBitmap>& glyphs) {
  int top = 0;
  for (const GlyphBitmap& glyph : glyphs) top = std::max(top, glyph.top - glyph.pad);
  return top;
}

int demo_strip_height(const std::vector<GlyphBitmap>& glyphs) {
  int bottom = 0;
  for (const GlyphBitmap& glyph : glyphs)
    bottom = std::min(bottom, glyph.top - glyph.rows + glyph.pad);
  return demo_strip_top(glyphs) - bottom;
}

int demo_cell_width(const GlyphBitmap& glyph) { return std::max(1, glyph.width); }

// Whether the glyphs pack onto the one page the reader gives a PNG strip: rows of consecutive
// glyphs spanning less than 256 columns of the strip, each row the strip's height plus one lower.
bool demo_strip_fits_page(const std::vector<GlyphBitmap>& glyphs, int height) {
  std::vector<int> starts;
  int x = SEPARATOR_COLUMNS;
  for (const GlyphBitmap& glyph : glyphs) {
    starts.push_back(x);
    x += demo_cell_width(glyph) + SEPARATOR_COLUMNS;
  }
  int top = 0;
  for (size_t a = 0; a < glyphs.size();) {
    if (top + height > FONT_PAGE_SIZE) return false;
    size_t b = a + 1;
    while (b < glyphs.size() && starts[b] + demo_cell_width(glyphs[b]) - starts[a] < FONT_PAGE_SIZE)
      ++b;
    a = b;
    top += height + 1;
  }
  return true;
}

// The outlined glyphs at the largest size up to the font's own whose strip is at most max_rows
// tall and fits one page (sizes 72 points to the inch are pixels).
bool demo_render_fitting_glyphs(const DemoMenuFont& font, std::vector<GlyphBitmap>* glyphs) {
  // Quarter-pixel steps, since a whole pixel more can add a row at the top and the bottom alike.
  for (int quarters = 4 * font.pixels_per_em; quarters > 0; --quarters) {
    std::vector<GlyphBitmap> plain;
    if (!demo_render_glyphs(font, quarters, &plain)) return false;
    glyphs->clear();
    const int pad = static_cast<int>(std::ceil(font.outline));
    for (const GlyphBitmap& glyph : plain) glyphs->push_back(demo_pad_glyph(glyph, pad));
    const int height = demo_strip_height(*glyphs);
    if (height <= font.max_rows && demo_strip_fits_page(*glyphs, height)) {
      for (GlyphBitmap& glyph : *glyphs) demo_draw_ring(&glyph, font.outline);
      return true;
    }
  }
  std::fprintf(stderr, "%s: no size of the menu font %s fits %d rows and one page\n",
               font.face_path, font.file, font.max_rows);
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

const uint8_t DEMO_MENU_OUTLINE_COLOUR[3] = {16, 12, 28};

const std::vector<DemoMenuFont>& demo_menu_fonts() {
  // clang-format off
  static const std::vector<DemoMenuFont> fonts = {
      {"font0.png", 32, MENU_CHARACTERS, DEMO_OUTLINE_FONT_PATH, 34, demo_rows_below_pitch(50),
       {255, 255, 255}, {200, 210, 230}, 2.0f},
      {"font1.png", 33, MENU_CHARACTERS, DEMO_OUTLINE_FONT_PATH, 34, demo_rows_below_pitch(50),
       {255, 236, 120}, {255, 140, 20}, 2.0f},
      {"fontescore.png", 34, SCORE_CHARACTERS, SCORE_FACE_PATH, 38, demo_rows_below_pitch(25),
       {255, 255, 255}, {255, 255, 255}, 1.5f},
      {"fonteshelp.png", 1200, HELP_CHARACTERS, DEMO_OUTLINE_FONT_PATH, 26,
       demo_rows_below_pitch(20), {255, 255, 255}, {220, 220, 220}, 1.0f},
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
  for (const GlyphBitmap& glyph : glyphs) columns += demo_cell_width(glyph) + SEPARATOR_COLUMNS;
  *width = columns;
  *height = demo_strip_height(glyphs);
  pixels->assign(static_cast<size_t>(*width) * *height * 4, 0);
  for (size_t p = 0; p < pixels->size(); p += 4) std::memcpy(&(*pixels)[p], SEPARATOR, 4);

  int x = SEPARATOR_COLUMNS;
  for (const GlyphBitmap& glyph : glyphs) {
    const int cell = demo_cell_width(glyph);
    for (int y = 0; y < *height; ++y) {
      for (int c = 0; c < cell; ++c) {
        uint8_t* out = &(*pixels)[(static_cast<size_t>(y) * *width + x + c) * 4];
        const int row = y - (top - glyph.top);
        const bool inside = row >= 0 && row < glyph.rows && c < glyph.width;
        const size_t at = inside ? size_t(row) * glyph.width + c : 0;
        // The ink over its ring: alpha a = ink + ring (1 - ink), colour their blend by weight.
        const float ink = inside ? glyph.coverage[at] / 255.0f : 0.0f;
        const float ring = inside ? glyph.ring[at] / 255.0f * (1.0f - ink) : 0.0f;
        const float alpha = ink + ring;
        for (int k = 0; k < 3; ++k) {
          const float fill = demo_row_colour(font, k, y, *height);
          const float blend =
              (fill * ink + DEMO_MENU_OUTLINE_COLOUR[k] * ring) / std::max(alpha, 1e-6f);
          out[k] = alpha > 0.0f ? static_cast<uint8_t>(std::lround(blend)) : 0;
        }
        out[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        if (out[3] == 0) out[0] = out[1] = out[2] = 0;
      }
    }
    x += cell + SEPARATOR_COLUMNS;
  }
  return true;
}
