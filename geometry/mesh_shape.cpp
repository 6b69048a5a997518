// Box, hexagonal prism and quad builders.
#include "geometry/geometry.h"

#include <cmath>

#include "geometry/internal/mesh.h"
#include "geometry/internal/mesh_normals.h"

namespace {

void mesh_set_face(MeshFace& face, int32_t a, int32_t b, int32_t c) {
  face.indices[0] = a;
  face.indices[1] = b;
  face.indices[2] = c;
  face.group = 0;
}

void mesh_set_corner_uv(MeshFace& face, int corner, float u, float v) {
  face.corner_uv[corner][0] = u;
  face.corner_uv[corner][1] = v;
}

void mesh_set_vertex(MeshVertex& vertex, float x, float y, float z, float u, float v) {
  vertex.position = {x, y, z};
  vertex.uv0[0] = u;
  vertex.uv0[1] = v;
}

// Runs after the builder has written every vertex and face, because the normals are worked out
// from those positions and indices.
void mesh_finish_shape(MeshObject& mesh) {
  mesh_set_name(mesh, "OBJ");
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
  mesh_reset_attributes(mesh);
}

}  // namespace

// The mesh must already have face slots at face_index and face_index + 1. Both triangles contain
// the diagonal k0 to k2, so those two corners get the same coordinates in each: (0, 0) and (1, 1).
void mesh_set_quad(MeshObject& mesh, int32_t face_index, int32_t k0, int32_t k1, int32_t k2,
                   int32_t k3) {
  MeshFace& first = mesh.faces[face_index];
  MeshFace& second = mesh.faces[face_index + 1];
  mesh_set_face(first, k0, k1, k2);
  mesh_set_face(second, k0, k2, k3);
  mesh_set_corner_uv(first, 0, 0.0f, 0.0f);
  mesh_set_corner_uv(first, 1, 1.0f, 0.0f);
  mesh_set_corner_uv(first, 2, 1.0f, 1.0f);
  mesh_set_corner_uv(second, 0, 0.0f, 0.0f);
  mesh_set_corner_uv(second, 1, 1.0f, 1.0f);
  mesh_set_corner_uv(second, 2, 0.0f, 1.0f);
}

void mesh_make_box(MeshObject& mesh, float sx, float sy, float sz) {
  float a = sx / 2.0f, b = sy / 2.0f, c = sz / 2.0f;
  mesh_allocate(mesh, 8, 12);
  MeshVertex* v = mesh.vertices;
  mesh_set_vertex(v[0], -a, b, c, 0, 0);
  mesh_set_vertex(v[1], a, b, c, 1, 0);
  mesh_set_vertex(v[2], a, -b, c, 1, 1);
  mesh_set_vertex(v[3], -a, -b, c, 0, 1);
  mesh_set_vertex(v[4], -a, b, -c, 0, 0);
  mesh_set_vertex(v[5], a, b, -c, 1, 0);
  mesh_set_vertex(v[6], a, -b, -c, 1, 1);
  mesh_set_vertex(v[7], -a, -b, -c, 0, 1);
  // Corners 0 to 3 lie at +c and 4 to 7 directly behind them at -c. Every quad is ordered so that,
  // for positive sizes, the cross product of its first two edges points into the box: for 0, 1, 2
  // that is +x times -y, giving -z on the +z side. A reordered entry would face the other way from
  // its neighbours.
  const int32_t quads[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4},
                               {1, 0, 4, 5}, {2, 1, 5, 6}, {4, 7, 6, 5}};
  for (int q = 0; q < 6; ++q) {
    mesh_set_quad(mesh, 2 * q, quads[q][0], quads[q][1], quads[q][2], quads[q][3]);
  }
  mesh_finish_shape(mesh);
}

void mesh_make_hex_prism(MeshObject& mesh, float height, float radius) {
  float h = height / 2.0f;
  mesh_allocate(mesh, 30, 24);
  MeshVertex* v = mesh.vertices;
  mesh_set_vertex(v[0], 0, 0, h, 0.5f, 0.5f);
  mesh_set_vertex(v[1], 0, 0, -h, 0.5f, 0.5f);
  // Seven columns serve six sides: column 6 returns to the position of column 0 but carries side_u
  // 1 instead of 0, so the last side runs from 5/6 to 1. Caps and sides have separate vertices,
  // which keeps their index-based normals from mixing at the rim.
  for (int e = 0; e <= 6; ++e) {
    float angle = static_cast<float>(e) * 6.2831855f / 6.0f;
    float ce = static_cast<float>(std::cos(static_cast<double>(angle)));
    float se = static_cast<float>(std::sin(static_cast<double>(angle)));
    float x = radius * ce, y = radius * se;
    float cap_u = 0.5f * ce + 0.5f, cap_v = 0.5f * se + 0.5f;
    float side_u = static_cast<float>(e) / 6.0f;
    mesh_set_vertex(v[2 + e], x, y, h, cap_u, cap_v);
    mesh_set_vertex(v[9 + e], x, y, h, side_u, 0.0f);
    mesh_set_vertex(v[16 + e], x, y, -h, side_u, 1.0f);
    mesh_set_vertex(v[23 + e], x, y, -h, cap_u, cap_v);
  }
  for (int k = 0; k < 6; ++k) {
    int next = (k + 1) % 6;
    // The caps wrap to column 0, so k = 5 gives (0, 2, 7). The two caps run in opposite directions
    // because they face opposite ways.
    mesh_set_face(mesh.faces[k], 0, 2 + next, 2 + k);
    mesh_set_face(mesh.faces[6 + k], 1, 23 + k, 23 + next);
  }
  // Sides follow the 12 cap faces: j = 17 fills faces 12 and 13 from vertices 9, 10, 17, 16, and j
  // = 22 fills 22 and 23.
  for (int32_t j = 17; j <= 22; ++j) mesh_set_quad(mesh, 2 * j - 22, j - 8, j - 7, j, j - 1);
  mesh_finish_shape(mesh);
}
