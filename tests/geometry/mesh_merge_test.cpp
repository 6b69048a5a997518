// Merging and extracting meshes: which fields each copy carries, face indices offset by the
// vertices already held, empty builds, the capacity refusal and group extraction.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

namespace {

// A mesh whose every field holds a value tied to its record, to see which fields a copy carries.
MeshObject tagged(int vertices, int faces, int tag) {
  // Positions encode tag and vertex, so tag 2, vertex 1 gives x = 201. The transformed fields
  // differ from the plain ones, which shows which set a copy read.
  MeshObject mesh{};
  mesh_construct(mesh);
  mesh_allocate(mesh, vertices, faces);
  for (int v = 0; v < vertices; ++v) {
    MeshVertex& x = mesh.vertices[v];
    float t = float(tag * 100 + v);
    x.position = {t, 0, 0};
    x.transformed_position = {-t, 0, 0};
    x.normal = {0, 1, 0};
    x.transformed_normal = {0, 0, 1};
    x.uv0[0] = t;
    x.uv1[1] = t;
    x.colour[2] = 0.5f;
    x.blend_weights[3] = 0.25f;
    x.blend_indices[1] = 9;
  }
  for (int f = 0; f < faces; ++f) {
    MeshFace& x = mesh.faces[f];
    // Consecutive vertices, wrapping at the end: with 4 vertices, face 1 is (1,2,3) and face 2
    // would be (2,3,0). The vertex count must not be zero when there are faces.
    x.indices[0] = f % vertices;
    x.indices[1] = (f + 1) % vertices;
    x.indices[2] = (f + 2) % vertices;
    x.normal = {1, 0, 0};
    x.transformed_normal = {0, -1, 0};
    x.group = int16_t(tag);
    x.texture = 30;
    x.second_texture = 31;
    x.atlas_entry = 32;
    x.second_atlas_entry = 33;
    x.key_byte = 34;
    x.face_byte = 35;
    x.face_short = 36;
    x.colour[0] = 0.75f;
    x.corner_uv[1][0] = 0.125f;
  }
  return mesh_link_faces(mesh);
}

// Each test gets its own buffer, initialised before the body and freed after it, so nothing merged
// in one test reaches the next.
struct MergeFixture : ::testing::Test {
  MeshMergeBuffer buffer;
  void SetUp() override { mesh_merge_init(buffer); }
  void TearDown() override { mesh_merge_free(buffer); }
};

TEST_F(MergeFixture, AddOffsetsFaceIndicesByTheVerticesHeld) {
  // The second mesh starts after the first one's 4 vertices, so its face (0,1,2) becomes (4,5,6)
  // and its vertex 0, with x = 200, lands at index 4.
  MeshObject first = tagged(4, 2, 1), second = tagged(3, 1, 2);
  EXPECT_TRUE(mesh_merge_add(buffer, first));
  EXPECT_TRUE(mesh_merge_add(buffer, second));
  EXPECT_EQ(buffer.vertex_count, 7);
  EXPECT_EQ(buffer.face_count, 3);
  EXPECT_EQ(buffer.faces[2].indices[0], 4);
  EXPECT_EQ(buffer.faces[2].indices[2], 6);
  EXPECT_EQ(buffer.vertices[4].position.x, 200.0f);
  EXPECT_EQ(buffer.faces[0].face_short, 0);  // the plain add leaves it out
  EXPECT_EQ(buffer.faces[0].face_byte, 35);

  MeshObject* built = mesh_merge_build(buffer);
  EXPECT_EQ(built->vertex_count, 7);
  // Corner pointers must lead into the built mesh's own vertices, not into the buffer or the
  // source.
  EXPECT_EQ(built->faces[2].corners[1], &built->vertices[5]);
  EXPECT_EQ(built->faces[1].atlas_entry, 32);
  EXPECT_EQ(built->vertices[6].blend_indices[1], 9);
  EXPECT_EQ(built->vertices[6].uv1[1], 202.0f);
  EXPECT_EQ(built->position.x, 0.0f);
  // The built mesh is a heap object with arrays of its own, so it needs mesh_destroy first and
  // then delete.
  mesh_destroy(*built);
  delete built;
  mesh_destroy(first);
  mesh_destroy(second);
}

TEST_F(MergeFixture, TransformedAddAndInPlaceBuildCarryTheirOwnFields) {
  MeshObject mesh = tagged(3, 1, 5);
  mesh_merge_add_transformed(buffer, mesh);
  // The transformed fields become the plain ones: vertex 1 of tag 5 has a transformed x of -(500 +
  // 1). Unlike the plain add, this one also carries face_short.
  EXPECT_EQ(buffer.vertices[1].position.x, -501.0f);
  EXPECT_EQ(buffer.vertices[1].normal.z, 1.0f);
  EXPECT_EQ(buffer.faces[0].normal.y, -1.0f);
  EXPECT_EQ(buffer.faces[0].face_short, 36);

  MeshObject in_place{};
  // The caller owns this object, so it is only destroyed, not deleted. This build carries fewer
  // fields, and those left out read as zero.
  mesh_merge_build_in_place(in_place, buffer);
  EXPECT_EQ(in_place.vertex_count, 3);
  EXPECT_EQ(in_place.vertices[2].uv0[0], 502.0f);
  EXPECT_EQ(in_place.vertices[2].colour[2], 0.5f);
  EXPECT_EQ(in_place.vertices[2].blend_weights[3], 0.0f);  // not carried in place
  EXPECT_EQ(in_place.faces[0].texture, 30);
  EXPECT_EQ(in_place.faces[0].second_texture, 0);
  EXPECT_EQ(in_place.faces[0].corner_uv[1][0], 0.125f);
  EXPECT_EQ(in_place.faces[0].corners[0], &in_place.vertices[0]);
  mesh_destroy(in_place);
  mesh_destroy(mesh);
}

TEST_F(MergeFixture, EmptyBuildAndCapacityRefusal) {
  // An empty buffer still gives a real mesh with zero counts, which the caller must release.
  MeshObject* empty = mesh_merge_build(buffer);
  EXPECT_EQ(empty->vertex_count, 0);
  EXPECT_EQ(empty->face_count, 0);
  mesh_destroy(*empty);
  delete empty;

  MeshObject big = tagged(3, 1, 0);
  // Only 3 vertices are really allocated, so the refusal has to come before any vertex is copied.
  // With one vertex already counted, the total is one over the limit, and a refused add must leave
  // both counts as they were.
  big.vertex_count = MESH_MERGE_MAX_VERTICES;  // claims more than fits after one add
  buffer.vertex_count = 1;
  EXPECT_FALSE(mesh_merge_add(buffer, big));
  EXPECT_EQ(buffer.vertex_count, 1);
  EXPECT_EQ(buffer.face_count, 0);
  // Restores the true count so that mesh_destroy sees the mesh as it was allocated.
  big.vertex_count = 3;
  mesh_destroy(big);
}

TEST(MeshExtract, GroupFacesAndTheirVerticesOnly) {
  MeshObject mesh = tagged(6, 4, 0);
  // Faces 0..3 use (0,1,2), (1,2,3), (2,3,4), (3,4,5); put faces 1 and 3 in group 2.
  mesh.faces[1].group = 2;
  mesh.faces[3].group = 2;
  mesh.position = {1, 2, 3};
  MeshObject* part = mesh_extract_group(mesh, 2);
  // Faces (1,2,3) and (3,4,5) share vertex 3, which is copied once, so five vertices remain.
  EXPECT_EQ(part->vertex_count, 5);
  EXPECT_EQ(part->face_count, 2);
  EXPECT_EQ(part->vertices[0].position.x, 1.0f);  // source vertex 1 is the first used
  // Source vertices 1 to 5 become 0 to 4, so (3,4,5) turns into (2,3,4).
  const int32_t remapped[3] = {2, 3, 4};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(part->faces[1].indices[k], remapped[k]);
  EXPECT_EQ(part->faces[1].key_byte, 34);
  EXPECT_EQ(part->faces[1].face_byte, 0);  // not carried
  EXPECT_EQ(part->position.z, 3.0f);
  // Extraction writes to the source: mark is left at 1 on the vertices it used and 0 on the rest.
  EXPECT_EQ(mesh.vertices[0].mark, 0);
  EXPECT_EQ(mesh.vertices[5].mark, 1);
  mesh_destroy(*part);
  delete part;

  MeshObject* none = mesh_extract_group(mesh, 7);
  EXPECT_EQ(none->vertex_count, 0);
  EXPECT_EQ(none->face_count, 0);
  // The marks set by the first extraction must be cleared even when no face matches.
  for (int v = 0; v < 6; ++v) EXPECT_EQ(mesh.vertices[v].mark, 0);
  mesh_destroy(*none);
  delete none;
  mesh_destroy(mesh);
}

}  // namespace
