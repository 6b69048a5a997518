// The main loop on a demo table (null device, scripted clock and input): a flipper tapped
// between two frames moves in the next frame.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game_run_fixture.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "table/table.h"

namespace {

using MainLoopInputTest = GameRunTest;

TEST_F(MainLoopInputTest, AFlipperTappedBetweenTwoFramesSwingsInTheNextFrame) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    game_start_game();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(iteration());
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    ASSERT_EQ(sim_flipper_left_position, 0.0f);
    plat_script_key(static_cast<uint8_t>(cfg_keys[0]), true);
    plat_script_key(static_cast<uint8_t>(cfg_keys[0]), false);
    ASSERT_TRUE(iteration());
    EXPECT_GT(sim_flipper_left_position, 0.0f);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(iteration());
    EXPECT_EQ(sim_flipper_left_position, 0.0f);  // and falls back, the key being up
  });
}

}  // namespace
