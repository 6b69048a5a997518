// The closed Hermite spline through a layout shape's control points, sampled into a polygon
// for the meshes and, more finely, for the masks; and the softening of ramps and raised areas
// near their marked control points.
#pragma once

#include "table/data/table_data.h"

#include <cstdint>

// table_eval_spline's sampling, finer, for the masks: it too rewrites the shape's tangent slots
// and fills table_spline_points (a shape's count is at most 256, so neither can pass the
// capacity).
void table_eval_spline_for_mask(LayoutShape& shape);

// From 0 at a marked control point to 1 at table_softening_radius and beyond, or -1 when no
// marked point lies within the radius (and, for table_edge_softness, within 6 control points
// of index).
float table_edge_softness(const LayoutShape& shape, int index, float x, float y);
float table_edge_softness_mask(const LayoutShape& shape, float x, float y);

// The marked points of a shape that may lie within the softening radius of the line at height
// y, in the shape's order. The search below, given the points of y, returns what
// table_edge_softness returns for any x on that line: the mask fill finds them once a row, not
// once a cell.
struct SofteningPoints {
  int count;
  uint16_t points[TABLE_SHAPE_POINT_CAPACITY];
};
void table_find_softening_points(const LayoutShape& shape, float y, SofteningPoints* near);
float table_edge_softness_near(const LayoutShape& shape, const SofteningPoints& near, int index,
                               float x, float y);
