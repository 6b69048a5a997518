// Spline outlines: tangents, the cubic Hermite curve of each segment, and the sampling rules
// that keep only samples where the polygon turns.
#include "table/data/internal/spline.h"

#include <cmath>

#include "table/data/internal/build.h"

namespace {

struct Vec2 {
  float x;
  float y;
};

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(float k, Vec2 a) { return {k * a.x, k * a.y}; }
float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float length(Vec2 a) { return std::sqrt(dot(a, a)); }
Vec2 unit(Vec2 a) {
  float l = length(a);
  return l > 0 ? Vec2{a.x / l, a.y / l} : Vec2{0, 0};
}

// One segment's curve p(t) = a3 t^3 + a2 t^2 + t0 t + p0.
struct HermiteSegment {
  Vec2 p0, t0, a2, a3;
  Vec2 at(float t) const { return t * (t * (t * a3 + a2) + t0) + p0; }
  Vec2 derivative(float t) const { return t * (t * (3 * a3) + 2 * a2) + t0; }
};

bool table_is_smooth(const ShapePoint& point) { return point.flags & TABLE_POINT_SMOOTH; }

Vec2 table_position(const ShapePoint& point) { return {point.x, point.y}; }

void table_write_tangents(LayoutShape& shape) {
  int n = shape.count;
  for (int i = 0; i < n; i++) {
    Vec2 current = table_position(shape.points[i]);
    Vec2 next = table_position(shape.points[(i + 1) % n]);
    Vec2 previous = table_position(shape.points[(i + n - 1) % n]);
    Vec2 t = next - current;
    if (table_is_smooth(shape.points[i])) t = 0.5f * ((next - current) + (current - previous));
    shape.points[i].tx = t.x;
    shape.points[i].ty = t.y;
  }
}

// The segment from control point i to the next; a corner at i makes it straight.
HermiteSegment table_segment(const LayoutShape& shape, int i) {
  const ShapePoint& start = shape.points[i];
  const ShapePoint& end = shape.points[(i + 1) % shape.count];
  Vec2 p0 = table_position(start), p1 = table_position(end);
  Vec2 t0 = {start.tx, start.ty};
  Vec2 t1 = table_is_smooth(start) ? Vec2{end.tx, end.ty} : t0;
  Vec2 a3 = 2 * (p0 - p1) + t0 + t1;
  Vec2 a2 = 3 * (p1 - p0) - 2 * t0 - t1;
  return {p0, t0, a2, a3};
}

void table_append_spline_point(Vec2 p, float index) {
  table_spline_points[table_spline_point_count++] = {p.x, p.y, index};
}

Vec2 table_spline_point_at(int k) { return {table_spline_points[k].x, table_spline_points[k].y}; }

// A mesh sample is kept only where the polygon turns and has moved on from the last point.
bool table_sample_turns(Vec2 sample) {
  int listed = table_spline_point_count;
  float distance = 5.0f;
  float turn = 0.0f;
  if (listed > 0) {
    Vec2 last = table_spline_point_at(listed - 1);
    distance = length(last - sample);
    if (listed > 1) {
      Vec2 before_last = table_spline_point_at(listed - 2);
      turn = dot(unit(last - sample), unit(before_last - last));
    }
  }
  return distance > 3.0f && turn < 0.99f;
}

}  // namespace

void table_eval_spline(LayoutShape& shape) {
  table_write_tangents(shape);
  table_spline_point_count = 0;
  int samples = table_detail ? 3 : 2;
  float first = table_detail ? 0.2f : 0.25f;
  float step = table_detail ? 0.33333334f : 0.5f;
  for (int i = 0; i < shape.count; i++) {
    HermiteSegment segment = table_segment(shape, i);
    float t = first;
    for (int s = 0; s < samples; s++, t += step) {
      Vec2 sample = segment.at(t);
      if (table_sample_turns(sample)) table_append_spline_point(sample, static_cast<float>(i));
    }
    int j = (i + 1) % shape.count;
    table_append_spline_point(table_position(shape.points[j]), static_cast<float>(j));
  }
}

void table_eval_spline_for_mask(LayoutShape& shape) {
  table_write_tangents(shape);
  table_spline_point_count = 0;
  for (int i = 0; i < shape.count; i++) {
    HermiteSegment segment = table_segment(shape, i);
    Vec2 direction = unit(segment.t0);
    for (int s = 1; s <= 5; s++) {
      float t = 0.2f * s;
      Vec2 sample = segment.at(t);
      Vec2 heading = unit(segment.derivative(t));
      bool moved = table_spline_point_count == 0 ||
                   length(sample - table_spline_point_at(table_spline_point_count - 1)) > 1.0f;
      if (dot(heading, direction) < 0.985f && moved) {
        table_append_spline_point(sample, static_cast<float>(i));
        direction = heading;
      }
    }
    int j = (i + 1) % shape.count;
    table_append_spline_point(table_position(shape.points[j]), static_cast<float>(i));
  }
}

namespace {

// The search of `points` (every point of the shape when null) for the nearest marked point within
// the radius. Only marked points count; a list that leaves out points that cannot be within the
// radius gives the same result.
float table_softness(const LayoutShape& shape, const uint16_t* points, int point_count,
                     bool near_index, int index, float x, float y) {
  float radius = table_softening_radius;
  float best = -1.0f;
  for (int i = 0; i < point_count; i++) {
    const int p = points ? points[i] : i;
    const ShapePoint& point = shape.points[p];
    if (point.flags <= 1) continue;
    float dx = point.x - x, dy = point.y - y;
    float squared = dx * dx + dy * dy;
    if (!(squared < radius * radius)) continue;
    if (near_index) {
      int apart = std::abs(index - p);
      if (apart > shape.count / 2) apart = shape.count - apart;
      if (apart >= 6) continue;
    }
    float distance = std::sqrt(squared);
    if (best < 0 || distance < best) best = distance;
  }
  if (best < 0) return -1.0f;
  return std::fmin(best / radius, 1.0f);
}

}  // namespace

float table_edge_softness(const LayoutShape& shape, int index, float x, float y) {
  return table_softness(shape, nullptr, shape.count, true, index, x, y);
}

float table_edge_softness_mask(const LayoutShape& shape, float x, float y) {
  return table_softness(shape, nullptr, shape.count, false, 0, x, y);
}

void table_find_softening_points(const LayoutShape& shape, float y, SofteningPoints* near) {
  // A point's squared distance is at least its squared height above the line in float
  // arithmetic too (rounding keeps order), so the points this test leaves out never count.
  float radius = table_softening_radius;
  near->count = 0;
  for (int p = 0; p < shape.count; p++) {
    const ShapePoint& point = shape.points[p];
    float dy = point.y - y;
    if (point.flags > 1 && dy * dy < radius * radius) near->points[near->count++] = p;
  }
}

float table_edge_softness_near(const LayoutShape& shape, const SofteningPoints& near, int index,
                               float x, float y) {
  return table_softness(shape, near.points, near.count, true, index, x, y);
}
