// Mesh records: construction and harmless destruction, the empty mesh constant, faces linked to
// their vertices, deep clones, recursive destruction and the attribute reset.
#include "geometry/internal/mesh.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes mesh records through their life: construct, allocate, link, clone, reset and destroy. The
// tests call mesh_construct on a record before anything is allocated into it, and fill_triangle
// then gives it one linked triangle. The arrays and the child meshes belong to the record, so
// mesh_destroy ends the tests that allocate. A clone is a heap record of its own and needs both
// mesh_destroy and delete.
bool is_identity(const Matrix4x4& m) {
  for (int i = 0; i < 16; ++i) {
    // The diagonal of a 4x4 matrix sits at 0, 5, 10 and 15, the multiples of 5. The comparison is
    // exact, so a matrix that is only nearly the identity fails.
    if (m.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
  }
  return true;
}

// One triangle over vertices 0, 1, 2 with distinct values in the fields a copy must carry.
void fill_triangle(MeshObject& mesh) {
  // The order matters: the arrays must exist before they are filled, and mesh_link_faces comes
  // last because it turns the three indices into corner pointers.
  mesh_allocate(mesh, 3, 1);
  for (int v = 0; v < 3; ++v) {
    mesh.vertices[v].position = {float(v), float(2 * v), 1.0f};
    mesh.vertices[v].uv0[0] = 0.25f * v;
    mesh.vertices[v].colour[3] = 0.5f;
  }
  MeshFace& face = mesh.faces[0];
  face.indices[0] = 0;
  face.indices[1] = 1;
  face.indices[2] = 2;
  face.texture = 12;
  face.group = 3;
  face.corner_uv[2][1] = 0.75f;
  mesh_link_faces(mesh);
}

TEST(Mesh, ConstructedMeshIsEmptyAndDestroyIsHarmless) {
  MeshObject mesh;
  // Written before mesh_construct, to show that construction leaves the name alone while it sets
  // the other fields checked below.
  std::strcpy(mesh.name, "kept");
  mesh_construct(mesh);
  EXPECT_STREQ(mesh.name, "kept");
  EXPECT_EQ(mesh.flags, 0u);
  EXPECT_EQ(mesh.vertex_count, 0);
  EXPECT_EQ(mesh.faces, nullptr);
  EXPECT_TRUE(is_identity(mesh.position_matrix));
  EXPECT_TRUE(is_identity(mesh.normal_matrix));
  mesh_destroy(mesh);
  // The second call finds only what the first one left, so the first must null the pointers or the
  // arrays would be freed twice.
  mesh_destroy(mesh);
  fill_triangle(mesh);  // reusable after destroy
  EXPECT_EQ(mesh.vertex_count, 3);
  mesh_destroy(mesh);
  EXPECT_EQ(mesh.vertices, nullptr);
  EXPECT_EQ(mesh.face_count, 0);
}

// The start value of global meshes must be the mesh mesh_construct makes, byte for byte: a
// mesh's reset builds one of either kind.
TEST(Mesh, TheEmptyMeshConstantIsAConstructedMesh) {
  MeshObject mesh;
  std::memset(&mesh, 0, sizeof mesh);  // padding as in static storage; every field written over
  // Each field gets a value an empty mesh does not have, so one that mesh_construct forgets shows
  // up in the memcmp. The name is the exception: construction keeps it, and its zeros come from
  // the memset.
  mesh.flags = 7;
  mesh.vertex_count = mesh.face_count = 5;
  mesh.position = mesh.rotation = {1.0f, 2.0f, 3.0f};
  MeshVertex vertex;
  MeshFace face;
  // These point at locals and the children at the mesh itself, so mesh_construct must overwrite
  // the pointers without freeing what they lead to.
  mesh.vertices = &vertex;
  mesh.faces = &face;
  mat_set(mesh.position_matrix, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1);
  mesh.normal_matrix = mesh.position_matrix;
  mesh.children[0] = mesh.children[1] = &mesh;
  mesh_construct(mesh);
  EXPECT_EQ(std::memcmp(&mesh, &MESH_EMPTY, sizeof mesh), 0);
}

TEST(Mesh, AllocateAndLinkFaces) {
  MeshObject mesh;
  mesh_construct(mesh);
  fill_triangle(mesh);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.faces[0].corners[k], &mesh.vertices[k]);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(mesh.vertices[v].group_mark, 0);
  mesh_destroy(mesh);

  mesh_allocate_with_material(mesh, 4, 5, 7);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(mesh.faces[f].texture, 7);
  mesh_destroy(mesh);
}

TEST(Mesh, CloneIsDeepAndDropsFlagsMatricesAndChildren) {
  MeshObject source;
  mesh_construct(source);
  std::strcpy(source.name, "ramp");
  fill_triangle(source);
  source.flags = MESH_FLAG_PLACEMENT_MATRICES;
  mat_translate(source.position_matrix, 1, 2, 3);
  source.position = {4, 5, 6};
  source.rotation = {0, 90, 0};
  // Children come from new because mesh_destroy deletes them. This one is freed through the
  // source; the clone's null child pointer keeps it from being freed a second time.
  source.children[0] = new MeshObject{};
  mesh_construct(*source.children[0]);

  MeshObject* clone = mesh_clone(source);
  EXPECT_STREQ(clone->name, "ramp");
  EXPECT_EQ(clone->flags, 0u);
  EXPECT_TRUE(is_identity(clone->position_matrix));
  EXPECT_EQ(clone->children[0], nullptr);
  EXPECT_EQ(clone->position.z, 6.0f);
  EXPECT_EQ(clone->rotation.y, 90.0f);
  EXPECT_NE(clone->vertices, source.vertices);
  // The clone's corners must lead into its own vertex array. Corner pointers copied as they stand
  // would still lead into the source and dangle once that is destroyed.
  EXPECT_EQ(clone->faces[0].corners[1], &clone->vertices[1]);
  EXPECT_EQ(clone->faces[0].texture, 12);
  EXPECT_EQ(clone->faces[0].corner_uv[2][1], 0.75f);
  EXPECT_EQ(clone->vertices[2].uv0[0], 0.5f);
  clone->vertices[1].position.x = 99;
  EXPECT_EQ(source.vertices[1].position.x, 1.0f);

  // mesh_destroy frees what the record owns but not the record, so delete follows it. The other
  // way round, the pointers to the arrays would be gone.
  mesh_destroy(*clone);
  delete clone;
  mesh_destroy(source);
}

TEST(Mesh, DestroyFreesChildrenRecursively) {
  MeshObject mesh;
  mesh_construct(mesh);
  fill_triangle(mesh);
  for (MeshObject*& child : mesh.children) {
    child = new MeshObject{};
    mesh_construct(*child);
    fill_triangle(*child);
  }
  // A grandchild, so that freeing only the direct children would leave a leak.
  mesh.children[0]->children[1] = new MeshObject{};
  mesh_construct(*mesh.children[0]->children[1]);
  fill_triangle(*mesh.children[0]->children[1]);
  mesh_destroy(mesh);  // the leak checker of the sanitizer build sees anything left
  EXPECT_EQ(mesh.children[0], nullptr);
  EXPECT_EQ(mesh.children[1], nullptr);
}

TEST(Mesh, ResetAttributesClearsGroupingFields) {
  MeshObject mesh;
  mesh_construct(mesh);
  fill_triangle(mesh);
  mesh.vertices[1].mark = 4;
  MeshFace& face = mesh.faces[0];
  face.second_texture = 2;
  face.atlas_entry = 3;
  face.second_atlas_entry = 4;
  face.key_byte = 5;
  face.face_short = 6;
  face.face_byte = 9;
  // The group 3 and texture 12 cleared here were set by fill_triangle, the other values just
  // above.
  mesh_reset_attributes(mesh);
  EXPECT_EQ(mesh.vertices[1].mark, 0);
  EXPECT_EQ(face.group, 0);
  EXPECT_EQ(face.texture, 0);
  EXPECT_EQ(face.second_texture, 0);
  EXPECT_EQ(face.atlas_entry, 0);
  EXPECT_EQ(face.second_atlas_entry, 0);
  EXPECT_EQ(face.key_byte, 0);
  EXPECT_EQ(face.face_short, 0);
  EXPECT_EQ(face.face_byte, 9);  // not a grouping field
  mesh_destroy(mesh);
}

}  // namespace
