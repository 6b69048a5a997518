// Reading table.dat into the layout buffers. The file is read whole and checked before any
// buffer changes, so a refused file leaves the previous layout intact.
#include "table/data/internal/layout.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "table/data/table_data.h"

// The file as read last. Kept between reads rather than allocated and zeroed for each: a layout
// is about 100 KB and is only ever read whole, on the game thread.
extern uint8_t table_file_bytes[TABLE_V2_FILE_SIZE];
// Why the file checked last was refused.
extern char table_layout_reason[96];

namespace {

enum LayoutSections { SECTIONS_ALL, SECTIONS_SHAPES_AND_POSTS };

struct LayoutFile {
  const uint8_t* bytes;
  size_t size;
  bool version2;
  int shape_count;
  int peg_count;
};

bool table_load_bytes(const char* path, LayoutFile* layout) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return false;
  layout->bytes = table_file_bytes;
  layout->size = std::fread(table_file_bytes, 1, sizeof table_file_bytes, file);
  std::fclose(file);
  return true;
}

// Copies count records of little-endian 32-bit words from bytes at offset into records: on a
// little-endian machine the records are the bytes themselves.
template <typename Record>
size_t table_decode(const uint8_t* bytes, size_t offset, Record* records, int count) {
  const size_t size = sizeof(Record) * count;
  uint8_t* out = reinterpret_cast<uint8_t*>(records);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, bytes + offset, size);
  } else {
    for (size_t w = 0; w < size / 4; w++) {
      const uint8_t* in = bytes + offset + 4 * w;
      uint32_t value = in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
      std::memcpy(out + 4 * w, &value, 4);
    }
  }
  return offset + size;
}

int32_t table_word_at(const uint8_t* bytes, size_t offset) {
  int32_t value;
  table_decode(bytes, offset, &value, 1);
  return value;
}

const char* table_check_file(LayoutFile* file) {
  char(&reason)[96] = table_layout_reason;
  const uint8_t* bytes = file->bytes;
  file->version2 = file->size >= 4 && std::memcmp(bytes, TABLE_LAYOUT_MARKER, 4) == 0;
  file->shape_count = file->version2 ? TABLE_V2_SHAPE_COUNT : TABLE_V1_SHAPE_COUNT;
  file->peg_count = file->version2 ? TABLE_V2_PEG_COUNT : TABLE_V1_PEG_COUNT;
  size_t needed = file->version2 ? TABLE_V2_FILE_SIZE : TABLE_V1_FILE_SIZE;
  if (file->size < needed) {
    std::snprintf(reason, sizeof(reason), "%zu bytes, a version-%d file has %zu", file->size,
                  file->version2 ? 2 : 1, needed);
    return reason;
  }
  size_t first_shape = file->version2 ? 4 : 0;
  for (int s = 0; s < file->shape_count; s++) {
    size_t shape = first_shape + s * sizeof(LayoutShape);
    int32_t count = table_word_at(bytes, shape + offsetof(LayoutShape, count));
    int32_t type = table_word_at(bytes, shape + offsetof(LayoutShape, type));
    if (type > 0 && (count < 1 || count > TABLE_SHAPE_POINT_CAPACITY)) {
      std::snprintf(reason, sizeof(reason), "shape %d has %d control points (1 to %d)", s, count,
                    TABLE_SHAPE_POINT_CAPACITY);
      return reason;
    }
  }
  return nullptr;
}

// Reads the sections of a file already in memory; name stands for it in diagnostics.
bool table_read_sections(LayoutFile* file, const char* name, LayoutSections sections,
                         bool set_counts, LayoutPost* posts) {
  if (const char* reason = table_check_file(file)) {
    table_print("%s: %s; the table is refused", name, reason);
    return false;
  }
  size_t offset = file->version2 ? 4 : 0;
  offset = table_decode(file->bytes, offset, table_layout_shapes, file->shape_count);
  offset = table_decode(file->bytes, offset, posts, TABLE_POST_COUNT);
  if (sections == SECTIONS_ALL) {
    offset = table_decode(file->bytes, offset, table_layout_pegs, file->peg_count);
    offset = table_decode(file->bytes, offset, table_layout_blocks, TABLE_BLOCK_COUNT);
    offset = table_decode(file->bytes, offset, table_rubber_walls, TABLE_RUBBER_WALL_COUNT);
    table_decode(file->bytes, offset, table_layout_segments, TABLE_SEGMENT_COUNT);
  }
  if (set_counts) {
    table_layout_shape_count = file->shape_count;
    table_layout_peg_count = file->peg_count;
  }
  return true;
}

bool table_read_sections(const char* path, LayoutSections sections, bool set_counts,
                         LayoutPost* posts) {
  LayoutFile file;
  if (!table_load_bytes(path, &file)) {
    table_print("%s: the table layout cannot be opened; the table is refused", path);
    return false;
  }
  return table_read_sections(&file, path, sections, set_counts, posts);
}

}  // namespace

bool table_read_layout(const char* path) {
  return table_read_sections(path, SECTIONS_ALL, true, table_layout_posts);
}

bool table_read_layout_bytes(const uint8_t* bytes, size_t size, const char* name) {
  LayoutFile file = {bytes, size, false, 0, 0};
  return table_read_sections(&file, name, SECTIONS_ALL, true, table_layout_posts);
}

bool table_read_layout_shapes(const char* path) {
  return table_read_sections(path, SECTIONS_SHAPES_AND_POSTS, false, table_zone_post_list);
}

bool table_read_layout_keep_counts(const char* path) {
  return table_read_sections(path, SECTIONS_ALL, false, table_layout_posts);
}

const char* table_layout_problem(const char* path) {
  LayoutFile file;
  if (!table_load_bytes(path, &file)) return "the table layout cannot be opened";
  return table_check_file(&file);
}
