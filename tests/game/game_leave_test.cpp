// Every way out of a game through the real main loop on the demo data, without a window: the
// abort question's yes, the game over, a quit from the window and a table reload, each from a
// game standing where it leaves something behind (the game-over countdown, the in-game options, a
// match draw, multiball). The next game must start as a fresh one: in play, nothing open, no
// game-over text, no draw on the display, and a ball that the plunger launches up the lane.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/loop/game_loop.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_main.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

std::vector<SoundEffect*> stopped_effects;
void record_stop(SoundEffect* effect) {
  stopped_effects.push_back(effect);
  snd_stop_effect(effect);
}

class GameLeaveTest : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    stopped_effects.clear();
    game_effect_stopper = record_stop;
  }

  // The player's last ball is lost: the match draw starts and runs over the next frames.
  static void start_match_draw() {
    rules_balls_used = rules_players[0].balls_per_game;
    rules_shootagain = 0;
    game_ball_lost_flag = 1;
    frames(2);
  }
  // A new game from where the way out led: the menus' new game, or the game-over screen's play
  // again; in play, the game goes on with a fresh ball.
  static void start_next_game() {
    if (game_screen_state == SCREEN_PLAY) return;
    if (game_screen_state == SCREEN_GAME_OVER) {
      frames(3);  // the one player's score is examined, then the play-again question
      ASSERT_EQ(game_screen_state, SCREEN_GAME_OVER);
      ASSERT_EQ(menu_game_over_phase, 1);
      menu_yes_no_choice = 0;
      tap(DIK_RETURN);
    } else {
      ASSERT_EQ(game_screen_state, SCREEN_MAIN_MENU);
      tap(DIK_RETURN);
      ASSERT_EQ(game_screen_state, SCREEN_NEW_GAME);
      tap(DIK_RETURN);
    }
  }
  // The new game (or ball) stands as a fresh one and its ball goes up the lane when launched.
  static void expect_fresh_game() {
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    EXPECT_EQ(game_abort_question, 0) << "no question over the new game";
    EXPECT_EQ(game_options_open, 0) << "no options over the new game";
    EXPECT_EQ(rules_game_over_delay, 0) << "no GAME OVER over the new game";
    EXPECT_EQ(game_match_steps, -1) << "no match draw left running";
    EXPECT_EQ(game_match_shown, 0);
    EXPECT_EQ(game_match_blink, 0);
    EXPECT_EQ(rules_lancer_multibilles, 0) << "one ball in play";
    EXPECT_EQ(game_tilted, 0);
    EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER) << "the ball waits at the plunger";
    const float serve_y = sim_main_ball.y;
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), true);
    frames(40);
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), false);
    frames(3);
    EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY) << "the plunger launched the ball";
    frames(20);
    EXPECT_LT(sim_main_ball.y, serve_y - 100.0f) << "the ball went up the lane";
    frames(60);
    EXPECT_EQ(game_screen_state, SCREEN_PLAY) << "the new game goes on";
  }
};

TEST_F(GameLeaveTest, EveryWayOutOfAGameLeavesTheNextGameFresh) {
  struct WayOut {
    const char* name;
    std::function<void()> set_up;  // how the game stands when it is left
    std::function<void()> leave;
    int32_t screen_after;
    bool draw_running;   // the game is left while the match draw runs
    bool stops_loterie;  // and the draw's looping sound must be stopped by it
  };
  const auto abort_yes = [] {
    tap(DIK_ESCAPE);
    ASSERT_EQ(game_abort_question, 1);
    menu_yes_no_choice = 0;
    tap(DIK_RETURN);
  };
  const WayOut ways[] = {
      {"abort yes while GAME OVER counts down", [] { rules_game_over_delay = 100; }, abort_yes,
       SCREEN_MAIN_MENU, false, false},
      {"abort yes under the in-game options", [] { tap(DIK_F7); }, abort_yes, SCREEN_MAIN_MENU,
       false, false},
      {"abort yes during the match draw", start_match_draw, abort_yes, SCREEN_MAIN_MENU, true,
       true},
      {"abort yes in multiball",
       [] {
         rules_lancer_multibilles = -1;  // running, as the rules start it
         rules_nbredebillesenjeu = 2;
         sim_multiball_balls[0] = sim_multiball_balls[1] = sim_main_ball;
       },
       abort_yes, SCREEN_MAIN_MENU, false, false},
      {"game over while the abort question is open",
       [] {
         rules_game_over_delay = 12;
         plat_script_key(DIK_ESCAPE, true);
         frames(4);
         ASSERT_EQ(game_abort_question, 1);
       },
       [] {
         frames(12);
         plat_script_key(DIK_ESCAPE, false);
         frames(1);
       },
       SCREEN_GAME_OVER, false, false},
      {"game over under the in-game options",
       [] {
         tap(DIK_F7);
         rules_game_over_delay = 12;
       },
       [] { frames(14); }, SCREEN_GAME_OVER, false, false},
      {"quit from the window during the match draw", start_match_draw,
       [] {
         PostQuitMessage(0);
         EXPECT_FALSE(iteration());
         // The next life of the program starts over at the main menu.
         win_last_message = decltype(win_last_message){};
         game_quit = 0;
         game_loop_enter_first_screen();
         frames(2);
       },
       SCREEN_MAIN_MENU, true, true},
      // The reloaded table serves a fresh ball: the game goes on without the draw, whose sound
      // went with the table's effects.
      {"the table reloaded during the match draw", start_match_draw,
       [] {
         game_reload_table = 1;
         frames(3);
       },
       SCREEN_PLAY, true, false},
  };
  run(D3D9_BACKEND_NULL, 640, 512, [&] {
    // No score of these games is listed, so a game over goes straight to the play-again question.
    for (auto& slot : hiscore_store)
      for (HighScoreEntry& entry : slot) entry.score = 2000000000;
    frames(4);
    for (const WayOut& way : ways) {
      SCOPED_TRACE(way.name);
      // Each way out starts from a program as it starts up, whatever the one before left.
      game_reset_play_state();
      game_abort_question = game_options_open = rules_game_over_delay = 0;
      rules_lancer_multibilles = rules_nbredebillesenjeu = 0;
      game_screen_state = SCREEN_MAIN_MENU;
      start_next_game();
      if (game_screen_state != SCREEN_PLAY) {
        ADD_FAILURE() << "no game started";
        continue;
      }
      frames(3);
      way.set_up();
      if (way.draw_running) {
        ASSERT_GT(game_match_steps, 0) << "the draw runs";
      }
      // Taken before the way out: a table load frees the table's effects.
      SoundEffect* draw = table_sound_loterie[game_loaded_table - 1];
      ASSERT_NE(draw, nullptr);
      stopped_effects.clear();
      way.leave();
      EXPECT_EQ(game_screen_state, way.screen_after);
      if (way.stops_loterie) {
        EXPECT_GT(std::count(stopped_effects.begin(), stopped_effects.end(), draw), 0);
      }
      start_next_game();
      expect_fresh_game();
    }
    hiscore_set_defaults();  // the lists as the next test's program finds them
    game_quit = 1;
    frames(1);
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold at exit
  });
}

}  // namespace
