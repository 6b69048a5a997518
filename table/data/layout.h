// The table layout file data/tables/<table>/gfx/table.dat: spline shapes, posts, pegs, blocks,
// rubber-wall polylines and gate segments, little-endian, in two versions (version 2 starts with
// "AAAA"). One set of global buffers always holds the file read last. A file that is missing,
// shorter than its sections or holds a used shape with an impossible point count is refused
// with a diagnostic, and the buffers keep what they held.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TABLE_SHAPE_CAPACITY = 20;
constexpr int TABLE_SHAPE_POINT_CAPACITY = 256;
constexpr int TABLE_POST_COUNT = 4;
constexpr int TABLE_PEG_CAPACITY = 32;
constexpr int TABLE_BLOCK_COUNT = 20;
constexpr int TABLE_RUBBER_WALL_COUNT = 4;
constexpr int TABLE_SEGMENT_COUNT = 8;

// Shape types.
constexpr int TABLE_SHAPE_WALL_STYLE1 = 1;
constexpr int TABLE_SHAPE_RAMP = 2;
constexpr int TABLE_SHAPE_RAISED = 3;
constexpr int TABLE_SHAPE_BORDERED_RAMP = 4;
constexpr int TABLE_SHAPE_WALL_STYLE0 = 5;
constexpr int TABLE_SHAPE_WALL_STYLE2 = 6;
constexpr int TABLE_SHAPE_WALL_STYLE3 = 7;

// Control-point flags: bit 0 a smooth point; a value above 1 a softening point.
constexpr int TABLE_POINT_SMOOTH = 1;
constexpr int TABLE_POINT_SOFTENING = 2;

// Block types.
constexpr int TABLE_BLOCK_DROP_TARGET = 1;
constexpr int TABLE_BLOCK_ARCH = 2;
constexpr int TABLE_BLOCK_PLATE = 3;

// Version marker and the two versions' section counts and sizes.
constexpr char TABLE_LAYOUT_MARKER[4] = {'A', 'A', 'A', 'A'};
constexpr int TABLE_V2_SHAPE_COUNT = 20;
constexpr int TABLE_V2_PEG_COUNT = 32;
constexpr int TABLE_V1_SHAPE_COUNT = 18;
constexpr int TABLE_V1_PEG_COUNT = 8;
constexpr int TABLE_V2_FILE_SIZE = 104004;
constexpr int TABLE_V1_FILE_SIZE = 93360;

// The records mirror the file: 32-bit words only, so their sizes are the file's.
struct ShapePoint {
  float x;
  float y;
  float tx;  // tangent slots, rewritten whenever the spline is evaluated
  float ty;
  int32_t flags;
};

struct LayoutShape {
  ShapePoint points[TABLE_SHAPE_POINT_CAPACITY];
  int32_t count;
  int32_t type;  // 0 or less: unused
};

struct LayoutPost {
  float x;
  float y;
  float unused;
  float radius;
  int32_t present;  // 1: the post exists
};

struct LayoutPeg {
  float x;
  float y;
  float radius;
  int32_t present;
};

struct LayoutBlock {
  float x;
  float y;
  float angle;  // radians
  float width;
  float length;
  float unused;
  int32_t type;
};

struct RubberWallLine {
  float points[3][2];  // x, y
  float unused[2];
};

struct LayoutSegment {
  float x1;
  float y1;
  float x2;
  float y2;
  int32_t type;  // 1: a gate
};

static_assert(sizeof(ShapePoint) == 20 && sizeof(LayoutShape) == 5128);
static_assert(sizeof(LayoutPost) == 20 && sizeof(LayoutPeg) == 16 && sizeof(LayoutBlock) == 28);
static_assert(sizeof(RubberWallLine) == 32 && sizeof(LayoutSegment) == 20);

extern LayoutShape table_layout_shapes[TABLE_SHAPE_CAPACITY];
extern int table_layout_shape_count;
extern LayoutPost table_layout_posts[TABLE_POST_COUNT];
extern LayoutPost table_zone_post_list[TABLE_POST_COUNT];
extern LayoutPeg table_layout_pegs[TABLE_PEG_CAPACITY];
extern int table_layout_peg_count;
extern LayoutBlock table_layout_blocks[TABLE_BLOCK_COUNT];
extern RubberWallLine table_rubber_walls[TABLE_RUBBER_WALL_COUNT];
extern LayoutSegment table_layout_segments[TABLE_SEGMENT_COUNT];

// The whole file: every section, the posts into table_layout_posts, and the shape and peg counts
// of the file's version. False (with a diagnostic) when the file is refused.
bool table_read_layout(const char* path);
// table_read_layout of a file already in memory (bytes past a version's size are not read);
// name stands for the file in diagnostics.
bool table_read_layout_bytes(const uint8_t* bytes, size_t size, const char* name);

// The shapes and the posts only, the posts into table_zone_post_list; the counts are untouched.
bool table_read_layout_shapes(const char* path);

// Why the file at path would be refused (missing, short, an impossible point count), or null when
// it would be read; the buffers are untouched and nothing is printed.
const char* table_layout_problem(const char* path);

// Every section like table_read_layout, leaving the two counts as they are (the gate builder).
bool table_read_layout_keep_counts(const char* path);
