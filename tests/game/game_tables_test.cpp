// The table number the main loop keeps is always the table in play: each of its table changes
// (the new-game choice, the abort question's yes, the rotation behind the menus and the reload
// request) meets a table whose load is refused, in a copy of the demo data folder where one
// table's picture is damaged after start-up.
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
#include "platform/input_script.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> diagnostics;
void record_diagnostic(const char* line) { diagnostics.push_back(line); }

// Folders copied, files linked: a file can then be damaged without touching the demo data.
void mirror_folder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (entry.is_directory())
      mirror_folder(entry.path(), target);
    else
      fs::create_symlink(entry.path(), target);
  }
}

class GameTableChangeTest : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    fs::remove(folder / "data");
    mirror_folder(fs::path(VELLORAN_BUILD_DIR) / "data", folder / "data");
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

}  // namespace
