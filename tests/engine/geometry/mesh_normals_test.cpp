/*
 * Builds small meshes from literal points and triangles and checks the face and vertex normals
 * computed from them, both the plain way and with coincident vertices welded. A test gets a linked
 * mesh from make_mesh, runs a normal computation on it, compares the results through expect_vec
 * and hands the mesh to mesh_destroy. The welding tests use a strip whose seam vertices share
 * positions but not indices, so the plain and the welded results differ there.
 */
#include "engine/geometry/mesh_normals.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void expect_vec(const Vector3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

struct Tri {
  int a, b, c;
};

// The arrays are sized before they are filled, because positions and indices are written straight
// into them. The caller owns the returned mesh and must pass it to mesh_destroy.
MeshObject make_mesh(const std::vector<Vector3>& points, const std::vector<Tri>& tris) {
  MeshObject mesh;
  mesh_construct(mesh);
  mesh_allocate(mesh, int(points.size()), int(tris.size()));
  for (size_t v = 0; v < points.size(); ++v) mesh.vertices[v].position = points[v];
  for (size_t f = 0; f < tris.size(); ++f) {
    mesh.faces[f].indices[0] = tris[f].a;
    mesh.faces[f].indices[1] = tris[f].b;
    mesh.faces[f].indices[2] = tris[f].c;
  }
  return mesh_link_faces(mesh);
}

TEST(MeshNormals, TriangleNormalFollowsTheWindingRule) {
  MeshObject mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
  mesh_compute_normals(mesh);
  // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), so the expected normal is its
  // opposite: second edge cross first edge.
  expect_vec(mesh.faces[0].normal, 0, 0, -1);
  for (int v = 0; v < 3; ++v) expect_vec(mesh.vertices[v].normal, 0, 0, -1);
  expect_vec(mesh.vertices[3].normal, 0, 0, 0);  // isolated vertex
  mesh_destroy(mesh);
}

TEST(MeshNormals, DegenerateFacesGiveZeroAndFalse) {
  struct Case {
    const char* what;
    std::vector<Vector3> points;
    bool ok;
  } cases[] = {
      {"two equal corners", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false},
      {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, false},
      {"edge below tolerance", {{0, 0, 0}, {0.000005f, 0, 0}, {0, 1, 0}}, false},
      {"first corner too narrow", {{0, 0, 0}, {1000, 0, 0}, {1000, 0.001f, 0}}, true},
  };
  // In the last case the angle at the first corner is about 0.001 / 1000, a millionth of a radian,
  // while the second corner is a right angle, so a usable normal still exists.
  for (const Case& c : cases) {
    MeshObject mesh = make_mesh(c.points, {{0, 1, 2}});
    for (int v = 0; v < 3; ++v) mesh.vertices[v].normal = {0, 0, 0};
    EXPECT_EQ(mesh_add_face_normal(mesh.faces[0], mesh), c.ok) << c.what;
    if (!c.ok) {
      expect_vec(mesh.faces[0].normal, 0, 0, 0);
    } else {
      expect_vec(mesh.faces[0].normal, 0, 0, -1);  // taken at a later corner, same direction
    }
    mesh_compute_normals(mesh);
    if (!c.ok) expect_vec(mesh.vertices[0].normal, 0, 0, 0);
    mesh_destroy(mesh);
  }
}

// Two triangles of a folded strip meeting along x = 1 through duplicated seam vertices.
MeshObject make_seam() {
  return make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
                   {{0, 1, 2}, {3, 5, 4}});
}

TEST(MeshNormals, WeldingSmoothsAcrossDuplicatedSeamVertices) {
  MeshObject plain = make_seam();
  mesh_compute_normals(plain);
  Vector3 left = plain.faces[0].normal, right = plain.faces[1].normal;
  expect_vec(left, 0, 0, -1);
  expect_vec(right, 1, 0, 0);
  expect_vec(plain.vertices[1].normal, 0, 0, -1);
  expect_vec(plain.vertices[3].normal, 1, 0, 0);
  mesh_destroy(plain);

  MeshObject welded = make_seam();
  mesh_compute_normals_welded(welded);
  // The two face normals add up to (1, 0, -1), whose length is the square root of 2, so each
  // nonzero part becomes 0.7071.
  const float h = 0.70710677f;
  for (int v : {1, 2, 3, 4}) {
    expect_vec(welded.vertices[v].normal, h, 0, -h);
    EXPECT_EQ(welded.vertices[v].mark, 2);
    EXPECT_EQ(welded.vertices[v].weld_flag, 1);
  }
  expect_vec(welded.vertices[0].normal, 0, 0, -1);
  EXPECT_EQ(welded.vertices[0].mark, 1);
  mesh_destroy(welded);
}

TEST(MeshNormals, WeldDistanceIsStrictlyBelowTheTolerance) {
  struct Case {
    float offset;
    int marks;
  } cases[] = {{0.00002f, 1}, {0.000005f, 2}};
  // Moving vertex 3 by 0.00002 parts it from vertex 1, while 0.000005 still welds them, so the
  // tolerance lies between the two.
  for (const Case& c : cases) {
    MeshObject mesh = make_seam();
    mesh.vertices[3].position.y += c.offset;
    mesh_compute_normals_welded(mesh);
    EXPECT_EQ(mesh.vertices[1].mark, c.marks) << c.offset;
    mesh_destroy(mesh);
  }
}

}  // namespace
