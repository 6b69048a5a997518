// Text made into pictures with FreeType: a byte string into an 8-bit coverage map, and the
// characters 33 to 255 into an RGBA glyph strip with outline, drop shadow and a vertical colour
// gradient or a tiled pattern, from which the bitmap-font reader cuts a font. A TextStyle carries
// the face and every drawing attribute. Maps and strips are malloc'd and freed by the receiver.
#pragma once

#include <cstdint>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// The game's outline font, opened by font_open_logo_face.
constexpr const char* FONT_LOGO_FACE_PATH = "data/logo/zav.fnt";
// Neither side of a map or strip grows past this; text beyond it is cut.
constexpr int32_t FONT_MAX_MAP_SIDE = 16384;

struct TextStyle {
  FT_FaceRec_* face;              // set by font_open_logo_face; null when none could be opened
  FT_LibraryRec_* library;        // set by the creator (FT_Init_FreeType)
  int32_t ascent;                 // face bounding box top in whole pixels at the set size
  int32_t descent;                // face bounding box bottom in whole pixels
  int32_t bold_spacing;           // extra pen advance per character, 26.6
  int32_t y_scale;                // the size's vertical scale, 16.16
  int32_t map_width, map_height;  // size of the last map or strip made
  int32_t fill_top[3], fill_bottom[3];  // R, G, B 0 to 255 at the top and at the bottom row
  int32_t outline_top[3], outline_bottom[3];
  int32_t shadow_dx, shadow_dy;  // pixels at twice the output size
  uint8_t shadow_on;
  int32_t size;                   // output pixels per em; glyphs are rendered at twice that
  int32_t outline_passes;         // one-pixel outline growth passes
  const uint8_t* pattern_pixels;  // RGBA pattern, or null for the gradient fill
  int32_t pattern_width, pattern_height;
  int32_t shadow_alpha;
  int32_t bold_percent;  // bold strength in per cent of the em
};

// Style attribute numbers of font_set_style; colours are 0xBBGGRR, pairs low and high 16 bits.
enum FontStyleAttribute : int32_t {
  FONT_STYLE_FILL = 0,
  FONT_STYLE_SIZE = 1,
  FONT_STYLE_FILL_TOP = 2,
  FONT_STYLE_FILL_BOTTOM = 3,
  FONT_STYLE_OUTLINE_PASSES = 4,
  FONT_STYLE_SHADOW_OFFSET = 5,  // dx low, dy high; switches the shadow on
  FONT_STYLE_PATTERN = 6,        // the value is the pattern's pointer
  FONT_STYLE_OUTLINE = 7,
  FONT_STYLE_OUTLINE_TOP = 8,
  FONT_STYLE_OUTLINE_BOTTOM = 9,
  FONT_STYLE_BOLD_PERCENT = 10,
  FONT_STYLE_PATTERN_SIZE = 11,  // width low, height high
  FONT_STYLE_SHADOW_ALPHA = 12,
};

// Sets one attribute; the value is pointer-wide so that the pattern's pointer survives. Unknown
// numbers change nothing.
void font_set_style(intptr_t value, int32_t number, TextStyle* style);

// Opens face 0 of "data/logo/zav.fnt" at `size` x 2 pixels per em and fills y_scale, ascent,
// descent and bold_spacing (set bold_percent first). False, with one diagnostic and no face, when
// the file is missing or FreeType refuses it.
bool font_open_logo_face(TextStyle* style);

// A new map of map_width x map_height coverage bytes (both even); null (and a 0 x 0 size) without
// a face.
uint8_t* font_rasterise_text(TextStyle* style, const char* text);

// A new map of the same size one outline pass wider: glyph pixels (255) stay, pixels beside a
// non-zero one become 128, the border is 0. Frees `map`.
uint8_t* font_grow_outline(int32_t rows, uint8_t* map, int32_t row_width);

// A new RGBA strip of the characters 33 to 255, each followed by two spaces, at the halved size
// (map_width x map_height); null without a face.
uint8_t* font_render_glyph_strip(TextStyle* style);
