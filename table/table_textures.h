// A table's own pictures in fixed texture slots numbered by its catalogue row i: bumper bodies
// 40 + i and 52 + i, flipper 64 + i, inner walls 76 + i, backbox panel 88 + i, the three pieces
// of the cabinet rim 100 + 3i to 102 + 3i, bumper rims 136 + 2i and 137 + 2i. Pictures load by
// base name from data/tables/<folder>/gfx; one that is missing leaves its slot empty, one of
// another size is cut or padded with black to the size its slot reads, never over-read.
#pragma once

#include <cstdint>

constexpr int TABLE_TEXTURE_COUNT = 10;
constexpr int TABLE_TILE_EDGE = 256;

// Texture slots and pictures of one catalogue row, in loading order.
struct TableTextureSlot {
  int slot;
  const char* picture;
};
void table_texture_slots(int row, TableTextureSlot out[TABLE_TEXTURE_COUNT]);

// The row whose pictures are in the slots, -1 when none.
extern int32_t table_textures_loaded;

// The 256 x 256 RGBA piece at (x0, y0) of a picture: its R, G, B with alpha 255, opaque black
// where the piece reaches past the picture.
void table_fill_tile(uint8_t* tile, const uint8_t* pixels, int width, int height, int x0, int y0);
// Creates the slot's texture from that piece, releasing what the slot held.
void table_upload_tile(int slot, const uint8_t* pixels, int width, int height, int x0, int y0);

void table_load_textures(int row);
// Frees the ten slots of the loaded row; nothing when none is loaded.
void table_free_textures();
