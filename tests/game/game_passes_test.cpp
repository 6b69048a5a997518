// The frame drivers' flipper block over the table library's draws: on the null device, the world
// matrix each set of flipper elements is drawn with, frame after frame; on the headless device,
// the flippers in the picture of the lower playfield, and the glass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "game/frames/game_passes.h"
#include "game/game.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"
#include "tests/support/reference_picture.h"

namespace {

class FlipperPassTest : public GameRunTest {
 protected:
  // Every flipper at rest at angle 0, so that the world matrix of an element is its set's scale
  // and its place alone.
  static void lay_flippers_flat() {
    sim_flipper_left_position = sim_flipper_right_position = 0;
    sim_flipper_c_rest_angle = sim_flipper_a_rest_angle = sim_flipper_b_rest_angle = 0;
    sim_flipper_c_length = 60, sim_flipper_c_width = 14;
    sim_flipper_length = 45, sim_flipper_width = 10;
  }
  // The turn and scale of the device's world matrix, as the last element drawn left it.
  static void expect_scaled(float x, float y) {
    const D3DMATRIX& world = d3d9_device_state(lib3d_device())->world;
    const float want[3][3] = {{x, 0, 0}, {0, y, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(world.m[r][c], want[r][c]) << r << ", " << c;
  }
};

// Each set is the identity scaled once by its own length and width, however many sets and frames
// came before. The last element drawn is the main pair's right flipper when no extra flipper has
// a side, else the last extra flipper that has one.
TEST_F(FlipperPassTest, EverySetOfFlippersIsDrawnWithTheIdentityScaledByItsOwnSize) {
  struct Case {
    int32_t side3, side4;
    float length, width;  // of the last set drawn
  } cases[] = {{TABLE_SIDE_NONE, TABLE_SIDE_NONE, 60, 14},
               {TABLE_SIDE_LEFT, TABLE_SIDE_NONE, 45, 10},
               {TABLE_SIDE_RIGHT, TABLE_SIDE_LEFT, 45, 10}};
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    lay_flippers_flat();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "sides " << c.side3 << " and " << c.side4);
      sim_flipper3_side = c.side3, sim_flipper4_side = c.side4;
      for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        game_pass_flippers(false);
        expect_scaled(c.length, c.width);
      }
    }
  });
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
      const Picture off = draw_scene("off", [] { scene_draw_playfield(game_loaded_table); });
      cfg_texturing = 1;
      const Picture on = draw_scene("on", [] { scene_draw_playfield(game_loaded_table); });
      ASSERT_EQ(table.width, 320);
      ASSERT_EQ(on.width, 320);
      EXPECT_EQ(picture_pixels_apart(table, off, 0), 0);
      EXPECT_GT(picture_pixels_apart(table, on, 8), 320 * 256 / 4);
    });
  }
}

}  // namespace
