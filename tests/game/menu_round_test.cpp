// The screen state machine through the real main loop on the demo data, without a window: the
// scripted input backend delivers key presses as the window layer does, the null device draws
// nothing, and a scripted clock gives 17 ms a frame. Escape from each state, the play branch's
// questions and options, and a whole round from the main menu to the closing of the game.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "game/screens/gameover_screen.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game/slides/intro_slides.h"
#include "game/slides/menu_exit_slide.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

class MenuRoundTest : public GameRunTest {
 protected:
  // Start-up, `body` driving the main loop, then the shutdown, on the device that draws nothing.
  void run(const std::function<void()>& body) {
    GameRunTest::run(D3D9_BACKEND_NULL, 640, 512, [&] {
      frames(4);
      body();
      // Escape ends the closing slide's hold.
      plat_script_key(DIK_ESCAPE, true);
    });
  }
  static void tap_all(std::initializer_list<int> codes) {
    for (int code : codes) tap(code);
  }

  // The text of a file of the game's save folder as it stands now.
  static std::string saved_file(const char* name) {
    std::ifstream in(std::string(cfg_save_path) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(MenuRoundTest, TheGameStartsAtTheMainMenuAndEscapeLeadsOnFromEveryState) {
  struct Case {
    int32_t state;
    int32_t after;
    bool consumed;
  };
  const Case cases[] = {
      {SCREEN_MAIN_MENU, SCREEN_QUIT_CONFIRM, false},
      {SCREEN_QUIT_CONFIRM, SCREEN_QUIT_CONFIRM, false},
      {SCREEN_NEW_GAME, SCREEN_MAIN_MENU, true},
      {SCREEN_HIGH_SCORES, SCREEN_MAIN_MENU, true},
      {SCREEN_OPTIONS, SCREEN_MAIN_MENU, true},
      {SCREEN_TEXT_PAGE, SCREEN_MAIN_MENU, true},
      {SCREEN_PICTURE_PAGE, SCREEN_MAIN_MENU, true},
      {SCREEN_KEY_HELP, SCREEN_NEW_GAME, true},
      {SCREEN_REDEFINE_KEYS, SCREEN_OPTIONS, true},
      {SCREEN_REDEFINE_KEYS_IN_GAME, SCREEN_PLAY, true},
      {SCREEN_GAME_OVER, SCREEN_GAME_OVER, true},
      {SCREEN_NAME_ENTRY, SCREEN_NAME_ENTRY, true},
  };
  run([&] {
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    EXPECT_EQ(game_loaded_table, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.state);
      game_screen_state = c.state;
      game_options_open = 0;
      // The game-over screens wait on a player who is entering a name.
      menu_game_over_phase = 1;
      menu_message_frames = 100000;
      hiscore_entry_started = 0;
      press(DIK_ESCAPE);
      EXPECT_EQ(game_screen_state, c.after);
      EXPECT_EQ(game_key_state[DIK_ESCAPE], c.consumed ? 0 : 1);
      if (c.state == SCREEN_REDEFINE_KEYS_IN_GAME) {
        EXPECT_EQ(game_options_open, 1);
      }
      release(DIK_ESCAPE);
    }
    menu_message_frames = 0;
    game_options_open = 0;
    game_screen_state = SCREEN_PLAY;
    press(DIK_ESCAPE);
    EXPECT_EQ(game_abort_question, 1) << "Escape in play asks whether to leave the game";
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    release(DIK_ESCAPE);
    tap(DIK_ESCAPE);
    EXPECT_EQ(game_abort_question, 1) << "Escape again leaves the question open";
    tap_all({DIK_RIGHT, DIK_RETURN});
    EXPECT_EQ(game_abort_question, 0) << "no: the game goes on";
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    game_table_choice = 1;
    tap(DIK_ESCAPE);
    tap_all({DIK_LEFT, DIK_RETURN});
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU) << "yes: back to the main menu";
    EXPECT_EQ(game_loaded_table, 2) << "on the table chosen for the game";
    // The new ball the main loop asks for is launched at once by the attract frame behind the
    // main menu.
    EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);
    game_screen_state = SCREEN_QUIT_CONFIRM;
    menu_yes_no_choice = 0;
    tap(DIK_RETURN);
    EXPECT_EQ(game_quit, 1);
  });
}

TEST_F(MenuRoundTest, F7OpensAndClosesTheInGameOptionsAndTheirKeyRedefinition) {
  run([&] {
    game_start_game();
    tap(DIK_F7);
    EXPECT_EQ(game_options_open, 1);
    EXPECT_EQ(menu_cursor, 2) << "the in-game options start on their first choice";
    // Closing the options saves the settings, by F7 or by back.
    cfg_volume = 10;
    tap_all({DIK_DOWN, DIK_DOWN, DIK_LEFT});
    EXPECT_EQ(saved_file("settings3d.txt").find("VOLUME 9\n"), std::string::npos);
    tap(DIK_F7);
    EXPECT_EQ(game_options_open, 0);
    EXPECT_NE(saved_file("settings3d.txt").find("VOLUME 9\n"), std::string::npos);
    tap(DIK_F7);
    tap_all({DIK_LEFT, DIK_DOWN, DIK_DOWN, DIK_DOWN, DIK_RETURN});  // volume 8, then back
    EXPECT_EQ(game_options_open, 0) << "back closes the options";
    EXPECT_NE(saved_file("settings3d.txt").find("VOLUME 8\n"), std::string::npos);
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    tap(DIK_F7);
    tap_all({DIK_UP, DIK_RETURN});
    EXPECT_EQ(game_screen_state, SCREEN_REDEFINE_KEYS_IN_GAME);
    tap(DIK_F7);
    EXPECT_EQ(game_options_open, 0) << "F7 closes the redefinition; play resumes";
    EXPECT_EQ(game_screen_state, SCREEN_REDEFINE_KEYS_IN_GAME);
    tap(DIK_F7);
    tap_all({DIK_UP, DIK_RETURN});  // the redefinition's back
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    EXPECT_EQ(game_options_open, 1) << "back to the in-game options";
    tap(DIK_F7);
    game_quit = 1;
    frames(1);
  });
}

// Main menu, options, a new game on the second table, play to game over, a listed score and its
// name, play again refused, back to the main menu and out; the files hold what was entered.
TEST_F(MenuRoundTest, AWholeRoundFromTheMainMenuToTheClosingOfTheGame) {
  int32_t table_number = 0;
  int32_t final_score = -1;
  run([&] {
    ASSERT_GE(table_count, 2);
    table_number = table_numbers[1];
    // Options: volume down to 7, the second nudge on the main block's 5.
    cfg_volume = 10;
    tap_all({DIK_DOWN, DIK_DOWN, DIK_RETURN});
    ASSERT_EQ(game_screen_state, SCREEN_OPTIONS);
    tap_all({DIK_DOWN, DIK_DOWN, DIK_DOWN, DIK_DOWN, DIK_LEFT, DIK_LEFT, DIK_LEFT});
    tap_all({DIK_DOWN, DIK_DOWN, DIK_RETURN});
    ASSERT_EQ(game_screen_state, SCREEN_REDEFINE_KEYS);
    tap_all({DIK_UP, DIK_UP, DIK_RETURN, 6});
    tap_all({DIK_DOWN, DIK_RETURN});
    ASSERT_EQ(game_screen_state, SCREEN_OPTIONS);
    EXPECT_EQ(saved_file("settings3d.txt").find("VOLUME 7\n"), std::string::npos);
    tap(DIK_ESCAPE);
    ASSERT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    EXPECT_NE(saved_file("settings3d.txt").find("VOLUME 7\n"), std::string::npos)
        << "leaving the options saves the settings";
    // New game on the second table.
    tap(DIK_RETURN);
    ASSERT_EQ(game_screen_state, SCREEN_NEW_GAME);
    tap_all({DIK_DOWN, DIK_RIGHT});
    EXPECT_EQ(game_loaded_table, 2) << "the chosen table is loaded at once";
    tap_all({DIK_UP, DIK_RETURN});
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    // Every score is listed on an empty list.
    for (HighScoreEntry& entry : hiscore_store[table_number]) entry.score = 0;
    for (PlayerRecord& record : rules_players) record.balls_per_game = 1;
    // Serve and let the ball drain, flippers at rest.
    int frame = 0;
    bool plunger = false;
    for (; frame < 60000 && game_screen_state == SCREEN_PLAY; ++frame) {
      const bool charge = rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER && frame % 120 < 60;
      if (charge != plunger)
        plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), plunger = charge);
      if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY && rules_shootagain != 0) rules_shootagain = 0;
      final_score = rules_score;
      frames(1);
    }
    if (plunger) plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), false);
    frames(3);
    ASSERT_EQ(game_screen_state, SCREEN_NAME_ENTRY) << "after " << frame << " frames";
    tap_all({44, 18, 32, DIK_RETURN});  // Z, E, D
    EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
    EXPECT_EQ(saved_file("highscores.dat").substr(table_number * 200, 4), std::string("ZED\0", 4))
        << "the name is saved as soon as it is entered";
    tap_all({DIK_RIGHT, DIK_RETURN});
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU) << "play again refused";
    EXPECT_EQ(menu_cursor, 0);
    press(DIK_ESCAPE);
    EXPECT_EQ(game_screen_state, SCREEN_QUIT_CONFIRM);
    release(DIK_ESCAPE);
    tap_all({DIK_LEFT, DIK_RETURN});
    EXPECT_EQ(game_quit, 1);
  });
  // What the game wrote at its end, read back.
  cfg_set_builtin_settings();
  cfg_read_settings();
  EXPECT_EQ(cfg_volume, 7);
  EXPECT_EQ(cfg_keys[CFG_KEY_THIRD_NUDGE], 6);
  hiscore_set_defaults();
  char path[CFG_PATH_SIZE + 32];
  std::snprintf(path, sizeof path, "%shighscores.dat", cfg_save_path);
  ASSERT_EQ(hiscore_load_file(path), HISCORE_FILE_READ);
  EXPECT_STREQ(hiscore_store[table_number][0].name, "ZED");
  EXPECT_EQ(hiscore_store[table_number][0].score, final_score);
}

}  // namespace

namespace {

TEST_F(MenuRoundTest, PlayAgainKeepsTheTableAndTheSoundSwitchFreesAndReloadsTheEffects) {
  run([&] {
    ASSERT_EQ(cfg_sound_card, 1);
    game_table_choice = 1;
    frames(1);
    game_screen_state = SCREEN_NEW_GAME;
    frames(2);  // the chosen table is loaded
    game_start_game();
    ASSERT_EQ(game_loaded_table, 2);
    ASSERT_EQ(table_sounds_loaded, 1);
    const int32_t song = mus_queued_song.load();
    rules_players[0] = {3, 123456, 4, "someone else", 2, 1};
    game_screen_state = SCREEN_GAME_OVER;
    menu_game_over_phase = 1;
    menu_yes_no_choice = 0;
    tap(DIK_RETURN);
    EXPECT_EQ(game_screen_state, SCREEN_PLAY) << "yes: the same table again";
    EXPECT_EQ(game_loaded_table, 2);
    EXPECT_EQ(table_sounds_loaded, 1) << "its sounds stay";
    EXPECT_EQ(mus_queued_song.load(), song) << "and its song";
    EXPECT_EQ(rules_players[0].score, 0);
    EXPECT_EQ(rules_players[0].balls_per_game, 3);
    EXPECT_STREQ(rules_players[0].name, cfg_player_names[0]) << "the first player's own name";

    // Sound off in the full options: the music stops and every effect goes with the device.
    game_screen_state = SCREEN_OPTIONS;
    menu_cursor = 0;
    menu_options_visited = 1;
    tap(DIK_RETURN);
    EXPECT_EQ(cfg_sound_card, 0);
    EXPECT_EQ(mus_running.load(), 0);
    EXPECT_EQ(snd_fx_flips, nullptr);
    EXPECT_EQ(table_sounds_loaded, -1);
    tap(DIK_RETURN);
    EXPECT_EQ(cfg_sound_card, 1);
    EXPECT_NE(snd_fx_flips, nullptr) << "sound on loads the fixed effects again";
    EXPECT_EQ(mus_running.load(), 1) << "and starts the music again";
    game_quit = 1;
    frames(1);
  });
}

}  // namespace

namespace {

// A black waiting slide of the screen's size, as the closing slide is loaded.
void prepare_closing_slide() {
  intro_slide_context = &lib3d_context;
  intro_slide_first_slot = 300;
  intro_free_slide(&intro_closing_slide);
  const int32_t w = lib3d_screen_width(), h = lib3d_screen_height();
  intro_closing_slide = {static_cast<uint8_t*>(std::calloc(size_t(w) * h, 4)),
                         0.0f,
                         0.025f,
                         SLIDE_TYPE_COMPOSITION,
                         SLIDE_MODE_WAIT,
                         0,
                         0,
                         w,
                         h};
}

TEST_F(MenuRoundTest, TheClosingSlideEndsOnEscapeOrAtOnceOnASecondQuit) {
  run([&] {
    game_quit = 1;
    frames(1);
    prepare_closing_slide();
    plat_script_key(DIK_ESCAPE, true);
    intro_run_exit_slide();
    EXPECT_EQ(intro_closing_slide.fade_position, 3.0f) << "faded out after Escape";
    plat_script_key(DIK_ESCAPE, false);
    frames(2);
    prepare_closing_slide();
    PostQuitMessage(0);
    intro_run_exit_slide();
    EXPECT_LT(intro_closing_slide.fade_position, 1.0f) << "a quit ends it at once";
    intro_free_slide(&intro_closing_slide);
    intro_closing_slide = {};
    intro_slide_context = nullptr;
  });
}

}  // namespace

namespace {

TEST_F(MenuRoundTest, TablesRotateBehindTheMenusButNotBehindTheQuitQuestionOrThePictures) {
  run([&] {
    ASSERT_GE(table_count, 2);
    const auto after_timer = [](int32_t state) {
      game_screen_state = state;
      game_cycle_timer = 9.5f;
      frames(1);
      return game_loaded_table;
    };
    EXPECT_EQ(after_timer(SCREEN_QUIT_CONFIRM), 1);
    EXPECT_EQ(after_timer(SCREEN_PICTURE_PAGE), 1);
    EXPECT_EQ(after_timer(SCREEN_MAIN_MENU), 2);
    EXPECT_EQ(game_cycle_timer, 0.0f);
    for (int n = 3; n <= table_count; ++n) EXPECT_EQ(after_timer(SCREEN_OPTIONS), n);
    EXPECT_EQ(after_timer(SCREEN_TEXT_PAGE), 1) << "after the last table, the first";
    game_quit = 1;
    frames(1);
  });
}

}  // namespace
