// Planar outline fixtures for the triangulation and outline BSP tests and benchmarks: vertex
// arrays with index outlines, a smooth spline outline with holes, random simple outlines, and
// area measures.
// Outlines lie in z = 0 seen along N = (0, 0, 1): outer outlines run clockwise (seen from +z,
// y up) so that N x edge points outwards, holes run counterclockwise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/geometry.h"

struct Point2 {
  float x, y;
};

struct OutlineFixture {
  std::vector<MeshVertex> vertices;
  std::vector<std::vector<int32_t>> outlines;  // the outer outline first
};

inline int32_t fixture_add_outline(OutlineFixture& fixture, const std::vector<Point2>& points) {
  std::vector<int32_t> indices;
  for (const Point2& p : points) {
    MeshVertex v{};
    v.position = {p.x, p.y, 0.0f};
    v.uv0[0] = p.x;
    indices.push_back(static_cast<int32_t>(fixture.vertices.size()));
    fixture.vertices.push_back(v);
  }
  fixture.outlines.push_back(indices);
  return static_cast<int32_t>(fixture.outlines.size()) - 1;
}

inline void fixture_fill_list(IntList& list, const std::vector<int32_t>& indices) {
  list_init(list);
  for (int32_t i : indices) list_append_int(list, i);
}

inline void fixture_fill_set(ListHeader<IntListNode>& set, const OutlineFixture& fixture) {
  list_init(set);
  for (const std::vector<int32_t>& outline : fixture.outlines) {
    fixture_fill_list(list_append_int_list(set)->list, outline);
  }
}

// Twice the signed area, positive for counterclockwise points.
inline double fixture_signed_area2(const std::vector<Point2>& points) {
  double sum = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point2& a = points[i];
    const Point2& b = points[(i + 1) % points.size()];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum;
}

inline std::vector<Point2> fixture_reversed(std::vector<Point2> points) {
  return std::vector<Point2>(points.rbegin(), points.rend());
}

inline std::vector<Point2> fixture_circle(float cx, float cy, float radius, int count) {
  std::vector<Point2> points;
  for (int i = 0; i < count; ++i) {
    double a = 2.0 * M_PI * i / count;
    points.push_back({cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a))});
  }
  return points;  // counterclockwise
}

// A closed Catmull-Rom spline through control points, sampled evenly per span.
inline std::vector<Point2> fixture_closed_spline(const std::vector<Point2>& control, int count) {
  std::vector<Point2> points;
  int spans = static_cast<int>(control.size());
  for (int i = 0; i < count; ++i) {
    double s = double(i) * spans / count;
    int k = static_cast<int>(s);
    double t = s - k;
    const Point2& p0 = control[(k + spans - 1) % spans];
    const Point2& p1 = control[k % spans];
    const Point2& p2 = control[(k + 1) % spans];
    const Point2& p3 = control[(k + 2) % spans];
    auto blend = [t](double a, double b, double c, double d) {
      return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                    (-a + 3 * b - 3 * c + d) * t * t * t);
    };
    points.push_back({float(blend(p0.x, p1.x, p2.x, p3.x)), float(blend(p0.y, p1.y, p2.y, p3.y))});
  }
  return points;  // counterclockwise for counterclockwise control points
}

// How segments a-b and c-d meet: 2 for a proper crossing, 1 when an end touches the other
// segment (or all four are in line), 0 when they are apart.
inline int fixture_segments_meet(Point2 a, Point2 b, Point2 c, Point2 d) {
  auto side = [](Point2 p, Point2 q, Point2 r) {
    double s =
        (double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x);
    return (s > 0) - (s < 0);
  };
  int abc = side(a, b, c), abd = side(a, b, d), cda = side(c, d, a), cdb = side(c, d, b);
  if (abc * abd < 0 && cda * cdb < 0) return 2;
  bool in_line = abc == 0 || abd == 0 || cda == 0 || cdb == 0;
  return in_line && abc * abd <= 0 && cda * cdb <= 0 ? 1 : 0;
}

// A random simple outline of `corners` points in a 10 x 10 box, clockwise, the same for the same
// seed everywhere: random points, untangled by reversing the run between two crossing edges
// until none cross (each reversal shortens the outline, so this ends); the rare draw left with
// an edge touching another is drawn again.
inline std::vector<Point2> fixture_random_simple_outline(uint32_t seed, int corners) {
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next_unit = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return float((state >> 40) & 0xFFFFFF) / float(0x1000000);
  };
  const int n = corners;
  for (;;) {
    std::vector<Point2> points;
    while (int(points.size()) < n) {
      Point2 p = {10.0f * next_unit(), 10.0f * next_unit()};
      bool apart = true;  // corners at least 0.2 apart
      for (const Point2& q : points) {
        apart = apart && (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) > 0.04f;
      }
      if (apart) points.push_back(p);
    }
    bool touching = true;
    for (bool untangled = false; !untangled;) {
      untangled = true;
      touching = false;
      for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
          if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
          int meet =
              fixture_segments_meet(points[i], points[i + 1], points[j], points[(j + 1) % n]);
          touching = touching || meet == 1;
          if (meet != 2) continue;
          std::reverse(points.begin() + i + 1, points.begin() + j + 1);
          untangled = false;
        }
      }
    }
    if (!touching) return fixture_signed_area2(points) > 0 ? fixture_reversed(points) : points;
  }
}

// A table-sized smooth outline with lobes (not convex) and two round holes.
inline OutlineFixture fixture_spline_table(int outer_points, int hole_points) {
  std::vector<Point2> control;
  for (int k = 0; k < 8; ++k) {
    double a = 2.0 * M_PI * k / 8;
    double r = (k % 2 == 0) ? 1.0 : 0.72;
    control.push_back({float(288 + 288 * r * std::cos(a)), float(525 + 525 * r * std::sin(a))});
  }
  OutlineFixture fixture;
  fixture_add_outline(fixture, fixture_reversed(fixture_closed_spline(control, outer_points)));
  fixture_add_outline(fixture, fixture_circle(288, 375, 60, hole_points));
  fixture_add_outline(fixture, fixture_circle(288, 700, 45, hole_points));
  return fixture;
}
