// Building bitmap fonts: cutting a strip into glyphs, packing runs of glyphs into rows of 256 x 256
// pages and making each page a texture of the engine. Every copy stays within the strip and its
// pages: glyphs wider than a page row are cut to it, and glyphs that find no room draw nothing.
#include "imaging/font_bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/image.h"
#include "imaging/img_imports.h"
#include "imaging/png.h"

BitmapFont font_font0;
BitmapFont font_font1;
BitmapFont font_score;
BitmapFont font_help;
BitmapFont font_overlay;

namespace {

// The engine's render-state codes the page textures use: the toggle category switches option X
// (mip chains) off and on again.
constexpr int32_t FONT_STATE_TOGGLE = 7;
constexpr int32_t FONT_TOGGLE_MIPS_OFF = 16;
constexpr int32_t FONT_TOGGLE_MIPS_ON = 15;
// Texture creation flags: a format with alpha, clamped addressing.
constexpr int32_t FONT_TEXTURE_ALPHA = 1;
constexpr int32_t FONT_TEXTURE_CLAMP = 4;

constexpr size_t FONT_PAGE_BYTES = size_t{FONT_PAGE_SIZE} * FONT_PAGE_SIZE * 4;

using FontPage = std::vector<uint8_t>;

// The characters 33 to 255 of a rendered strip, in order.
const char* font_strip_characters() {
  static char list[FONT_STRIP_GLYPHS + 1] = {};
  for (int i = 0; i < FONT_STRIP_GLYPHS; ++i) {
    list[i] = static_cast<char>(FONT_STRIP_FIRST_CHARACTER + i);
  }
  return list;
}

int font_character_count(const char* characters) {
  if (!characters) return 0;
  const size_t length = std::strlen(characters);
  return length < FONT_MAX_GLYPHS ? static_cast<int>(length) : FONT_MAX_GLYPHS;
}

const uint8_t* font_strip_pixel(const BitmapFont& font, int32_t x, int32_t y) {
  return font.strip_pixels + (static_cast<size_t>(y) * font.strip_width + x) * 4;
}

// A PNG strip's glyph columns hold at least one pixel that is not the separator in all of
// R, G, B and A.
bool font_column_not_separator(const BitmapFont& font, int32_t x) {
  for (int32_t y = 0; y < font.strip_height; ++y) {
    const uint8_t* p = font_strip_pixel(font, x, y);
    for (int c = 0; c < 4; ++c) {
      if (p[c] != font.separator[c]) return true;
    }
  }
  return false;
}

// A rendered strip's glyph columns hold at least one pixel of non-zero alpha.
bool font_column_has_alpha(const BitmapFont& font, int32_t x) {
  for (int32_t y = 0; y < font.strip_height; ++y) {
    if (font_strip_pixel(font, x, y)[3] != 0) return true;
  }
  return false;
}

using FontColumnTest = bool (*)(const BitmapFont&, int32_t);

// Gives the first `count` characters their runs of glyph columns, left to right; returns how many
// runs the strip held. Characters past the last run get no columns.
int font_cut_glyphs(BitmapFont* font, int count, FontColumnTest is_glyph_column, bool* cut_wide) {
  int32_t x = 0;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    FontGlyph& glyph = font->glyphs[i];
    while (x < font->strip_width && !is_glyph_column(*font, x)) ++x;
    const int32_t start = x;
    while (x < font->strip_width && is_glyph_column(*font, x)) ++x;
    glyph.strip_x = start;
    glyph.glyph_width = x - start;
    if (glyph.glyph_width > FONT_MAX_GLYPH_WIDTH) {
      glyph.glyph_width = FONT_MAX_GLYPH_WIDTH;
      *cut_wide = true;
    }
    if (glyph.glyph_width > 0) {
      found = i + 1;
      if (glyph.glyph_width > font->widest) font->widest = static_cast<float>(glyph.glyph_width);
    }
  }
  return found;
}

void font_copy_row_slice(const BitmapFont& font, int32_t start, int32_t end, uint8_t* page,
                         int32_t top, bool clear_separator) {
  for (int32_t y = 0; y < font.strip_height; ++y) {
    uint8_t* out = page + (static_cast<size_t>(top + y) * FONT_PAGE_SIZE) * 4;
    for (int32_t x = start; x < end; ++x, out += 4) {
      const uint8_t* p = font_strip_pixel(font, x, y);
      const bool is_separator =
          p[0] == font.separator[0] && p[1] == font.separator[1] && p[2] == font.separator[2];
      if (clear_separator && is_separator) continue;  // the page is zero-filled
      std::memcpy(out, p, 4);
    }
  }
}

// Packs the first `found` glyphs into rows of consecutive glyphs, each row one slice of the strip.
// With `multi_page`, a row that would not fit starts a new page; otherwise the glyphs of rows past
// the page draw nothing. Returns the number of glyphs left without room.
int font_pack_glyphs(BitmapFont* font, int found, bool multi_page, bool clear_separator,
                     std::vector<FontPage>* pages) {
  pages->emplace_back(FONT_PAGE_BYTES, 0);
  const int32_t height = font->strip_height;
  int32_t top = 0;
  int unplaced = 0;
  for (int a = 0; a < found;) {
    const int32_t start = font->glyphs[a].strip_x;
    int b = a + 1;
    while (b < found &&
           font->glyphs[b].strip_x + font->glyphs[b].glyph_width - start < FONT_PAGE_SIZE) {
      ++b;
    }
    const bool fits = top + height <= FONT_PAGE_SIZE;
    const int32_t slot = font->first_slot + static_cast<int32_t>(pages->size()) - 1;
    for (int i = a; i < b; ++i) {
      FontGlyph& glyph = font->glyphs[i];
      glyph.page_x = glyph.strip_x - start;
      glyph.page_y = fits ? top : 0;
      glyph.page_slot = slot;
      if (!fits && glyph.glyph_width > 0) {
        glyph.glyph_width = 0;
        ++unplaced;
      }
    }
    if (fits) {
      const FontGlyph& last = font->glyphs[b - 1];
      font_copy_row_slice(*font, start, last.strip_x + last.glyph_width, pages->back().data(), top,
                          clear_separator);
    }
    a = b;
    top += height + 1;
    if (multi_page && top + height > FONT_PAGE_SIZE) {
      pages->emplace_back(FONT_PAGE_BYTES, 0);
      top = 0;
    }
  }
  return unplaced;
}

void font_create_page_textures(const BitmapFont& font, const std::vector<FontPage>& pages) {
  img_engine_set_state(FONT_STATE_TOGGLE, font.engine, FONT_TOGGLE_MIPS_OFF);
  const int32_t limit = img_engine_option(font.engine, "D");
  const int32_t size = limit > 0 && limit < FONT_PAGE_SIZE ? limit : FONT_PAGE_SIZE;
  const int32_t clamp = img_engine_option(font.engine, "Y");
  const int32_t flags = FONT_TEXTURE_ALPHA | (clamp != 0 ? FONT_TEXTURE_CLAMP : 0);
  for (size_t p = 0; p < pages.size(); ++p) {
    img_engine_create_texture_at(font.engine, font.first_slot + static_cast<int32_t>(p), size, size,
                                 pages[p].data(), FONT_PAGE_SIZE, FONT_PAGE_SIZE, flags);
  }
  img_engine_set_state(FONT_STATE_TOGGLE, font.engine, FONT_TOGGLE_MIPS_ON);
}

// Every glyph empty, on the font's first slot: the font measures and draws as a font whose strip
// held nothing.
void font_clear_glyphs(BitmapFont* font) {
  for (FontGlyph& glyph : font->glyphs) {
    glyph = FontGlyph{font->strip_width, 0, 0, 0, font->first_slot};
  }
}

// One grey byte per pixel becomes R = G = B = grey, A = 255.
uint8_t* font_widen_grey(const uint8_t* grey, int32_t width, int32_t height) {
  const size_t count = static_cast<size_t>(width) * height;
  uint8_t* rgba = static_cast<uint8_t*>(std::malloc(count * 4));
  if (!rgba) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = grey[i];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// Cuts, packs and makes the textures of the strip held in the font; frees the strip.
// A PNG strip (one page, separator pixels cleared) or a rendered strip (as many pages as needed).
struct FontStripKind {
  FontColumnTest is_glyph_column;
  bool multi_page;
  bool clear_separator;
};

constexpr FontStripKind FONT_PNG_STRIP = {font_column_not_separator, false, true};
constexpr FontStripKind FONT_RENDERED_STRIP = {font_column_has_alpha, true, false};

bool font_build_pages(BitmapFont* font, const char* name, const FontStripKind& kind) {
  const int count = font_character_count(font->characters);
  font_clear_glyphs(font);
  bool cut_wide = false;
  const int found = font_cut_glyphs(font, count, kind.is_glyph_column, &cut_wide);
  std::vector<FontPage> pages;
  const int unplaced = font_pack_glyphs(font, found, kind.multi_page, kind.clear_separator, &pages);
  font->page_count = static_cast<int32_t>(pages.size());
  font_create_page_textures(*font, pages);
  std::free(font->strip_pixels);
  font->strip_pixels = nullptr;

  if (cut_wide) {
    std::fprintf(stderr, "%s: glyphs wider than %d columns are cut to that width\n", name,
                 FONT_MAX_GLYPH_WIDTH);
  }
  if (unplaced > 0) {
    std::fprintf(stderr, "%s: %d glyphs do not fit the font's page and draw nothing\n", name,
                 unplaced);
  }
  if (found < count) {
    std::fprintf(stderr,
                 "%s: the glyph strip holds %d of the font's %d glyphs; the others draw "
                 "nothing\n",
                 name, found, count);
  }
  return found == count && unplaced == 0 && !cut_wide;
}

// A strip taller than a page, or of no size, gives an empty font without pages.
bool font_strip_fits(BitmapFont* font, const char* name) {
  if (font->strip_width > 0 && font->strip_height > 0 && font->strip_height <= FONT_PAGE_SIZE) {
    return true;
  }
  std::fprintf(stderr,
               "%s: glyph strip of %d x %d pixels refused (at most %d rows); its text "
               "draws nothing\n",
               name, font->strip_width, font->strip_height, FONT_PAGE_SIZE);
  return false;
}

void font_refuse_strip(BitmapFont* font) {
  std::free(font->strip_pixels);
  font->strip_pixels = nullptr;
  font->page_count = 0;
  font_clear_glyphs(font);
}

}  // namespace

bool font_load_png_strip(int32_t slot, BitmapFont* font, const char* path, const char* characters) {
  font->widest = 1.0f;
  font->first_slot = slot;
  font->characters = characters;
  ImageRecord picture = {};
  img_read_png(path, &picture);
  if (picture.pixels && picture.is_grey) {
    uint8_t* rgba = font_widen_grey(picture.pixels, picture.width, picture.height);
    std::free(picture.pixels);
    picture.pixels = rgba;
  }
  font->strip_pixels = picture.pixels;
  font->strip_width = picture.pixels ? picture.width : 0;
  font->strip_height = picture.pixels ? picture.height : 0;
  if (!picture.pixels) {
    std::fprintf(stderr, "%s: cannot read the glyph strip; its text draws nothing\n", path);
    font_refuse_strip(font);
    return false;
  }
  if (!font_strip_fits(font, path)) {
    font_refuse_strip(font);
    return false;
  }
  return font_build_pages(font, path, FONT_PNG_STRIP);
}

bool font_build_from_strip(BitmapFont* font, uint8_t* strip, int32_t width, int32_t height) {
  font->widest = 1.0f;
  font->first_slot = FONT_STRIP_FIRST_SLOT;
  font->characters = font_strip_characters();
  font->strip_pixels = strip;
  font->strip_width = strip ? width : 0;
  font->strip_height = strip ? height : 0;
  const char* name = "rendered glyph strip";
  if (!strip) {
    std::fprintf(stderr, "%s: no strip was made; its text draws nothing\n", name);
    font_refuse_strip(font);
    return false;
  }
  if (!font_strip_fits(font, name)) {
    font_refuse_strip(font);
    return false;
  }
  return font_build_pages(font, name, FONT_RENDERED_STRIP);
}

void font_free_pages(BitmapFont* font) {
  for (int32_t p = 0; p < font->page_count; ++p) {
    img_engine_free_texture_slot(font->engine, font->first_slot + p);
  }
}

const FontGlyph* font_find_glyph(const BitmapFont* font, unsigned char character) {
  if (!font->characters || character == 0) return nullptr;
  for (int i = 0; i < FONT_MAX_GLYPHS && font->characters[i]; ++i) {
    if (static_cast<unsigned char>(font->characters[i]) == character) return &font->glyphs[i];
  }
  return nullptr;
}
