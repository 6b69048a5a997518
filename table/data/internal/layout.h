// The table layout file data/tables/<table>/gfx/table.dat: spline shapes, posts, pegs, blocks,
// rubber-wall polylines and gate segments, little-endian, in two versions (version 2 starts with
// "AAAA"). One set of global buffers always holds the file read last. A file that is missing,
// shorter than its sections or holds a used shape with an impossible point count is refused
// with a diagnostic, and the buffers keep what they held.
#pragma once

#include "table/data/table_data.h"

#include <cstddef>
#include <cstdint>

extern LayoutPost table_layout_posts[TABLE_POST_COUNT];
extern LayoutPeg table_layout_pegs[TABLE_PEG_CAPACITY];
extern int table_layout_peg_count;
extern LayoutSegment table_layout_segments[TABLE_SEGMENT_COUNT];

// Every section like table_read_layout, leaving the two counts as they are (the gate builder).
bool table_read_layout_keep_counts(const char* path);
