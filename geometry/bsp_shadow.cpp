// Shadow volumes of receiver triangles: building, plane collection, caster splitting, the centre
// test and release.
#include "geometry/geometry.h"

#include <cmath>

#include "geometry/internal/list.h"
#include "geometry/internal/vector.h"

namespace {

constexpr float SAME_NORMAL = 0.99999f;
constexpr float SAME_D = 0.00001f;
constexpr float ON_PLANE = 0.00001f;
// A cut closer than this to both ends of the edges it crosses leaves the triangle whole.
constexpr float GRAZE = 0.01f;
// A cut this close to an edge's end reuses the end vertex.
constexpr float NEAR_END = 0.001f;
constexpr float THIRD = 0.33333334f;

ShadowBspNode* new_node(int32_t kind) {
  return new ShadowBspNode{nullptr, nullptr, {0.0f, 0.0f, 0.0f, 0.0f}, kind};
}

// The plane through the light and the edge from `a` to `b`, facing away from the triangle.
ShadowBspNode* edge_plane(const Vector3& a, const Vector3& b, const Vector3& light) {
  Vector3 n = vec_cross(vec_minus(b, light), vec_minus(a, light));
  vec_normalize(n);
  ShadowBspNode* node = new_node(SHADOW_BSP_SPLIT);
  node->plane = {n.x, n.y, n.z, -vec_dot3(n, light)};
  node->front = new_node(SHADOW_BSP_OUTSIDE);
  return node;
}

float plane_value(const PlaneEquation& p, const Vector3& v) {
  return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

bool same_plane(const PlaneEquation& p, const float* q) {
  const float dot = p.a * q[0] + p.b * q[1] + p.c * q[2];
  if (dot > SAME_NORMAL) return std::fabs(p.d - q[3]) < SAME_D;
  if (dot < -SAME_NORMAL) return std::fabs(p.d + q[3]) < SAME_D;
  return false;
}

Vector3 centre_of(const ShadowTriangle& t) {
  const Vector3& a = t.corners[0]->transformed_position;
  const Vector3& b = t.corners[1]->transformed_position;
  const Vector3& c = t.corners[2]->transformed_position;
  return {(a.x + b.x + c.x) * THIRD, (a.y + b.y + c.y) * THIRD, (a.z + b.z + c.z) * THIRD};
}

// The point at `t` from x to y: x or y themselves near the ends, else a new work vertex. -1 when
// the work vertex array is full.
int32_t cut_point(ShadowWorkspace& w, int32_t x, int32_t y, float t) {
  if (t < NEAR_END) return x;
  if (t > 1.0f - NEAR_END) return y;
  if (w.work_vertex_count >= w.work_vertex_capacity) {
    w.limit_reached = true;
    return -1;
  }
  const MeshVertex& from = w.work_vertices[x];
  const MeshVertex& to = w.work_vertices[y];
  const float s = 1.0f - t;
  MeshVertex& made = w.work_vertices[w.work_vertex_count];
  made = MeshVertex{};
  made.position = {s * from.position.x + t * to.position.x, s * from.position.y + t * to.position.y,
                   s * from.position.z + t * to.position.z};
  made.transformed_position = {s * from.transformed_position.x + t * to.transformed_position.x,
                               s * from.transformed_position.y + t * to.transformed_position.y,
                               s * from.transformed_position.z + t * to.transformed_position.z};
  made.mark = 0;
  return w.work_vertex_count++;
}

void set_triangle(ShadowWorkspace& w, ShadowTriangle& t, int32_t a, int32_t b, int32_t c) {
  t.vertices[0] = a;
  t.vertices[1] = b;
  t.vertices[2] = c;
  t.inside = 0;
  for (int k = 0; k < 3; ++k) t.corners[k] = &w.work_vertices[t.vertices[k]];
}

// Cuts triangle `i` by the plane whose values the work vertices hold; the two extra pieces go
// to the end of the array. Returns the new count.
int32_t split_one(ShadowWorkspace& w, ShadowTriangle* triangles, int32_t i, int32_t count,
                  float epsilon) {
  ShadowTriangle& tri = triangles[i];
  float value[3];
  bool above[3];
  int above_count = 0;
  for (int k = 0; k < 3; ++k) {
    value[k] = w.work_vertices[tri.vertices[k]].work_value;
    above[k] = value[k] > epsilon;
    above_count += above[k];
  }
  if (above_count == 0 || above_count == 3) return count;
  // The lone vertex is the one on its own side of the count; a vertex lying exactly at the
  // tolerance is thereby always given a side.
  const bool lone_above = above_count == 1;
  int lone = 0;
  while (above[lone] != lone_above) ++lone;
  const int32_t x = tri.vertices[lone];
  const int32_t y = tri.vertices[(lone + 1) % 3];
  const int32_t z = tri.vertices[(lone + 2) % 3];
  const float vx = value[lone], vy = value[(lone + 1) % 3], vz = value[(lone + 2) % 3];
  const float t1 = -vx / (vy - vx);
  const float t2 = -vx / (vz - vx);
  if ((t1 < GRAZE && t2 < GRAZE) || (1.0f - t1 < GRAZE && 1.0f - t2 < GRAZE)) return count;
  if (count + 2 > w.work_triangle_capacity) {
    w.limit_reached = true;
    return count;
  }
  const int32_t d = cut_point(w, x, y, t1);
  if (d < 0) return count;
  const int32_t e = cut_point(w, x, z, t2);
  if (e < 0) return count;
  set_triangle(w, triangles[count], e, d, y);
  set_triangle(w, triangles[count + 1], e, y, z);
  set_triangle(w, tri, x, d, e);
  return count + 2;
}

}  // namespace

void lib3d_init_shadow_workspace(ShadowWorkspace& workspace) {
  workspace.root = nullptr;
  workspace.work_vertex_count = 0;
  workspace.work_vertices = nullptr;
  list_init(workspace.planes);
  workspace.work_vertex_capacity = 0;
  workspace.work_triangle_capacity = 0;
  workspace.limit_reached = false;
}

void bsp_build_triangle_volume(ShadowBspNode** root, const MeshObject& receiver, int32_t face,
                               float lx, float ly, float lz) {
  *root = nullptr;
  if (face < 0 || face >= receiver.face_count) return;
  Vector3 c[3];
  for (int k = 0; k < 3; ++k) {
    const int32_t index = receiver.faces[face].indices[k];
    if (index < 0 || index >= receiver.vertex_count) return;
    c[k] = receiver.vertices[index].transformed_position;
  }
  const Vector3 light = {lx, ly, lz};
  ShadowBspNode* first = edge_plane(c[0], c[1], light);
  ShadowBspNode* second = edge_plane(c[1], c[2], light);
  ShadowBspNode* third = edge_plane(c[2], c[0], light);
  first->back = second;
  second->back = third;
  third->back = new_node(SHADOW_BSP_INSIDE);
  *root = first;
}

void bsp_collect_planes(ShadowWorkspace& workspace, const ShadowBspNode* node) {
  if (!node || node->kind != SHADOW_BSP_SPLIT) return;
  bool known = false;
  for (QuadNode* q = workspace.planes.head; q && !known; q = q->next)
    known = same_plane(node->plane, q->plane);
  if (!known) {
    PlaneEquation p = node->plane;
    vec_normalize_plane(p);
    list_append_quad(workspace.planes, p.a, p.b, p.c, p.d);
  }
  bsp_collect_planes(workspace, node->front);
  bsp_collect_planes(workspace, node->back);
}

int32_t bsp_split_triangles(ShadowWorkspace& workspace, int32_t plane, ShadowTriangle* triangles,
                            int32_t count, float tolerance_sign) {
  if (plane < 0 || plane >= workspace.planes.count) return count;
  const QuadNode* q = list_quad_at(plane, workspace.planes);
  const PlaneEquation p = {q->plane[0], q->plane[1], q->plane[2], q->plane[3]};
  for (int32_t v = 0; v < workspace.work_vertex_count; ++v) {
    MeshVertex& vertex = workspace.work_vertices[v];
    vertex.work_value = plane_value(p, vertex.transformed_position);
  }
  const float epsilon = tolerance_sign * ON_PLANE;
  // Pieces made at this level are left to the next planes.
  const int32_t present = count;
  for (int32_t i = 0; i < present; ++i) count = split_one(workspace, triangles, i, count, epsilon);
  return bsp_split_triangles(workspace, plane + 1, triangles, count, tolerance_sign);
}

bool bsp_triangle_in_volume(const ShadowBspNode* node, const ShadowTriangle& triangle) {
  const Vector3 centre = centre_of(triangle);
  while (node && node->kind == SHADOW_BSP_SPLIT)
    node = plane_value(node->plane, centre) > 0.0f ? node->front : node->back;
  return node && node->kind == SHADOW_BSP_INSIDE;
}

void bsp_free_shadow_tree(ShadowBspNode* node) {
  if (!node) return;
  if (node->kind == SHADOW_BSP_SPLIT) {
    bsp_free_shadow_tree(node->front);
    bsp_free_shadow_tree(node->back);
  }
  delete node;
}
