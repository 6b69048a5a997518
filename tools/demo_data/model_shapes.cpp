// Outline and path helpers of the table models.
#include "tools/demo_data/model_shapes.h"

#include <algorithm>
#include <cmath>

namespace {

float model_round(float value) { return std::round(value); }

// A zero-length vector comes back as zero instead of dividing by zero, so coincident points give
// no direction.
ModelVec model_unit(ModelVec v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y);
  return length > 0 ? ModelVec{v.x / length, v.y / length} : ModelVec{0, 0};
}

// Twice the signed area in playfield coordinates (y down the table).
float model_signed_area(const std::vector<ModelPoint>& points) {
  // Shoelace sum, with the modulo closing the outline. The square (0,0), (10,0), (10,10), (0,10)
  // gives 200; listed in reverse it gives -200.
  float area = 0;
  for (size_t i = 0; i < points.size(); i++) {
    const ModelPoint& a = points[i];
    const ModelPoint& b = points[(i + 1) % points.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area;
}

}  // namespace

std::vector<ModelVec> model_arc(float cx, float cy, float r, float a0, float a1, int steps) {
  std::vector<ModelVec> points;
  for (int i = 0; i <= steps; i++) {
    // Both ends are included, so 0 to 90 in 3 steps gives 0, 30, 60 and 90. steps must be at least
    // 1, since it divides.
    float angle = (a0 + (a1 - a0) * i / steps) * 3.14159265f / 180.0f;
    points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return points;
}

ModelShape model_polygon(int type, const std::vector<ModelVec>& corners, int flags) {
  ModelShape shape{type, {}, {}};
  for (const ModelVec& corner : corners) {
    shape.points.push_back({model_round(corner.x), model_round(corner.y), flags});
  }
  model_orient(&shape);
  return shape;
}

ModelShape model_band(int type, const std::vector<ModelVec>& centre, float half_width,
                      int side_flags, int end_flags) {
  std::vector<ModelPoint> left, right;
  size_t n = centre.size();
  for (size_t i = 0; i < n; i++) {
    // An end point stands in for its missing neighbour, so its direction comes from one segment;
    // inner points use the chord between both neighbours.
    const ModelVec& before = centre[i == 0 ? 0 : i - 1];
    const ModelVec& after = centre[i + 1 == n ? n - 1 : i + 1];
    ModelVec along = model_unit({after.x - before.x, after.y - before.y});
    // A quarter turn of the direction: along (1, 0) with half_width 5 gives (0, 5).
    ModelVec across = {-along.y * half_width, along.x * half_width};
    int flags = i == 0 || i + 1 == n ? end_flags : side_flags;
    left.push_back(
        {model_round(centre[i].x + across.x), model_round(centre[i].y + across.y), flags});
    right.push_back(
        {model_round(centre[i].x - across.x), model_round(centre[i].y - across.y), flags});
  }
  ModelShape shape{type, left, {}};
  // The right side is appended backwards so that the outline runs down one side and returns up the
  // other; in forward order its edges would cross.
  shape.points.insert(shape.points.end(), right.rbegin(), right.rend());
  model_orient(&shape);
  return shape;
}

ModelShape model_mirror(const ModelShape& shape, float axis) {
  ModelShape mirrored = shape;
  for (ModelPoint& point : mirrored.points) point.x = 2 * axis - point.x;
  for (ModelPoint& peg : mirrored.border_pegs) peg.x = 2 * axis - peg.x;
  // Reflection reverses the winding, so it has to be restored. The pegs keep their order.
  model_orient(&mirrored);
  return mirrored;
}

// Each flag moves with its point, but the last point becomes the first. An outline of zero area is
// left as it is.
void model_orient(ModelShape* shape) {
  if (model_signed_area(shape->points) < 0) {
    std::reverse(shape->points.begin(), shape->points.end());
  }
}

ModelPath model_path(const std::vector<ModelVec>& centre, float slope, int flags) {
  ModelPath path{{}, flags};
  for (const ModelVec& point : centre) path.points.push_back({point.x, point.y, slope});
  return path;
}
