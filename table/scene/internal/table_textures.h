// A table's own pictures in fixed texture slots numbered by its catalogue row i: bumper bodies
// 40 + i and 52 + i, flipper 64 + i, inner walls 76 + i, backbox panel 88 + i, the three pieces
// of the cabinet rim 100 + 3i to 102 + 3i, bumper rims 136 + 2i and 137 + 2i. Pictures load by
// base name from data/tables/<folder>/gfx; one that is missing leaves its slot empty, one of
// another size is cut or padded with black to the size its slot reads, never over-read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/imaging.h"

constexpr int TABLE_TEXTURE_COUNT = 10;
constexpr int TABLE_PICTURE_COUNT = 8;  // the rim's three slots share one picture
constexpr int TABLE_PICTURE_PATH_SIZE = 1024;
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

// A row's pictures decoded once: by the file checks of a load, then made into its textures.
struct TablePictures {
  ImageRecord images[TABLE_PICTURE_COUNT] = {};
  int row = -1;  // -1 while nothing is decoded
};
// The base name of picture k, in the order of TablePictures.
const char* table_picture_name(int k);
// "data/tables/<folder>/gfx/<name>" of the row.
void table_picture_path(char* out, size_t capacity, int row, const char* name);
// Decodes a picture by its base name, telling table_imports.picture_decoded.
void table_decode_picture(ImageRecord* picture, const char* path);
// Decodes every picture of the row; the index of the first that is missing or unreadable (then
// nothing stays decoded), else -1.
int table_decode_pictures(int row, TablePictures& pictures);
void table_free_pictures(TablePictures& pictures);

// Decodes the row's pictures and fills its slots.
void table_load_textures(int row);
// Fills the slots of pictures.row from pictures already decoded, and frees them.
void table_load_textures_from(TablePictures& pictures);
// Frees the ten slots of the loaded row; nothing when none is loaded.
void table_free_textures();
