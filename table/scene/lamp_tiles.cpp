// Refreshing the playfield tiles and the glow texture with the rectangles the lamps redrew.
#include "table/scene/internal/lamp_tiles.h"

#include <algorithm>
#include <cstring>

#include "engine/lib3d.h"
#include "table/scene/internal/lamp_records.h"

namespace {

// x and y are relative to this tile and may be negative when the block began in the tile before. A
// column or row past the last tile is dropped here, so lamp_write_tiles need not check its
// neighbours.
void lamp_write_tile(int column, int row, int x, int y, int width, int height,
                     const uint8_t* block) {
  if (column >= LAMP_TILE_COLUMNS || row >= LAMP_TILE_ROWS) return;
  const uint8_t* part = lamp_clip_to_tile(&x, &y, &width, &height, block);
  TextureRecord* record = lib3d_texture(lamp_tile_slot(column, row));
  // This call takes y before x.
  if (record) lib3d_texmgr_update_rect(y, x, record, width, height, part);
}

}  // namespace

// Returns the block itself when it fits. Otherwise the visible part is packed into
// lamp_tile_scratch, which the next clipped call overwrites, so the result must be used at once.
const uint8_t* lamp_clip_to_tile(int* x, int* y, int* width, int* height, const uint8_t* block) {
  const int lx = *x, ly = *y, w = *width, h = *height;
  if (lx >= 0 && ly >= 0 && lx + w <= LAMP_TILE_SIZE && ly + h <= LAMP_TILE_SIZE) return block;
  const int skip_x = lx < 0 ? -lx : 0;
  const int skip_y = ly < 0 ? -ly : 0;
  // A block 20 wide that starts 5 columns before the tile's right edge keeps 5 here. The neighbour
  // sees it at -5, skips 5 and keeps 15.
  const int clipped_w = std::max(0, (lx + w >= LAMP_TILE_SIZE ? LAMP_TILE_SIZE - lx : w) - skip_x);
  const int clipped_h = std::max(0, (ly + h >= LAMP_TILE_SIZE ? LAMP_TILE_SIZE - ly : h) - skip_y);
  *x = std::max(lx, 0);
  *y = std::max(ly, 0);
  *width = clipped_w;
  *height = clipped_h;
  // Source rows are still w pixels apart, while the packed rows are clipped_w apart.
  for (int row = 0; row < clipped_h; ++row)
    std::memcpy(lamp_tile_scratch + size_t(row) * size_t(clipped_w) * 3,
                block + (size_t(row + skip_y) * size_t(w) + size_t(skip_x)) * 3,
                size_t(clipped_w) * 3);
  return lamp_tile_scratch;
}

// Splits a block over at most two tiles each way, handing each tile the same block with shifted
// coordinates.
void lamp_write_tiles(int x, int y, int width, int height, const uint8_t* block) {
  if (x < 0 || y < 0) return;
  const int column = x / LAMP_TILE_SIZE, row = y / LAMP_TILE_SIZE;
  const int lx = x % LAMP_TILE_SIZE, ly = y % LAMP_TILE_SIZE;
  // Also true when the block ends exactly on the border; the neighbour's part then has zero width.
  const bool right = lx + width > LAMP_TILE_SIZE - 1;
  const bool down = ly + height > LAMP_TILE_SIZE - 1;
  lamp_write_tile(column, row, lx, ly, width, height, block);
  if (right) lamp_write_tile(column + 1, row, lx - LAMP_TILE_SIZE, ly, width, height, block);
  if (down) lamp_write_tile(column, row + 1, lx, ly - LAMP_TILE_SIZE, width, height, block);
  if (right && down)
    lamp_write_tile(column + 1, row + 1, lx - LAMP_TILE_SIZE, ly - LAMP_TILE_SIZE, width, height,
                    block);
}

// Rows run from top up to but not including bottom. Full-width rows lie one after another in the
// map, so they need no repacking.
void lamp_upload_glow_rows(int top, int bottom) {
  top = std::max(top, 0);
  bottom = std::min(bottom, LAMP_GLOW_SIZE);
  TextureRecord* record = lib3d_texture(LIB3D_SLOT_GLOW_MAP);
  if (!record || !lamp_glow_map || top >= bottom) return;
  lib3d_texmgr_update_rect(top, 0, record, LAMP_GLOW_SIZE, bottom - top,
                           lamp_glow_map + size_t(top) * LAMP_GLOW_ROW_BYTES);
}
