// The playfield's texture tiles as the lamps refresh them: a redrawn rectangle goes, clipped,
// into each of the up to four 256 x 256 tiles it touches (slots 1 + 5 x column + row), and the
// changed rows of the glow map into slot 400. Only the rectangle is sent, never a whole tile.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

constexpr int LAMP_TILE_SIZE = 256;
constexpr int LAMP_TILE_COLUMNS = 3;
constexpr int LAMP_TILE_ROWS = 5;

// RGB blocks big enough for the largest lamp rectangle (499 x 499) and for one whole tile.
extern uint8_t lamp_rect_scratch[499 * 499 * 3];
extern uint8_t lamp_tile_scratch[LAMP_TILE_SIZE * LAMP_TILE_SIZE * 3];

// Texture slot of playfield tile (column, row).
inline int lamp_tile_slot(int column, int row) {
  return LIB3D_SLOT_PLAYFIELD_TILES + LAMP_TILE_ROWS * column + row;
}

// The part of a width x height RGB block at tile-local (*x, *y) that lies inside one tile: the
// block itself when it fits, else the clipped part copied into lamp_tile_scratch. Position and
// size are updated; the part may be empty (size 0).
const uint8_t* lamp_clip_to_tile(int* x, int* y, int* width, int* height, const uint8_t* block);

// Copies a playfield rectangle (packed RGB) into every tile it touches.
void lamp_write_tiles(int x, int y, int width, int height, const uint8_t* block);

// Copies glow-map rows [top, bottom) into the texture of slot 400.
void lamp_upload_glow_rows(int top, int bottom);
