// The layer buffers, the raw layer cache and the lamps' share of table loading.
#include "table/scene/internal/lamp_layers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/lib3d.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/lamp_tiles.h"
#include "table/scene/internal/table_textures.h"

namespace {

constexpr int LAMP_PATH_SIZE = 1024;
constexpr uint8_t LAMP_PLAIN_GREY = 96;

uint8_t** lamp_layer_buffer(const char* layer) {
  if (std::strcmp(layer, "eteint") == 0) return &lamp_unlit_layer;
  if (std::strcmp(layer, "allume") == 0) return &lamp_lit_layer;
  if (std::strcmp(layer, "rampe") == 0) return &lamp_ramp_layer;
  return nullptr;
}

const char* lamp_row_folder(int row) {
  if (row < 0 || row >= table_count || row >= TABLE_FOLDER_CAPACITY) return nullptr;
  return table_names[row];
}

// Where the row keeps a layer whose cache file could not be written; null for a name that is not a
// layer's or a row without a slot.
uint8_t** lamp_kept_layer_slot(const char* layer, int row) {
  if (row < 0 || row >= TABLE_SLOT_COUNT) return nullptr;
  TableLayerSlot& slot = table_layer_slots[row];
  if (std::strcmp(layer, "eteint") == 0) return &slot.unlit_pixels;
  if (std::strcmp(layer, "allume") == 0) return &slot.lit_pixels;
  if (std::strcmp(layer, "rampe") == 0) return &slot.ramp_pixels;
  return nullptr;
}

// The layer picture's pixels become the row's kept layer (the picture no longer owns them).
void lamp_keep_layer(ImageRecord& picture, const char* layer, int row) {
  uint8_t** kept = lamp_kept_layer_slot(layer, row);
  if (!kept) return;
  std::free(*kept);
  *kept = picture.pixels;
  picture.pixels = nullptr;
}

bool lamp_is_layer_picture(const ImageRecord& picture) {
  return picture.pixels && !picture.is_grey && picture.width == LAMP_LAYER_WIDTH &&
         picture.height == LAMP_LAYER_HEIGHT;
}

// True when the file's size is known and is not a layer's: its 2.4 MB need not be read to refuse
// it. A file that cannot tell its size is read, and the read decides.
bool lamp_file_size_differs(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return true;  // cannot read it from the start
  return size >= 0 && size != long(LAMP_LAYER_BYTES);
}

// Exactly LAMP_LAYER_BYTES bytes, no more and no less, into the buffer.
bool lamp_read_cache_file(const char* path, uint8_t* buffer) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return false;
  const bool whole = !lamp_file_size_differs(file) &&
                     std::fread(buffer, 1, LAMP_LAYER_BYTES, file) == size_t(LAMP_LAYER_BYTES) &&
                     std::fgetc(file) == EOF;
  std::fclose(file);
  return whole;
}

// The first row a pixel at a time, the rest copies of what is already filled, doubling: a copy a
// row cost a thousand calls, each checking its two ranges in the sanitizer builds.
void lamp_fill_plain(uint8_t* buffer) {
  for (int x = 0; x < LAMP_LAYER_WIDTH; ++x) {
    uint8_t* pixel = buffer + size_t(x) * 4;
    pixel[0] = pixel[1] = pixel[2] = LAMP_PLAIN_GREY;
    pixel[3] = 255;
  }
  const size_t total = size_t(LAMP_LAYER_BYTES);
  for (size_t filled = size_t(LAMP_LAYER_WIDTH) * 4; filled < total;) {
    const size_t copied = std::min(filled, total - filled);
    std::memcpy(buffer + filled, buffer, copied);
    filled += copied;
  }
}

uint8_t* lamp_allocate_layer() { return static_cast<uint8_t*>(std::calloc(LAMP_LAYER_BYTES, 1)); }

}  // namespace

void lamp_allocate_layers() {
  for (uint8_t** buffer :
       {&lamp_unlit_layer, &lamp_lit_layer, &lamp_ramp_layer, &lamp_playfield_pixels})
    if (!*buffer) *buffer = lamp_allocate_layer();
}

void lamp_free_layers() {
  for (uint8_t** buffer :
       {&lamp_unlit_layer, &lamp_lit_layer, &lamp_ramp_layer, &lamp_playfield_pixels}) {
    std::free(*buffer);
    *buffer = nullptr;
  }
}

bool lamp_layer_cache_path(char* out, int capacity, const char* layer, int row) {
  const char* folder = lamp_row_folder(row);
  if (!folder) return false;
  const int length =
      std::snprintf(out, size_t(capacity), "%s%s/%s.raw", table_cache_path, folder, layer);
  return length >= 0 && length < capacity;
}

bool lamp_write_layer_cache(const char* layer, int row) {
  char cache[LAMP_PATH_SIZE], picture_path[LAMP_PATH_SIZE];
  const char* folder = lamp_row_folder(row);
  if (!folder || !lamp_layer_cache_path(cache, sizeof cache, layer, row)) return false;
  std::snprintf(picture_path, sizeof picture_path, "data/tables/%s/gfx/%s", folder, layer);
  ImageRecord picture;
  table_decode_picture(&picture, picture_path);
  const bool written = lamp_write_or_keep_layer(picture, layer, row);
  std::free(picture.pixels);
  return written;
}

bool lamp_write_or_keep_layer(ImageRecord& picture, const char* layer, int row) {
  if (lamp_write_layer_cache_from(picture, layer, row)) return true;
  if (lamp_is_layer_picture(picture)) lamp_keep_layer(picture, layer, row);
  return false;
}

const uint8_t* lamp_kept_layer(const char* layer, int row) {
  uint8_t** kept = lamp_kept_layer_slot(layer, row);
  return kept ? *kept : nullptr;
}

void lamp_free_kept_layers(int row) {
  if (row < 0 || row >= TABLE_SLOT_COUNT) return;
  TableLayerSlot& slot = table_layer_slots[row];
  for (uint8_t** kept : {&slot.unlit_pixels, &slot.lit_pixels, &slot.ramp_pixels}) {
    std::free(*kept);
    *kept = nullptr;
  }
}

bool lamp_write_layer_cache_from(const ImageRecord& picture, const char* layer, int row) {
  char cache[LAMP_PATH_SIZE], picture_path[LAMP_PATH_SIZE];
  const char* folder = lamp_row_folder(row);
  if (!folder || !lamp_layer_cache_path(cache, sizeof cache, layer, row)) return false;
  std::snprintf(picture_path, sizeof picture_path, "data/tables/%s/gfx/%s", folder, layer);
  if (!lamp_is_layer_picture(picture)) {
    if (picture.pixels) {
      table_print("%s: the layer picture must be %d x %d in colour (it is %d x %d%s)", picture_path,
                  LAMP_LAYER_WIDTH, LAMP_LAYER_HEIGHT, picture.width, picture.height,
                  picture.is_grey ? ", grey" : "");
    } else {
      char reason[LAMP_PATH_SIZE + 192];
      img_explain_load_failure(picture_path, reason, sizeof reason);
      table_print("%s; no layer picture for the lamps", reason);
    }
    return false;
  }
  FILE* file = plat_fopen(cache, "wb");
  if (!file) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path(), ignored);
    file = plat_fopen(cache, "wb");
  }
  bool written = false;
  if (file) {
    written = std::fwrite(picture.pixels, 1, LAMP_LAYER_BYTES, file) == size_t(LAMP_LAYER_BYTES);
    written = std::fclose(file) == 0 && written;
  }
  // The caller keeps the decoded layer in memory for the table's loads, so the table looks the
  // same; only the next start decodes the picture again.
  if (!written)
    table_print("%s: the layer cache cannot be written; the layer is kept in memory", cache);
  return written;
}

namespace {

// The layer's buffer, allocated on first use; null for a name that is not a layer's.
uint8_t* lamp_layer_buffer_allocated(const char* layer) {
  uint8_t** slot = lamp_layer_buffer(layer);
  if (!slot) return nullptr;
  if (!*slot) *slot = lamp_allocate_layer();
  return *slot;
}

// The layer kept in memory for a cache that could not be written, copied into the buffer.
bool lamp_copy_kept_layer(const char* layer, int row, uint8_t* buffer) {
  const uint8_t* kept = lamp_kept_layer(layer, row);
  if (!kept) return false;
  if (kept != buffer) std::memcpy(buffer, kept, LAMP_LAYER_BYTES);
  return true;
}

// A missing, short or long cache would leave stale or misplaced rows: make it again from the
// picture (kept in memory when the cache cannot be written), and when that cannot be done leave a
// plain playfield.
uint8_t* lamp_rebuild_layer(const char* layer, int row, const char* cache, uint8_t* buffer) {
  if (lamp_copy_kept_layer(layer, row, buffer)) return buffer;
  if (lamp_write_layer_cache(layer, row) && lamp_read_cache_file(cache, buffer)) return buffer;
  if (lamp_copy_kept_layer(layer, row, buffer)) return buffer;
  table_print("%s: no usable layer; table \"%s\" gets a plain playfield", cache,
              lamp_row_folder(row));
  lamp_fill_plain(buffer);
  return buffer;
}

// The layer's buffer, with its cache path for the row in `cache` (LAMP_PATH_SIZE bytes). A row
// that names no folder has no cache: its layer is the plain playfield and `cache` is left empty.
uint8_t* lamp_layer_to_read(const char* layer, int row, char* cache) {
  cache[0] = 0;
  uint8_t* buffer = lamp_layer_buffer_allocated(layer);
  if (!buffer) return nullptr;
  if (!lamp_layer_cache_path(cache, LAMP_PATH_SIZE, layer, row)) {
    cache[0] = 0;
    lamp_fill_plain(buffer);
  }
  return buffer;
}

}  // namespace

uint8_t* lamp_read_layer(const char* layer, int row) {
  char cache[LAMP_PATH_SIZE];
  uint8_t* buffer = lamp_layer_to_read(layer, row, cache);
  if (!buffer || !cache[0]) return buffer;
  if (lamp_read_cache_file(cache, buffer)) return buffer;
  return lamp_rebuild_layer(layer, row, cache, buffer);
}

uint8_t* lamp_read_layer_bytes(const char* layer, int row, const uint8_t* bytes, size_t size) {
  char cache[LAMP_PATH_SIZE];
  uint8_t* buffer = lamp_layer_to_read(layer, row, cache);
  if (!buffer || !cache[0]) return buffer;
  if (size == size_t(LAMP_LAYER_BYTES)) {
    if (bytes != buffer) std::memcpy(buffer, bytes, size);
    return buffer;
  }
  return lamp_rebuild_layer(layer, row, cache, buffer);
}

void lamp_load_layers(const char* layout_path, int n) {
  const int row = n - 1;
  lamp_allocate_layers();
  const uint8_t* lit = lamp_read_layer("allume", row);
  const uint8_t* unlit = lamp_read_layer("eteint", row);
  const uint8_t* ramp = lamp_read_layer("rampe", row);
  table_read_layout(layout_path);
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_CLAMP);
  int slot = 0;
  for (int tx = 0; tx < LAMP_TILE_COLUMNS; ++tx) {
    for (int ty = 0; ty < LAMP_TILE_ROWS; ++ty, ++slot) {
      table_upload_tile(LIB3D_SLOT_PLAYFIELD_TILES + slot, unlit, LAMP_LAYER_WIDTH,
                        LAMP_LAYER_HEIGHT, LAMP_TILE_SIZE * tx, LAMP_TILE_SIZE * ty);
      table_upload_tile(LIB3D_SLOT_RAMP_TILES + slot, ramp, LAMP_LAYER_WIDTH, LAMP_LAYER_HEIGHT,
                        LAMP_TILE_SIZE * tx, LAMP_TILE_SIZE * ty);
    }
  }
  lamp_build_all(unlit, lit, LAMP_LAYER_WIDTH);
  const int count = row >= 0 && row < table_count ? table_records[row].target_object_count : 0;
  // The catalogue's count indexes 64 target records: never past them.
  lamp_target_object_count = count < 0 ? 0 : count > LAMP_TARGET_COUNT ? LAMP_TARGET_COUNT : count;
  for (int i = 0; i < lamp_target_object_count; ++i)
    if (lamp_targets[i]) lamp_targets[i]->object_index = i;
}
