// Ball sphere and dome.
#include "table/scene/internal/scene_spheres.h"

#include <cmath>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_parts.h"

namespace {

constexpr float SCENE_PI = 3.14159265f;
constexpr int BALL_SEGMENTS = 16;  // round each ring; 15 rings between the poles
constexpr int DOME_SEGMENTS = 20;  // round each ring; 19 rings between the poles
constexpr uint32_t SCENE_BALL_BUFFER_FLAGS = 0x87;

// Ring vertices of a sphere of `rings` rings of `segments` points between the poles 0 (at -r)
// and 1 (at +r); ring i (1-based) at the polar angle i x pi / (rings + 1).
void scene_add_sphere_rings(MeshObject& mesh, float r, int rings, int segments) {
  mesh.vertices[0].position = {0, 0, -r};
  mesh.vertices[1].position = {0, 0, r};
  for (int i = 1; i <= rings; i++) {
    float theta = static_cast<float>(i) * SCENE_PI / static_cast<float>(rings + 1);
    for (int j = 0; j < segments; j++) {
      float phi = static_cast<float>(j) * 2 * SCENE_PI / static_cast<float>(segments);
      mesh.vertices[2 + segments * (i - 1) + j].position = {r * std::sin(theta) * std::cos(phi),
                                                            r * std::sin(theta) * std::sin(phi),
                                                            -r * std::cos(theta)};
    }
  }
}

}  // namespace

void scene_build_ball_sphere(float r) {
  MeshObject& mesh = scene_ball_mesh;
  const int rings = BALL_SEGMENTS - 1, n = BALL_SEGMENTS;
  scene_begin_mesh(mesh, 2 + rings * n, 2 * n * (rings - 1) + 2 * n);
  scene_add_sphere_rings(mesh, r, rings, n);
  int f = 0;
  for (int j = 1; j < rings; j++) {
    int s = 2 + n * (j - 1), m = s + n;
    for (int k = 0; k < n; k++) {
      int k1 = (k + 1) % n;
      scene_set_face(mesh.faces[f++], s + k1, s + k, m + k);
      scene_set_face(mesh.faces[f++], s + k1, m + k, m + k1);
    }
  }
  const int last = 2 + n * (rings - 1);
  for (int k = 0; k < n; k++) scene_set_face(mesh.faces[f++], 0, 2 + k, 2 + (k + 1) % n);
  for (int k = 0; k < n; k++) scene_set_face(mesh.faces[f++], 1, last + (k + 1) % n, last + k);
  for (int v = 0; v < mesh.vertex_count; v++) scene_set_rgba(mesh.vertices[v].colour, 1, 1, 1, 1);
  for (int i = 0; i < mesh.face_count; i++) {
    scene_set_rgba(mesh.faces[i].colour, 1, 1, 1, 1);
    mesh.faces[i].group = 0;
  }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
  // Every face is group 0: the buffer holds the whole sphere, one vertex per mesh vertex, with
  // colours and the vertices' texture coordinates, which the ball draw rewrites every frame.
  lib3d_rbuf_destroy(scene_ball_buffer);
  lib3d_rbuf_from_mesh(scene_ball_buffer, SCENE_BALL_BUFFER_FLAGS, mesh);
}

MeshObject& scene_build_dome(MeshObject& mesh, float radius) {
  const int rings = DOME_SEGMENTS - 1, n = DOME_SEGMENTS;
  scene_begin_mesh(mesh, 2 + rings * n, 2 * n * (rings - 1) + 2 * n);
  scene_add_sphere_rings(mesh, radius, rings, n);
  MeshVertex* v = mesh.vertices;
  v[0].uv0[0] = -1.5f;
  scene_set_rgba(v[0].colour, 0, 0, 0, 1);
  v[1].uv0[0] = 2.5f;
  scene_set_rgba(v[1].colour, 1, 1, 1, 1);
  for (int i = 1; i <= rings; i++) {
    float theta = static_cast<float>(i) * SCENE_PI / static_cast<float>(rings + 1);
    float u = 0.5f - std::cos(theta) / 2;  // 0 at the top, 1 at the bottom
    float shade = u * u * u;
    for (int j = 0; j < n; j++) {
      MeshVertex& vertex = v[2 + n * (i - 1) + j];
      vertex.uv0[0] = u;
      // The texture runs half-way round and back, so it meets itself without a seam.
      vertex.uv0[1] = static_cast<float>(j <= n / 2 ? j : n - j) / (n / 2);
      scene_set_rgba(vertex.colour, shade, shade, shade, 1);
    }
  }
  // Wound the other way from the ball's: the dome is seen from inside.
  int f = 0;
  for (int i = 1; i < rings; i++) {
    int s = 2 + n * (i - 1), m = s + n;
    for (int j = 0; j < n; j++) {
      int j1 = (j + 1) % n;
      scene_set_face(mesh.faces[f++], s + j1, m + j, s + j);
      scene_set_face(mesh.faces[f++], s + j1, m + j1, m + j);
    }
  }
  const int last = 2 + n * (rings - 1);
  for (int j = 0; j < n; j++) scene_set_face(mesh.faces[f++], 0, 2 + (j + 1) % n, 2 + j);
  for (int j = 0; j < n; j++) scene_set_face(mesh.faces[f++], 1, last + j, last + (j + 1) % n);
  for (int i = 0; i < mesh.face_count; i++) {
    scene_set_rgba(mesh.faces[i].colour, 1, 1, 1, 1);
    mesh.faces[i].group = 0;
  }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
  return mesh;
}
