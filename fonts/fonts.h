// The face of the bitmap fonts: what the game, its tests, the demo data's tests and the fuzzers
// call. Fonts cut from glyph strips (PNG strips read with the picture library, or strips its
// FreeType rasteriser renders) into texture pages of the engine, and their text measured and
// drawn as the engine's sprites. The fonts sit above the engine and call it directly; the picture
// library below it draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/lib3d.h"
#include "imaging/imaging.h"

// Puts every global of the fonts back to its start value: the game's five fonts and the text
// watcher. Their page textures are the engine's, released (font_free_pages) before this.
void font_reset_state();

// ---- Bitmap fonts -------------------------------------------------------------------------------

// Glyphs cut from a horizontal strip picture, packed into 256 x 256 texture pages of the engine's
// texture manager and drawn one sprite per glyph. Texts are byte strings in the game's 8-bit
// character set; a character is found by its position in the font's character list. Game thread
// only.
constexpr int FONT_MAX_GLYPHS = 256;

struct FontGlyph {
  int32_t strip_x;      // first column of the glyph in the strip
  int32_t glyph_width;  // columns; 0 for a character the strip did not hold
  int32_t page_x, page_y;
  int32_t page_slot;
};

struct BitmapFont {
  // The engine whose textures, states and sprites the font uses (lib3d_context), set by the
  // creator before building; null: a font built and measured without one, whose pages and glyphs
  // go nowhere.
  EngineContext* engine = nullptr;
  uint8_t* strip_pixels = nullptr;  // the strip while building: RGBA, or grey (strip_channels 1)
  int32_t strip_channels = 4;       // 1: one grey byte a pixel, read as R = G = B = grey, A = 255
  bool strip_kept = false;          // the strip lies in a caller's kept buffer: never freed here
  int32_t strip_width = 0;
  int32_t strip_height = 0;  // every glyph's height
  int32_t first_slot = 0;
  int32_t page_count = 1;
  const char* characters = nullptr;  // glyph i belongs to character i of the list
  FontGlyph glyphs[FONT_MAX_GLYPHS] = {};
  int32_t separator[4] = {};  // R, G, B, A of a PNG strip's separator columns
  float scale = 0.0f;         // size factor of widths, heights and spacing
  float divisor = 1.0f;       // widths and advances are divided by it, heights are not
  float alpha = 1.0f;         // alpha of the scaled drawing operations' sprites
  float widest = 1.0f;        // width of the widest glyph in pixels
};

// The game's fonts: the menu fonts from PNG strips (slots 32, 33, 34 and 1200) and the overlay
// font from a rendered strip (slots from 1010).
extern BitmapFont font_font0;
extern BitmapFont font_font1;
extern BitmapFont font_score;
extern BitmapFont font_help;
extern BitmapFont font_overlay;

// Cuts the glyphs of a PNG strip (separated by columns of the font's separator colour) into one
// page in `slot`; the character list is kept by pointer. A strip that cannot be read, or is taller
// than a page, gives a font whose glyphs are all 0 columns wide; a grey strip reads as RGBA with
// R = G = B = grey and A = 255.
// False, with one diagnostic, when the strip is refused or holds fewer glyphs than the list (the
// glyphs found are kept).
bool font_load_png_strip(int32_t slot, BitmapFont* font, const char* path, const char* characters);
// The same for a PNG strip's bytes held in memory (`name` stands for the path in diagnostics),
// decoding into a pixel buffer the caller keeps from strip to strip (img_decode_png_bytes_kept),
// for callers that read many: the same glyphs and pages.
bool font_load_png_strip_bytes_kept(int32_t slot, BitmapFont* font, const char* name,
                                    const uint8_t* bytes, size_t size, const char* characters,
                                    ImgKeptPixels* kept);

// Cuts an RGBA strip of the characters 33 to 255 (each glyph a run of columns with some non-zero
// alpha) into pages from slot 1010 and frees the strip (std::free). A null strip gives an empty
// font. False, with one diagnostic, when the strip is refused or holds fewer than 223 glyphs.
bool font_build_from_strip(BitmapFont* font, uint8_t* strip, int32_t width, int32_t height);

// Releases the font's page textures.
void font_free_pages(BitmapFont* font);

// The glyph of a character, or null when the character is not in the list.
const FontGlyph* font_find_glyph(const BitmapFont* font, unsigned char character);

float font_measure_text(const BitmapFont* font, const char* text);
void font_draw_text(const BitmapFont* font, float x, float y, const char* text, float r, float g,
                    float b);

// Score text in font_score: every character but a space takes a cell of the widest glyph.
float font_measure_score_text(const char* text);
void font_draw_score_text(float x, float y, const char* text, float r, float g, float b);

// The first `fraction` of a text in font_font1, revealed from the left.
void font_draw_text_partial(const char* text, float x, float y, float fraction, float r, float g,
                            float b);

// Text at a scale of its own with the font's alpha, blending switched on around the whole string.
void font_draw_text_scaled(const BitmapFont* font, const char* text, int32_t x, int32_t y,
                           float scale, float r, float g, float b);
// Measures like font_measure_text in font_help, at the given scale.
float font_measure_help_text(const char* text, float scale);

// One text handed to a drawing operation, with the rectangle it takes on screen by the font's own
// measures: from the pen's start, the measured width, and the glyph height at the drawn scale.
struct FontTextBox {
  const BitmapFont* font;
  const char* text;
  float x, y, width, height;
};

// Told of every text font_draw_text, font_draw_score_text, font_draw_text_partial and
// font_draw_text_scaled are given, before its glyphs are queued; null (nobody told) unless a
// caller sets it. Lets a screen's layout be checked against the fonts it draws with.
extern void (*font_text_watcher)(const FontTextBox& box);
