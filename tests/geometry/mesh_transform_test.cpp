// Placing meshes: the placement baked as rotation then position, the world transform written to
// the transformed fields only, and the centres and radius.
#include "geometry/internal/mesh_transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that placements and matrices reach the right fields of a mesh, with vectors compared
// within a tolerance because rotations round. The helper points() builds an unlinked mesh from
// bare positions, which the caller must destroy. Some functions work on the global mesh_current
// instead of an argument, so tests point it at a local mesh and null it before that mesh is
// destroyed.
void expect_vec(const Vector3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

MeshObject points(const std::vector<Vector3>& positions) {
  MeshObject mesh{};
  mesh_construct(mesh);
  // The single face only carries a normal; its indices stay unset. An empty list gives a mesh with
  // no vertices but still one face.
  mesh_allocate(mesh, int(positions.size()), 1);
  for (size_t v = 0; v < positions.size(); ++v) {
    mesh.vertices[v].position = positions[v];
    mesh.vertices[v].normal = {1, 0, 0};
  }
  mesh.faces[0].normal = {1, 0, 0};
  return mesh;
}

// The rotation takes (1, 0, 0) to (0, -1, 0), and adding the position gives (10, -1, 0). Position
// first would give (11, 0, 0) and then (0, -11, 0). Normals are turned but not moved.
TEST(MeshTransform, ApplyPlacementBakesRotationThenPosition) {
  MeshObject mesh = points({{1, 0, 0}});
  mesh.rotation = {0, 0, 90};
  mesh.position = {10, 0, 0};
  mesh_apply_placement(mesh);
  expect_vec(mesh.vertices[0].position, 10, -1, 0);
  expect_vec(mesh.vertices[0].normal, 0, -1, 0);
  expect_vec(mesh.faces[0].normal, 0, -1, 0);
  expect_vec(mesh.position, 10, 0, 0);  // the fields keep their values
  mesh_destroy(mesh);
}

TEST(MeshTransform, ToWorldWritesTransformedFieldsOnly) {
  MeshObject mesh = points({{1, 2, 3}});
  Matrix4x4 p, n;
  mat_identity(p);
  mat_translate(p, 1, 1, 1);
  mat_identity(n);
  mat_scale(n, 2, 2, 2);
  mesh_transform_to_world(mesh, p, n);
  expect_vec(mesh.vertices[0].transformed_position, 2, 3, 4);
  expect_vec(mesh.vertices[0].transformed_normal, 2, 0, 0);  // not renormalised
  expect_vec(mesh.faces[0].transformed_normal, 2, 0, 0);
  expect_vec(mesh.vertices[0].position, 1, 2, 3);

  // Unlike mesh_transform_to_world, the call on the current mesh overwrites position and normal
  // themselves.
  mesh_current = &mesh;
  mesh_transform_current(p, n);
  expect_vec(mesh.vertices[0].position, 2, 3, 4);
  expect_vec(mesh.faces[0].normal, 2, 0, 0);
  mesh_current = nullptr;
  mesh_destroy(mesh);
}

TEST(MeshTransform, CentresAndRadius) {
  // The second row tells the two centres apart: the repeated origin does not move the middle of
  // the box at 1.5, but pulls the average to 3 / 3 = 1. The empty row must give zeros rather than
  // a division by zero.
  struct Case {
    std::vector<Vector3> positions;
    Vector3 bounds_centre, centroid;
  } cases[] = {
      {{{0, 0, 0}, {2, 4, -6}}, {1, 2, -3}, {1, 2, -3}},
      {{{0, 0, 0}, {0, 0, 0}, {3, 0, 0}}, {1.5f, 0, 0}, {1, 0, 0}},
      {{}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    MeshObject mesh = points(c.positions);
    Vector3 centre, centroid;
    mesh_bounds_center(mesh, centre);
    mesh_centroid(centroid, mesh);
    expect_vec(centre, c.bounds_centre.x, c.bounds_centre.y, c.bounds_centre.z);
    expect_vec(centroid, c.centroid.x, c.centroid.y, c.centroid.z);
    mesh_destroy(mesh);
  }

  MeshObject mesh = points({{3, 4, 0}, {1, 1, 1}});
  mesh_current = &mesh;
  // The farthest vertex, (3, 4, 0), lies 5 from the origin.
  EXPECT_FLOAT_EQ(mesh_current_radius(), 5.0f);
  // The box runs from (1, 1, 0) to (3, 4, 1), so its centre (2, 2.5, 0.5) is subtracted and the
  // first vertex becomes (1, 1.5, -0.5).
  mesh_center_current_on_bounds();
  expect_vec(mesh.vertices[0].position, 1, 1.5f, -0.5f);
  mesh_center_on_centroid(mesh);
  Vector3 centroid;
  mesh_centroid(centroid, mesh);
  expect_vec(centroid, 0, 0, 0);
  mesh_current = nullptr;
  // With no current mesh the radius is 0.
  EXPECT_EQ(mesh_current_radius(), 0.0f);
  mesh_destroy(mesh);
}

}  // namespace
