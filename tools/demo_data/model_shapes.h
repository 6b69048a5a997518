// Helpers that build the outlines and guide paths of the table models from a few numbers: bands
// along a centre line, arcs, mirrored copies. Every outline comes out in one winding and with
// integer coordinates, so that no control point lies on a mask row's sampling line (y + 0.5).
#pragma once

#include <vector>

#include "tools/demo_data/table_model.h"

struct ModelVec {
  float x;
  float y;
};

// Points of the arc of radius r about (cx, cy) from angle a0 to a1 (degrees, 0 along +x,
// 90 along +y), steps + 1 points.
std::vector<ModelVec> model_arc(float cx, float cy, float r, float a0, float a1, int steps);

// A closed outline of the given points, all with flags.
ModelShape model_polygon(int type, const std::vector<ModelVec>& corners, int flags);

// The outline of a band of half_width either side of a centre line; the inner points get
// side_flags and the two points at each end end_flags.
ModelShape model_band(int type, const std::vector<ModelVec>& centre, float half_width,
                      int side_flags, int end_flags);

// The shape mirrored about the vertical line x = axis.
ModelShape model_mirror(const ModelShape& shape, float axis);

// Puts the outline in the winding the geometry builder's triangulation expects.
void model_orient(ModelShape* shape);

// A guide path along the centre line with one slope for every segment.
ModelPath model_path(const std::vector<ModelVec>& centre, float slope, int flags);
