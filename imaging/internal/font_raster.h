// Text made into pictures with FreeType, the rasteriser's own: a byte string into an 8-bit
// coverage map and the outline growth of a map. The style record, the logo face and the glyph
// strip are in the face. Maps are malloc'd and freed by the receiver.
#pragma once

#include <cstdint>

#include "imaging/imaging.h"

// The game's outline font, opened by font_open_logo_face.
constexpr const char* FONT_LOGO_FACE_PATH = "data/logo/zav.fnt";
// Neither side of a map or strip grows past this; text beyond it is cut.
constexpr int32_t FONT_MAX_MAP_SIDE = 16384;

// A new map of map_width x map_height coverage bytes (both even); null (and a 0 x 0 size) without
// a face.
uint8_t* font_rasterise_text(TextStyle* style, const char* text);

// A new map of the same size one outline pass wider: glyph pixels (255) stay, pixels beside a
// non-zero one become 128, the border is 0. Frees `map`.
uint8_t* font_grow_outline(int32_t rows, uint8_t* map, int32_t row_width);
