// The main loop on a demo table (null device, scripted clock and input): a flipper tapped
// between two frames moves in the next frame, and the time a table load or a game start takes is
// not handed to the first frame after it.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

class MainLoopInputTest : public GameRunTest {
 protected:
  // A table load that takes two seconds of the clock.
  static int32_t slow_best_score(int number) {
    clock += 2000000;
    return real_best_score ? real_best_score(number) : 0;
  }
  inline static int32_t (*real_best_score)(int number) = nullptr;
};

TEST_F(MainLoopInputTest, AFlipperTappedBetweenTwoFramesSwingsInTheNextFrame) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    game_start_game();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(iteration());
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    ASSERT_EQ(sim_flipper_left_position, 0.0f);
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LEFT_FLIPPER]), true);
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LEFT_FLIPPER]), false);
    ASSERT_TRUE(iteration());
    EXPECT_GT(sim_flipper_left_position, 0.0f);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(iteration());
    EXPECT_EQ(sim_flipper_left_position, 0.0f);  // and falls back, the key being up
  });
}

TEST_F(MainLoopInputTest, TheFirstFrameAfterATableLoadOrAGameStartTakesANormalStep) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    real_best_score = table_imports.best_score;
    table_imports.best_score = slow_best_score;
    const auto steady = [] {
      for (int i = 0; i < 30; ++i) ASSERT_TRUE(iteration());
      ASSERT_NEAR(game_frame_step, 1.0f, 0.01f);
    };
    // Behind the main menu: the rotation to the next table, then a reload the game asks for.
    steady();
    game_cycle_timer = 9.5f;
    const int before = game_loaded_table;
    ASSERT_TRUE(iteration());
    ASSERT_NE(game_loaded_table, before);
    ASSERT_TRUE(iteration());
    EXPECT_NEAR(game_frame_step, 1.0f, 0.01f) << "after the rotation";
    steady();
    game_reload_table = 1;
    ASSERT_TRUE(iteration());
    ASSERT_TRUE(iteration());
    EXPECT_NEAR(game_frame_step, 1.0f, 0.01f) << "after the reload";
    // The new-game screen loads the chosen table before its frame: that frame measures from
    // the end of the load.
    game_screen_state = SCREEN_NEW_GAME;
    steady();
    game_table_choice = game_loaded_table == 1 ? 1 : 0;
    ASSERT_TRUE(iteration());
    ASSERT_EQ(game_loaded_table, game_table_choice + 1);
    EXPECT_LE(game_frame_step, 1.0f) << "after the table chosen";
    // Starting the game loads the table's sounds: two seconds of it are not the first ball's.
    steady();
    clock += 2000000;
    game_start_game();
    ASSERT_TRUE(iteration());
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    EXPECT_NEAR(game_frame_step, 1.0f, 0.01f) << "after the game start";
    table_imports.best_score = real_best_score;
  });
}

}  // namespace
