// Loading and freeing a table's pictures, and cutting 256 x 256 tiles out of larger pictures.
#include "table/scene/internal/table_textures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/lib3d.h"
#include "imaging/imaging.h"
#include "table/data/table_data.h"

// The scratch tile table_upload_tile builds each piece in (table_state.cpp).
extern uint8_t table_tile_buffer[TABLE_TILE_EDGE * TABLE_TILE_EDGE * 4];

namespace {

// SIZE_OF_WIDTH is a marker, not a size: table_upload_square then takes the edge from the decoded
// picture's own width, capped at 2048.
enum TableTextureSize { SIZE_128 = 128, SIZE_256 = 256, SIZE_OF_WIDTH = 0 };

// A row's slot is first_slot + slots_per_row * row, so an entry with 3 slots per row starts row 2
// at first_slot + 6.
struct TablePicture {
  const char* name;
  int first_slot;
  int slots_per_row;
  int size;
};

// The wrapped single pictures; the rim's three clamped pieces are handled apart.
const TablePicture TABLE_PICTURES[] = {
    {"bumper", LIB3D_SLOT_TABLE_BUMPER, 1, SIZE_128},
    {"bumper2", LIB3D_SLOT_TABLE_BUMPER_LIT, 1, SIZE_128},
    {"flipper", LIB3D_SLOT_TABLE_FLIPPER, 1, SIZE_256},
    {"bords", LIB3D_SLOT_TABLE_BOX, 1, SIZE_256},
    {"affichage", LIB3D_SLOT_TABLE_DISPLAY, 1, SIZE_256},
    {"bordure", LIB3D_SLOT_TABLE_BOX_PIECES, 3, SIZE_256},
    {"bords_bumper", LIB3D_SLOT_TABLE_BUMPER_RIM, 2, SIZE_OF_WIDTH},
    {"bords_bumper2", LIB3D_SLOT_TABLE_BUMPER_RIM_LIT, 2, SIZE_OF_WIDTH},
};
// The order matters as well as the count: images[k] of a TablePictures is always decoded from
// entry k here and uploaded by the same entry.
static_assert(std::size(TABLE_PICTURES) == TABLE_PICTURE_COUNT);
// The upload loops split at this index, so it has to move with the entry if the list is reordered.
constexpr int TABLE_RIM = 5;  // index of "bordure" above

// A decoded picture the textures can use: colour pixels. Otherwise its slot stays empty, said so.
bool table_picture_usable(int row, const char* name, ImageRecord* picture) {
  if (picture->pixels && !picture->is_grey) return true;
  char path[TABLE_PICTURE_PATH_SIZE];
  table_picture_path(path, sizeof path, row, name);
  if (picture->pixels) {
    table_print("%s: table picture is grey, not colour; its texture stays empty", path);
  } else {
    char reason[TABLE_PICTURE_PATH_SIZE + 192];
    img_explain_load_failure(path, reason, sizeof reason);
    table_print("%s; the table picture's texture stays empty", reason);
  }
  // The pointer is cleared along with the free because table_free_pictures later frees the same
  // record again.
  std::free(picture->pixels);
  picture->pixels = nullptr;
  return false;
}
// The picture as the square of `edge` its slot reads: itself when it has that size, else its
// top-left part, padded with opaque black.
std::vector<uint8_t> table_square_pixels(const ImageRecord& picture, int edge, const char* name) {
  // Zero fill gives black with alpha 0; the loop below makes it opaque row by row.
  std::vector<uint8_t> square(size_t(edge) * edge * 4, 0);
  if (picture.width != edge || picture.height != edge)
    table_print("table picture %s is %d x %d; read as %d x %d", name, picture.width, picture.height,
                edge, edge);
  for (int y = 0; y < edge; ++y) {
    uint8_t* out = &square[size_t(y) * edge * 4];
    // Alpha is set across the whole row before the copy, so the copied part keeps the picture's
    // own alpha and just the padding stays at 255.
    for (int x = 0; x < edge; ++x) out[4 * x + 3] = 255;
    if (y >= picture.height) continue;
    // Source and target rows have different strides. A picture 300 wide read at 256 copies 1024
    // bytes a row and skips its last 44 pixels.
    const int copied = std::min(edge, picture.width);
    std::memcpy(out, picture.pixels + size_t(y) * picture.width * 4, size_t(copied) * 4);
  }
  return square;
}

void table_upload_square(int row, const TablePicture& entry, ImageRecord& picture) {
  if (!table_picture_usable(row, entry.name, &picture)) return;
  // For a picture sized by its width, a 64 x 32 file gives an edge of 64 whose lower 32 rows are
  // black padding.
  const int edge = entry.size == SIZE_OF_WIDTH ? std::min(picture.width, 2048) : entry.size;
  const std::vector<uint8_t> square = table_square_pixels(picture, edge, entry.name);
  lib3d_load_texture_at(0, edge, lib3d_context, entry.first_slot + entry.slots_per_row * row,
                        square.data(), edge);
}

}  // namespace

// A path too long for capacity is cut short and still terminated. The row must have a name;
// nothing here checks it.
void table_picture_path(char* out, size_t capacity, int row, const char* name) {
  std::snprintf(out, capacity, "data/tables/%s/gfx/%s", table_names[row], name);
}

// Seven single entries and three rim pieces fill the ten places of out. table_free_textures relies
// on these being the slots the loader filled.
void table_texture_slots(int row, TableTextureSlot out[TABLE_TEXTURE_COUNT]) {
  int n = 0;
  for (const TablePicture& entry : TABLE_PICTURES) {
    const int pieces = &entry == &TABLE_PICTURES[TABLE_RIM] ? 3 : 1;
    for (int k = 0; k < pieces; ++k)
      out[n++] = {entry.first_slot + entry.slots_per_row * row + k, entry.name};
  }
}

// The tile must hold 256 * 256 * 4 bytes. It is blackened in full first, so the early return and a
// partly covered tile both leave opaque black.
void table_fill_tile(uint8_t* tile, const uint8_t* pixels, int width, int height, int x0, int y0) {
  for (int i = 0; i < TABLE_TILE_EDGE * TABLE_TILE_EDGE; ++i) {
    tile[4 * i] = tile[4 * i + 1] = tile[4 * i + 2] = 0;
    tile[4 * i + 3] = 255;
  }
  if (!pixels || x0 < 0 || y0 < 0) return;
  // With a width of 576 and x0 of 512, 64 columns are copied; an x0 past the width gives a
  // negative difference, clamped to none.
  const int columns = std::clamp(width - x0, 0, TABLE_TILE_EDGE);
  const int rows = std::clamp(height - y0, 0, TABLE_TILE_EDGE);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = pixels + (size_t(y0 + y) * size_t(width) + size_t(x0)) * 4;
    uint8_t* out = tile + size_t(y) * TABLE_TILE_EDGE * 4;
    // Three of the four bytes are copied, so the alpha of 255 set above survives whatever the
    // picture holds.
    for (int x = 0; x < columns; ++x) std::memcpy(out + 4 * x, in + 4 * x, 3);
  }
}

void table_upload_tile(int slot, const uint8_t* pixels, int width, int height, int x0, int y0) {
  table_fill_tile(table_tile_buffer, pixels, width, height, x0, y0);
  lib3d_load_texture_at(0, TABLE_TILE_EDGE, lib3d_context, slot, table_tile_buffer,
                        TABLE_TILE_EDGE);
}

// The record is overwritten without freeing, so any pixels it held must be released first. The
// hook is told the path even when decoding failed.
void table_decode_picture(ImageRecord* picture, const char* path) {
  *picture = {};
  img_load_image(picture, path);
  if (table_imports.picture_decoded) table_imports.picture_decoded(path);
}

const char* table_picture_name(int k) { return TABLE_PICTURES[k].name; }

// All or nothing: returns -1 when every picture decoded, otherwise the index of the first that did
// not, with everything freed. table_picture_name turns that index into a name.
int table_decode_pictures(int row, TablePictures& pictures) {
  table_free_pictures(pictures);
  char path[TABLE_PICTURE_PATH_SIZE];
  for (int k = 0; k < TABLE_PICTURE_COUNT; ++k) {
    table_picture_path(path, sizeof path, row, TABLE_PICTURES[k].name);
    table_decode_picture(&pictures.images[k], path);
    if (!pictures.images[k].pixels) {
      table_free_pictures(pictures);
      return k;
    }
  }
  pictures.row = row;
  return -1;
}

// Leaves empty records and row -1, so a second call frees nothing and table_load_textures_from
// ignores the set.
void table_free_pictures(TablePictures& pictures) {
  for (ImageRecord& image : pictures.images) {
    std::free(image.pixels);
    image = {};
  }
  pictures.row = -1;
}

// Unlike table_decode_pictures, this goes on past a picture that fails to decode, and that
// picture's slot alone stays empty.
void table_load_textures(int row) {
  if (row < 0 || row >= TABLE_SLOT_COUNT || row >= table_count || !table_names[row]) return;
  TablePictures pictures;
  char path[TABLE_PICTURE_PATH_SIZE];
  for (int k = 0; k < TABLE_PICTURE_COUNT; ++k) {
    table_picture_path(path, sizeof path, row, TABLE_PICTURES[k].name);
    table_decode_picture(&pictures.images[k], path);
  }
  pictures.row = row;
  table_load_textures_from(pictures);
}

// Takes over the pictures: they are freed on both ways out, and the caller gets the set back
// empty.
void table_load_textures_from(TablePictures& pictures) {
  const int row = pictures.row;
  if (row < 0 || row >= TABLE_SLOT_COUNT || row >= table_count || !table_names[row]) {
    table_free_pictures(pictures);
    return;
  }
  // The row is marked even if some pictures prove unusable, so table_free_textures can still
  // release those that were uploaded.
  table_textures_loaded = row;
  for (int k = 0; k < TABLE_RIM; ++k) {
    lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_WRAP);
    table_upload_square(row, TABLE_PICTURES[k], pictures.images[k]);
  }
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_CLAMP);
  // The rim is uploaded between a switch to clamp and one back to wrap. Its slots are 100 + 3 *
  // row + k, so row 2 fills 106 to 108 from x offsets 0, 256 and 512.
  ImageRecord& rim = pictures.images[TABLE_RIM];
  if (table_picture_usable(row, TABLE_PICTURES[TABLE_RIM].name, &rim))
    for (int k = 0; k < 3; ++k)
      table_upload_tile(100 + 3 * row + k, rim.pixels, rim.width, rim.height, TABLE_TILE_EDGE * k,
                        0);
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_WRAP);
  for (int k = TABLE_RIM + 1; k < TABLE_PICTURE_COUNT; ++k)
    table_upload_square(row, TABLE_PICTURES[k], pictures.images[k]);
  table_free_pictures(pictures);
}

void table_free_textures() {
  // The row is kept before the mark is cleared, so the slots freed are the loaded row's.
  const int row = table_textures_loaded;
  table_textures_loaded = -1;
  if (row < 0 || row >= TABLE_SLOT_COUNT) return;
  TableTextureSlot slots[TABLE_TEXTURE_COUNT];
  table_texture_slots(row, slots);
  for (const TableTextureSlot& entry : slots) lib3d_free_texture(entry.slot);
}
