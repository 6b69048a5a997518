// The table number the main loop keeps is always the table in play: each of its table changes
// (the new-game choice, the abort question's yes, the rotation behind the menus and the reload
// request) meets a table whose load is refused, in a copy of the demo data folder where one
// table's picture is damaged after start-up. A first table that is refused at start-up leaves the
// game to start on the next one; when none loads, the game says so and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "game/screens/menu_screens.h"
#include "platform/d3d9_hooks.h"
#include "platform/diagnostics_capture.h"
#include "platform/input_script.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> diagnostics;
void record_diagnostic(const char* line) { diagnostics.push_back(line); }

class GameTableChangeTest : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    fs::remove(folder / "data");
    test_mirror_demo_data(folder);
  }

  static fs::path picture_of(int number) {
    return fs::path("data/tables") / table_names[number - 1] / "gfx" / "bumper.png";
  }
  // The table's bumper picture no longer reads as a picture: its load is refused.
  static void damage(int number) {
    fs::remove(picture_of(number));
    std::ofstream(picture_of(number)) << "not a picture";
  }
  static void mend(int number) {
    const fs::path picture = picture_of(number);
    fs::remove(picture);
    fs::create_symlink(fs::path(VELLORAN_BUILD_DIR) / picture, picture);
  }
};

TEST_F(GameTableChangeTest, ARefusedTableIsNeverTheNumberKeptAndTheTableInPlayStays) {
  struct Change {
    const char* name;
    int damaged;  // the table whose load is refused
    std::function<void()> change;
    int32_t kept;  // the table in play afterwards
  };
  const Change changes[] = {
      {"the new-game choice", 2,
       [] {
         game_screen_state = SCREEN_NEW_GAME;
         game_table_choice = 1;
         frames(3);
         EXPECT_EQ(game_table_choice, 0) << "the choice goes back to the table in play";
       },
       1},
      {"the abort question's yes", 2,
       [] {
         game_start_game();
         frames(5);
         game_table_choice = 1;
         tap(DIK_ESCAPE);
         menu_yes_no_choice = 0;
         tap(DIK_RETURN);
         EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
       },
       1},
      {"the reload request", 1,
       [] {
         game_reload_table = 1;
         frames(1);
       },
       1},
      // A refused table is passed over: the rotation goes on with the table after it.
      {"the rotation behind the menus", 2,
       [] {
         game_screen_state = SCREEN_MAIN_MENU;
         game_cycle_timer = 9.5f;
         frames(1);
       },
       3},
  };
  run(D3D9_BACKEND_NULL, 640, 512, [&] {
    ASSERT_GE(table_count, 3);
    void (*game_print)(const char*) = table_imports.print;
    table_imports.print = record_diagnostic;
    frames(4);
    for (const Change& c : changes) {
      SCOPED_TRACE(c.name);
      // Each change starts at the main menu with table 1 in play, whatever the one before left.
      game_screen_state = SCREEN_MAIN_MENU;
      game_table_choice = 0;
      if (table_loaded_row != 0) {
        ASSERT_TRUE(game_table_load(1));
      }
      game_loaded_table = 1;
      damage(c.damaged);
      diagnostics.clear();
      c.change();
      EXPECT_EQ(game_loaded_table, c.kept);
      EXPECT_EQ(table_loaded_row + 1, c.kept) << "the number kept is the table in play";
      EXPECT_EQ(diagnostics.size(), 1u) << "one refusal, not one a frame";
      mend(c.damaged);
    }
    table_imports.print = game_print;
    game_quit = 1;
    frames(1);
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold at exit
  });
}

// A table's bumper picture that no longer reads as a picture: its load is refused.
void damage_demo_table(int number) {
  const fs::path picture =
      fs::path("data/tables") / test_demo_table_folder(number) / "gfx/bumper.png";
  fs::remove(picture);
  std::ofstream(picture) << "not a picture";
}

bool started_up = false, first_loaded = false;  // what the start-up without a table reached

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(GameTableChangeTest, AFirstTableThatIsRefusedLeavesTheGameToStartOnTheNextOne) {
  damage_demo_table(1);
  plat_diagnostics_capture_start();
  run(D3D9_BACKEND_NULL, 640, 512, [&] {
    EXPECT_EQ(game_loaded_table, 2);
    EXPECT_EQ(table_loaded_row, 1);
    EXPECT_EQ(game_table_choice, 1) << "the new-game screen offers the table in play";
    frames(20);  // the main menu over the attract frame
    EXPECT_EQ(game_loaded_table, 2);
    game_screen_state = SCREEN_NEW_GAME;
    frames(3);
    EXPECT_EQ(table_loaded_row, 1) << "the new-game screen keeps it, trying no refused table";
    game_start_game();
    frames(30);
    EXPECT_EQ(game_screen_state, SCREEN_PLAY);
    EXPECT_EQ(table_loaded_row, 1);
    game_quit = 1;
    frames(1);
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold at exit
  });
  const std::string printed = plat_diagnostics_capture_take();
  EXPECT_EQ(count_of(printed, "table 1 (" + test_demo_table_folder(1) + ") is refused"), 1)
      << printed;
  EXPECT_EQ(game_exit_status, 0);
}

TEST_F(GameTableChangeTest, WhenNoTableLoadsTheGameSaysSoAndEndsWithAFailure) {
  for (int number = 1; number <= 4; ++number) damage_demo_table(number);
  plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
  plat_script_set_desktop(640, 512);
  d3d9_hook_select_backend(D3D9_BACKEND_NULL);
  plat_diagnostics_capture_start();
  started_up = false, first_loaded = true;
  win_game_main = [] {
    started_up = game_start_up();
    if (!started_up) return;
    first_loaded = game_load_first_table();
    if (!first_loaded) game_release_unplayed_start();
  };
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  const std::string printed = plat_diagnostics_capture_take();
  ASSERT_TRUE(started_up) << printed;
  EXPECT_FALSE(first_loaded);
  EXPECT_EQ(game_exit_status, 1);
  EXPECT_EQ(count_of(printed, ") is refused"), 4) << printed;
  EXPECT_NE(printed.find("none of the 4 tables under data/tables can be loaded"), std::string::npos)
      << printed;
}

}  // namespace
