// The BSP of planar outlines: points inside and outside, concave outlines split at their planes,
// segments near a plane kept whole, and the outside test of nested outlines.
#include "geometry/internal/bsp.h"

#include <gtest/gtest.h>

#include "tools/writers/outline_fixtures.h"

namespace {

// A square from (x, y) with side s, traversed so that (0, 0, 1) x edge points outwards.
std::vector<Point2> square(float x, float y, float s) {
  return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}};
}

TEST(Bsp, PointsInsideAndOutsideASquare) {
  OutlineFixture f;
  fixture_add_outline(f, square(0, 0, 10));
  IntList outline;
  fixture_fill_list(outline, f.outlines[0]);
  OutlineBsp bsp{};
  bsp_build_outline(outline, bsp, f.vertices.data(), 0, 0, 1);
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {5, 5, true},           {15, 5, false},    {5, -1, false},
      {0.001f, 9.999f, true}, {0, 5, true},  // exactly on an edge's plane: behind it
      {-0.001f, 5, false},    {5, 10.5f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bsp_point_inside(bsp.root, c.x, c.y, 3.0f), c.inside) << c.x << "," << c.y;
  }
  EXPECT_FALSE(bsp_point_inside(nullptr, 5, 5, 0));
  bsp_free_outline(bsp.root);
  list_clear_ints(outline);
}

TEST(Bsp, ConcaveOutlineSplitsSegments) {
  // An L shape: the notch at the top right is outside.
  OutlineFixture f;
  fixture_add_outline(f, {{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}});
  IntList outline;
  fixture_fill_list(outline, f.outlines[0]);
  OutlineBsp bsp{};
  bsp_build_outline(outline, bsp, f.vertices.data(), 0, 0, 1);
  EXPECT_TRUE(bsp_point_inside(bsp.root, 2, 8, 0));
  EXPECT_TRUE(bsp_point_inside(bsp.root, 8, 2, 0));
  EXPECT_FALSE(bsp_point_inside(bsp.root, 8, 8, 0));
  bsp_free_outline(bsp.root);
  list_clear_ints(outline);
}

TEST(Bsp, SegmentNearThePlaneGoesBackWithoutSplitting) {
  OutlineBsp bsp{nullptr, {0, 0, 1}};
  ListHeader<SegmentNode> segments;
  list_append_segment(segments, 0, 0, 0, 0, 10, 0);      // plane x = 0, front is -x
  list_append_segment(segments, 0.005f, 1, 0, 0, 2, 0);  // behind within 0.01, then on it
  list_append_segment(segments, -5, 0, 0, 5, 0, 0);      // crosses: split
  OutlineBspNode* root = bsp_build_outline_node(bsp, segments);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, BSP_NODE_SPLIT);
  EXPECT_NEAR(root->normal.x, -1.0f, 1e-6f);
  // Back: the near segment and the back half of the split one; front: the front half only.
  ASSERT_EQ(root->front->kind, BSP_NODE_SPLIT);
  EXPECT_EQ(root->front->front->kind, BSP_NODE_OUTSIDE);
  EXPECT_EQ(root->front->back->kind, BSP_NODE_INSIDE);
  ASSERT_EQ(root->back->kind, BSP_NODE_SPLIT);
  EXPECT_NEAR(root->back->normal.x, -1.0f, 1e-3f);  // the near segment, whole and first
  EXPECT_EQ(root->back->back->kind, BSP_NODE_SPLIT);
  bsp_free_outline(root);
  list_clear_segments(segments);
  EXPECT_EQ(bsp_build_outline_node(bsp, segments), nullptr);
}

TEST(Bsp, OutlineOutsideTestForNestedOutlines) {
  OutlineFixture f;
  int big = fixture_add_outline(f, square(0, 0, 10));
  int small_inside = fixture_add_outline(f, square(3, 3, 2));
  int beside = fixture_add_outline(f, square(20, 0, 2));
  int around = fixture_add_outline(f, square(-5, -5, 20));
  int empty = fixture_add_outline(f, {});
  struct Case {
    int a, b;
    bool outside;
  } cases[] = {
      {small_inside, big, false}, {beside, big, true},       {around, big, true},
      {big, around, false},       {big, small_inside, true}, {small_inside, empty, true},
  };
  for (const Case& c : cases) {
    IntList a, b;
    fixture_fill_list(a, f.outlines[c.a]);
    fixture_fill_list(b, f.outlines[c.b]);
    EXPECT_EQ(bsp_test_outline_outside(a, b, f.vertices.data(), 0, 0, 1), c.outside)
        << c.a << " in " << c.b;
    EXPECT_EQ(a.cursor, nullptr);
    list_clear_ints(a);
    list_clear_ints(b);
  }
}

}  // namespace
