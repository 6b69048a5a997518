// The room around the table from the generated bar.3d and bar_proj.3d: placed round the cabinet,
// cloth flat-shaded, and the projected shadow's caster and receiver made of the parts they take.
#include "table/scene/internal/scene_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "table/data/internal/scene_mesh_file.h"
#include "table/scene/internal/scene_objects.h"
#include "table_fixtures.h"

namespace {

int faces_with_textures(const MeshObject& mesh, int first, int last) {
  int count = 0;
  for (int f = 0; f < mesh.face_count; ++f)
    count += mesh.faces[f].texture >= first && mesh.faces[f].texture <= last;
  return count;
}

struct SceneRoomTest : ::testing::Test {
  TempFolder folder{TempFolder::WORKING};  // restores the current folder afterwards
  void SetUp() override { std::filesystem::current_path(demo_build_folder()); }
  void TearDown() override { scene_free_room(); }
};

}  // namespace

TEST_F(SceneRoomTest, RoomIsPlacedRoundTheCabinetWithFlatCloth) {
  scene_read_room();
  ASSERT_NE(scene_room_mesh, nullptr);
  const MeshObject& room = *scene_room_mesh;
  EXPECT_FLOAT_EQ(room.position.x, 0.0f);
  EXPECT_FLOAT_EQ(room.rotation.z, 0.0f);
  float floor_min_x = 1e9f, floor_max_x = -1e9f;
  for (int f = 0; f < room.face_count; ++f) {
    const MeshFace& face = room.faces[f];
    if (face.texture == 203) {
      for (int k = 0; k < 3; ++k) {
        const Vector3& p = room.vertices[face.indices[k]].position;
        EXPECT_GT(p.z, 0.0f);  // the floor lies below the playfield (z grows downward)
        floor_min_x = std::min(floor_min_x, p.x);
        floor_max_x = std::max(floor_max_x, p.x);
      }
    }
    if (face.texture == 210) {
      for (int k = 0; k < 3; ++k) {
        const Vector3& n = room.vertices[face.indices[k]].normal;
        EXPECT_FLOAT_EQ(n.x, face.normal.x);
        EXPECT_FLOAT_EQ(n.z, face.normal.z);
      }
    }
  }
  EXPECT_LT(floor_min_x, -309.0f);  // wider than the cabinet
  EXPECT_GT(floor_max_x, 309.0f);
}

TEST_F(SceneRoomTest, CasterAndReceiverHoldTheirParts) {
  scene_read_room();
  scene_build_shadow_meshes();
  ASSERT_NE(scene_room_mesh, nullptr);
  ASSERT_NE(scene_room_proj_mesh, nullptr);
  const int shiny = faces_with_textures(*scene_room_mesh, 207, 209);
  ASSERT_GT(shiny, 0);
  EXPECT_EQ(scene_room_shiny_mesh.face_count, shiny);
  EXPECT_EQ(faces_with_textures(scene_room_shiny_mesh, 207, 209), shiny);
  // The shiny faces and three boxes of twelve faces standing for the cabinet.
  EXPECT_EQ(scene_shadow_caster_mesh.face_count, shiny + 3 * 12);
  const int floor = faces_with_textures(*scene_room_proj_mesh, 203, 203);
  ASSERT_GT(floor, 0);
  EXPECT_EQ(scene_shadow_receiver_mesh.face_count, floor);
  EXPECT_EQ(faces_with_textures(scene_shadow_receiver_mesh, 203, 203), floor);
  for (int v = 0; v < scene_shadow_receiver_mesh.vertex_count; ++v)
    EXPECT_GT(scene_shadow_receiver_mesh.vertices[v].position.z, 0.0f);
  // The room's faces carry the shadow groups: 1 for the shiny ones.
  int group1 = 0;
  for (int f = 0; f < scene_room_mesh->face_count; ++f) group1 += scene_room_mesh->faces[f].group;
  EXPECT_EQ(group1, shiny);
}

TEST_F(SceneRoomTest, MissingRoomLeavesOnlyTheCabinetBoxes) {
  TempFolder empty{TempFolder::WORKING};
  scene_read_room();
  scene_build_shadow_meshes();
  EXPECT_EQ(scene_room_mesh, nullptr);
  EXPECT_EQ(scene_room_proj_mesh, nullptr);
  EXPECT_EQ(scene_room_shiny_mesh.face_count, 0);
  EXPECT_EQ(scene_shadow_caster_mesh.face_count, 3 * 12);
  EXPECT_EQ(scene_shadow_receiver_mesh.face_count, 0);
}
