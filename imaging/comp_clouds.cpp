// Procedural clouds for composition bitmaps: midpoint displacement along the first row and column,
// copied to the last ones so the grid wraps, then a two-dimensional subdivision of the whole grid.
// Points are filled only while still 0, so the shared edges of neighbouring spans keep one value.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/internal/comp_reader.h"

namespace {

struct CloudGrid {
  uint8_t* values;
  int32_t stride;  // width + 1
};

// The grid goes by value, so that a point costs one index and no loads through a pointer: small
// enough to be inlined under the sanitizers too, where a method reached through a pointer was a
// call per point with the checks of its three loads traced.
uint8_t& comp_clouds_point(CloudGrid grid, int32_t column, int32_t row) {
  return grid.values[size_t(row) * grid.stride + column];
}

uint8_t comp_clouds_clamp(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The displaced midpoint of a span of `points` points between two values.
uint8_t comp_clouds_midpoint(int32_t points, int32_t first, int32_t last) {
  return comp_clouds_clamp(std::rand() % points + (first + last) / 2 - points / 2);
}

// A point still 0 becomes the displaced midpoint of its span; others are kept.
void comp_clouds_settle(uint8_t& point, int32_t points, int32_t first, int32_t last) {
  if (point == 0) point = comp_clouds_midpoint(points, first, last);
}

void comp_clouds_row(CloudGrid grid, int32_t row, int32_t first, int32_t last) {
  const int32_t points = last - first + 1;
  const int32_t middle = (first + last) / 2;
  uint8_t& point = comp_clouds_point(grid, middle, row);
  if (point == 0) {
    point = comp_clouds_midpoint(points, comp_clouds_point(grid, first, row),
                                 comp_clouds_point(grid, last, row));
  }
  if (points < 3) return;
  comp_clouds_row(grid, row, first, middle);
  comp_clouds_row(grid, row, middle, last);
}

void comp_clouds_column(CloudGrid grid, int32_t column, int32_t first, int32_t last) {
  const int32_t points = last - first + 1;
  const int32_t middle = (first + last) / 2;
  uint8_t& point = comp_clouds_point(grid, column, middle);
  if (point == 0) {
    point = comp_clouds_midpoint(points, comp_clouds_point(grid, column, first),
                                 comp_clouds_point(grid, column, last));
  }
  if (points < 3) return;
  comp_clouds_column(grid, column, first, middle);
  comp_clouds_column(grid, column, middle, last);
}

// Each of the nine points is indexed once. The corners are read before any point is settled:
// in a span two wide the midpoints are corners, and a corner still 0 is settled from the values
// read here, not from what an earlier settling wrote.
void comp_clouds_fill(CloudGrid grid, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t columns = right - left + 1, rows = bottom - top + 1;
  if (columns <= 1 || rows <= 1) return;
  const int32_t mx = (left + right) / 2, my = (top + bottom) / 2;
  const int32_t top_left = comp_clouds_point(grid, left, top),
                top_right = comp_clouds_point(grid, right, top);
  const int32_t bottom_left = comp_clouds_point(grid, left, bottom),
                bottom_right = comp_clouds_point(grid, right, bottom);
  comp_clouds_settle(comp_clouds_point(grid, mx, top), columns, top_left, top_right);
  comp_clouds_settle(comp_clouds_point(grid, mx, bottom), columns, bottom_left, bottom_right);
  comp_clouds_settle(comp_clouds_point(grid, left, my), rows, top_left, bottom_left);
  comp_clouds_settle(comp_clouds_point(grid, right, my), rows, top_right, bottom_right);
  uint8_t& centre = comp_clouds_point(grid, mx, my);
  if (centre == 0) {
    const int32_t span = std::max(columns, rows);
    const int32_t corners = top_left + top_right + bottom_left + bottom_right;
    centre = comp_clouds_clamp(std::rand() % span + corners / 4 - span / 2);
  }
  if (columns <= 2 || rows <= 2) return;
  comp_clouds_fill(grid, left, top, mx, my);
  comp_clouds_fill(grid, mx, top, right, my);
  comp_clouds_fill(grid, left, my, mx, bottom);
  comp_clouds_fill(grid, mx, my, right, bottom);
}

}  // namespace

bool comp_clouds_sides_fit(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= COMP_MAX_CLOUD_SIDE && height <= COMP_MAX_CLOUD_SIDE;
}

void comp_fill_clouds_grid(uint8_t* values, int32_t width, int32_t height) {
  const CloudGrid grid = {values, width + 1};
  // rand() % 127 - 128 taken as a byte: 128 to 254.
  comp_clouds_point(grid, 0, 0) = static_cast<uint8_t>(std::rand() % 127 - 128);
  comp_clouds_point(grid, width, 0) = static_cast<uint8_t>(std::rand() % 127 - 128);
  comp_clouds_point(grid, 0, height) = comp_clouds_point(grid, width, 0);
  comp_clouds_row(grid, 0, 0, width);
  comp_clouds_column(grid, 0, 0, height);
  std::memcpy(&comp_clouds_point(grid, 0, height), values, size_t(width) + 1);
  for (int32_t y = 0; y <= height; ++y) {
    comp_clouds_point(grid, width, y) = comp_clouds_point(grid, 0, y);
  }
  comp_clouds_fill(grid, 0, 0, width, height);
}

uint8_t* comp_make_clouds_grid(int32_t width, int32_t height) {
  if (!comp_clouds_sides_fit(width, height)) return nullptr;
  uint8_t* values = static_cast<uint8_t*>(std::calloc(size_t(width + 1) * (height + 1), 1));
  if (values) comp_fill_clouds_grid(values, width, height);
  return values;
}
