// The two playfield masks of a table, 576 x 1050 bytes row by row: the height mask (128 inside
// ramp surfaces, falling toward 0 near their marked points; 255 inside raised areas) and the
// wall mask (255 where a raised area lies near a marked point).
#pragma once

#include "table/data/table_data.h"

#include <cstdint>

constexpr int TABLE_CROSSING_CAPACITY = 256;

struct RowCrossing {
  int x;
  bool flagged;  // the edge runs near a marked point: the fill softens there
};

extern RowCrossing table_row_crossings[TABLE_CROSSING_CAPACITY];
extern int table_row_crossing_count;

// The crossings of row y's centre line with the polygon of table_spline_points. False when
// the row crosses the outline more often than the crossing capacity.
bool table_find_crossings(int row, const LayoutShape& shape);
void table_sort_crossings();

// Evaluates the shape's outline for the masks and fills it row by row. False (the build is
// refused) when a row crosses the outline more often than the crossing capacity.
bool table_rasterise_shape(uint8_t* height_mask, LayoutShape& shape, bool raised,
                           uint8_t* wall_mask);
