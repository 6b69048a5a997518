// The glass and the glow source: where the display's reflection meets the glass for a high and
// a low camera, the glass drawn only with TEXTURING 1 (its quads built all the same), and the
// glow-source pass in its order with the balls it shows and the reflection textures they use.
#include "table/scene/internal/scene_glass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/lib3d_hooks.h"
#include "null_device.h"
#include "sim/sim.h"
#include "table/data/internal/build.h"
#include "table/data/internal/catalogue.h"
#include "table/data/table_data.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_spheres.h"
#include "table/scene/internal/scene_textures.h"

namespace {

// Draws are checked by name, order and bound texture slot. The scene's draw hook calls note_draw,
// which looks the buffer up in the fixture's names and writes a line into the device's call log;
// drawn() later picks those lines out, so logging must be on before the draw. SceneGlassTest sets
// the hook, the camera and the texturing import. SceneGlowSourceTest adds a single table, the
// buffers its pass draws and cleared rule flags, which each test then changes to see which balls
// appear.
int32_t texturing = 1;
int32_t texturing_setting() { return texturing; }

Vector3 glass_normal() {
  // The glass leans: it runs from z = -140 at y = 0 to z = -80 at y = 1050, and this vector is
  // perpendicular to that slope.
  Vector3 d = {0.0f, 60.0f, -1050.0f};
  vec_normalize(d);
  return d;
}

float glass_distance(const Vector3& p) {
  // Signed distance from the plane through (0, 0, -140). For (0, 1050, -80) the terms 60 x 1050 +
  // 1050 x 80 - 1050 x 140 cancel to 0.
  return vec_dot3(glass_normal(), p) + 140.0f * glass_normal().z;
}

std::map<const RenderBuffer*, std::string>* labels = nullptr;

void note_draw(const RenderBuffer& buffer) {
  auto found = labels->find(&buffer);
  // A buffer without a label is still logged, so an unexpected draw breaks the comparison instead
  // of passing unseen.
  const std::string name = found == labels->end() ? "other" : found->second;
  // The slot is read inside the hook, so it is the texture bound at the moment of this draw.
  d3d9_call_log_note("draw " + name + " slot " + std::to_string(lib3d_bound_slot(0)));
}

class SceneGlassTest : public NullDeviceTest {
 protected:
  void SetUp() override {
    NullDeviceTest::SetUp();
    table_imports.texturing_setting = texturing_setting;
    texturing = 1;
    // The hook is a plain function and cannot reach the fixture, so the current test's map is
    // handed over through this pointer.
    labels = &names;
    scene_buffer_draw_hook = note_draw;
    scene_camera_eye = {0, 1255, -597};
    scene_camera_target = {0, 500, 0};
    mat_identity(scene_view_matrix);
  }
  void TearDown() override {
    // The scene code builds these two itself, so they are not in owned and need their own release.
    lib3d_rbuf_destroy(scene_panel_buffer);
    lib3d_rbuf_destroy(scene_glass_buffer);
    for (RenderBuffer* buffer : owned) lib3d_rbuf_destroy(*buffer);
    table_reset_state();
    table_reset_imports();
    table_count = 0;
    NullDeviceTest::TearDown();
  }
  void make(RenderBuffer& buffer, const std::string& name) {
    lib3d_init_render_buffer(buffer);
    buffer.flags = RB_FLAG_BASE | RB_FLAG_COLOURS;
    // The contents are never filled in, because only the order and slot of the draws are checked.
    lib3d_rbuf_create(buffer, 6, 3);
    names[&buffer] = name;
    owned.push_back(&buffer);
  }
  std::vector<std::string> drawn() {
    std::vector<std::string> out;
    for (const std::string& line : d3d9_call_log())
      if (line.rfind("draw ", 0) == 0) out.push_back(line.substr(5));
    return out;
  }
  // Vertex i of a quad buffer: position and texture coordinates.
  void read_vertex(RenderBuffer& buffer, int i, float* position, float* uv) {
    void* bytes = nullptr;
    // ASSERT works only in a function returning void, which is why the results go out through
    // pointers.
    ASSERT_EQ(buffer.vertex_buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(position, static_cast<uint8_t*>(bytes) + i * buffer.stride, 12);
    // The coordinates start at byte 16, so the four bytes after the 12-byte position are skipped.
    std::memcpy(uv, static_cast<uint8_t*>(bytes) + i * buffer.stride + 16, 8);
    buffer.vertex_buffer->Unlock();
  }
  DWORD render_state(D3DRENDERSTATETYPE state) {
    return d3d9_device_state(lib3d_device())->render_states[state];
  }
  std::map<const RenderBuffer*, std::string> names;
  std::vector<RenderBuffer*> owned;
};

}  // namespace

TEST(SceneGlassPoint, TheReflectionsCornerMeetsTheGlassNearerTheFarEdgeForAHigherCamera) {
  const Vector3 corner = {-288.0f, 0.0f, 240.0f};
  const Vector3 high = {0.0f, 1050.0f, -4000.0f};
  const Vector3 low = {0.0f, 1255.0f, -300.0f};
  Vector3 points[2];
  int i = 0;
  for (const Vector3& eye : {high, low}) {
    const Vector3 p = scene_glass_point(eye, corner);
    EXPECT_NEAR(glass_distance(p), 0.0f, 1e-2f);  // on the glass
    // On the ray from the eye through the corner.
    const Vector3 along = vec_cross(vec_minus(p, eye), vec_minus(corner, eye));
    EXPECT_NEAR(vec_length(along) / vec_length(vec_minus(corner, eye)), 0.0f, 0.5f);
    points[i++] = p;
  }
  EXPECT_GT(points[0].y, 0.0f);
  EXPECT_LT(points[0].y, points[1].y);  // the low camera pushes the notch toward the player
  EXPECT_LT(points[0].y, 100.0f);       // far above the table the notch is near the far edge
  float uv[2];
  // The direction from eye to point is (0.6, 0.8, 0) after dividing by 5, and each coordinate is
  // 0.5 + 0.5 x component: 0.8 and 0.9.
  scene_glass_texcoords({0, 0, 0}, {3, 4, 0}, uv);
  EXPECT_FLOAT_EQ(uv[0], 0.8f);
  EXPECT_FLOAT_EQ(uv[1], 0.9f);
}

TEST_F(SceneGlassTest, WithoutTexturingTheGlassIsNotDrawnButItsQuadsAreBuilt) {
  texturing = 0;
  d3d9_hook_log_calls(true);
  scene_draw_playfield(1);
  scene_draw_glow_source_glass();
  EXPECT_EQ(scene_quads_built, 1);
  EXPECT_EQ(scene_panel_buffer.vertex_count, 4);
  EXPECT_EQ(scene_glass_buffer.index_count, 12);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(SceneGlassTest, TheDisplayReflectionThenTheGlassAreAddedWithTheirPicturesAndTheNotch) {
  scene_build_playfield_quads();
  names[&scene_panel_buffer] = "panel";
  names[&scene_glass_buffer] = "glass";
  d3d9_hook_log_calls(true);
  scene_draw_playfield(2);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"panel slot 89", "glass slot 35"}));
  float position[3], uv[2];
  read_vertex(scene_panel_buffer, 2, position, uv);
  EXPECT_FLOAT_EQ(position[2], 240.0f);
  EXPECT_FLOAT_EQ(uv[0], 1.0f);
  EXPECT_FLOAT_EQ(uv[1], 0.0f);
  read_vertex(scene_glass_buffer, 5, position, uv);
  // Vertex 5 is the notch: the point on the glass where the ray from the camera through the
  // panel's corner passes.
  const Vector3 p1 = scene_glass_point(scene_camera_eye, {-288.0f, 0.0f, 240.0f});
  EXPECT_FLOAT_EQ(position[0], p1.x);
  EXPECT_FLOAT_EQ(position[1], p1.y);
  EXPECT_FLOAT_EQ(position[2], p1.z);
  float expected[2];
  scene_glass_texcoords(scene_camera_eye, p1, expected);
  EXPECT_FLOAT_EQ(uv[0], expected[0]);
  EXPECT_FLOAT_EQ(uv[1], expected[1]);
  read_vertex(scene_glass_buffer, 1, position, uv);
  // Vertex 1 is a fixed corner of the glass, yet its texture coordinates still depend on the
  // camera's eye.
  scene_glass_texcoords(scene_camera_eye, {-288.0f, 1050.0f, -80.0f}, expected);
  EXPECT_FLOAT_EQ(uv[0], expected[0]);
  EXPECT_FLOAT_EQ(uv[1], expected[1]);
  // Blending off and depth on again afterwards.
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(render_state(D3DRS_ZENABLE), 1u);
}

class SceneGlowSourceTest : public SceneGlassTest {
 protected:
  void SetUp() override {
    SceneGlassTest::SetUp();
    table_count = 1;
    table_records[0] = TableRecord{};
    // With -1 the pass draws no extra ball for a pushed body; the ball test sets 2 to get one.
    table_records[0].pushed_body_path = -1;
    table_records[0].height_scale = 1.0f;
    make(table_glow_buffers[0], "glow");
    for (int i = 0; i < SCENE_TABLE_BOX_PIECES; ++i)
      make(scene_table_box_piece_buffers[i], "piece " + std::to_string(i));
    make(scene_table_box_buffer, "box");
    make(scene_backbox_buffer, "backbox");
    for (int i = 0; i < SCENE_FLIPPER_MESH_COUNT; ++i)
      make(scene_flipper_buffers[i], "flipper " + std::to_string(i));
    scene_build_ball_sphere(8.0f);
    names[&scene_ball_buffer] = "ball";
    scene_build_playfield_quads();
    names[&scene_glass_buffer] = "glass";
    sim_flipper3_side = sim_flipper4_side = SIM_SIDE_NONE;
    // The rule flags are globals shared by all tests, so each one that hides or adds a ball starts
    // from zero.
    rules_game_over_delay = 0;
    game_ball_lost_flag = 0;
    rules_ball_hold = 0;
    rules_lancer_multibilles = 0;
    rules_balle_bloquee = 0;
    rules_translation = RULES_TRANSLATION_NONE;
    sim_main_ball = BallRecord{};
  }
  void TearDown() override {
    // The ball's buffer is not in owned either, and it is released before the base class takes the
    // device down.
    lib3d_rbuf_destroy(scene_ball_buffer);
    SceneGlassTest::TearDown();
  }
  std::vector<std::string> balls_drawn() {
    // Switching logging on also starts a fresh log; tests call this repeatedly and expect only the
    // latest pass.
    d3d9_hook_log_calls(true);
    scene_draw_glow_source(1);
    std::vector<std::string> out;
    for (const std::string& line : drawn())
      if (line.rfind("ball", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST_F(SceneGlowSourceTest, LampsThenBlackOccludersThenBallsThenFlippersAndTheGlass) {
  // With one flipper on each side, buffers 2 and 5 are drawn and 3 and 4 are left out.
  sim_flipper3_side = SIM_SIDE_RIGHT;
  sim_flipper4_side = SIM_SIDE_LEFT;
  d3d9_hook_log_calls(true);
  scene_draw_glow_source(1);
  // The occluders all share slot 501. The glass uses slot 500 here, but 35 in the playfield draw.
  const std::vector<std::string> expected = {
      "glow slot 400",      "piece 0 slot 501",   "piece 1 slot 501",   "piece 2 slot 501",
      "box slot 501",       "ball slot 900",      "backbox slot 501",   "flipper 0 slot 501",
      "flipper 1 slot 501", "flipper 2 slot 501", "flipper 5 slot 501", "glass slot 500"};
  EXPECT_EQ(drawn(), expected);
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(render_state(D3DRS_ZENABLE), 1u);
}

TEST_F(SceneGlowSourceTest, BallsShownAndTheirReflectionTextures) {
  EXPECT_EQ(balls_drawn(), std::vector<std::string>{"ball slot 900"});
  rules_game_over_delay = 50;
  EXPECT_TRUE(balls_drawn().empty());
  rules_game_over_delay = 0;
  game_ball_lost_flag = 1;
  EXPECT_TRUE(balls_drawn().empty());
  game_ball_lost_flag = 0;
  // Three balls in play, one for pushed_body_path and one for rules_balle_bloquee make five draws,
  // and each takes the next slot from 900 to 904.
  rules_lancer_multibilles = 1;
  rules_nbredebillesenjeu = 3;
  table_records[0].pushed_body_path = 2;
  rules_balle_bloquee = 1;
  EXPECT_EQ(balls_drawn(),
            (std::vector<std::string>{"ball slot 900", "ball slot 901", "ball slot 902",
                                      "ball slot 903", "ball slot 904"}));
  rules_nbredebillesenjeu = 7;  // more balls than reflection textures: the last one serves
  table_records[0].pushed_body_path = -1;
  rules_balle_bloquee = 0;
  const std::vector<std::string> many = balls_drawn();
  ASSERT_EQ(many.size(), 7u);
  EXPECT_EQ(many.back(), "ball slot 904");
  // SetUp does not clear rules_nbredebillesenjeu, so the test puts the count back itself.
  rules_lancer_multibilles = 0;
  rules_nbredebillesenjeu = 0;
}

TEST_F(SceneGlowSourceTest, AHeldBallIsMovedToTheHoldPointAndDrawnRaised) {
  rules_ball_hold = 10;
  rules_ball_hold_x = 300.0f;
  rules_ball_hold_y = 400.0f;
  sim_main_ball.z = 64;  // half way up: h = 64 x -35 / 128
  table_records[0].height_scale = 2.0f;
  // The returned list is not needed; the pass is run for what it writes to sim_main_ball and the
  // ball's mesh.
  balls_drawn();
  EXPECT_FLOAT_EQ(sim_main_ball.x, 300.0f);
  EXPECT_FLOAT_EQ(sim_main_ball.y, 400.0f);
  // Scene x is table x minus 288, so 300 becomes 12.
  EXPECT_FLOAT_EQ(scene_ball_mesh.position.x, 12.0f);
  // With the wall height of -35 the scaled term is 2 x 64 x -35 / 128 = -35. The held ball
  // therefore sits at z = -40, and at -50 once the hold is over.
  EXPECT_FLOAT_EQ(scene_ball_mesh.position.z, 2.0f * 64.0f * table_wall_height / 128.0f - 5.0f);
  rules_ball_hold = 0;
  balls_drawn();
  EXPECT_FLOAT_EQ(scene_ball_mesh.position.z, 2.0f * 64.0f * table_wall_height / 128.0f - 15.0f);
}
