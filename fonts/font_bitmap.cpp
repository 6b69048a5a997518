// Building bitmap fonts: cutting a strip into glyphs, packing runs of glyphs into rows of 256 x 256
// pages and making each page a texture of the engine. Every copy stays within the strip and its
// pages: glyphs wider than a page row are cut to it, and glyphs that find no room draw nothing.
#include "fonts/internal/font_bitmap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fonts/internal/font_engine.h"
#include "platform/diagnostics.h"

namespace {

// The page textures have a format with alpha, clamped addressing when option Y asks for it, and
// mip levels of 2 x 2 coverage averages. Menus draw glyphs at a third to a whole of their strip's
// size: sampled from the full-size page alone, a stroke one texel thin falls between the samples
// and is lost (an H reads as II); the averaged levels keep every stroke's ink at every size.
constexpr int32_t FONT_PAGE_TEXTURE_FLAGS = LIB3D_TEX_ALPHA | LIB3D_TEX_COVERAGE_MIP;

constexpr size_t FONT_PAGE_BYTES = size_t{FONT_PAGE_SIZE} * FONT_PAGE_SIZE * 4;

// The characters 33 to 255 of a rendered strip, in order; a rendered font keeps the list by
// pointer.
constexpr std::array<char, FONT_STRIP_GLYPHS + 1> FONT_STRIP_CHARACTERS = [] {
  std::array<char, FONT_STRIP_GLYPHS + 1> list = {};
  for (int i = 0; i < FONT_STRIP_GLYPHS; ++i) {
    list[i] = static_cast<char>(FONT_STRIP_FIRST_CHARACTER + i);
  }
  return list;
}();

int font_character_count(const char* characters) {
  if (!characters) return 0;
  const size_t length = std::strlen(characters);
  return length < FONT_MAX_GLYPHS ? static_cast<int>(length) : FONT_MAX_GLYPHS;
}

const uint8_t* font_strip_pixel(const BitmapFont& font, int32_t x, int32_t y) {
  return font.strip_pixels + (static_cast<size_t>(y) * font.strip_width + x) * font.strip_channels;
}

// The per-pixel passes below are branch-free so that the whole strip is read row by row once,
// instead of column by column for each glyph edge. They compare whole pixels against the
// separator's bytes packed in memory order, which exist only while its channels are bytes. A grey
// strip is never widened into an RGBA copy: its 256 values are looked up in tables made from the
// separator, so that it reads exactly as its widened pixels would.

// The separator's channels (all four, or R, G and B with `channels` 3) packed as the strip's
// pixels lie in memory, with the mask of the packed channels; false when a channel is no byte
// value, so that no pixel can equal it.
bool font_pack_separator(const int32_t (&separator)[4], int channels, uint32_t* packed,
                         uint32_t* mask) {
  uint8_t bytes[4] = {}, mask_bytes[4] = {};
  for (int c = 0; c < channels; ++c) {
    if (separator[c] < 0 || separator[c] > 255) return false;
    bytes[c] = static_cast<uint8_t>(separator[c]);
    mask_bytes[c] = 0xFF;
  }
  std::memcpy(packed, bytes, 4);
  std::memcpy(mask, mask_bytes, 4);
  return true;
}

// Marks the columns of one PNG strip row holding a pixel that is not the separator in all of R,
// G, B and A.
void font_mark_glyph_columns_png(const uint8_t* row, int32_t width, uint32_t separator,
                                 uint8_t* columns) {
  for (int32_t x = 0; x < width; ++x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
    columns[x] |= pixel != separator;
  }
}

// The RGBA pixel a grey value stands for, packed in memory order.
uint32_t font_grey_as_pixel(int grey) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(grey), static_cast<uint8_t>(grey),
                            static_cast<uint8_t>(grey), 255};
  uint32_t pixel;
  std::memcpy(&pixel, bytes, 4);
  return pixel;
}

// The same for a grey strip row, with the flag of each grey value (1 where its pixel is not the
// separator).
void font_mark_glyph_columns_grey(const uint8_t* row, int32_t width, const uint8_t (&is_glyph)[256],
                                  uint8_t* columns) {
  for (int32_t x = 0; x < width; ++x) columns[x] |= is_glyph[row[x]];
}

// Marks the columns of one rendered strip row holding a pixel of non-zero alpha.
void font_mark_glyph_columns_alpha(const uint8_t* row, int32_t width, uint8_t* columns) {
  for (int32_t x = 0; x < width; ++x) columns[x] |= row[static_cast<size_t>(x) * 4 + 3] != 0;
}

enum FontColumnRule { FONT_COLUMNS_NOT_SEPARATOR, FONT_COLUMNS_WITH_ALPHA };

// One flag a strip column: 1 where the column belongs to a glyph.
std::vector<uint8_t> font_glyph_columns(const BitmapFont& font, FontColumnRule rule) {
  std::vector<uint8_t> columns(static_cast<size_t>(font.strip_width), 0);
  uint32_t separator = 0, mask = 0;
  if (rule == FONT_COLUMNS_NOT_SEPARATOR &&
      !font_pack_separator(font.separator, 4, &separator, &mask)) {
    if (font.strip_height > 0) std::fill(columns.begin(), columns.end(), uint8_t{1});
    return columns;
  }
  uint8_t grey_is_glyph[256] = {};
  for (int grey = 0; grey < 256; ++grey)
    grey_is_glyph[grey] = font_grey_as_pixel(grey) != separator;
  for (int32_t y = 0; y < font.strip_height; ++y) {
    const uint8_t* row = font_strip_pixel(font, 0, y);
    if (rule == FONT_COLUMNS_NOT_SEPARATOR && font.strip_channels == 1) {
      font_mark_glyph_columns_grey(row, font.strip_width, grey_is_glyph, columns.data());
    } else if (rule == FONT_COLUMNS_NOT_SEPARATOR) {
      font_mark_glyph_columns_png(row, font.strip_width, separator, columns.data());
    } else {
      font_mark_glyph_columns_alpha(row, font.strip_width, columns.data());
    }
  }
  return columns;
}

// Gives the first `count` characters their runs of glyph columns, left to right; returns how many
// runs the strip held. Characters past the last run get no columns.
int font_cut_glyphs(BitmapFont* font, int count, const std::vector<uint8_t>& columns,
                    bool* cut_wide) {
  const uint8_t* begin = columns.data();
  const uint8_t* end = begin + columns.size();
  const uint8_t* at = begin;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    FontGlyph& glyph = font->glyphs[i];
    at = std::find(at, end, uint8_t{1});
    const uint8_t* start = at;
    at = std::find(at, end, uint8_t{0});
    glyph.strip_x = static_cast<int32_t>(start - begin);
    glyph.glyph_width = static_cast<int32_t>(at - start);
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

// Copies pixels into a zero-filled page, leaving those whose R, G and B are the separator's
// (packed with font_pack_separator) at zero.
void font_copy_pixels_clearing_separator(const uint8_t* in, int32_t count, uint32_t separator,
                                         uint32_t mask, uint8_t* out) {
  for (int32_t x = 0; x < count; ++x, in += 4, out += 4) {
    uint32_t pixel;
    std::memcpy(&pixel, in, 4);
    const uint32_t keep = (pixel & mask) == separator ? 0u : ~0u;
    pixel &= keep;
    std::memcpy(out, &pixel, 4);
  }
}

// The page being filled: one 256 x 256 RGBA buffer kept between fonts and all zero between uses,
// so that a font costs neither a fresh allocation nor a clearing of a whole page per page.
// Pages are handed to the engine (which copies them) as they are completed.
struct FontPageBuilder {
  uint8_t* pixels;
  int32_t used_rows;  // rows written since the page was last cleared
  int32_t count;      // pages completed so far
};

uint8_t* font_page_buffer() {
  thread_local std::vector<uint8_t> page(FONT_PAGE_BYTES, 0);
  return page.data();
}

struct FontPageTarget {
  EngineContext* engine;
  int32_t first_slot;
  int32_t size;
  int32_t flags;
};

void font_complete_page(const FontPageTarget& target, FontPageBuilder* page) {
  font_engine_calls.create_texture_at(target.engine, target.first_slot + page->count, target.size,
                                      target.size, page->pixels, FONT_PAGE_SIZE, FONT_PAGE_SIZE,
                                      target.flags);
  std::memset(page->pixels, 0, static_cast<size_t>(page->used_rows) * FONT_PAGE_SIZE * 4);
  page->used_rows = 0;
  ++page->count;
}

// Writes the RGBA pixel of each grey value (looked up in `pixels`) into a page row.
void font_widen_grey_pixels(const uint8_t* grey, int32_t count, const uint32_t (&pixels)[256],
                            uint8_t* out) {
  for (int32_t x = 0; x < count; ++x, out += 4) std::memcpy(out, &pixels[grey[x]], 4);
}

// How the strip's pixels go into the pages: whether separator pixels are cleared (R, G and B
// packed with font_pack_separator), and for a grey strip the page pixel of each grey value.
struct FontSliceCopy {
  bool clear_separator;
  uint32_t separator, mask;
  uint32_t grey_pixels[256];
};

// A separator colour that is no byte value matches no pixel: its slices copy as they are.
FontSliceCopy font_slice_copy(const BitmapFont& font, bool clear_separator) {
  FontSliceCopy copy = {};
  copy.clear_separator =
      clear_separator && font_pack_separator(font.separator, 3, &copy.separator, &copy.mask);
  for (int grey = 0; grey < 256; ++grey) {
    const uint32_t pixel = font_grey_as_pixel(grey);
    const bool cleared = copy.clear_separator && (pixel & copy.mask) == copy.separator;
    copy.grey_pixels[grey] = cleared ? 0u : pixel;
  }
  return copy;
}

void font_copy_row_slice(const BitmapFont& font, int32_t start, int32_t end, FontPageBuilder* page,
                         int32_t top, const FontSliceCopy& copy) {
  for (int32_t y = 0; y < font.strip_height; ++y) {
    uint8_t* out = page->pixels + (static_cast<size_t>(top + y) * FONT_PAGE_SIZE) * 4;
    const uint8_t* in = font_strip_pixel(font, start, y);
    if (font.strip_channels == 1) {
      font_widen_grey_pixels(in, end - start, copy.grey_pixels, out);
    } else if (copy.clear_separator) {
      font_copy_pixels_clearing_separator(in, end - start, copy.separator, copy.mask, out);
    } else {
      std::memcpy(out, in, static_cast<size_t>(end - start) * 4);
    }
  }
  page->used_rows = std::max(page->used_rows, top + font.strip_height);
}

// Packs the first `found` glyphs into rows of consecutive glyphs, each row one slice of the strip.
// With `multi_page`, a row that would not fit starts a new page; otherwise the glyphs of rows past
// the page draw nothing. Returns the number of glyphs left without room; the pages made are
// counted in page->count.
int font_pack_glyphs(BitmapFont* font, int found, bool multi_page, const FontSliceCopy& copy,
                     const FontPageTarget& target, FontPageBuilder* page) {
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
    const int32_t slot = font->first_slot + page->count;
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
      font_copy_row_slice(*font, start, last.strip_x + last.glyph_width, page, top, copy);
    }
    a = b;
    top += height + 1;
    if (multi_page && top + height > FONT_PAGE_SIZE) {
      font_complete_page(target, page);
      top = 0;
    }
  }
  font_complete_page(target, page);
  return unplaced;
}

// The textures of the pages are made with the engine's own mip chains (option X) switched off
// around them; their levels are the coverage averages.
FontPageTarget font_page_target(const BitmapFont& font) {
  const int32_t limit = font_engine_calls.get_option(font.engine, "D");
  const int32_t size = limit > 0 && limit < FONT_PAGE_SIZE ? limit : FONT_PAGE_SIZE;
  const int32_t clamp = font_engine_calls.get_option(font.engine, "Y");
  const int32_t flags = FONT_PAGE_TEXTURE_FLAGS | (clamp != 0 ? LIB3D_TEX_CLAMP : 0);
  return {font.engine, font.first_slot, size, flags};
}

// Every glyph empty, on the font's first slot: the font measures and draws as a font whose strip
// held nothing.
void font_clear_glyphs(BitmapFont* font) {
  for (FontGlyph& glyph : font->glyphs) {
    glyph = FontGlyph{font->strip_width, 0, 0, 0, font->first_slot};
  }
}

void font_release_strip(BitmapFont* font) {
  if (!font->strip_kept) std::free(font->strip_pixels);
  font->strip_pixels = nullptr;
  font->strip_kept = false;
}

// Cuts, packs and makes the textures of the strip held in the font; frees the strip.
// A PNG strip (one page, separator pixels cleared) or a rendered strip (as many pages as needed).
struct FontStripKind {
  FontColumnRule glyph_columns;
  bool multi_page;
  bool clear_separator;
};

constexpr FontStripKind FONT_PNG_STRIP = {FONT_COLUMNS_NOT_SEPARATOR, false, true};
constexpr FontStripKind FONT_RENDERED_STRIP = {FONT_COLUMNS_WITH_ALPHA, true, false};

bool font_build_pages(BitmapFont* font, const char* name, const FontStripKind& kind) {
  const int count = font_character_count(font->characters);
  font_clear_glyphs(font);
  bool cut_wide = false;
  const int found =
      font_cut_glyphs(font, count, font_glyph_columns(*font, kind.glyph_columns), &cut_wide);
  font_engine_calls.set_state(LIB3D_STATE_TOGGLE, font->engine, LIB3D_TOGGLE_MIP_OFF);
  const FontPageTarget target = font_page_target(*font);
  FontPageBuilder page = {font_page_buffer(), 0, 0};
  const FontSliceCopy copy = font_slice_copy(*font, kind.clear_separator);
  const int unplaced = font_pack_glyphs(font, found, kind.multi_page, copy, target, &page);
  font_engine_calls.set_state(LIB3D_STATE_TOGGLE, font->engine, LIB3D_TOGGLE_MIP_ON);
  font->page_count = page.count;
  font_release_strip(font);

  if (cut_wide) {
    plat_printf("%s: glyphs wider than %d columns are cut to that width", name,
                FONT_MAX_GLYPH_WIDTH);
  }
  if (unplaced > 0) {
    plat_printf("%s: %d glyphs do not fit the font's page and draw nothing", name, unplaced);
  }
  if (found < count) {
    plat_printf(
        "%s: the glyph strip holds %d of the font's %d glyphs; the others draw "
        "nothing",
        name, found, count);
  }
  return found == count && unplaced == 0 && !cut_wide;
}

// A strip taller than a page, or of no size, gives an empty font without pages.
bool font_strip_fits(BitmapFont* font, const char* name) {
  if (font->strip_width > 0 && font->strip_height > 0 && font->strip_height <= FONT_PAGE_SIZE) {
    return true;
  }
  plat_printf(
      "%s: glyph strip of %d x %d pixels refused (at most %d rows); its text "
      "draws nothing",
      name, font->strip_width, font->strip_height, FONT_PAGE_SIZE);
  return false;
}

void font_refuse_strip(BitmapFont* font) {
  font_release_strip(font);
  font->page_count = 0;
  font_clear_glyphs(font);
}

// Cuts the strip held in the font into its pages. Without one (`missing` says why) or with one
// that does not fit a page, the font is left empty, with a diagnostic.
bool font_cut_held_strip(BitmapFont* font, const char* name, const char* missing,
                         const FontStripKind& kind) {
  if (!font->strip_pixels) {
    plat_printf("%s: %s; its text draws nothing", name, missing);
    font_refuse_strip(font);
    return false;
  }
  if (!font_strip_fits(font, name)) {
    font_refuse_strip(font);
    return false;
  }
  return font_build_pages(font, name, kind);
}

}  // namespace

namespace {

// The PNG reader decodes every picture whose header it takes (8-bit, not interlaced, grey, RGB,
// palette or RGBA, of sizes within the limits) at the size the header gives, however little the
// file holds after it. A strip so declared taller than a page is refused from its header: decoding
// it first would only make and drop a picture of up to 256 MB.
bool font_png_declares_tall_strip(const uint8_t* bytes, size_t size, int32_t* width,
                                  int32_t* height) {
  return img_png_declared_size(bytes, size, width, height) && *height > FONT_PAGE_SIZE;
}

void font_start_png_strip(int32_t slot, BitmapFont* font, const char* characters) {
  font->widest = 1.0f;
  font->first_slot = slot;
  font->characters = characters;
}

// Cuts the strip of a PNG picture read from `name` (the record as the reader left it).
bool font_take_png_strip(int32_t slot, BitmapFont* font, const char* name, ImageRecord picture,
                         const char* characters, bool kept) {
  font_start_png_strip(slot, font, characters);
  font->strip_pixels = picture.pixels;
  font->strip_kept = kept;
  font->strip_channels = picture.pixels && picture.is_grey ? 1 : 4;
  font->strip_width = picture.pixels ? picture.width : 0;
  font->strip_height = picture.pixels ? picture.height : 0;
  return font_cut_held_strip(font, name, "cannot read the glyph strip", FONT_PNG_STRIP);
}

// Refuses a strip whose header declares it taller than a page; false when it does not.
bool font_refuse_tall_png_strip(int32_t slot, BitmapFont* font, const char* name,
                                const uint8_t* bytes, size_t size, const char* characters) {
  int32_t width = 0, height = 0;
  if (font_png_declares_tall_strip(bytes, size, &width, &height)) {
    font_start_png_strip(slot, font, characters);
    font->strip_pixels = nullptr;
    font->strip_kept = false;
    font->strip_width = width;
    font->strip_height = height;
    font_strip_fits(font, name);  // says why it is refused
    font_refuse_strip(font);
    return true;
  }
  return false;
}

}  // namespace

bool font_load_png_strip(int32_t slot, BitmapFont* font, const char* path, const char* characters) {
  size_t size = 0;
  uint8_t* bytes = img_read_file(path, &size);
  const bool loaded = font_load_png_strip_bytes(slot, font, path, bytes, size, characters);
  std::free(bytes);
  return loaded;
}

bool font_load_png_strip_bytes(int32_t slot, BitmapFont* font, const char* name,
                               const uint8_t* bytes, size_t size, const char* characters) {
  if (font_refuse_tall_png_strip(slot, font, name, bytes, size, characters)) return false;
  ImageRecord picture = {};
  img_decode_png_bytes(bytes, size, &picture);
  return font_take_png_strip(slot, font, name, picture, characters, false);
}

bool font_load_png_strip_bytes_kept(int32_t slot, BitmapFont* font, const char* name,
                                    const uint8_t* bytes, size_t size, const char* characters,
                                    ImgKeptPixels* kept) {
  if (font_refuse_tall_png_strip(slot, font, name, bytes, size, characters)) return false;
  ImageRecord picture = {};
  img_decode_png_bytes_kept(bytes, size, &picture, kept);
  return font_take_png_strip(slot, font, name, picture, characters, true);
}

bool font_build_from_strip(BitmapFont* font, uint8_t* strip, int32_t width, int32_t height) {
  font->widest = 1.0f;
  font->first_slot = FONT_STRIP_FIRST_SLOT;
  font->characters = FONT_STRIP_CHARACTERS.data();
  font->strip_pixels = strip;
  font->strip_channels = 4;
  font->strip_kept = false;
  font->strip_width = strip ? width : 0;
  font->strip_height = strip ? height : 0;
  return font_cut_held_strip(font, "rendered glyph strip", "no strip was made",
                             FONT_RENDERED_STRIP);
}

void font_free_pages(BitmapFont* font) {
  for (int32_t p = 0; p < font->page_count; ++p) {
    font_engine_calls.free_texture(font->engine, font->first_slot + p);
  }
}

const FontGlyph* font_find_glyph(const BitmapFont* font, unsigned char character) {
  if (!font->characters || character == 0) return nullptr;
  for (int i = 0; i < FONT_MAX_GLYPHS && font->characters[i]; ++i) {
    if (static_cast<unsigned char>(font->characters[i]) == character) return &font->glyphs[i];
  }
  return nullptr;
}
