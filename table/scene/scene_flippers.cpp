// Flipper bodies and the flipper shadow polygon.
#include "table/scene/internal/scene_flippers.h"

#include <cmath>
#include <utility>

#include "geometry/geometry.h"
#include "table/scene/internal/scene_parts.h"

// Outline around the hinge at the origin, tip toward +x. The points run in order from one tip
// corner to the other and the last joins the first; face winding and the shadow's light test both
// depend on that order.
const float scene_flipper_profile[SCENE_FLIPPER_PROFILE_POINTS][2] = {
    {8.5f, 0.5f},   {7.0f, 1.3f},   {0.0f, 2.5f},  {-0.5f, 2.1f}, {-1.2f, 0.8f},
    {-1.2f, -0.8f}, {-0.5f, -2.1f}, {0.0f, -2.5f}, {7.0f, -1.3f}, {8.5f, -0.5f}};

namespace {

constexpr int P = SCENE_FLIPPER_PROFILE_POINTS;
constexpr int SCENE_FLIPPER_RINGS = 7;
// 10 points * 4 bands * 2 triangles; the cap's faces start at this index.
constexpr int SCENE_FLIPPER_BAND_FACES = 80;
// The 80 band faces plus the 8 triangles of the cap.
constexpr int SCENE_FLIPPER_FACES = 88;

// Height and widening of each ring: the blade from -35 to -25, the rubber band widened from
// -25 to -10, the blade again to 0, and the top cap at -35.
const float scene_ring_z[SCENE_FLIPPER_RINGS] = {-35, -25, -25, -10, -10, 0, -35};
// Rings 1 and 2 share a height but not a width, so the band between them is a flat ledge. The last
// ring repeats the first one's outline so that the cap can have its own texture coordinates.
const float scene_ring_sx[SCENE_FLIPPER_RINGS] = {1, 1, 1.03f, 1.03f, 1, 1, 1};
const float scene_ring_sy[SCENE_FLIPPER_RINGS] = {1, 1, 1.1f, 1.1f, 1, 1, 1};
// The bands between rings: no band joins rings 3 and 4, the underside of the rubber stays open.
const int scene_band_first_ring[4] = {0, 1, 2, 4};
// Compared with a band's first ring, not with its index in the list.
constexpr int SCENE_RUBBER_BAND = 2;

// Length along the profile from point 0 to each point, and the closed outline's length.
void scene_profile_lengths(float* along, float* total) {
  float length = 0;
  for (int p = 0; p < P; p++) {
    along[p] = length;
    // The wrap adds the closing edge to the total only: along[1] is about 1.7, and the last edge,
    // from point 9 back to point 0, adds 1.
    int n = (p + 1) % P;
    length += std::hypot(scene_flipper_profile[n][0] - scene_flipper_profile[p][0],
                         scene_flipper_profile[n][1] - scene_flipper_profile[p][1]);
  }
  *total = length;
}

// Negating x turns a triangle's winding round; swapping two corners turns it back, so mirrored
// faces still face outward.
void scene_set_flipper_face(MeshFace& face, int a, int b, int c, bool mirrored) {
  if (mirrored) std::swap(b, c);
  scene_set_face(face, a, b, c);
}

// Lays out 7 rings of 10 vertices, point p of a ring at P * ring + p, then joins rings by index.
// The scales a and b stretch length and width but not the texture coordinates, which come from the
// unscaled profile.
MeshObject& scene_build_flipper(MeshObject& mesh, float a, float b, bool mirrored) {
  scene_begin_mesh(mesh, SCENE_FLIPPER_RINGS * P, SCENE_FLIPPER_FACES);
  float along[P], total;
  scene_profile_lengths(along, &total);
  float side = mirrored ? -1.0f : 1.0f;
  for (int ring = 0; ring < SCENE_FLIPPER_RINGS; ring++) {
    for (int p = 0; p < P; p++) {
      MeshVertex& vertex = mesh.vertices[P * ring + p];
      float x = scene_flipper_profile[p][0], y = scene_flipper_profile[p][1];
      vertex.position = {side * x * a * scene_ring_sx[ring], y * b * scene_ring_sy[ring],
                         scene_ring_z[ring]};
      if (ring < SCENE_FLIPPER_RINGS - 1) {
        vertex.uv0[0] = 1 - along[p] / total;
        // Height -35 gives 185 / 256 and height 0 gives 255 / 256.
        vertex.uv0[1] = (2 * scene_ring_z[ring] + 255) / 256;
      } else {
        // Shifts the outline to start at 0: x from -1.2 to 8.5 becomes 0 to about 0.95, y from
        // -2.5 to 2.5 becomes 0 to about 0.49.
        vertex.uv0[0] = (x + 1.2f) * 25 / 256;
        vertex.uv0[1] = (y + 2.5f) * 25 / 256;
      }
    }
  }
  int f = 0;
  for (int p = 0; p < P; p++) {
    int n = (p + 1) % P;
    for (int band = 0; band < 4; band++) {
      // A band joins its first ring to the next one by index, each quad split along the diagonal
      // from n + r to p + r + P.
      int r = P * scene_band_first_ring[band];
      bool rubber = scene_band_first_ring[band] == SCENE_RUBBER_BAND;
      for (int half = 0; half < 2; half++) {
        MeshFace& face = mesh.faces[f++];
        if (half == 0) {
          scene_set_flipper_face(face, n + r, p + r, p + r + P, mirrored);
        } else {
          scene_set_flipper_face(face, n + r, p + r + P, n + r + P, mirrored);
        }
        scene_set_rgba(face.colour, 1, rubber ? 0 : 1, rubber ? 0 : 1, 1);
      }
    }
  }
  const int cap = P * (SCENE_FLIPPER_RINGS - 1);
  // A fan from the cap's first vertex, 60: the triangles run from (60, 61, 62) to (60, 68, 69). It
  // covers the cap because the outline is convex.
  for (int j = 1; j <= 8; j++) {
    MeshFace& face = mesh.faces[SCENE_FLIPPER_BAND_FACES + j - 1];
    scene_set_flipper_face(face, cap, cap + j, cap + j + 1, mirrored);
    scene_set_rgba(face.colour, 1, 1, 1, 1);
  }
  for (int i = 0; i < mesh.face_count; i++) mesh.faces[i].group = SCENE_FLIPPER_GROUP;
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
  return mesh;
}

}  // namespace

MeshObject& scene_build_left_flipper(MeshObject& mesh, float a, float b) {
  return scene_build_flipper(mesh, a, b, false);
}

MeshObject& scene_build_right_flipper(MeshObject& mesh, float a, float b) {
  return scene_build_flipper(mesh, a, b, true);
}

// Can be called again: the mesh object is kept and only its contents are rebuilt. The shadow's
// alpha is read here, so a later change to it shows only after another build.
void scene_build_flipper_shadow(float a, float b) {
  if (!scene_flipper_shadow_mesh) {
    scene_flipper_shadow_mesh = new MeshObject{};
    mesh_construct(*scene_flipper_shadow_mesh);
  }
  MeshObject& mesh = *scene_flipper_shadow_mesh;
  scene_begin_mesh(mesh, P, 8);
  const float alpha = scene_flipper_shadow_alpha;
  for (int p = 0; p < P; p++) {
    MeshVertex& vertex = mesh.vertices[p];
    vertex.transformed_position = {-scene_flipper_profile[p][0] * a,
                                   scene_flipper_profile[p][1] * b, 0};
    scene_set_rgba(vertex.colour, 0, 0, 0, alpha);
  }
  for (int j = 1; j <= 8; j++) {
    // The corners run j + 1 before j because the negated x above reverses the outline.
    scene_set_face(mesh.faces[j - 1], 0, j + 1, j);
    scene_set_rgba(mesh.faces[j - 1].colour, 0, 0, 0, alpha);
  }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
}

void scene_free_flipper_shadow() {
  if (!scene_flipper_shadow_mesh) return;
  mesh_destroy(*scene_flipper_shadow_mesh);
  delete scene_flipper_shadow_mesh;
  // With the pointer null, a second call does nothing, the shadow draw skips and the next build
  // starts afresh.
  scene_flipper_shadow_mesh = nullptr;
}
