// Scan-line fill of the ramp and raised-area outlines into the height and wall masks.
#include "table/masks.h"

#include <cstring>
#include <utility>

#include "platform/numeric.h"
#include "table/build.h"
#include "table/spline.h"

// Fills a closed outline into the height mask row by row, using the even-odd rule. For each row,
// table_rasterise_shape finds where the outline crosses it, sorts the crossings by x and fills
// between pairs; the order matters because the steps share table_row_crossings and its count.
// Ramps write 128 or a softened height and raised areas 255, with softened raised pixels also
// marked in the wall mask.
RowCrossing table_row_crossings[TABLE_CROSSING_CAPACITY];
int table_row_crossing_count = 0;

namespace {

// Softening found near a point with the edge's start index, or failing that its end index.
bool table_crossing_flagged(const LayoutShape& shape, const SplinePoint& start,
                            const SplinePoint& end, float x, float y) {
  return table_edge_softness(shape, static_cast<int>(start.index), x, y) >= 0 ||
         table_edge_softness(shape, static_cast<int>(end.index), x, y) >= 0;
}

uint8_t table_mask_value(const LayoutShape& shape, bool raised, bool soft, int x, int y,
                         bool* wall) {
  *wall = false;
  // A negative s means no softening at this pixel, so even a flagged span can hold plain heights.
  float s =
      soft ? table_edge_softness_mask(shape, static_cast<float>(x), static_cast<float>(y)) : -1.0f;
  if (s < 0) return raised ? 255 : 128;
  if (raised) {
    *wall = true;
    return 255;
  }
  // Softness scales the ramp's 128: s = 0.5 gives 64.
  return static_cast<uint8_t>(plat_float_to_int(s * 128.0f));
}

void table_fill_row(uint8_t* height_mask, uint8_t* wall_mask, const LayoutShape& shape, bool raised,
                    int y) {
  // Crossings at 10, 20, 30 and 40 fill columns 10 to 19 and 30 to 39; the gap keeps its old
  // values, and an unpaired last crossing fills nothing.
  for (int k = 0; k + 1 < table_row_crossing_count; k += 2) {
    const RowCrossing& left = table_row_crossings[k];
    const RowCrossing& right = table_row_crossings[k + 1];
    bool soft = left.flagged || right.flagged;
    // Crossings may lie off the playfield, so both ends are clamped to keep writes inside this
    // row.
    int from = left.x < 0 ? 0 : left.x;
    int to = right.x > TABLE_PLAYFIELD_WIDTH ? TABLE_PLAYFIELD_WIDTH : right.x;
    if (!soft) {  // no softening along the span: one height, and no wall
      if (to > from)
        std::memset(height_mask + y * TABLE_PLAYFIELD_WIDTH + from, raised ? 255 : 128,
                    static_cast<size_t>(to - from));
      continue;
    }
    for (int x = from; x < to; x++) {
      bool wall = false;
      height_mask[y * TABLE_PLAYFIELD_WIDTH + x] =
          table_mask_value(shape, raised, soft, x, y, &wall);
      if (wall) wall_mask[y * TABLE_PLAYFIELD_WIDTH + x] = 255;
    }
  }
}

}  // namespace

bool table_find_crossings(int row, const LayoutShape& shape) {
  table_row_crossing_count = 0;
  float line = row + 0.5f;
  int n = table_spline_point_count;
  for (int k = 0; k < n; k++) {
    const SplinePoint& a = table_spline_points[k];
    // The modulo joins the last point to the first, closing the outline.
    const SplinePoint& b = table_spline_points[(k + 1) % n];
    bool between = (a.y <= line && line <= b.y) || (b.y <= line && line <= a.y);
    if (!between) continue;
    if (table_row_crossing_count == TABLE_CROSSING_CAPACITY) return false;
    // A level edge would divide by zero, so it takes a.x. From (10, 2) to (20, 4), row 2 samples y
    // 2.5 and gives x 12.5.
    float x = a.y == b.y ? a.x : (line - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
    int cell = plat_float_to_int(x);
    table_row_crossings[table_row_crossing_count++] = {
        cell, table_crossing_flagged(shape, a, b, static_cast<float>(cell), line)};
  }
  return true;
}

// Swaps whole records, so each flag stays with its x.
void table_sort_crossings() {
  for (int i = 0; i < table_row_crossing_count; i++) {
    for (int j = i + 1; j < table_row_crossing_count; j++) {
      if (table_row_crossings[j].x < table_row_crossings[i].x) {
        std::swap(table_row_crossings[i], table_row_crossings[j]);
      }
    }
  }
}

bool table_rasterise_shape(uint8_t* height_mask, LayoutShape& shape, bool raised,
                           uint8_t* wall_mask) {
  table_eval_spline_for_mask(shape);
  for (int y = 0; y < TABLE_PLAYFIELD_HEIGHT; y++) {
    // On overflow the rows already filled stay in the masks.
    if (!table_find_crossings(y, shape)) return false;
    table_sort_crossings();
    table_fill_row(height_mask, wall_mask, shape, raised, y);
  }
  return true;
}
