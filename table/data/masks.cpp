// Scan-line fill of the ramp and raised-area outlines into the height and wall masks.
#include "table/data/internal/masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/numeric.h"
#include "table/data/internal/build.h"
#include "table/data/internal/spline.h"

// The rows written since table_reset_mask_rows.
extern int table_first_written_row, table_last_written_row;

// The row scan's edge lists: every edge that meets a row, by the row it first meets, and the
// edges meeting the row being filled, in outline order (the order of the crossings before their
// sort, which decides between crossings at the same cell). The first rows and the fill positions
// are the bucketing's own.
extern int table_edge_first_row[TABLE_SPLINE_POINT_CAPACITY];
extern int table_edge_last_row[TABLE_SPLINE_POINT_CAPACITY];
extern int table_edges_by_first_row[TABLE_SPLINE_POINT_CAPACITY];
extern int table_first_row_start[TABLE_PLAYFIELD_HEIGHT + 1];
extern int table_row_fill_position[TABLE_PLAYFIELD_HEIGHT];
extern int table_active_edges[2][TABLE_SPLINE_POINT_CAPACITY];

// A soft span's squared distances, cell by cell.
extern float table_span_squared_distances[TABLE_PLAYFIELD_WIDTH];

namespace {

// Softening found near a point with the edge's start index, or failing that its end index.
bool table_crossing_flagged(const LayoutShape& shape, const SofteningPoints& near,
                            const SplinePoint& start, const SplinePoint& end, float x, float y) {
  return table_edge_softness_near(shape, near, static_cast<int>(start.index), x, y) >= 0 ||
         table_edge_softness_near(shape, near, static_cast<int>(end.index), x, y) >= 0;
}

// Where the edge from spline point k to the next crosses the centre line of a row it meets (a
// horizontal edge meets none).
RowCrossing table_edge_crossing(const LayoutShape& shape, const SofteningPoints& near, int k,
                                float line) {
  const SplinePoint& a = table_spline_points[k];
  const SplinePoint& b = table_spline_points[(k + 1) % table_spline_point_count];
  float x = (line - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
  int cell = plat_float_to_int(x);
  return {cell, table_crossing_flagged(shape, near, a, b, static_cast<float>(cell), line)};
}

// An edge meets the centre lines from its top end, included, to its bottom end, excluded: an
// outline point on a line is then counted once, by the edge below it, and the two edges
// meeting there cross the row as the outline does (a horizontal edge meets no line).
bool table_edge_meets_line(int k, float line) {
  const SplinePoint& a = table_spline_points[k];
  const SplinePoint& b = table_spline_points[(k + 1) % table_spline_point_count];
  return (a.y <= line && line < b.y) || (b.y <= line && line < a.y);
}

// The rows whose centre lines the edge from spline point k meets, clipped to the playfield: the
// rows y with top <= y + 0.5 < bottom exactly (y + 0.5 is exact in float). False when none.
bool table_edge_rows(int k, int* first, int* last) {
  const SplinePoint& a = table_spline_points[k];
  const SplinePoint& b = table_spline_points[(k + 1) % table_spline_point_count];
  if (a.y != a.y || b.y != b.y) return false;  // NaN meets no line
  const float top = a.y < b.y ? a.y : b.y, bottom = a.y < b.y ? b.y : a.y;
  const int last_row = TABLE_PLAYFIELD_HEIGHT - 1;
  if (!(top <= last_row + 0.5f) || !(bottom > 0.5f)) return false;
  *first = top <= 0.5f ? 0 : static_cast<int>(std::ceil(static_cast<double>(top) - 0.5));
  *last = bottom > last_row + 0.5f
              ? last_row
              : static_cast<int>(std::ceil(static_cast<double>(bottom) - 0.5)) - 1;
  return *first <= *last;
}

// Buckets the edges by first row; returns the range of rows any edge meets (first > last: none).
void table_bucket_edges(int* first_row, int* last_row) {
  int* edge_first_row = table_edge_first_row;
  int* start = table_first_row_start;
  std::fill(start, start + TABLE_PLAYFIELD_HEIGHT + 1, 0);
  *first_row = TABLE_PLAYFIELD_HEIGHT;
  *last_row = -1;
  for (int k = 0; k < table_spline_point_count; k++) {
    int first, last;
    if (!table_edge_rows(k, &first, &last)) {
      edge_first_row[k] = -1;
      continue;
    }
    edge_first_row[k] = first;
    table_edge_last_row[k] = last;
    start[first + 1]++;
    *first_row = std::min(*first_row, first);
    *last_row = std::max(*last_row, last);
  }
  for (int y = 0; y < TABLE_PLAYFIELD_HEIGHT; y++) start[y + 1] += start[y];
  int* filled = table_row_fill_position;
  std::copy(start, start + TABLE_PLAYFIELD_HEIGHT, filled);
  for (int k = 0; k < table_spline_point_count; k++) {
    if (edge_first_row[k] >= 0) table_edges_by_first_row[filled[edge_first_row[k]]++] = k;
  }
}

// The edges meeting row y, in outline order: the last row's that still meet it merged with those
// that begin at y. Returns their count, the edges in *edges.
int table_advance_edges(int y, int active_count, int** edges) {
  const int* kept = *edges;
  int* merged = table_active_edges[kept == table_active_edges[0] ? 1 : 0];
  const int* begin = table_edges_by_first_row + table_first_row_start[y];
  const int* begin_end = table_edges_by_first_row + table_first_row_start[y + 1];
  int count = 0;
  for (int i = 0; i < active_count || begin < begin_end;) {
    bool take_kept = i < active_count && (begin == begin_end || kept[i] < *begin);
    int k = take_kept ? kept[i++] : *begin++;
    if (table_edge_last_row[k] >= y) merged[count++] = k;
  }
  *edges = merged;
  return count;
}

// The crossings of row y with the edges in outline order; false past the crossing capacity.
bool table_cross_edges(int y, const LayoutShape& shape, const int* edges, int count) {
  table_row_crossing_count = 0;
  if (count == 0) return true;
  if (count > TABLE_CROSSING_CAPACITY) return false;
  const float line = y + 0.5f;
  SofteningPoints near;
  table_find_softening_points(shape, line, &near);
  for (int i = 0; i < count; i++) {
    table_row_crossings[table_row_crossing_count++] =
        table_edge_crossing(shape, near, edges[i], line);
  }
  return true;
}

// The squared distance from each cell of the span to the nearest of the row's marked points,
// or `limit` where none is nearer: the smallest of the distances the softness search takes, so
// that a cell's softness is the square root of its entry. No branch of its own (the minimum is a
// select): the fill asks it for every cell of a soft span.
void table_nearest_squared_distances(float* squared, const LayoutShape& shape,
                                     const SofteningPoints& near, int from, int to, float y,
                                     float limit) {
  for (int x = from; x < to; x++) squared[x] = limit;
  for (int i = 0; i < near.count; i++) {
    const ShapePoint& point = shape.points[near.points[i]];
    const float dy = point.y - y;
    const float dy_squared = dy * dy;
    for (int x = from; x < to; x++) {
      const float dx = point.x - static_cast<float>(x);
      const float distance = dx * dx + dy_squared;
      squared[x] = distance < squared[x] ? distance : squared[x];
    }
  }
}

// One soft span of a row: the height falls toward the marked points within the radius; in a
// raised area those cells become walls instead. A cell's value is table_edge_softness_mask's
// (the nearest point's distance over the radius, at most 1), found for the whole span at once.
void table_fill_soft_span(uint8_t* height_row, uint8_t* wall_row, const LayoutShape& shape,
                          const SofteningPoints& near, bool raised, int from, int to, float y) {
  float* squared = table_span_squared_distances;
  const float radius = table_softening_radius;
  const float limit = radius * radius;
  table_nearest_squared_distances(squared, shape, near, from, to, y, limit);
  if (raised) {
    std::memset(height_row + from, 255, static_cast<size_t>(to - from));
    for (int x = from; x < to; x++) wall_row[x] = squared[x] < limit ? 255 : wall_row[x];
    return;
  }
  for (int x = from; x < to; x++) {
    if (!(squared[x] < limit)) {
      height_row[x] = 128;
      continue;
    }
    const float s = std::fmin(std::sqrt(squared[x]) / radius, 1.0f);
    height_row[x] = static_cast<uint8_t>(plat_float_to_int(s * 128.0f));
  }
}

void table_fill_row(uint8_t* height_mask, uint8_t* wall_mask, const LayoutShape& shape, bool raised,
                    int y) {
  uint8_t* height_row = height_mask + y * TABLE_PLAYFIELD_WIDTH;
  uint8_t* wall_row = wall_mask + y * TABLE_PLAYFIELD_WIDTH;
  SofteningPoints near;
  near.count = -1;  // found for the row's first soft span
  for (int k = 0; k + 1 < table_row_crossing_count; k += 2) {
    const RowCrossing& left = table_row_crossings[k];
    const RowCrossing& right = table_row_crossings[k + 1];
    int from = left.x < 0 ? 0 : left.x;
    int to = right.x > TABLE_PLAYFIELD_WIDTH ? TABLE_PLAYFIELD_WIDTH : right.x;
    if (to <= from) continue;
    if (near.count < 0 && (left.flagged || right.flagged))
      table_find_softening_points(shape, static_cast<float>(y), &near);
    if (!(left.flagged || right.flagged) || near.count == 0) {
      // No marked point near the row: one height, and no wall.
      std::memset(height_row + from, raised ? 255 : 128, static_cast<size_t>(to - from));
      continue;
    }
    table_fill_soft_span(height_row, wall_row, shape, near, raised, from, to,
                         static_cast<float>(y));
  }
}

}  // namespace

void table_reset_mask_rows() {
  table_first_written_row = TABLE_PLAYFIELD_HEIGHT;
  table_last_written_row = -1;
}

void table_mask_rows_written(int* first, int* last) {
  *first = table_first_written_row;
  *last = table_last_written_row;
}

bool table_find_crossings(int row, const LayoutShape& shape) {
  table_row_crossing_count = 0;
  float line = row + 0.5f;
  SofteningPoints near;
  table_find_softening_points(shape, line, &near);
  for (int k = 0; k < table_spline_point_count; k++) {
    if (!table_edge_meets_line(k, line)) continue;
    if (table_row_crossing_count == TABLE_CROSSING_CAPACITY) return false;
    table_row_crossings[table_row_crossing_count++] = table_edge_crossing(shape, near, k, line);
  }
  return true;
}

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
  // Each edge's rows are found once; a row then meets only the edges that span it, and rows
  // outside the outline's height are neither scanned nor touched.
  int first_row, last_row;
  table_bucket_edges(&first_row, &last_row);
  // Only rows first_row to last_row are filled, and a refused shape stops within them.
  if (first_row <= last_row) {
    table_first_written_row = std::min(table_first_written_row, first_row);
    table_last_written_row = std::max(table_last_written_row, last_row);
  }
  int* edges = table_active_edges[0];
  int count = 0;
  for (int y = first_row; y <= last_row; y++) {
    count = table_advance_edges(y, count, &edges);
    if (!table_cross_edges(y, shape, edges, count)) return false;
    table_sort_crossings();
    table_fill_row(height_mask, wall_mask, shape, raised, y);
  }
  return true;
}
