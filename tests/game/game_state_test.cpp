// Every test of the game ends with game_reset_state, which must bring the whole state section back
// to its bytes at start-up. A second start of the game in the same process, after the reset, plays
// as the first did.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "game/frames/game_play.h"
#include "game/game.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "tests/support/course_hash.h"
#include "tests/support/game_run.h"
#include "tests/support/state_check.h"

VELLORAN_STATE_CHECK(game);

namespace {

class GameRestartTest : public GameRunTest {
 protected:
  // A seeded game on the first table with the flippers worked in turn; the hash of the ball, the
  // score, the screen, the camera and the frame step, frame by frame. The camera is left on
  // another view at the end, as a player leaves it.
  uint64_t play(uint32_t seed) {
    CourseHash course;
    const auto mix = [&course](const auto& value) { course.mix(value); };
    run(D3D9_BACKEND_NULL, 640, 512, [&] {
      frames(20);
      game_start_game();
      rules_seed_random(seed);
      for (int frame = 0; frame < 900; ++frame) {
        if (frame % 30 == 0)
          plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), frame % 60 == 0);
        if (frame % 25 == 0)
          plat_script_key(static_cast<uint8_t>(
                              cfg_keys[frame % 50 ? CFG_KEY_LEFT_FLIPPER : CFG_KEY_RIGHT_FLIPPER]),
                          frame % 100 < 50);
        iteration();
        mix(sim_main_ball.x), mix(sim_main_ball.y), mix(rules_score);
        mix(game_screen_state), mix(game_camera_view), mix(game_frame_step);
      }
      tap(DIK_F4);
    });
    return course.value;
  }
};

TEST_F(GameRestartTest, AfterTheResetASecondStartInTheProcessPlaysAsTheFirst) {
  const uint64_t first = play(9);
  ASSERT_NE(game_camera_view, 0) << "the first game leaves the camera on another view";
  // The fixture's own start again: the game and the engine reset, the demo data linked anew.
  TearDown();
  std::filesystem::remove(folder / "data");
  SetUp();
  EXPECT_EQ(play(9), first);
}

}  // namespace
