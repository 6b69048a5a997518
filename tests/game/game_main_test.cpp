// game_main's order of start-up, the troubleshooting page when no device can be made, the Escape
// table of the screen states, and the glow variants of the frame drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/frames/game_passes.h"
#include "game/game.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"
#include "script/script.h"
#include "sim/sim.h"
#include "table/data/table_data.h"
#include "tests/game/game_fixture.h"

namespace {

// The list lives at namespace scope because record_step is hooked into game_trace and receives
// nothing but the step's name. Steps arrive in the order they are reported, and SetUp empties the
// list so a test sees its own run alone.
std::vector<std::string> steps;
void record_step(const char* step) { steps.push_back(step); }

class GameMainTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    setenv("VELLORAN_SHELL_OPEN", "0", 1);
    steps.clear();
    game_trace = record_step;
    // The hooks are reset before the null backend is chosen, so a failure set by an earlier test
    // cannot carry over. A test adds its own failure on top of this state.
    d3d9_hooks_reset();
    d3d9_hook_select_backend(D3D9_BACKEND_NULL);
    plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
    plat_script_set_desktop(320, 240);
  }
  // Undoes what a test may have changed in the process-wide platform state, the failing device and
  // the adapter name included, before the base fixture cleans up.
  void TearDown() override {
    d3d9_hooks_reset();
    plat_window_shutdown();
    plat_set_display_adapter_name(nullptr);
    GameFolderTest::TearDown();
  }
};

TEST_F(GameMainTest, WithoutADeviceTheTroubleshootingPageNamesTheAdapterAndNothingElseRuns) {
  d3d9_hook_fail_device_creation(4);
  // The name holds <, > and & on purpose: the page is HTML, so they must come out as &lt;, &gt;
  // and &amp; there.
  plat_set_display_adapter_name("Card <One> & Co");
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_EQ(game_exit_status, 1);
  // The whole list is compared, so order counts: a step newly traced before device creation has to
  // be added here at its place.
  const std::vector<std::string> expected = {
      "table_clear_slots",    "allocate maps",         "hiscore_set_defaults", "cfg_init_folders",
      "table_load_catalogue", "cfg_read_present_list", "cfg_read_settings",    "dmd_load_font",
      "cfg_read_params",      "cfg_load_language",     "lib3d_create_device"};
  EXPECT_EQ(steps, expected);  // no assets, table, sound or shutdown step
  const std::string page = read_file("troubleshooting.html");
  const std::string name = "<i>Card &lt;One&gt; &amp; Co</i>";
  const size_t first = page.find(name);
  // This must stop the test on a miss: npos + 1 wraps to 0, and the second search would then start
  // over from the top of the page. Starting at first + 1 makes the next hit a second mention of
  // the adapter.
  ASSERT_NE(first, std::string::npos) << page;
  EXPECT_NE(page.find(name, first + 1), std::string::npos);
  EXPECT_NE(page.find("<title>TroubleShooting</title>"), std::string::npos);
  EXPECT_NE(page.find("(D3DX9_43.LIB or D3DCompiler_43.LIB missing)"), std::string::npos);
}

// The programs cover table numbers 0 to 11; a catalogue row numbered past them (the slot count
// is one more) has no program, and the memory behind the last one is another library's.
TEST(GameShutdownTest, OnlyTheProgramsThatExistAreFreed) {
  // There is no fixture here to restore the catalogue, so the count and the two rows overwritten
  // below are kept and put back by hand.
  const int saved_count = table_count;
  const int saved_numbers[2] = {table_numbers[0], table_numbers[1]};
  // The last program gets a small linked script with a LOOP function, so there is something to
  // free at the upper edge of the valid range.
  scr_current_program = &scr_programs[SCR_PROGRAM_COUNT - 1];
  const std::string rules = "PROG\r\n{\r\nvoid LOOP()\r\n{\r\n}\r\n}\r\n";
  scr_load_source_memory(rules.data(), rules.size(), "code.txt");
  ASSERT_TRUE(scr_link_program(scr_current_program));
  table_count = 2;
  table_numbers[0] = SCR_PROGRAM_COUNT - 1;
  // This number lies past the last program, so the freeing loop must pass over the row instead of
  // using it as an index into scr_programs.
  table_numbers[1] = TABLE_SLOT_COUNT;
  game_free_table_programs();
  EXPECT_EQ(scr_programs[SCR_PROGRAM_COUNT - 1].loop_function, nullptr);
  table_count = saved_count;
  table_numbers[0] = saved_numbers[0], table_numbers[1] = saved_numbers[1];
  // The pointer is global and still names the program just freed, so it is cleared for whatever
  // runs next.
  scr_current_program = nullptr;
}

TEST(GameEscapeTest, EscapeLeadsEachScreenBackAndStaysPressedOnlyOnTheMainMenu) {
  struct Case {
    int32_t state, next;
    // True for two rows, the main menu and the quit question, which both lead to
    // SCREEN_QUIT_CONFIRM. Where next equals state, as in play or at name entry, this table does
    // not change the screen.
    bool held;
  } cases[] = {
      {SCREEN_MAIN_MENU, SCREEN_QUIT_CONFIRM, true},
      {SCREEN_QUIT_CONFIRM, SCREEN_QUIT_CONFIRM, true},
      {SCREEN_NEW_GAME, SCREEN_MAIN_MENU, false},
      {SCREEN_HIGH_SCORES, SCREEN_MAIN_MENU, false},
      {SCREEN_OPTIONS, SCREEN_MAIN_MENU, false},
      {SCREEN_TEXT_PAGE, SCREEN_MAIN_MENU, false},
      {SCREEN_PICTURE_PAGE, SCREEN_MAIN_MENU, false},
      {SCREEN_KEY_HELP, SCREEN_NEW_GAME, false},
      {SCREEN_REDEFINE_KEYS, SCREEN_OPTIONS, false},
      {SCREEN_REDEFINE_KEYS_IN_GAME, SCREEN_PLAY, false},
      {SCREEN_PLAY, SCREEN_PLAY, false},
      {SCREEN_GAME_OVER, SCREEN_GAME_OVER, false},
      {SCREEN_NAME_ENTRY, SCREEN_NAME_ENTRY, false},
      {9, 9, false},  // a code without a screen keeps its state
  };
  for (const Case& c : cases) {
    const ScreenProperties screen = game_screen_properties(c.state);
    EXPECT_EQ(screen.escape_target, c.next) << c.state;
    EXPECT_EQ(screen.escape_held, c.held) << c.state;
  }
}

// A rotation loads another table, so a state with a game under way must answer false. The picture
// page does not rotate either, although it returns to the main menu.
TEST(GameRotationTest, OnlyTheBrowsingMenusRotateTheTables) {
  for (int32_t state : {SCREEN_MAIN_MENU, SCREEN_HIGH_SCORES, SCREEN_OPTIONS, SCREEN_TEXT_PAGE,
                        SCREEN_REDEFINE_KEYS})
    EXPECT_TRUE(game_screen_properties(state).rotates_tables) << state;
  for (int32_t state :
       {SCREEN_QUIT_CONFIRM, SCREEN_PICTURE_PAGE, SCREEN_PLAY, SCREEN_NEW_GAME, SCREEN_GAME_OVER})
    EXPECT_FALSE(game_screen_properties(state).rotates_tables) << state;
}

TEST(GameGlowTest, EachDriverBlursAndCompositesItsOwnWay) {
  // Glow 0 or missing textures must switch both passes off. In the other rows glow 1 reads target
  // 1 and glow 2 reads target 0, whichever driver asks.
  struct Case {
    GameDriver driver;
    int32_t glow;
    bool textures;
    bool prepass, composite;
    int32_t source, blur, size;
    // Set for the menu and attract drivers, which composite from target 3; play and paused
    // composite straight from their blur target, 2 and 1.
    bool second;
    int32_t from;
    // The extent follows the blur size as size / 256: 128 gives 0.5 and 256 gives 1.0. Glow 2
    // halves the size for play and attract, but the paused driver stays at 256.
    float t;
  } cases[] = {
      {GAME_DRIVER_PLAY, 1, true, true, true, 1, 2, 256, false, 2, 1.0f},
      {GAME_DRIVER_PLAY, 2, true, true, true, 0, 2, 128, false, 2, 0.5f},
      {GAME_DRIVER_PLAY, 0, true, false, false, 0, 2, 256, false, 2, 1.0f},
      {GAME_DRIVER_PLAY, 1, false, false, false, 1, 2, 256, false, 2, 1.0f},
      {GAME_DRIVER_PAUSED, 2, true, true, true, 0, 1, 256, false, 1, 1.0f},
      {GAME_DRIVER_MENU, 1, true, true, true, 1, 2, 256, true, 3, 1.0f},
      {GAME_DRIVER_ATTRACT, 2, true, true, true, 0, 2, 128, true, 3, 0.5f},
  };
  for (const Case& c : cases) {
    const GameGlowPlan plan = game_glow_plan(c.driver, c.glow, c.textures);
    SCOPED_TRACE(testing::Message() << c.driver << " glow " << c.glow);
    EXPECT_EQ(plan.prepass, c.prepass);
    EXPECT_EQ(plan.composite, c.composite);
    // With both passes off the remaining fields are not compared, so their values in those rows
    // are mere placeholders.
    if (!plan.prepass && !plan.composite) continue;
    EXPECT_EQ(plan.source_target, c.source);
    EXPECT_EQ(plan.blur_target, c.blur);
    EXPECT_EQ(plan.blur_size, c.size);
    EXPECT_EQ(plan.second_stage, c.second);
    EXPECT_EQ(plan.composite_from, c.from);
    EXPECT_FLOAT_EQ(plan.composite_extent, c.t);
  }
}

}  // namespace
