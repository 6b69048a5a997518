// The procedural table parts: counts of every builder, the mirrored flippers facing outward,
// the open underside of the rubber band, the table box's groups and bands, the ball's poles,
// the dome's shading and the rubber walls' width and mitre.
#include "table/scene/internal/scene_parts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/lib3d.h"
#include "null_device.h"
#include "table/data/internal/build_parts.h"
#include "table/data/internal/layout.h"
#include "table/scene/internal/scene_flippers.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_spheres.h"

namespace {

// A mesh record released at the end of the test.
struct OwnedMesh {
  MeshObject mesh = {};
  ~OwnedMesh() { mesh_destroy(mesh); }
};

Vector3 face_centroid(const MeshObject& mesh, const MeshFace& face) {
  Vector3 c = {0, 0, 0};
  for (int k = 0; k < 3; k++) {
    const Vector3& p = mesh.vertices[face.indices[k]].position;
    c = {c.x + p.x / 3, c.y + p.y / 3, c.z + p.z / 3};
  }
  return c;
}

TEST(ScenePartsTest, EveryBuilderMakesItsCounts) {
  OwnedMesh plunger, box, left, right, square, backbox, dome, rubber;
  table_rubber_walls[0] = {{{100, 800}, {120, 840}, {150, 880}}, {}};
  scene_build_ball_sphere(14.6f);
  scene_build_flipper_shadow(1, 1);
  const struct {
    const char* part;
    const MeshObject& mesh;
    int vertices, faces;
  } cases[] = {
      {"plunger", scene_build_stepped_cylinder(plunger.mesh, 15, 5, 110), 36, 64},
      {"table box", scene_build_table_box(box.mesh), 22, 16},
      {"left flipper", scene_build_left_flipper(left.mesh, 1, 1), 70, 88},
      {"right flipper", scene_build_right_flipper(right.mesh, 1, 1), 70, 88},
      {"flipper shadow", *scene_flipper_shadow_mesh, 10, 8},
      {"square", scene_build_square(square.mesh, 16), 4, 2},
      {"backbox", scene_build_base_box(backbox.mesh), 6, 4},
      {"ball", scene_ball_mesh, 242, 480},
      {"dome", scene_build_dome(dome.mesh, 2500), 382, 760},
      {"rubber wall", scene_build_rubber_wall(0, rubber.mesh, 3), 12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(c.mesh.vertex_count, c.vertices);
    EXPECT_EQ(c.mesh.face_count, c.faces);
    // Every corner lies in the mesh and the faces are linked.
    for (int f = 0; f < c.mesh.face_count; f++) {
      for (int k = 0; k < 3; k++) {
        ASSERT_GE(c.mesh.faces[f].indices[k], 0);
        ASSERT_LT(c.mesh.faces[f].indices[k], c.vertices);
        ASSERT_EQ(c.mesh.faces[f].corners[k], &c.mesh.vertices[c.mesh.faces[f].indices[k]]);
      }
    }
  }
  mesh_destroy(scene_ball_mesh);
  lib3d_rbuf_destroy(scene_ball_buffer);
  scene_free_flipper_shadow();
  EXPECT_EQ(scene_flipper_shadow_mesh, nullptr);
}

TEST(ScenePartsTest, RightFlipperMirrorsTheLeftAndBothFaceOutward) {
  OwnedMesh left, right;
  scene_build_left_flipper(left.mesh, 1.5f, 1.2f);
  scene_build_right_flipper(right.mesh, 1.5f, 1.2f);
  ASSERT_EQ(right.mesh.vertex_count, left.mesh.vertex_count);
  ASSERT_EQ(right.mesh.face_count, left.mesh.face_count);
  for (int v = 0; v < left.mesh.vertex_count; v++) {
    const MeshVertex &l = left.mesh.vertices[v], &r = right.mesh.vertices[v];
    EXPECT_EQ(r.position.x, -l.position.x) << v;
    EXPECT_EQ(r.position.y, l.position.y) << v;
    EXPECT_EQ(r.position.z, l.position.z) << v;
    EXPECT_EQ(r.uv0[0], l.uv0[0]) << v;
    EXPECT_EQ(r.uv0[1], l.uv0[1]) << v;
  }
  // The blade points along +x (-x mirrored), 8.5 x a long.
  EXPECT_FLOAT_EQ(left.mesh.vertices[0].position.x, 8.5f * 1.5f);
  EXPECT_FLOAT_EQ(left.mesh.vertices[2].position.y, 2.5f * 1.2f);
  int red = 0;
  for (int f = 0; f < left.mesh.face_count; f++) {
    const MeshFace &l = left.mesh.faces[f], &r = right.mesh.faces[f];
    EXPECT_EQ(r.indices[0], l.indices[0]) << f;
    EXPECT_EQ(r.indices[1], l.indices[2]) << f;
    EXPECT_EQ(r.indices[2], l.indices[1]) << f;
    EXPECT_EQ(r.group, SCENE_FLIPPER_GROUP);
    EXPECT_EQ(l.group, SCENE_FLIPPER_GROUP);
    for (int k = 0; k < 4; k++) EXPECT_EQ(r.colour[k], l.colour[k]) << f;
    red += l.colour[1] == 0;
    // A face's normal points away from the blade's middle line, on both bodies.
    for (const MeshObject* body : {&left.mesh, &right.mesh}) {
      const MeshFace& face = body->faces[f];
      Vector3 c = face_centroid(*body, face);
      float middle_x = body == &left.mesh ? 3.0f : -3.0f;
      float outward = (c.x - middle_x) * face.normal.x + c.y * face.normal.y;
      if (std::fabs(face.normal.z) < 0.5f) {
        EXPECT_GT(outward, 0) << f;
      }
    }
  }
  // The widened rubber band (rings 2 to 3) is red: two faces per profile edge.
  EXPECT_EQ(red, 20);
  // The top cap faces up (z smaller is higher), on both bodies.
  for (int f = 80; f < 88; f++) {
    EXPECT_LT(left.mesh.faces[f].normal.z, -0.99f) << f;
    EXPECT_LT(right.mesh.faces[f].normal.z, -0.99f) << f;
  }
}

TEST(ScenePartsTest, FlipperLeavesTheUndersideOfTheRubberOpen) {
  OwnedMesh left;
  scene_build_left_flipper(left.mesh, 1, 1);
  for (int f = 0; f < left.mesh.face_count; f++) {
    bool ring3 = false, ring4 = false;
    for (int k = 0; k < 3; k++) {
      int ring = left.mesh.faces[f].indices[k] / 10;
      ring3 |= ring == 3;
      ring4 |= ring == 4;
    }
    EXPECT_FALSE(ring3 && ring4) << f;
  }
  // Sides run once round the outline in u; the top cap maps the unscaled profile.
  EXPECT_FLOAT_EQ(left.mesh.vertices[0].uv0[0], 1.0f);
  EXPECT_FLOAT_EQ(left.mesh.vertices[10].uv0[1], (2 * -25.0f + 255) / 256);
  EXPECT_FLOAT_EQ(left.mesh.vertices[60].uv0[0], (8.5f + 1.2f) * 25 / 256);
  EXPECT_FLOAT_EQ(left.mesh.vertices[60].uv0[1], (0.5f + 2.5f) * 25 / 256);
}

TEST(ScenePartsTest, FlipperShadowKeepsTheMirroredProfileAndTheAlphaOfItsBuild) {
  scene_flipper_shadow_alpha = 0.3f;
  scene_build_flipper_shadow(2, 1);
  scene_flipper_shadow_alpha = 0.9f;  // a later table's value is not taken
  const MeshObject& shadow = *scene_flipper_shadow_mesh;
  EXPECT_FLOAT_EQ(shadow.vertices[0].transformed_position.x, -17);
  EXPECT_FLOAT_EQ(shadow.vertices[0].transformed_position.y, 0.5f);
  EXPECT_FLOAT_EQ(shadow.vertices[4].colour[3], 0.3f);
  EXPECT_FLOAT_EQ(shadow.faces[7].colour[3], 0.3f);
  EXPECT_EQ(shadow.faces[0].indices[1], 2);
  EXPECT_EQ(shadow.faces[7].indices[1], 9);
  scene_free_flipper_shadow();
}

TEST(ScenePartsTest, TableBoxInnerWallsAloneAreGroupOneEachOnItsBand) {
  OwnedMesh box;
  scene_build_table_box(box.mesh);
  for (int f = 0; f < 16; f++) {
    EXPECT_EQ(box.mesh.faces[f].group, f >= 8 ? SCENE_BOX_GROUP_INNER : SCENE_BOX_GROUP_RIM) << f;
  }
  for (int wall = 0; wall < 4; wall++) {
    const MeshFace& face = box.mesh.faces[8 + 2 * wall];
    EXPECT_FLOAT_EQ(face.corner_uv[0][1], wall / 4.0f);
    EXPECT_FLOAT_EQ(face.corner_uv[2][1], wall / 4.0f + 0.25f);
    EXPECT_FLOAT_EQ(box.mesh.faces[9 + 2 * wall].corner_uv[2][0], 0);
  }
  // The rim takes its vertices' coordinates: u across three pieces, v by y.
  EXPECT_FLOAT_EQ(box.mesh.vertices[2].uv0[0], 3.0f);
  EXPECT_FLOAT_EQ(box.mesh.vertices[1].uv0[1], 0.0f);
  EXPECT_FLOAT_EQ(box.mesh.vertices[7].uv0[1], 10.0f / 255);
  EXPECT_FLOAT_EQ(box.mesh.vertices[4].uv0[1], 20.0f / 255);
  EXPECT_FLOAT_EQ(box.mesh.faces[0].corner_uv[0][1], 1.0f);
  // The copies give the inner walls vertices of their own.
  EXPECT_EQ(box.mesh.vertices[14].position.x, box.mesh.vertices[6].position.x);
  EXPECT_EQ(box.mesh.vertices[21].position.y, box.mesh.vertices[13].position.y);
}

TEST(ScenePartsTest, PlungerIsMappedByItsNormals) {
  OwnedMesh plunger;
  scene_build_stepped_cylinder(plunger.mesh, 15, 5, 110);
  EXPECT_FLOAT_EQ(plunger.mesh.vertices[3].position.y, 110);
  EXPECT_FLOAT_EQ(plunger.mesh.vertices[4].position.x, 15);
  EXPECT_FLOAT_EQ(plunger.mesh.vertices[28].position.x, 5);
  for (int v = 0; v < plunger.mesh.vertex_count; v++) {
    const MeshVertex& vertex = plunger.mesh.vertices[v];
    EXPECT_EQ(vertex.uv0[0], vertex.normal.x);
    EXPECT_EQ(vertex.uv0[1], vertex.normal.y);
    EXPECT_EQ(vertex.colour[3], 1.0f);
  }
}

TEST(ScenePartsTest, BallPolesAndDomeShading) {
  scene_build_ball_sphere(14.6f);
  EXPECT_FLOAT_EQ(scene_ball_mesh.vertices[0].position.z, -14.6f);
  EXPECT_FLOAT_EQ(scene_ball_mesh.vertices[1].position.z, 14.6f);
  EXPECT_NEAR(scene_ball_mesh.vertices[2].position.z, -14.6f * std::cos(3.14159265f / 16), 1e-5);
  EXPECT_EQ(scene_ball_mesh.faces[448].indices[0], 0);
  EXPECT_EQ(scene_ball_mesh.faces[479].indices[0], 1);
  // Seen from outside: every face's normal points away from the centre.
  for (int f = 0; f < scene_ball_mesh.face_count; f++) {
    Vector3 c = face_centroid(scene_ball_mesh, scene_ball_mesh.faces[f]);
    const Vector3& n = scene_ball_mesh.faces[f].normal;
    EXPECT_GT(c.x * n.x + c.y * n.y + c.z * n.z, 0) << f;
  }
  mesh_destroy(scene_ball_mesh);
  lib3d_rbuf_destroy(scene_ball_buffer);

  OwnedMesh dome;
  scene_build_dome(dome.mesh, 2500);
  const MeshVertex* v = dome.mesh.vertices;
  EXPECT_EQ(v[0].colour[0], 0.0f);
  EXPECT_EQ(v[0].uv0[0], -1.5f);
  EXPECT_EQ(v[1].colour[0], 1.0f);
  // Ring 10 lies on the equator: u 0.5 and grey 0.125; v runs 0 to 1 and back round a ring.
  const MeshVertex* equator = &v[2 + 20 * 9];
  EXPECT_NEAR(equator[0].uv0[0], 0.5f, 1e-6);
  EXPECT_NEAR(equator[0].colour[1], 0.125f, 1e-6);
  EXPECT_FLOAT_EQ(equator[5].uv0[1], 0.5f);
  EXPECT_FLOAT_EQ(equator[10].uv0[1], 1.0f);
  EXPECT_FLOAT_EQ(equator[15].uv0[1], 0.5f);
  // Seen from inside: every face's normal points toward the centre.
  for (int f = 0; f < dome.mesh.face_count; f++) {
    Vector3 c = face_centroid(dome.mesh, dome.mesh.faces[f]);
    const Vector3& n = dome.mesh.faces[f].normal;
    EXPECT_LT(c.x * n.x + c.y * n.y + c.z * n.z, 0) << f;
  }
}

float distance_xy(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(ScenePartsTest, RubberWallWidthAndMitre) {
  // A straight wall has a band of constant width 2t across its line.
  table_rubber_walls[1] = {{{100, 800}, {130, 840}, {160, 880}}, {}};
  OwnedMesh straight;
  scene_build_rubber_wall(1, straight.mesh, 3);
  for (int q = 0; q < 3; q++) {
    const MeshVertex* v = &straight.mesh.vertices[4 * q];
    EXPECT_NEAR(distance_xy(v[0].position, v[3].position), 6, 1e-4) << q;
    // Across the line (30, 40): the offset (40, -30) / 50 x 3.
    EXPECT_NEAR(v[0].position.x - table_rubber_walls[1].points[q][0], 2.4f, 1e-4) << q;
    EXPECT_NEAR(v[0].position.y - table_rubber_walls[1].points[q][1], -1.8f, 1e-4) << q;
    EXPECT_EQ(v[1].position.z, -20);
    EXPECT_EQ(v[3].position.z, -15);
  }
  EXPECT_EQ(straight.mesh.position.x, -288);
  // A bent wall is mitred at its middle point along the mean of its two directions.
  table_rubber_walls[1] = {{{100, 800}, {100, 840}, {140, 840}}, {}};
  OwnedMesh bent;
  scene_build_rubber_wall(1, bent.mesh, 3);
  const Vector3& outer = bent.mesh.vertices[4].position;
  const Vector3& inner = bent.mesh.vertices[7].position;
  float across_x = outer.x - inner.x, across_y = outer.y - inner.y;
  EXPECT_NEAR(across_x * 20 + across_y * 20, 0, 2e-3);  // across the mean (20, 20)
  EXPECT_NEAR(std::hypot(across_x, across_y), 6, 1e-4);
  // Coincident points leave no NaN: the wall's own direction stands in.
  table_rubber_walls[1] = {{{100, 800}, {100, 800}, {100, 860}}, {}};
  OwnedMesh doubled;
  scene_build_rubber_wall(1, doubled.mesh, 3);
  for (int v = 0; v < 12; v++) {
    EXPECT_TRUE(std::isfinite(doubled.mesh.vertices[v].position.x)) << v;
    EXPECT_TRUE(std::isfinite(doubled.mesh.vertices[v].normal.x)) << v;
  }
  EXPECT_NEAR(distance_xy(doubled.mesh.vertices[0].position, doubled.mesh.vertices[3].position), 6,
              1e-4);
}

TEST(SceneObjectsTest, PartBuffersStartEmptyAndDestroyHarmlessly) {
  // Buffers no test fills (the ball's is built above).
  RenderBuffer* parts[] = {
      &scene_dome_buffers[0],    &scene_dome_buffers[1],         &scene_flipper_buffers[0],
      &scene_flipper_buffers[5], &scene_backbox_buffer,          &scene_table_box_piece_buffers[2],
      &scene_table_box_buffer,   &table_tile_buffers[11][5][19], &table_glow_buffers[0]};
  for (RenderBuffer* buffer : parts) {
    EXPECT_EQ(buffer->vertex_count, 0);
    EXPECT_EQ(buffer->vertex_buffer, nullptr);
    EXPECT_EQ(buffer->write_stream, -1);
    lib3d_rbuf_destroy(*buffer);
    lib3d_rbuf_destroy(*buffer);
    EXPECT_EQ(buffer->vertex_buffer, nullptr);
  }
  // Meshes are constructed before the game starts: empty, with identity placements.
  for (const MeshObject* mesh : {&scene_dome_mesh, &table_object_meshes[239],
                                 &table_segment_meshes[7], &scene_room_shiny_mesh}) {
    EXPECT_EQ(mesh->face_count, 0);
    EXPECT_EQ(mesh->vertices, nullptr);
    EXPECT_EQ(mesh->position_matrix.m[0], 1.0f);
  }
}

}  // namespace

namespace {

struct PartBufferTest : NullDeviceTest {};

TEST_F(PartBufferTest, BallSphereBuildsItsBufferFromTheWholeMesh) {
  scene_build_ball_sphere(14.6f);
  EXPECT_EQ(scene_ball_buffer.flags, 0x87u);
  EXPECT_EQ(scene_ball_buffer.vertex_count, 242);
  EXPECT_EQ(scene_ball_buffer.index_count, 3 * 480);
  EXPECT_NE(scene_ball_buffer.vertex_buffer, nullptr);
  // A second build replaces the first.
  scene_build_ball_sphere(10.0f);
  EXPECT_EQ(scene_ball_buffer.vertex_count, 242);
  // Back to a fresh record: a later test's first table load builds the ball on its own device.
  lib3d_rbuf_destroy(scene_ball_buffer);
  lib3d_init_render_buffer(scene_ball_buffer);
  mesh_destroy(scene_ball_mesh);
}

TEST_F(PartBufferTest, TableBoxGroupOneBufferHoldsOnlyTheInnerWalls) {
  OwnedMesh box;
  scene_build_table_box(box.mesh);
  RenderBuffer walls;
  lib3d_rbuf_from_mesh_shared(walls, SCENE_BOX_GROUP_INNER, 7, box.mesh);
  EXPECT_EQ(walls.index_count, 3 * 8);
  EXPECT_EQ(walls.vertex_count, 16);  // four corners of each wall
  lib3d_rbuf_destroy(walls);
}

}  // namespace
