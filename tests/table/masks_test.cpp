// Mask rows: crossings of an outline, their order, the crossing capacity, and the filled masks
// of whole shapes against a plain scan of every row.
#include "table/data/internal/masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/numeric.h"
#include "table/data/internal/build.h"
#include "table/data/internal/spline.h"

namespace {

LayoutShape unmarked_shape() {
  LayoutShape shape = {};
  shape.type = TABLE_SHAPE_RAMP;
  shape.count = 3;
  return shape;
}

TEST(MasksTest, CrossingsAreTruncatedAndSortedWithTheirFlags) {
  // A triangle with its edges listed right to left on row 10.
  table_spline_points[0] = {100, 0, 0};
  table_spline_points[1] = {20.9f, 21, 1};
  table_spline_points[2] = {300, 21, 2};
  table_spline_point_count = 3;
  LayoutShape shape = unmarked_shape();
  ASSERT_TRUE(table_find_crossings(10, shape));
  ASSERT_EQ(table_row_crossing_count, 2);
  EXPECT_EQ(table_row_crossings[0].x, 60);   // 100 - 79.1 x 10.5 / 21
  EXPECT_EQ(table_row_crossings[1].x, 200);  // 100 + 200 x 10.5 / 21
  table_row_crossings[1].flagged = true;
  std::swap(table_row_crossings[0], table_row_crossings[1]);
  table_sort_crossings();
  EXPECT_EQ(table_row_crossings[0].x, 60);
  EXPECT_FALSE(table_row_crossings[0].flagged);
  EXPECT_TRUE(table_row_crossings[1].flagged);
}

TEST(MasksTest, RowCrossingTheOutlineTooOftenIsRefused) {
  // A zigzag of 300 teeth across row 10.
  table_spline_point_count = 0;
  for (int i = 0; i < 600; i++) {
    table_spline_points[table_spline_point_count++] = {i * 0.9f, i % 2 ? 20.0f : 0.0f, 0};
  }
  EXPECT_FALSE(table_find_crossings(10, unmarked_shape()));
  EXPECT_TRUE(table_find_crossings(30, unmarked_shape()));
  EXPECT_EQ(table_row_crossing_count, 0);
}

// Outline points on row 20's centre line where two edges meet as the outline passes down
// through the row, and a step whose tread lies along it. Each point is counted once, so the
// row's spans are the shape's own: the row is neither left empty nor filled outside the outline.
TEST(MasksTest, OutlinePointsOnARowsCentreLineFillItAsTheShapeCrossesIt) {
  struct Case {
    std::string name;
    std::vector<ShapePoint> points;
    std::vector<std::pair<int, int>> spans;  // row 20's filled cells: [from, to)
  };
  const std::vector<Case> cases = {{"a corner on the left side",
                                    {{100, 10, 0, 0, 0},
                                     {300, 10, 0, 0, 0},
                                     {300, 50, 0, 0, 0},
                                     {100, 50, 0, 0, 0},
                                     {80, 20.5f, 0, 0, 0}},
                                    {{80, 300}}},
                                   {"a corner on the left side and a notch from the top",
                                    {{100, 10, 0, 0, 0},
                                     {150, 10, 0, 0, 0},
                                     {150, 30, 0, 0, 0},
                                     {250, 30, 0, 0, 0},
                                     {250, 10, 0, 0, 0},
                                     {300, 10, 0, 0, 0},
                                     {300, 50, 0, 0, 0},
                                     {100, 50, 0, 0, 0},
                                     {80, 20.5f, 0, 0, 0}},
                                    {{80, 150}, {250, 300}}},
                                   {"a step whose tread lies on the line",
                                    {{100, 10, 0, 0, 0},
                                     {200, 10, 0, 0, 0},
                                     {200, 20.5f, 0, 0, 0},
                                     {300, 20.5f, 0, 0, 0},
                                     {300, 50, 0, 0, 0},
                                     {100, 50, 0, 0, 0}},
                                    {{100, 300}}}};
  std::vector<uint8_t> height(TABLE_MASK_BYTES), wall(TABLE_MASK_BYTES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutShape shape = {};
    shape.type = TABLE_SHAPE_RAMP;
    shape.count = static_cast<int>(c.points.size());
    std::copy(c.points.begin(), c.points.end(), shape.points);
    std::fill(height.begin(), height.end(), 0);
    ASSERT_TRUE(table_rasterise_shape(height.data(), shape, false, wall.data()));
    std::vector<uint8_t> expected(TABLE_PLAYFIELD_WIDTH, 0);
    for (auto [from, to] : c.spans) std::fill(&expected[from], &expected[to], 128);
    const uint8_t* row = &height[20 * TABLE_PLAYFIELD_WIDTH];
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), row))
        << "row 20 filled from " << std::find(row, row + TABLE_PLAYFIELD_WIDTH, 128) - row;
  }
}

// The masks as a scan of every row against every edge of the outline gives them, softness
// searched over every point of the shape for every cell.
bool scan_every_row(uint8_t* height_mask, uint8_t* wall_mask, LayoutShape& shape, bool raised) {
  table_eval_spline_for_mask(shape);
  const int n = table_spline_point_count;
  for (int y = 0; y < TABLE_PLAYFIELD_HEIGHT; y++) {
    const float line = y + 0.5f;
    table_row_crossing_count = 0;
    for (int k = 0; k < n; k++) {
      const SplinePoint& a = table_spline_points[k];
      const SplinePoint& b = table_spline_points[(k + 1) % n];
      // From the edge's top end, included, to its bottom end, excluded.
      if (!((a.y <= line && line < b.y) || (b.y <= line && line < a.y))) continue;
      if (table_row_crossing_count == TABLE_CROSSING_CAPACITY) return false;
      float x = (line - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
      int cell = plat_float_to_int(x);
      bool flagged = table_edge_softness(shape, static_cast<int>(a.index), static_cast<float>(cell),
                                         line) >= 0 ||
                     table_edge_softness(shape, static_cast<int>(b.index), static_cast<float>(cell),
                                         line) >= 0;
      table_row_crossings[table_row_crossing_count++] = {cell, flagged};
    }
    table_sort_crossings();
    for (int k = 0; k + 1 < table_row_crossing_count; k += 2) {
      bool soft = table_row_crossings[k].flagged || table_row_crossings[k + 1].flagged;
      int from = std::max(table_row_crossings[k].x, 0);
      int to = std::min(table_row_crossings[k + 1].x, TABLE_PLAYFIELD_WIDTH);
      for (int x = from; x < to; x++) {
        float s =
            soft ? table_edge_softness_mask(shape, static_cast<float>(x), static_cast<float>(y))
                 : -1.0f;
        uint8_t* height = &height_mask[y * TABLE_PLAYFIELD_WIDTH + x];
        if (s < 0) {
          *height = raised ? 255 : 128;
        } else if (raised) {
          *height = 255;
          wall_mask[y * TABLE_PLAYFIELD_WIDTH + x] = 255;
        } else {
          *height = static_cast<uint8_t>(plat_float_to_int(s * 128.0f));
        }
      }
    }
  }
  return true;
}

struct MaskCase {
  std::string name;
  bool raised;
  std::vector<ShapePoint> points;  // x, y, tangent slots, flags
};

constexpr int SOFT = TABLE_POINT_SOFTENING;
constexpr int SMOOTH_SOFT = TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING;

std::vector<ShapePoint> ring(float cx, float cy, float radius, int count, int flags) {
  std::vector<ShapePoint> points;
  for (int i = 0; i < count; i++) {
    float angle = 2 * 3.14159265f * i / count;
    points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0, 0, flags});
  }
  return points;
}

std::vector<MaskCase> mask_cases() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<MaskCase> cases;
  std::vector<ShapePoint> circle = ring(300, 500, 160, 24, TABLE_POINT_SMOOTH);
  circle[3].flags = circle[15].flags = SMOOTH_SOFT;
  cases.push_back({"smooth ramp with two marks", false, circle});
  cases.push_back(
      {"raised square with a marked corner",
       true,
       {{100, 100, 0, 0, SOFT}, {400, 100, 0, 0, 0}, {400, 300, 0, 0, 0}, {100, 300, 0, 0, 0}}});
  std::vector<ShapePoint> star;
  for (int i = 0; i < 40; i++) {
    float radius = i % 2 ? 60.0f : 250.0f, angle = 2 * 3.14159265f * i / 40;
    star.push_back({290 + radius * std::cos(angle), 520 + radius * 1.8f * std::sin(angle), 0, 0,
                    i % 7 == 0 ? SOFT : 0});
  }
  cases.push_back({"concave star crossing rows many times", false, star});
  cases.push_back({"raised star", true, star});
  cases.push_back({"outline past every side of the playfield",
                   false,
                   {{-200, -300, 0, 0, SOFT},
                    {900, -50, 0, 0, 0},
                    {700, 1400, 0, 0, SOFT},
                    {-50, 1200, 0, 0, 0}}});
  cases.push_back({"edges on row centre lines and the playfield's first and last lines",
                   false,
                   {{50, 0.5f, 0, 0, 0},
                    {200, 10.5f, 0, 0, SOFT},
                    {350, 10.5f, 0, 0, 0},
                    {500, 1049.5f, 0, 0, 0},
                    {60, 1049.5f, 0, 0, SOFT}}});
  cases.push_back({"one row high",
                   true,
                   {{10, 700.2f, 0, 0, SOFT},
                    {560, 700.2f, 0, 0, 0},
                    {560, 700.7f, 0, 0, 0},
                    {10, 700.7f, 0, 0, 0}}});
  cases.push_back({"an infinite and a NaN point",
                   false,
                   {{100, 200, 0, 0, SOFT},
                    {300, inf, 0, 0, 0},
                    {400, 600, 0, 0, 0},
                    {nan, nan, 0, 0, SOFT},
                    {150, 800, 0, 0, 0}}});
  cases.push_back({"one point", false, {{288, 525, 0, 0, SOFT}}});
  // Edges 0 and 10 run through the same cells of rows 150 to 259, and only edge 0 is within
  // six points of the mark: which span softens depends on the crossings' order in the outline.
  std::vector<ShapePoint> overlap = {
      {200, 150, 0, 0, SOFT}, {200, 260, 0, 0, 0}, {320, 260, 0, 0, 0}, {320, 420, 0, 0, 0},
      {60, 420, 0, 0, 0},     {60, 400, 0, 0, 0},  {70, 400, 0, 0, 0},  {70, 390, 0, 0, 0},
      {60, 390, 0, 0, 0},     {60, 90, 0, 0, 0},   {200, 90, 0, 0, 0},  {200, 300, 0, 0, 0},
      {210, 300, 0, 0, 0},    {210, 140, 0, 0, 0}};
  for (int i = 1; i <= 6; i++) overlap.push_back({210.0f - i * 1.5f, 140.0f + i * 1.5f, 0, 0, 0});
  cases.push_back({"two edges through one cell, one near a mark", false, overlap});
  std::vector<ShapePoint> teeth;
  for (int i = 0; i < 256; i++) teeth.push_back({i * 2.2f, i % 2 ? 40.0f : 0.0f, 0, 0, 0});
  cases.push_back({"as many crossings as a row holds", false, teeth});
  // 255 points on row 10's centre line, one of them smooth (it gains two samples): edges along
  // a centre line meet it nowhere, so the row holds no crossing, not one more than it can.
  std::vector<ShapePoint> line;
  for (int i = 0; i < 255; i++) line.push_back({i % 2 ? 400.0f : 100.0f, 10.5f, 0, 0, 0});
  line[1].flags = TABLE_POINT_SMOOTH;
  cases.push_back({"a row's centre line traced back and forth", false, line});
  return cases;
}

TEST(MasksTest, RowScanFillsWhatAScanOfEveryRowAgainstEveryEdgeFills) {
  table_softening_radius = 75;
  std::vector<uint8_t> height(TABLE_MASK_BYTES), wall(TABLE_MASK_BYTES);
  std::vector<uint8_t> expected_height(TABLE_MASK_BYTES), expected_wall(TABLE_MASK_BYTES);
  for (const MaskCase& c : mask_cases()) {
    SCOPED_TRACE(c.name);
    LayoutShape shape = {};
    shape.type = c.raised ? TABLE_SHAPE_RAISED : TABLE_SHAPE_RAMP;
    shape.count = static_cast<int>(c.points.size());
    std::copy(c.points.begin(), c.points.end(), shape.points);
    // Both start from the same earlier fill, which neither may clear.
    for (int i = 0; i < TABLE_MASK_BYTES; i++) height[i] = wall[i] = i % 3 ? 0 : 7;
    expected_height = height;
    expected_wall = wall;
    LayoutShape scanned = shape;
    bool expected = scan_every_row(expected_height.data(), expected_wall.data(), scanned, c.raised);
    EXPECT_TRUE(expected) << "the reference scan refused the shape";
    const std::vector<uint8_t> earlier = height;
    table_reset_mask_rows();
    EXPECT_EQ(table_rasterise_shape(height.data(), shape, c.raised, wall.data()), expected);
    // Every cell the fill changed lies in the rows it reports, which a reused mask relies on.
    int first, last;
    table_mask_rows_written(&first, &last);
    for (int i = 0; i < TABLE_MASK_BYTES; i++) {
      const int row = i / TABLE_PLAYFIELD_WIDTH;
      if (row >= first && row <= last) continue;
      if (height[i] != earlier[i] || wall[i] != earlier[i]) {
        ADD_FAILURE() << "row " << row << " changed outside rows " << first << " to " << last;
        break;
      }
    }
    if (!expected) continue;
    EXPECT_TRUE(height == expected_height);
    EXPECT_TRUE(wall == expected_wall);
  }
}

}  // namespace
