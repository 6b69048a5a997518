// Mask rows: crossings of an outline, their order, and the crossing capacity.
#include "table/masks.h"

#include <gtest/gtest.h>

#include "table/spline.h"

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

}  // namespace
