// Walls, ramp surfaces, raised areas and chrome rails, built over the evaluated spline.
#include "table/data/internal/surfaces.h"

#include <algorithm>
#include <cmath>

#include "table/data/internal/build.h"
#include "table/data/internal/spline.h"

// The outline's points as mesh vertices, for the simplification and the ear clipping.
extern MeshVertex table_outline_vertices[TABLE_OUTLINE_CAPACITY];

namespace {

constexpr float TABLE_PI = 3.1415927f;

void table_triangulate_polygon_points();

// What every surface builder starts with: the outline, its triangles and where its vertices
// begin.
struct SurfaceStart {
  int count;  // spline points
  int vertex_base;
};

SurfaceStart table_begin_surface(LayoutShape& shape) {
  table_eval_spline(shape);
  table_triangulate_polygon_points();
  return {table_spline_point_count, table_build_vertex_count};
}

int table_add_ring(float z) {
  int first = table_build_vertex_count;
  for (int i = 0; i < table_spline_point_count; i++) {
    table_add_vertex(table_spline_points[i].x - TABLE_SCENE_X_OFFSET, table_spline_points[i].y, z);
  }
  return first;
}

int table_add_position_texcoords() {
  int first = table_build_texcoord_count;
  for (int i = 0; i < table_spline_point_count; i++) {
    table_add_position_texcoord(table_spline_points[i].x, table_spline_points[i].y);
  }
  return first;
}

// The top cap over a ring, faces (a, c, b) of each triangle (a, b, c).
void table_add_cap(int ring, int texcoords) {
  for (int t = 0; t < table_outline_triangle_count; t++) {
    const int32_t* corner = table_outline_triangles[t].indices;
    table_add_face(ring + corner[0], ring + corner[2], ring + corner[1], texcoords + corner[0],
                   texcoords + corner[2], texcoords + corner[1]);
  }
}

// Unit normal across the outline at point i: the mean of the two edge directions turned.
void table_point_normal(int i, float* nx, float* ny) {
  int n = table_spline_point_count;
  const SplinePoint& previous = table_spline_points[(i + n - 1) % n];
  const SplinePoint& current = table_spline_points[i];
  const SplinePoint& next = table_spline_points[(i + 1) % n];
  auto unit = [](float x, float y, float* ux, float* uy) {
    float l = std::sqrt(x * x + y * y);
    *ux = l > 0 ? x / l : 0;
    *uy = l > 0 ? y / l : 0;
  };
  float ax, ay, bx, by, tx, ty;
  unit(current.x - previous.x, current.y - previous.y, &ax, &ay);
  unit(next.x - current.x, next.y - current.y, &bx, &by);
  unit((ax + bx) * 0.5f, (ay + by) * 0.5f, &tx, &ty);
  *nx = ty;
  *ny = -tx;
}

// A tube of `sides` vertices a point around the outline, at angles m x pi / (sides / 2) for the
// even m; radius r across the outline and s in height, about height z0. All faces take the one
// texture coordinate given: chrome is mapped by its normals.
void table_add_tube(int sides, float r, float s, float z0, int texcoord) {
  int n = table_spline_point_count;
  int first = table_build_vertex_count;
  for (int i = 0; i < n; i++) {
    float nx, ny;
    table_point_normal(i, &nx, &ny);
    for (int m = 0; m < sides; m++) {
      float angle = 2 * m * TABLE_PI / sides;
      float across = r * std::cos(angle);
      table_add_vertex(table_spline_points[i].x - TABLE_SCENE_X_OFFSET + across * nx,
                       table_spline_points[i].y + across * ny, z0 + s * std::sin(angle));
    }
  }
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    for (int m = 0; m < sides; m++) {
      int m2 = (m + 1) % sides;
      int ti = first + sides * i, tj = first + sides * j;
      table_add_face(tj + m, tj + m2, ti + m2, texcoord, texcoord, texcoord);
      table_add_face(tj + m, ti + m2, ti + m, texcoord, texcoord, texcoord);
    }
  }
}

// Sides between two rings, every corner on one texture coordinate.
void table_add_sides(int top, int bottom, int texcoord) {
  int n = table_spline_point_count;
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    table_add_face(top + i, top + j, bottom + j, texcoord, texcoord, texcoord);
    table_add_face(top + i, bottom + j, bottom + i, texcoord, texcoord, texcoord);
  }
}

// The band of a style-2 wall, faced on both sides.
void table_add_double_band(int a, int b, int texcoord) {
  int n = table_spline_point_count;
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    table_add_face(a + i, a + j, b + j, texcoord, texcoord, texcoord);
    table_add_face(a + i, b + j, b + i, texcoord, texcoord, texcoord);
    table_add_face(b + i, b + j, a + j, texcoord, texcoord, texcoord);
    table_add_face(b + i, a + j, a + i, texcoord, texcoord, texcoord);
  }
}

// Height of a ramp or raised-area point: k x H, coming down toward 0 within R of a marked point.
float table_softened_height(const LayoutShape& shape, int i) {
  const SplinePoint& point = table_spline_points[i];
  float s = table_edge_softness(shape, static_cast<int>(point.index), point.x, point.y);
  float height = table_height_factor * table_wall_height;
  return s > -0.5f ? s * height : height;
}

void table_triangulate_polygon_points() {
  table_outline_count = std::min(table_spline_point_count, TABLE_OUTLINE_CAPACITY);
  for (int i = 0; i < table_outline_count; i++) {
    table_outline[i] = {table_spline_points[i].x, table_spline_points[i].y, 0.0f};
  }
  table_triangulate_polygon({0.0f, 0.0f, -1.0f});
}

}  // namespace

void table_triangulate_polygon(Vector3 normal) {
  MeshVertex* vertices = table_outline_vertices;
  IntList outline;
  for (int i = 0; i < table_outline_count; i++) {
    vertices[i] = MeshVertex{};
    vertices[i].position = table_outline[i];
    list_append_int(outline, i);
  }
  tri_simplify_outline(outline, vertices);
  table_outline_triangle_count = 0;
  // A simplified outline of m points clips into at most m - 2 triangles, within the capacity.
  tri_clip_ears_simple(vertices, outline, normal, table_outline_triangles,
                       table_outline_triangle_count);
  list_destroy_int_list(outline);
}

void table_build_wall(LayoutShape& shape) {
  table_begin_surface(shape);
  float h = table_wall_height;
  int top = table_add_ring(h);
  int bottom = table_add_ring(0.0f);
  int quarter = 0, three_quarter = 0;
  if (table_wall_style == 2) {
    quarter = table_add_ring(h * 0.25f);
    three_quarter = table_add_ring(h * 0.75f);
  }
  int side_texcoord = table_add_texcoord(0.0f, 0.0f);
  int positions = table_add_position_texcoords();
  table_add_cap(top, positions);
  switch (table_wall_style) {
    case 1: table_add_sides(top, bottom, side_texcoord); break;
    case 3:
      table_add_sides(top, bottom, side_texcoord);
      table_build_group = TABLE_GROUP_CHROME;
      table_add_tube(3, 12.0f * 0.25f, 12.0f, -12.0f, side_texcoord);
      break;
    case 2:
      table_build_group = TABLE_GROUP_BAND;
      table_add_double_band(quarter, three_quarter, side_texcoord);
      break;
    case 0:
      table_build_group = TABLE_GROUP_CHROME;
      table_add_tube(3, 3.5f, 3.5f, h / 3.0f, side_texcoord);
      table_add_tube(3, 3.5f, 3.5f, 2.0f * h / 3.0f, side_texcoord);
      break;
  }
}

void table_build_ramp_surface(LayoutShape& shape) {
  SurfaceStart start = table_begin_surface(shape);
  for (int i = 0; i < start.count; i++) {
    table_add_vertex(table_spline_points[i].x - TABLE_SCENE_X_OFFSET, table_spline_points[i].y,
                     table_softened_height(shape, i));
  }
  int positions = table_add_position_texcoords();
  table_add_cap(start.vertex_base, positions);
}

void table_build_raised_area(LayoutShape& shape) {
  SurfaceStart start = table_begin_surface(shape);
  int n = start.count;
  float lift = 0.5f * table_wall_height;
  for (int ring = 0; ring < 2; ring++) {
    for (int i = 0; i < n; i++) {
      table_add_vertex(table_spline_points[i].x - TABLE_SCENE_X_OFFSET, table_spline_points[i].y,
                       table_softened_height(shape, i) + (ring == 0 ? lift : 0.0f));
    }
  }
  int top = start.vertex_base, lower = start.vertex_base + n;
  int t = table_add_position_texcoords();
  table_add_cap(top, t);
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    table_add_face(top + i, top + j, lower + j, t + i, t + j, t + j);
    table_add_face(top + i, lower + j, lower + i, t + i, t + j, t + i);
  }
}

void table_build_border_strip(LayoutShape& shape) {
  table_eval_spline(shape);
  table_build_group = TABLE_GROUP_CHROME;
  int texcoord = std::max(table_build_texcoord_count - 1, 0);
  table_add_tube(5, 2.25f, 4.5f, 0.5f * table_wall_height, texcoord);
}
