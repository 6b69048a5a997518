// The frame drivers' flipper block over the table library's draws: the flipper matrix each set
// of flippers is drawn with, frame after frame, and on the headless device the flippers in the
// picture of the lower playfield.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "game/frames/game_passes.h"
#include "game/game.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"
#include "tests/support/reference_picture.h"

namespace {

// The flipper matrix as each shadow and element draw found it.
std::vector<Matrix4x4> seen_matrices;
void record_shadow(MeshObject*, float, float) { seen_matrices.push_back(scene_flipper_matrix); }
void record_element(RenderBuffer*, MeshObject*, float) {
  seen_matrices.push_back(scene_flipper_matrix);
}

Matrix4x4 scaled(float x, float y) {
  Matrix4x4 m;
  mat_set(m, x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m;
}

void expect_matrix(const Matrix4x4& got, const Matrix4x4& want) {
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << "element " << i;
}

class FlipperPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_scene_use_table_library();
    game_scene.draw_flipper_shadow = record_shadow;
    game_scene.draw_element = record_element;
    seen_matrices.clear();
    kept = {sim_flipper_c_length, sim_flipper_c_width, sim_flipper_length, sim_flipper_width};
    kept_sides[0] = sim_flipper3_side, kept_sides[1] = sim_flipper4_side;
    sim_flipper_c_length = 60, sim_flipper_c_width = 14;
    sim_flipper_length = 45, sim_flipper_width = 10;
    sim_flipper3_side = TABLE_SIDE_LEFT, sim_flipper4_side = TABLE_SIDE_RIGHT;
    mat_identity(scene_flipper_matrix);
  }
  void TearDown() override {
    sim_flipper_c_length = kept[0], sim_flipper_c_width = kept[1];
    sim_flipper_length = kept[2], sim_flipper_width = kept[3];
    sim_flipper3_side = kept_sides[0], sim_flipper4_side = kept_sides[1];
    game_reset_state();
  }
  std::vector<float> kept;
  int32_t kept_sides[2] = {};
};

// Each set is the identity scaled once by its own length and width, however many sets and frames
// came before: shadows C, C, then A and B, elements C, C, then A and B, in two frames.
TEST_F(FlipperPassTest, EverySetOfFlippersIsDrawnWithTheIdentityScaledByItsOwnSize) {
  game_pass_flippers(false);
  game_pass_flippers(false);
  const Matrix4x4 c = scaled(60, 14), ab = scaled(45, 10);
  const Matrix4x4 want[] = {c, c, ab, ab, c, c, ab, ab};
  ASSERT_EQ(seen_matrices.size(), 16u);
  for (size_t i = 0; i < seen_matrices.size(); ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    expect_matrix(seen_matrices[i], want[i % 8]);
  }
}

class ScenePictureTest : public GameRunTest {
 protected:
  // One frame of the table followed by `passes`, without moving the game on: the lamps and the
  // ball stay as they were.
  Picture draw_scene(const std::string& name, const std::function<void()>& passes) {
    EXPECT_TRUE(lib3d_begin_frame(lib3d_context));
    game_pass_place_camera();
    game_pass_begin_main(game_loaded_table);
    passes();
    lib3d_end_frame(lib3d_context);
    const std::string prefix = (folder / name).string();
    lib3d_save_screenshot(lib3d_context, prefix.c_str());
    return read_picture(prefix + "0000.png");
  }
  // Both flippers at `position` (0 rest, 2 full swing).
  Picture draw_flippers_at(float position, const std::string& name) {
    sim_flipper_left_position = sim_flipper_right_position = position;
    return draw_scene(name, [] { game_pass_flippers(false); });
  }
  // A game on table 1 a few frames in, the ball at the plunger.
  static void start_playing() {
    game_table_choice = 0;
    game_start_game();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(iteration());
  }
};

// Lifting the flippers changes the lower half of the picture and nothing of the upper half; the
// same position draws the same picture again, in any later frame.
TEST_F(ScenePictureTest, TheFlippersShowInTheLowerPlayfieldAndMoveWithTheirPosition) {
  run(D3D9_BACKEND_HEADLESS_GL, 320, 256, [&] {
    start_playing();
    const Picture down = draw_flippers_at(0, "down");
    const Picture up = draw_flippers_at(2, "up");
    const Picture down_again = draw_flippers_at(0, "again");
    ASSERT_EQ(down.width, 320);
    ASSERT_EQ(up.width, 320);
    const size_t half = down.rgba.size() / 2;
    Picture upper_down = down, upper_up = up, lower_down = down, lower_up = up;
    upper_down.rgba.resize(half), upper_up.rgba.resize(half);
    lower_down.rgba.erase(lower_down.rgba.begin(), lower_down.rgba.begin() + half);
    lower_up.rgba.erase(lower_up.rgba.begin(), lower_up.rgba.begin() + half);
    EXPECT_GT(picture_pixels_apart(lower_down, lower_up, 24), 200);
    EXPECT_EQ(picture_pixels_apart(upper_down, upper_up, 24), 0);
    EXPECT_EQ(picture_pixels_apart(down, down_again, 24), 0);
  });
}

// The glass and the display's reflection are added over the table with TEXTURING 1 alone. Each
// start of the game in this process (one a test) draws its glass on its own device.
TEST_F(ScenePictureTest, TheGlassIsDrawnWithTexturingOnAndNotWithItOff) {
  for (int life = 1; life <= 2; ++life) {
    SCOPED_TRACE("start " + std::to_string(life));
    run(D3D9_BACKEND_HEADLESS_GL, 320, 256, [&] {
      start_playing();
      const Picture table = draw_scene("table", [] {});
      cfg_texturing = 0;
      const Picture off = draw_scene("off", [] { game_pass_playfield(game_loaded_table); });
      cfg_texturing = 1;
      const Picture on = draw_scene("on", [] { game_pass_playfield(game_loaded_table); });
      ASSERT_EQ(table.width, 320);
      ASSERT_EQ(on.width, 320);
      EXPECT_EQ(picture_pixels_apart(table, off, 0), 0);
      EXPECT_GT(picture_pixels_apart(table, on, 8), 320 * 256 / 4);
    });
  }
}

}  // namespace
