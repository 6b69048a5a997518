// Reading table.dat into the layout buffers. The file is read whole and checked before any
// buffer changes, so a refused file leaves the previous layout intact: its size, the point
// counts of the shapes in use, and every coordinate, radius, size and angle the builders and the
// play read, which must be finite and within TABLE_LAYOUT_VALUE_LIMIT.
#include "table/data/internal/layout.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "table/data/table_data.h"

// The file as read last. Kept between reads rather than allocated and zeroed for each: a layout
// is about 100 KB and is only ever read whole, on the game thread.
extern uint8_t table_file_bytes[TABLE_V2_FILE_SIZE];
// Why the file checked last was refused.
extern char table_layout_reason[160];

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

float table_float_at(const uint8_t* bytes, size_t offset) {
  float value;
  table_decode(bytes, offset, &value, 1);
  return value;
}

// Where each section of the file starts.
struct LayoutOffsets {
  size_t shapes, posts, pegs, blocks, rubber_walls, segments;
};

LayoutOffsets table_offsets(const LayoutFile& file) {
  LayoutOffsets at;
  at.shapes = file.version2 ? 4 : 0;
  at.posts = at.shapes + file.shape_count * sizeof(LayoutShape);
  at.pegs = at.posts + TABLE_POST_COUNT * sizeof(LayoutPost);
  at.blocks = at.pegs + file.peg_count * sizeof(LayoutPeg);
  at.rubber_walls = at.blocks + TABLE_BLOCK_COUNT * sizeof(LayoutBlock);
  at.segments = at.rubber_walls + TABLE_RUBBER_WALL_COUNT * sizeof(RubberWallLine);
  return at;
}

// Checks the named floats of one record at `record`: each field's name and its offset in the
// record. The refusal names the record (as `where` writes it) and the field.
struct FloatField {
  const char* name;
  size_t offset;
};

template <size_t N>
const char* table_check_floats(const uint8_t* bytes, size_t record, const FloatField (&fields)[N],
                               const char* where_format, int index, int point = -1) {
  for (const FloatField& field : fields) {
    const float value = table_float_at(bytes, record + field.offset);
    if (std::isfinite(value) && std::fabs(value) <= TABLE_LAYOUT_VALUE_LIMIT) continue;
    char where[48];
    std::snprintf(where, sizeof where, where_format, index, point);
    std::snprintf(table_layout_reason, sizeof table_layout_reason,
                  "%s: %s is %g, where a table holds only finite values within -%g to %g", where,
                  field.name, static_cast<double>(value),
                  static_cast<double>(TABLE_LAYOUT_VALUE_LIMIT),
                  static_cast<double>(TABLE_LAYOUT_VALUE_LIMIT));
    return table_layout_reason;
  }
  return nullptr;
}

constexpr FloatField POINT_FIELDS[] = {{"x", offsetof(ShapePoint, x)},
                                       {"y", offsetof(ShapePoint, y)}};
constexpr FloatField ROUND_FIELDS[] = {{"x", offsetof(LayoutPost, x)},
                                       {"y", offsetof(LayoutPost, y)},
                                       {"radius", offsetof(LayoutPost, radius)}};
constexpr FloatField PEG_FIELDS[] = {{"x", offsetof(LayoutPeg, x)},
                                     {"y", offsetof(LayoutPeg, y)},
                                     {"radius", offsetof(LayoutPeg, radius)}};
constexpr FloatField BLOCK_FIELDS[] = {{"x", offsetof(LayoutBlock, x)},
                                       {"y", offsetof(LayoutBlock, y)},
                                       {"angle", offsetof(LayoutBlock, angle)},
                                       {"width", offsetof(LayoutBlock, width)},
                                       {"length", offsetof(LayoutBlock, length)}};
constexpr FloatField SEGMENT_FIELDS[] = {{"x1", offsetof(LayoutSegment, x1)},
                                         {"y1", offsetof(LayoutSegment, y1)},
                                         {"x2", offsetof(LayoutSegment, x2)},
                                         {"y2", offsetof(LayoutSegment, y2)}};

// The control points in use of a shape in use: its count, and for a bordered ramp the three
// points that place its pegs.
const char* table_check_shape_values(const uint8_t* bytes, size_t shape, int index) {
  const int32_t count = table_word_at(bytes, shape + offsetof(LayoutShape, count));
  const int32_t type = table_word_at(bytes, shape + offsetof(LayoutShape, type));
  if (type <= 0) return nullptr;
  for (int p = 0; p < TABLE_SHAPE_POINT_CAPACITY; p++) {
    const bool peg_point = type == TABLE_SHAPE_BORDERED_RAMP && p >= TABLE_SHAPE_POINT_CAPACITY - 3;
    if (p >= count && !peg_point) continue;
    if (const char* reason = table_check_floats(bytes, shape + p * sizeof(ShapePoint), POINT_FIELDS,
                                                "shape %d, control point %d", index, p))
      return reason;
  }
  return nullptr;
}

// Every value that is built or played from: the records in use of each section, and the rubber
// walls the table has.
const char* table_check_values(const LayoutFile& file, int rubber_walls) {
  const uint8_t* bytes = file.bytes;
  const LayoutOffsets at = table_offsets(file);
  const char* reason = nullptr;
  for (int s = 0; s < file.shape_count && !reason; s++)
    reason = table_check_shape_values(bytes, at.shapes + s * sizeof(LayoutShape), s);
  for (int k = 0; k < TABLE_POST_COUNT && !reason; k++) {
    const size_t post = at.posts + k * sizeof(LayoutPost);
    if (table_word_at(bytes, post + offsetof(LayoutPost, present)) == 1)
      reason = table_check_floats(bytes, post, ROUND_FIELDS, "post %d", k);
  }
  for (int k = 0; k < file.peg_count && !reason; k++) {
    const size_t peg = at.pegs + k * sizeof(LayoutPeg);
    if (table_word_at(bytes, peg + offsetof(LayoutPeg, present)) == 1)
      reason = table_check_floats(bytes, peg, PEG_FIELDS, "peg %d", k);
  }
  for (int k = 0; k < TABLE_BLOCK_COUNT && !reason; k++) {
    const size_t block = at.blocks + k * sizeof(LayoutBlock);
    const int32_t type = table_word_at(bytes, block + offsetof(LayoutBlock, type));
    if (type >= TABLE_BLOCK_DROP_TARGET && type <= TABLE_BLOCK_PLATE)
      reason = table_check_floats(bytes, block, BLOCK_FIELDS, "block %d", k);
  }
  for (int k = 0; k < rubber_walls && k < TABLE_RUBBER_WALL_COUNT && !reason; k++) {
    for (int p = 0; p < 3 && !reason; p++) {
      const size_t point = at.rubber_walls + k * sizeof(RubberWallLine) + p * 2 * sizeof(float);
      reason = table_check_floats(bytes, point, POINT_FIELDS, "rubber wall %d, point %d", k, p);
    }
  }
  for (int k = 0; k < TABLE_SEGMENT_COUNT && !reason; k++) {
    const size_t segment = at.segments + k * sizeof(LayoutSegment);
    if (table_word_at(bytes, segment + offsetof(LayoutSegment, type)) == 1)
      reason = table_check_floats(bytes, segment, SEGMENT_FIELDS, "segment %d", k);
  }
  return reason;
}

const char* table_check_file(LayoutFile* file, int rubber_walls) {
  char(&reason)[160] = table_layout_reason;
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
  return table_check_values(*file, rubber_walls);
}

// Reads the sections of a file already in memory; name stands for it in diagnostics.
bool table_read_sections(LayoutFile* file, const char* name, LayoutSections sections,
                         bool set_counts, LayoutPost* posts) {
  // Every table builds its first two rubber walls; the other two are checked where the table's
  // catalogue entry says it has them (table_layout_problem).
  if (const char* reason = table_check_file(file, TABLE_BASIC_RUBBER_WALLS)) {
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

const char* table_layout_problem(const char* path, int rubber_wall_count) {
  LayoutFile file;
  if (!table_load_bytes(path, &file)) return "the table layout cannot be opened";
  return table_check_file(&file, rubber_wall_count == TABLE_RUBBER_WALL_COUNT
                                     ? TABLE_RUBBER_WALL_COUNT
                                     : TABLE_BASIC_RUBBER_WALLS);
}
