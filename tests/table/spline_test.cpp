// Spline outlines: the sampling rules for meshes and masks, and the softening near marks.
#include "table/data/internal/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "table/data/internal/build.h"

namespace {

// Hand-made closed outlines, squares and circles, are run through the spline code and compared
// with worked-out results. Points go through make_shape into a LayoutShape; table_eval_spline and
// table_eval_spline_for_mask then leave their outline in the globals table_spline_points and
// table_spline_point_count, so a second evaluation replaces the first. The softness functions
// return their answer directly and depend on table_softening_radius being set beforehand.
struct Point {
  float x, y;
  int flags;
};

// The shape is cleared first, so whatever the points do not give, the tangents included, is zero.
LayoutShape make_shape(int type, const std::vector<Point>& points) {
  LayoutShape shape = {};
  shape.type = type;
  shape.count = static_cast<int>(points.size());
  for (size_t i = 0; i < points.size(); i++) {
    shape.points[i] = {points[i].x, points[i].y, 0, 0, points[i].flags};
  }
  return shape;
}

// Centred on (288, 500), starting at angle 0: with radius 150, point 0 is (438, 500).
std::vector<Point> circle(int count, float radius, int flags) {
  std::vector<Point> points;
  for (int i = 0; i < count; i++) {
    float angle = 2 * 3.14159265f * i / count;
    points.push_back({288 + radius * std::cos(angle), 500 + radius * std::sin(angle), flags});
  }
  return points;
}

// The detail setting, the softening radius and the last outline are global, so they are reset
// after each test.
struct SplineTest : ::testing::Test {
  ~SplineTest() override { table_data_reset_state(); }
};

TEST_F(SplineTest, SquareOfFourCornersGivesNinePoints) {
  LayoutShape square = make_shape(1, {{100, 100, 0}, {300, 100, 0}, {300, 300, 0}, {100, 300, 0}});
  table_detail = 1;
  table_eval_spline(square);
  // The outline starts with the samples of segment 0, not with corner 0, which closes the list.
  // Samples carry the number of their segment, corners their own: (300, 100) is corner 1.
  const struct {
    float x, y, index;
  } expected[] = {{140, 100, 0}, {206.66667f, 100, 0}, {300, 100, 1}, {300, 140, 1}, {300, 300, 2},
                  {260, 300, 2}, {100, 300, 3},        {100, 260, 3}, {100, 100, 0}};
  ASSERT_EQ(table_spline_point_count, 9);
  for (int i = 0; i < 9; i++) {
    EXPECT_NEAR(table_spline_points[i].x, expected[i].x, 1e-3) << i;
    EXPECT_NEAR(table_spline_points[i].y, expected[i].y, 1e-3) << i;
    EXPECT_EQ(table_spline_points[i].index, expected[i].index) << i;
  }
}

TEST_F(SplineTest, DetailSettingBoundsTheSamplesOfASmoothSegment) {
  for (int detail : {0, 1}) {
    table_detail = detail;
    LayoutShape round = make_shape(3, circle(8, 120, TABLE_POINT_SMOOTH));
    table_eval_spline(round);
    // Every control point is listed once, after at most 2 or 3 samples of its segment.
    int since_control = 0, most = 0, controls = 0;
    for (int i = 0; i < table_spline_point_count; i++) {
      const SplinePoint& p = table_spline_points[i];
      int j = static_cast<int>(p.index);
      // Exact comparison works because control points are expected in the outline with their
      // coordinates unchanged.
      bool is_control = p.x == round.points[j].x && p.y == round.points[j].y;
      if (is_control) {
        controls++;
        since_control = 0;
      } else {
        most = std::max(most, ++since_control);
      }
    }
    EXPECT_EQ(controls, 8);
    EXPECT_EQ(most, detail ? 3 : 2);
    // Eight segments of 3 samples plus a control point make 32; with 2 samples each they make 24.
    EXPECT_EQ(table_spline_point_count, detail ? 32 : 24);
  }
}

TEST_F(SplineTest, StoredTangentsHaveNoEffect) {
  LayoutShape clean = make_shape(3, circle(6, 90, TABLE_POINT_SMOOTH));
  LayoutShape dirty = clean;
  for (int i = 0; i < dirty.count; i++) dirty.points[i].tx = dirty.points[i].ty = 1e6f;
  table_eval_spline(clean);
  // Copied, because the next evaluation overwrites the global array.
  std::vector<SplinePoint> first(table_spline_points,
                                 table_spline_points + table_spline_point_count);
  table_eval_spline(dirty);
  ASSERT_EQ(table_spline_point_count, static_cast<int>(first.size()));
  for (size_t i = 0; i < first.size(); i++) EXPECT_EQ(table_spline_points[i].x, first[i].x);
}

TEST_F(SplineTest, MaskOutlineOfStraightSidesIsItsCornersLabelledBySegment) {
  LayoutShape square = make_shape(2, {{100, 100, 0}, {300, 100, 0}, {300, 300, 0}, {100, 300, 0}});
  table_eval_spline_for_mask(square);
  ASSERT_EQ(table_spline_point_count, 4);
  // Here a corner is labelled with the segment it ends, so (300, 100) has index 0, where the mesh
  // outline gives it 1.
  EXPECT_EQ(table_spline_points[0].x, 300);
  EXPECT_EQ(table_spline_points[0].index, 0);
  EXPECT_EQ(table_spline_points[3].x, 100);
  EXPECT_EQ(table_spline_points[3].y, 100);
  EXPECT_EQ(table_spline_points[3].index, 3);

  LayoutShape round = make_shape(2, circle(8, 120, TABLE_POINT_SMOOTH));
  table_eval_spline_for_mask(round);
  EXPECT_GT(table_spline_point_count, 8);  // curved segments keep their turning samples
  EXPECT_LE(table_spline_point_count, 8 * 6);
}

// Softness is distance over radius: (408, 500) lies 30 from the mark, and 30 / 75 = 0.4. A result
// of -1 means no softening applies.
TEST_F(SplineTest, SofteningGrowsWithDistanceFromMarkedPointsWithinRadiusAndIndexRange) {
  table_softening_radius = 75;
  std::vector<Point> points = circle(16, 150, TABLE_POINT_SMOOTH);
  points[0].flags = TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING;  // at (438, 500)
  LayoutShape shape = make_shape(2, points);
  EXPECT_NEAR(table_edge_softness(shape, 0, 438, 500), 0.0f, 1e-6);
  EXPECT_NEAR(table_edge_softness(shape, 1, 408, 500), 0.4f, 1e-6);
  // Indices wrap round the 16 points, so 15 is next to 0.
  EXPECT_NEAR(table_edge_softness(shape, 15, 438, 560), 0.8f, 1e-6);   // index distance 1
  EXPECT_EQ(table_edge_softness(shape, 0, 438, 580), -1.0f);           // beyond R
  EXPECT_EQ(table_edge_softness(shape, 8, 408, 500), -1.0f);           // index too far
  EXPECT_NEAR(table_edge_softness_mask(shape, 408, 500), 0.4f, 1e-6);  // no index condition
  EXPECT_EQ(table_edge_softness_mask(shape, 288, 500), -1.0f);
}

}  // namespace
