// The solids of the spline shapes: walls of four styles with their chrome tubes, ramp surfaces
// that come down to the floor near marked points, raised areas and the rails of bordered ramps.
// Each evaluates the shape's spline, triangulates it for its top and appends to the work
// arrays of table/data/internal/build.h.
#pragma once

#include "geometry/geometry.h"
#include "table/data/internal/build.h"
#include "table/data/table_data.h"

extern TriangleRecord table_outline_triangles[TABLE_TRIANGLE_CAPACITY];
extern int table_outline_triangle_count;

void table_build_wall(LayoutShape& shape);  // style from table_wall_style
void table_build_ramp_surface(LayoutShape& shape);
void table_build_raised_area(LayoutShape& shape);
void table_build_border_strip(LayoutShape& shape);
