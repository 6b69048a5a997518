// Procedural clouds for composition bitmaps: midpoint displacement along the first row and column,
// copied to the last ones so the grid wraps, then a two-dimensional subdivision of the whole grid.
// Points are filled only while still 0, so the shared edges of neighbouring spans keep one value.
#include <algorithm>
#include <cstdlib>

#include "imaging/comp_reader.h"

namespace {

struct CloudGrid {
  uint8_t* values;
  int32_t stride;  // width + 1
  uint8_t& at(int32_t column, int32_t row) { return values[size_t(row) * stride + column]; }
};

uint8_t comp_clouds_clamp(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The displaced midpoint of a span of `points` points between two values.
uint8_t comp_clouds_midpoint(int32_t points, int32_t first, int32_t last) {
  return comp_clouds_clamp(std::rand() % points + (first + last) / 2 - points / 2);
}

void comp_clouds_row(CloudGrid* grid, int32_t row, int32_t first, int32_t last) {
  const int32_t points = last - first + 1;
  const int32_t middle = (first + last) / 2;
  if (grid->at(middle, row) == 0) {
    grid->at(middle, row) = comp_clouds_midpoint(points, grid->at(first, row), grid->at(last, row));
  }
  if (points < 3) return;
  comp_clouds_row(grid, row, first, middle);
  comp_clouds_row(grid, row, middle, last);
}

void comp_clouds_column(CloudGrid* grid, int32_t column, int32_t first, int32_t last) {
  const int32_t points = last - first + 1;
  const int32_t middle = (first + last) / 2;
  if (grid->at(column, middle) == 0) {
    grid->at(column, middle) =
        comp_clouds_midpoint(points, grid->at(column, first), grid->at(column, last));
  }
  if (points < 3) return;
  comp_clouds_column(grid, column, first, middle);
  comp_clouds_column(grid, column, middle, last);
}

void comp_clouds_fill(CloudGrid* grid, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t columns = right - left + 1, rows = bottom - top + 1;
  if (columns <= 1 || rows <= 1) return;
  const int32_t mx = (left + right) / 2, my = (top + bottom) / 2;
  const int32_t top_left = grid->at(left, top), top_right = grid->at(right, top);
  const int32_t bottom_left = grid->at(left, bottom), bottom_right = grid->at(right, bottom);
  if (grid->at(mx, top) == 0)
    grid->at(mx, top) = comp_clouds_midpoint(columns, top_left, top_right);
  if (grid->at(mx, bottom) == 0) {
    grid->at(mx, bottom) = comp_clouds_midpoint(columns, bottom_left, bottom_right);
  }
  if (grid->at(left, my) == 0)
    grid->at(left, my) = comp_clouds_midpoint(rows, top_left, bottom_left);
  if (grid->at(right, my) == 0) {
    grid->at(right, my) = comp_clouds_midpoint(rows, top_right, bottom_right);
  }
  if (grid->at(mx, my) == 0) {
    const int32_t span = std::max(columns, rows);
    const int32_t corners = top_left + top_right + bottom_left + bottom_right;
    grid->at(mx, my) = comp_clouds_clamp(std::rand() % span + corners / 4 - span / 2);
  }
  if (columns <= 2 || rows <= 2) return;
  comp_clouds_fill(grid, left, top, mx, my);
  comp_clouds_fill(grid, mx, top, right, my);
  comp_clouds_fill(grid, left, my, mx, bottom);
  comp_clouds_fill(grid, mx, my, right, bottom);
}

}  // namespace

uint8_t* comp_make_clouds_grid(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > COMP_MAX_CLOUD_SIDE || height > COMP_MAX_CLOUD_SIDE) {
    return nullptr;
  }
  CloudGrid grid = {static_cast<uint8_t*>(std::calloc(size_t(width + 1) * (height + 1), 1)),
                    width + 1};
  if (!grid.values) return nullptr;
  // rand() % 127 - 128 taken as a byte: 128 to 254.
  grid.at(0, 0) = static_cast<uint8_t>(std::rand() % 127 - 128);
  grid.at(width, 0) = static_cast<uint8_t>(std::rand() % 127 - 128);
  grid.at(0, height) = grid.at(width, 0);
  comp_clouds_row(&grid, 0, 0, width);
  comp_clouds_column(&grid, 0, 0, height);
  for (int32_t x = 0; x <= width; ++x) grid.at(x, height) = grid.at(x, 0);
  for (int32_t y = 0; y <= height; ++y) grid.at(width, y) = grid.at(0, y);
  comp_clouds_fill(&grid, 0, 0, width, height);
  return grid.values;
}
