// The closed Hermite spline through a layout shape's control points, sampled into a polygon
// for the meshes and, more finely, for the masks; and the softening of ramps and raised areas
// near their marked control points.
#pragma once

#include "table/layout.h"

constexpr int TABLE_SPLINE_POINT_CAPACITY = 4096;

struct SplinePoint {
  float x;
  float y;
  float index;  // the control point, or the segment a sample lies on
};

extern SplinePoint table_spline_points[TABLE_SPLINE_POINT_CAPACITY];
extern int table_spline_point_count;

// Both rewrite the shape's tangent slots and fill table_spline_points (a shape's count is at
// most 256, so neither can pass the capacity). table_eval_spline takes two or three samples a
// segment by table_detail.
void table_eval_spline(LayoutShape& shape);
void table_eval_spline_for_mask(LayoutShape& shape);

// From 0 at a marked control point to 1 at table_softening_radius and beyond, or -1 when no
// marked point lies within the radius (and, for table_edge_softness, within 6 control points
// of index).
float table_edge_softness(const LayoutShape& shape, int index, float x, float y);
float table_edge_softness_mask(const LayoutShape& shape, float x, float y);
