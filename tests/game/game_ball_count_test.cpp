// The ball count on the score display through a game on each demo table: the built-in rules of
// tables 1 to 3 and the scripted rules of table 4; and the player the display names from the end
// of a one-player game through its name entry and back to the menus. The game runs in-process on
// the null device through the real main loop, play frame and rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/config/cfg_language.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/screens/hiscore_store.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

class BallCountTest : public GameRunTest {
 protected:
  static void run_frames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(iteration());
  }
  // One key stroke, held over two frames as a player's press is.
  static void stroke(int key) {
    plat_script_key(static_cast<uint8_t>(key), true);
    run_frames(2);
    plat_script_key(static_cast<uint8_t>(key), false);
    run_frames(2);
  }
  // From the main menu: new game, table n, start.
  static void start_game_on(int n) {
    stroke(DIK_RETURN);
    ASSERT_EQ(game_screen_state, SCREEN_NEW_GAME);
    stroke(DIK_DOWN);
    for (int i = 1; i < n; ++i) stroke(DIK_RIGHT);
    stroke(DIK_UP);
    stroke(DIK_RETURN);
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    ASSERT_EQ(game_loaded_table, n);
  }
  // Charges the plunger for a while and lets it go: the ball is in play.
  static void launch() {
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), true);
    run_frames(40);
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), false);
    run_frames(2);
    ASSERT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);
  }

  // The ball in play is put into the drain; the game serves the next one.
  static void drain() {
    sim_main_ball.x = 288, sim_main_ball.y = 1045;
    sim_main_ball.vx = sim_main_ball.vy = 0;
    rules_la_balle_suit_trajec = -1;
    run_frames(30);
  }
};

// Each table from a fresh start, as a player comes to it: the table has played itself behind the
// main menu first. The first ball waits at the plunger through a long look at the table, and a
// drain within the ball save after the launch gives it again uncounted.
TEST_F(BallCountTest, TheFirstBallOfAGameIsBallOneAndTheNextIsBallTwoOnEveryTable) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("table " + std::to_string(n));
    run(D3D9_BACKEND_NULL, 640, 512, [n] {
      ASSERT_GE(table_count, 4);
      run_frames(300);
      start_game_on(n);
      run_frames(300);
      EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER);
      EXPECT_EQ(rules_balls_used, 1);
      EXPECT_EQ(sim_main_ball.x, sim_paths[0][0].x0);  // on the plunger
      EXPECT_EQ(sim_main_ball.y, sim_paths[0][0].y0);
      launch();
      EXPECT_EQ(rules_balls_used, 1);
      drain();
      EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER);
      EXPECT_EQ(rules_balls_used, 1);  // saved
      launch();
      rules_shootagain = 0;  // the save ran out
      drain();
      EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER);
      EXPECT_EQ(rules_balls_used, 2);
      EXPECT_EQ(rules_game_over_delay, 0);
    });
  }
}

// Whether the display's top row starts with `name` as the panel font draws it: every dot of the
// name's columns as on a display holding only the name.
bool display_names(const char* name, int columns) {
  std::vector<uint8_t> shown(dmd_buffer, dmd_buffer + DMD_BUFFER_BYTES);
  std::memset(dmd_buffer, 0, DMD_BUFFER_BYTES);
  dmd_draw_text(name, 0, 1);
  std::vector<uint8_t> expected(dmd_buffer, dmd_buffer + DMD_BUFFER_BYTES);
  std::copy(shown.begin(), shown.end(), dmd_buffer);
  for (int row = 0; row < 18; ++row)
    for (int column = 0; column < columns; ++column) {
      const size_t dot = (size_t(row) * DMD_WIDTH + column) * DMD_DOT_BYTES;
      if (shown[dot] != expected[dot]) return false;
    }
  return true;
}

// The game-over screen walks the players by moving the records up, so that each player's score
// and name come to the first; the display names the player of the game all the same.
TEST_F(BallCountTest, AOnePlayerGameNamesItsPlayerThroughTheNameEntryAndAfter) {
  run(D3D9_BACKEND_NULL, 640, 512, [] {
    for (auto& list : hiscore_store)
      for (HighScoreEntry& entry : list) entry.score = 0;  // every score is listed
    start_game_on(1);
    const char* player = cfg_player_names[0];
    const int columns = std::max(dmd_measure_text(player), dmd_measure_text(cfg_player_names[1]));
    ASSERT_STRNE(player, cfg_player_names[1]);
    run_frames(2);
    ASSERT_TRUE(display_names(player, columns)) << "in play";
    // The balls are played out, each drained once its save has run out (a match draw won on the
    // last one gives one more); the game-over countdown then leads to the name entry.
    for (int i = 0; i < 5000 && game_screen_state == SCREEN_PLAY; ++i) {
      if (rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER && rules_game_over_delay == 0 &&
          game_match_shown == 0) {
        launch();
        rules_shootagain = 0;
        drain();
      }
      run_frames(1);
    }
    ASSERT_EQ(game_screen_state, SCREEN_NAME_ENTRY);
    run_frames(2);
    EXPECT_TRUE(display_names(player, columns)) << "in the name entry";
    stroke(DIK_RETURN);
    ASSERT_EQ(game_screen_state, SCREEN_GAME_OVER);
    run_frames(2);
    EXPECT_TRUE(display_names(player, columns)) << "at the play-again question";
    stroke(DIK_RIGHT);
    stroke(DIK_RETURN);
    ASSERT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    run_frames(2);
    EXPECT_TRUE(display_names(player, columns)) << "behind the main menu";
  });
}

}  // namespace
