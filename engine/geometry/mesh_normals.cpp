// Normal computation, plain and welded; both read base positions only.
#include "engine/geometry/mesh_normals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float MIN_EDGE_LENGTH = 0.00001f;
constexpr float WELD_DISTANCE = 0.00001f;
constexpr float PARALLEL_EDGES = 0.99999f;

// Unit normal of (P2 - P0) x (P1 - P0), taken at the first corner whose two edges are long
// enough and not parallel; (0, 0, 0) when no corner qualifies.
Vector3 mesh_plain_face_normal(const MeshObject& mesh, const MeshFace& face) {
  for (int c = 0; c < 3; ++c) {
    const Vector3& p = mesh.vertices[face.indices[c]].position;
    Vector3 e1 = vec_minus(mesh.vertices[face.indices[(c + 1) % 3]].position, p);
    Vector3 e2 = vec_minus(mesh.vertices[face.indices[(c + 2) % 3]].position, p);
    if (!(vec_length(e1) > MIN_EDGE_LENGTH) || !(vec_length(e2) > MIN_EDGE_LENGTH)) continue;
    vec_normalize(e1);
    vec_normalize(e2);
    if (!(std::fabs(vec_dot3(e1, e2)) < PARALLEL_EDGES)) continue;
    Vector3 n = vec_cross(e2, e1);  // the same direction at every qualifying corner
    vec_normalize(n);
    return n;
  }
  return {0.0f, 0.0f, 0.0f};
}

void mesh_clear_vertex_normals(MeshObject& mesh) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    mesh.vertices[v].mark = 0;
    mesh.vertices[v].normal = {0.0f, 0.0f, 0.0f};
  }
}

void mesh_normalize_vertex_normals(MeshObject& mesh) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) vec_normalize(mesh.vertices[v].normal);
}

void vec_accumulate(Vector3& sum, const Vector3& v) {
  sum.x += v.x;
  sum.y += v.y;
  sum.z += v.z;
}

float vec_distance(const Vector3& a, const Vector3& b) { return vec_length(vec_minus(a, b)); }

}  // namespace

bool mesh_add_face_normal(MeshFace& face, MeshObject& mesh) {
  Vector3 n = mesh_plain_face_normal(mesh, face);
  face.normal = n;
  for (int k = 0; k < 3; ++k) vec_accumulate(mesh.vertices[face.indices[k]].normal, n);
  return n.x != 0.0f || n.y != 0.0f || n.z != 0.0f;
}

void mesh_compute_normals(MeshObject& mesh) {
  mesh_clear_vertex_normals(mesh);
  for (int32_t f = 0; f < mesh.face_count; ++f) mesh_add_face_normal(mesh.faces[f], mesh);
  mesh_normalize_vertex_normals(mesh);
}

void mesh_add_face_normal_welded(MeshObject& mesh, MeshFace& face) {
  const Vector3& p0 = mesh.vertices[face.indices[0]].position;
  const Vector3& p1 = mesh.vertices[face.indices[1]].position;
  const Vector3& p2 = mesh.vertices[face.indices[2]].position;
  Vector3 n = vec_cross(vec_minus(p2, p0), vec_minus(p1, p0));
  vec_normalize(n);
  face.normal = n;
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    MeshVertex& vertex = mesh.vertices[v];
    if (vertex.weld_flag == 0) continue;
    if (vec_distance(vertex.position, p0) < WELD_DISTANCE ||
        vec_distance(vertex.position, p1) < WELD_DISTANCE ||
        vec_distance(vertex.position, p2) < WELD_DISTANCE) {
      vec_accumulate(vertex.normal, n);
      ++vertex.mark;
    }
  }
}

namespace {

// The vertices sorted by a grid of cells twice the weld distance wide: everything within the weld
// distance of a point lies in the point's cell or a neighbouring one, even after the division's
// rounding. Faces then test only those vertices instead of every vertex, and each vertex still
// receives its face normals in face order, so the sums come out bit for bit as a full scan's.
struct WeldCell {
  int64_t x, y, z;
  bool operator<(const WeldCell& o) const {
    return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z;
  }
};

struct WeldEntry {
  WeldCell cell;
  int32_t vertex;
};

// Far coordinates share the outermost cells; the exact distance test still decides.
int64_t weld_cell_coordinate(float value) {
  constexpr double CELL = 2.0 * double(WELD_DISTANCE), LIMIT = 1e15;
  return static_cast<int64_t>(std::clamp(std::floor(double(value) / CELL), -LIMIT, LIMIT));
}

bool weld_cell_of(const Vector3& p, WeldCell* cell) {
  // Nothing lies within the weld distance of a point that is not finite, nor of such a point.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  *cell = {weld_cell_coordinate(p.x), weld_cell_coordinate(p.y), weld_cell_coordinate(p.z)};
  return true;
}

std::vector<WeldEntry> weld_grid(const MeshObject& mesh) {
  std::vector<WeldEntry> grid;
  grid.reserve(static_cast<size_t>(mesh.vertex_count));
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    WeldCell cell;
    if (mesh.vertices[v].weld_flag != 0 && weld_cell_of(mesh.vertices[v].position, &cell))
      grid.push_back({cell, v});
  }
  std::sort(grid.begin(), grid.end(), [](const WeldEntry& a, const WeldEntry& b) {
    return a.cell < b.cell || (!(b.cell < a.cell) && a.vertex < b.vertex);
  });
  return grid;
}

// Calls visit(v) for every grid vertex in the cells around p.
template <typename Visit>
void weld_visit_near(const std::vector<WeldEntry>& grid, const Vector3& p, Visit visit) {
  WeldCell centre;
  if (!weld_cell_of(p, &centre)) return;
  const auto before = [](const WeldEntry& e, const WeldCell& c) { return e.cell < c; };
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        const WeldCell cell = {centre.x + dx, centre.y + dy, centre.z + dz};
        for (auto e = std::lower_bound(grid.begin(), grid.end(), cell, before);
             e != grid.end() && !(cell < e->cell); ++e)
          visit(e->vertex);
      }
}

}  // namespace

void mesh_compute_normals_welded(MeshObject& mesh) {
  mesh_clear_vertex_normals(mesh);
  for (int32_t v = 0; v < mesh.vertex_count; ++v) mesh.vertices[v].weld_flag = 1;
  const std::vector<WeldEntry> grid = weld_grid(mesh);
  std::vector<int32_t> added_by(static_cast<size_t>(std::max(mesh.vertex_count, 0)), -1);
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    const Vector3& p0 = mesh.vertices[face.indices[0]].position;
    const Vector3& p1 = mesh.vertices[face.indices[1]].position;
    const Vector3& p2 = mesh.vertices[face.indices[2]].position;
    Vector3 n = vec_cross(vec_minus(p2, p0), vec_minus(p1, p0));
    vec_normalize(n);
    face.normal = n;
    const auto add = [&](int32_t v) {
      if (added_by[v] == f) return;
      MeshVertex& vertex = mesh.vertices[v];
      if (vec_distance(vertex.position, p0) < WELD_DISTANCE ||
          vec_distance(vertex.position, p1) < WELD_DISTANCE ||
          vec_distance(vertex.position, p2) < WELD_DISTANCE) {
        added_by[v] = f;
        vec_accumulate(vertex.normal, n);
        ++vertex.mark;
      }
    };
    for (const Vector3* corner : {&p0, &p1, &p2}) weld_visit_near(grid, *corner, add);
  }
  mesh_normalize_vertex_normals(mesh);
}
