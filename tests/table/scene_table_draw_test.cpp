// One table frame on the null device, read from the Direct3D layer's call log with a note for
// every scene buffer drawn and the texture bound for it: tiles column by column in their set
// order, bumpers lit while their zones flash, the room under its lights, the shadow, the
// cabinet, the gates, then the translucent ramps; the drop targets' tops rewritten by their
// states; and the states left behind.
#include "table/scene/internal/scene_table_draw.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/lib3d_hooks.h"
#include "null_device.h"
#include "sim/sim.h"
#include "table/data/internal/catalogue.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_room.h"
#include "table/scene/internal/table_load.h"

namespace {

std::map<const RenderBuffer*, std::string>* labels = nullptr;

void note_draw(const RenderBuffer& buffer) {
  auto found = labels->find(&buffer);
  const std::string name = found == labels->end() ? "other" : found->second;
  d3d9_call_log_note("draw " + name + " slot " + std::to_string(lib3d_bound_slot(0)));
}

class SceneTableDrawTest : public NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    labels = &names;
    scene_buffer_draw_hook = note_draw;
    mat_identity(scene_view_matrix);
    table_count = 1;
    TableRecord& record = table_records[0];
    record = TableRecord{};
    record.ramp_layer = 1;
    record.bumper_mode = 4;
    record.translucent_ramps = 1;
    record.ramp_tint[0] = 0.5f;
    for (int k = 0; k < TABLE_TILE_GROUP_SETS; ++k)
      for (int s = 1; s <= TABLE_TILE_COUNT; ++s)
        make(table_tile_buffers[0][k][s - 1], "set" + std::to_string(k) + " " + std::to_string(s));
    for (int s = 1; s <= TABLE_TILE_COUNT; ++s)
      make(table_object_buffers[s - 1], "object " + std::to_string(s));
    for (int p = 0; p < TABLE_BUMPERS_PER_TABLE; ++p) {
      make(table_bumper_buffers[p], "bumper " + std::to_string(p));
      make(table_bumper_rim_buffers[p], "rim " + std::to_string(p));
    }
    const int32_t posts[4] = {2, 0, 1, 3};
    for (int k = 0; k < 4; ++k) table_zone_posts[k] = posts[k], game_bumper_delays[k] = 0;
    make(room, "room");
    scene_room_buffer = &room;
    make(scene_backbox_buffer, "backbox");
    for (int i = 0; i < SCENE_TABLE_BOX_PIECES; ++i)
      make(scene_table_box_piece_buffers[i], "piece " + std::to_string(i));
    make(scene_table_box_buffer, "box");
    make(table_ramp_buffers[0], "ramps");
    names[lib3d_shadow_buffer()] = "shadow";
    scene_shadow_prepared = 1;  // the projected shadow has its own tests
  }
  void TearDown() override {
    for (auto& entry : names) {
      if (entry.first == lib3d_shadow_buffer()) continue;
      lib3d_rbuf_destroy(*const_cast<RenderBuffer*>(entry.first));
    }
    table_reset_state();
    table_count = 0;
    NullDeviceTest::TearDown();
  }
  void make(RenderBuffer& buffer, const std::string& name) {
    lib3d_init_render_buffer(buffer);
    buffer.flags = RB_FLAG_BASE | RB_FLAG_COLOURS;
    lib3d_rbuf_create(buffer, 6, 3);
    names[&buffer] = name;
  }
  // The notes of one frame, in order.
  std::vector<std::string> drawn() {
    std::vector<std::string> out;
    for (const std::string& line : d3d9_call_log())
      if (line.rfind("draw ", 0) == 0) out.push_back(line.substr(5));
    return out;
  }
  DWORD render_state(D3DRENDERSTATETYPE state) {
    return d3d9_device_state(lib3d_device())->render_states[state];
  }
  std::map<const RenderBuffer*, std::string> names;
  RenderBuffer room;
};

std::string slot(int value) { return " slot " + std::to_string(value); }

}  // namespace

TEST_F(SceneTableDrawTest, AFrameDrawsTilesThenBumpersRoomCabinetAndLastTheTranslucentRamps) {
  game_bumper_delays[0] = 3;  // zone 0 (post 2) flashes
  // The room's shadow as a prepared load leaves it: one triangle in the shadow buffer.
  RenderBuffer& shadow = *lib3d_shadow_buffer();
  shadow.vertex_count = shadow.index_count = 3;
  d3d9_hook_log_calls(true);
  scene_draw_table(1);
  scene_draw_overlay(1);
  std::vector<std::string> expected;
  for (int tx = 2; tx >= 0; --tx)
    for (int ty = 0; ty < 5; ++ty) {
      const int s = 1 + 5 * tx + ty;
      const std::string n = std::to_string(s);
      expected.push_back("set0 " + n + slot(s + 15));
      expected.push_back("set1 " + n + slot(s));
      expected.push_back("set2 " + n + slot(s));
      expected.push_back("set3 " + n + slot(s + 15));
      expected.push_back("set4 " + n + slot(s + 15));  // effects bind their own "tex"
      expected.push_back("set5 " + n + slot(s + 15));
      expected.push_back("object " + n + slot(s));
    }
  const char* bodies[] = {"bumper 2 slot 52", "bumper 0 slot 40", "bumper 1 slot 40",
                          "bumper 3 slot 40"};
  const char* rims[] = {"rim 2 slot 137", "rim 0 slot 136", "rim 1 slot 136", "rim 3 slot 136"};
  for (const char* line : bodies) expected.push_back(line);
  for (const char* line : rims) expected.push_back(line);
  expected.push_back("room slot 136");
  expected.push_back("shadow slot 203");
  expected.push_back("backbox slot 88");
  for (int i = 0; i < 3; ++i) expected.push_back("piece " + std::to_string(i) + slot(100 + i));
  expected.push_back("box slot 76");
  // Untextured gates end the table; the ramps' effect binds its own pictures.
  expected.push_back("ramps" + slot(LIB3D_NO_SLOT));
  expected.push_back("ramps" + slot(LIB3D_NO_SLOT));
  EXPECT_EQ(drawn(), expected);
  shadow.vertex_count = shadow.index_count = 0;
  // The room's three lights stay on; lighting, blending and the depth bias are off again.
  const D3D9DeviceState* state = d3d9_device_state(lib3d_device());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(state->lights[i].enabled) << i;
  EXPECT_EQ(render_state(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(render_state(D3DRS_DEPTHBIAS), 0u);
  EXPECT_EQ(render_state(D3DRS_ZENABLE), 1u);
}

TEST_F(SceneTableDrawTest, WithoutRampLayerFourthBumperOrTranslucentRampsThoseAreNotDrawn) {
  TableRecord& record = table_records[0];
  record.ramp_layer = 0;
  record.bumper_mode = 3;
  record.translucent_ramps = 0;
  game_bumper_delays[3] = 9;  // the fourth zone has no bumper to light
  d3d9_hook_log_calls(true);
  scene_draw_table(1);
  scene_draw_overlay(1);
  int set3 = 0, bumpers = 0, rims = 0, ramps = 0;
  for (const std::string& line : drawn()) {
    set3 += line.rfind("set3 ", 0) == 0;
    bumpers += line.rfind("bumper ", 0) == 0;
    rims += line.rfind("rim ", 0) == 0;
    ramps += line.rfind("ramps", 0) == 0;
    EXPECT_EQ(line.find("bumper 3"), std::string::npos);
    EXPECT_EQ(line.find("slot 137"), std::string::npos);
  }
  EXPECT_EQ(set3, 0);
  EXPECT_EQ(bumpers, 3);
  EXPECT_EQ(rims, 3);
  EXPECT_EQ(ramps, 0);
}

TEST_F(SceneTableDrawTest, DropTargetTopsFollowTheirStatesIntoTheNthMarkedBufferVertex) {
  MeshObject& mesh = table_object_meshes[0];
  mesh_construct(mesh);
  mesh_allocate(mesh, 6, 3);
  const int32_t tags[6] = {1, 0, 2, 1, 1, 0};  // vertex 3 belongs to no target face
  for (int i = 0; i < 6; ++i) {
    mesh.vertices[i].position = {float(i), 1.0f, -10.0f};
    mesh.vertices[i].weld_flag = tags[i];
  }
  const int32_t faces[3][3] = {{0, 1, 2}, {3, 4, 5}, {2, 4, 5}};
  const int16_t groups[3] = {3, 0, 3};
  for (int f = 0; f < 3; ++f) {
    for (int c = 0; c < 3; ++c) mesh.faces[f].indices[c] = faces[f][c];
    mesh.faces[f].group = groups[f];
  }
  mesh_link_faces(mesh);
  RenderBuffer& buffer = table_object_buffers[0];
  lib3d_rbuf_lock(buffer);
  for (int i = 0; i < 6; ++i) lib3d_rbuf_set_position_xyz(buffer, i, 99, 99, 99);
  scene_unlock_vertices(buffer);
  lamp_target_object_states[0] = 7;  // any non-zero state stands
  lamp_target_object_states[1] = 0;
  scene_draw_object_mesh(0, 0);
  // Marked vertices 0, 1, 2, 4, 5 are buffer vertices 0 to 4; the untagged ones keep theirs.
  const float expected_z[6] = {-28.0f, 99.0f, 0.0f, -28.0f, 99.0f, 99.0f};
  void* bytes = nullptr;
  ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
  for (int i = 0; i < 6; ++i) {
    float position[3];
    std::memcpy(position, static_cast<uint8_t*>(bytes) + i * buffer.stride, sizeof position);
    EXPECT_FLOAT_EQ(position[2], expected_z[i]) << i;
  }
  buffer.vertex_buffer->Unlock();
  EXPECT_FLOAT_EQ(mesh.vertices[3].position.z, -10.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[4].position.z, -28.0f);
  lamp_target_object_states[0] = 0;
}

TEST_F(SceneTableDrawTest, TheRoomShadowIsPreparedOnceAfterATableLoad) {
  scene_shadow_prepared = 0;
  scene_shadow_caster_mesh.position = {5, 5, 5};
  scene_draw_table(1);
  EXPECT_EQ(scene_shadow_prepared, 1);
  EXPECT_FLOAT_EQ(scene_shadow_caster_mesh.position.x, 0.0f);
  scene_shadow_caster_mesh.position = {5, 5, 5};
  scene_draw_table(1);
  EXPECT_FLOAT_EQ(scene_shadow_caster_mesh.position.x, 5.0f);
  scene_shadow_caster_mesh.position = {0, 0, 0};
}

TEST_F(SceneTableDrawTest, ATableNumberOutsideTheCatalogueDrawsNothing) {
  d3d9_hook_log_calls(true);
  for (int t : {0, 2, 13, -1}) {
    scene_draw_table(t);
    scene_draw_overlay(t);
  }
  EXPECT_TRUE(drawn().empty());
}
