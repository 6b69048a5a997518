// The mesh shape builders: counts, names and clean attributes of each, the box's corners, faces
// and normals, and the hexagonal prism's rings and sides.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_vec(const Vector3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

MeshObject constructed() {
  MeshObject mesh{};
  mesh_construct(mesh);
  return mesh;
}

TEST(MeshShape, BuildersGiveCountsNameAndCleanAttributes) {
  struct Case {
    const char* what;
    int vertices, faces;
  } cases[] = {{"box", 8, 12}, {"prism", 30, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshObject mesh = constructed();
    if (c.vertices == 8) {
      mesh_make_box(mesh, 2, 4, 6);
    } else {
      mesh_make_hex_prism(mesh, 2, 1);
    }
    EXPECT_STREQ(mesh.name, "OBJ");
    EXPECT_EQ(mesh.vertex_count, c.vertices);
    EXPECT_EQ(mesh.face_count, c.faces);
    for (int f = 0; f < mesh.face_count; ++f) {
      const MeshFace& face = mesh.faces[f];
      EXPECT_EQ(face.group, 0);
      EXPECT_EQ(face.texture, 0);
      EXPECT_EQ(face.atlas_entry, 0);
      EXPECT_NEAR(vec_length(face.normal), 1.0f, 1e-5f) << f;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(face.corners[k], &mesh.vertices[face.indices[k]]);
    }
    mesh_destroy(mesh);
  }
}

TEST(MeshShape, BoxCornersFacesAndNormals) {
  MeshObject box = constructed();
  mesh_make_box(box, 2, 4, 6);
  expect_vec(box.vertices[6].position, 1, -2, -3);
  EXPECT_EQ(box.vertices[6].uv0[0], 1.0f);
  expect_vec(box.faces[0].normal, 0, 0, 1);
  expect_vec(box.faces[1].normal, 0, 0, 1);
  // Outward normals everywhere: each face normal points away from the centre.
  for (int f = 0; f < 12; ++f) {
    const MeshFace& face = box.faces[f];
    Vector3 centre = box.vertices[face.indices[0]].position;
    EXPECT_GT(vec_dot3(face.normal, centre), 0.0f) << f;
  }
  // Vertex 0 (-1, 2, 3): the +z side twice, -x twice (faces 4, 5) and +y once (face 6).
  Vector3 expected = {-2, 1, 2};
  vec_normalize(expected);
  expect_vec(box.vertices[0].normal, expected.x, expected.y, expected.z);
  // Quad corner coordinates.
  EXPECT_EQ(box.faces[0].corner_uv[1][0], 1.0f);
  EXPECT_EQ(box.faces[1].corner_uv[2][1], 1.0f);
  EXPECT_EQ(box.faces[1].corner_uv[2][0], 0.0f);
  mesh_destroy(box);
}

TEST(MeshShape, HexPrismRingsAndSides) {
  MeshObject prism = constructed();
  mesh_make_hex_prism(prism, 2, 1);
  expect_vec(prism.vertices[2].position, 1, 0, 1);
  expect_vec(prism.vertices[16].position, 1, 0, -1);
  expect_vec(prism.vertices[8].position, 1, 0, 1, 1e-5f);  // the ring's closing point
  const int32_t face12[3] = {9, 10, 17};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(prism.faces[12].indices[k], face12[k]);
  expect_vec(prism.faces[0].normal, 0, 0, 1);
  expect_vec(prism.faces[6].normal, 0, 0, -1);
  Vector3 side = prism.faces[12].normal;
  EXPECT_NEAR(side.z, 0.0f, 1e-5f);
  EXPECT_NEAR(side.x, std::cos(M_PI / 6), 1e-5);  // faces the middle of the first side
  EXPECT_NEAR(prism.vertices[10].uv0[0], 1.0f / 6, 1e-6f);
  EXPECT_NEAR(prism.vertices[24].uv0[0], 0.5f * std::cos(M_PI / 3) + 0.5f, 1e-6);
  mesh_destroy(prism);
}

}  // namespace
