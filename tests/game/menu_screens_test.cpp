// The menu screens one frame at a time with scripted key entries: each screen's cursor, its
// choices and the state it leads to; the key names and the key redefinition.
#include <sys/socket.h>

#include <map>
#include <string>

#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/loop/game_main.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/menu_keys.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game_fixture.h"
#include "platform/input_script.h"

namespace {

// Runs menu screens one frame at a time by writing key states and calling the screen function
// directly, then reads the result from the game's globals. The small wrappers pass a screen and
// its keys to `frame`, which sets those entries to 1 and runs the screen once. Nothing here
// releases a key afterwards: a screen clears the entry it has acted on, so a key it ignores is
// still down in the next frame. Cursor, settings and screen state carry over from one frame to the
// next, so the order of the calls within a test matters.
class MenuTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    // Three tables give the table choice the range 0 to 2, which the wrap checks on the new game
    // screen rely on.
    set_catalogue({1, 2, 3});
    cfg_sound_card = 0;
  }
  // One frame of the screen with the given keys pressed.
  template <typename Screen>
  void frame(Screen screen, std::initializer_list<int> pressed = {}) {
    // Keys are only added to those already down, so several keys in the list reach the screen in
    // the same frame.
    for (int code : pressed) game_key_state[code] = 1;
    screen();
  }
  void main_menu(std::initializer_list<int> keys = {}) { frame(menu_main, keys); }
  void new_game(std::initializer_list<int> keys) { frame(menu_new_game, keys); }
  void options(int in_game, std::initializer_list<int> keys) {
    // `frame` calls its screen without arguments, so the lambda carries `in_game` along.
    frame([in_game] { menu_options(in_game); }, keys);
  }
  void redefine(std::initializer_list<int> keys) { frame(menu_redefine_keys, keys); }
};

TEST_F(MenuTest, MainMenuWrapsItsCursorAndEachItemLeadsToItsScreen) {
  // A leftover cursor from another screen, to show that the fresh menu resets it.
  menu_cursor = 4;
  main_menu();
  EXPECT_EQ(menu_cursor, 0) << "a fresh main menu starts on its first item";
  main_menu({DIK_UP});
  EXPECT_EQ(menu_cursor, 5) << "up from new game selects quit";
  EXPECT_EQ(game_key_state[DIK_UP], 0);
  main_menu({DIK_DOWN});
  EXPECT_EQ(menu_cursor, 0) << "down from quit selects new game";
  const int32_t targets[] = {SCREEN_NEW_GAME,  SCREEN_HIGH_SCORES,  SCREEN_OPTIONS,
                             SCREEN_TEXT_PAGE, SCREEN_PICTURE_PAGE, SCREEN_QUIT_CONFIRM};
  for (int item = 0; item < 6; ++item) {
    game_screen_state = SCREEN_MAIN_MENU;
    // -1 marks the menu as fresh. Leaving by Enter must set it again, as checked below, or the
    // next visit would keep the old cursor.
    menu_main_fresh = -1;
    // Starts on no, so that the reset to yes by the quit item can be seen.
    menu_yes_no_choice = 1;
    // This frame without keys takes the fresh start and puts the cursor on 0. Item 3 then needs
    // three Downs, 0 to 3, before Enter opens the text page.
    main_menu();
    for (int k = 0; k < item; ++k) main_menu({DIK_DOWN});
    main_menu({DIK_RETURN});
    EXPECT_EQ(game_screen_state, targets[item]) << "item " << item;
    EXPECT_EQ(game_key_state[DIK_RETURN], 0);
    EXPECT_EQ(menu_main_fresh, -1);
    if (item == 5) {
      EXPECT_EQ(menu_yes_no_choice, 0) << "the quit question starts on yes";
    }
  }
}

TEST_F(MenuTest, NewGameChoosesTheTableWithWrapAndLeadsToKeyHelpAndBack) {
  game_screen_state = SCREEN_NEW_GAME;
  new_game({DIK_DOWN});
  ASSERT_EQ(menu_cursor, 1);
  new_game({DIK_LEFT});
  EXPECT_EQ(game_table_choice, 2) << "left on the first table selects the last";
  EXPECT_EQ(game_key_state[DIK_LEFT], 0);
  new_game({DIK_RIGHT});
  EXPECT_EQ(game_table_choice, 0) << "right on the last selects the first";
  new_game({DIK_RETURN});
  EXPECT_EQ(game_table_choice, 1) << "Enter moves on like Right";
  // Players and mode cannot change; key help takes only Enter.
  new_game({DIK_DOWN});
  // The item cannot change, yet it still uses up the key.
  new_game({DIK_RIGHT});
  EXPECT_EQ(game_key_state[DIK_RIGHT], 0);
  new_game({DIK_DOWN});
  new_game({DIK_DOWN});
  ASSERT_EQ(menu_cursor, 4);
  new_game({DIK_LEFT});
  EXPECT_EQ(game_key_state[DIK_LEFT], 1) << "sideways keys do nothing on the key help item";
  // The ignored key has to be released by hand, or it would still be down in the frames that
  // follow.
  game_key_state[DIK_LEFT] = 0;
  EXPECT_EQ(game_screen_state, SCREEN_NEW_GAME);
  new_game({DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_KEY_HELP);
  EXPECT_EQ(menu_cursor, 0);
  frame(menu_key_help, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_NEW_GAME);
  // Key help was opened with the cursor reset to 0, so one Up wraps to 5, the back item.
  new_game({DIK_UP});
  ASSERT_EQ(menu_cursor, 5);
  new_game({DIK_LEFT});
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU) << "back takes Left and Right too";
  EXPECT_EQ(menu_cursor, 0);
  // The choice went 0, 2, 0, 1 above and survives leaving the screen.
  EXPECT_EQ(game_table_choice, 1);
}

TEST_F(MenuTest, TextPageAndHighScoresGoBackToTheMainMenuOnEnter) {
  game_screen_state = SCREEN_TEXT_PAGE;
  frame(menu_text_page);
  EXPECT_EQ(game_screen_state, SCREEN_TEXT_PAGE);
  frame(menu_text_page, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
  game_screen_state = SCREEN_HIGH_SCORES;
  frame([] { hiscore_show_table(2); }, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
}

TEST_F(MenuTest, QuitConfirmationAndAbortQuestionAnswerYesOrNo) {
  game_screen_state = SCREEN_QUIT_CONFIRM;
  frame(menu_confirm_quit, {DIK_RIGHT});
  EXPECT_EQ(menu_yes_no_choice, 1);
  EXPECT_EQ(game_key_state[DIK_RIGHT], 0);
  frame(menu_confirm_quit, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
  EXPECT_EQ(game_quit, 0);
  EXPECT_EQ(menu_yes_no_choice, 0) << "the choice goes back to yes";
  game_screen_state = SCREEN_QUIT_CONFIRM;
  // Right moves to no and Left returns to yes, so Enter now quits.
  frame(menu_confirm_quit, {DIK_RIGHT});
  frame(menu_confirm_quit, {DIK_LEFT});
  frame(menu_confirm_quit, {DIK_RETURN});
  EXPECT_EQ(game_quit, 1);

  game_screen_state = SCREEN_PLAY;
  menu_yes_no_choice = 0;
  game_key_state[DIK_RIGHT] = 1;
  // Called directly rather than through `frame`, which drops the return value that carries the
  // answer.
  EXPECT_EQ(menu_confirm_abort_game(), MENU_ABORT_UNDECIDED);
  game_key_state[DIK_RETURN] = 1;
  EXPECT_EQ(menu_confirm_abort_game(), MENU_ABORT_NO);
  EXPECT_EQ(menu_yes_no_choice, 1) << "the abort question keeps its choice";
  // Both keys arrive in one call while the choice is still no. The answer is yes, so Left is
  // applied before Enter is read.
  game_key_state[DIK_LEFT] = game_key_state[DIK_RETURN] = 1;
  EXPECT_EQ(menu_confirm_abort_game(), MENU_ABORT_YES);
  // The abort question leaves the screen state alone and reports only through its return value.
  EXPECT_EQ(game_screen_state, SCREEN_PLAY);
}

TEST_F(MenuTest, FullOptionsWrapChangeTheSettingsAndOpenTheRedefinition) {
  game_screen_state = SCREEN_OPTIONS;
  menu_cursor = 5;
  options(0, {});
  EXPECT_EQ(menu_cursor, 0) << "the first visit starts on the first item";
  options(0, {DIK_UP});
  EXPECT_EQ(menu_cursor, 7);
  options(0, {DIK_DOWN});
  EXPECT_EQ(menu_cursor, 0);
  menu_cursor = 3;  // GLOW wraps both ways
  // Glow runs from 0 to 2: Right takes 2 to 0, Left takes 0 back to 2, and Enter steps forward
  // like Right.
  cfg_glow = 2;
  options(0, {DIK_RIGHT});
  EXPECT_EQ(cfg_glow, 0);
  options(0, {DIK_LEFT});
  EXPECT_EQ(cfg_glow, 2);
  options(0, {DIK_RETURN});
  EXPECT_EQ(cfg_glow, 0);
  menu_cursor = 4;  // VOLUME stops at its ends; Enter leaves it
  cfg_volume = 10;
  options(0, {DIK_RIGHT});
  EXPECT_EQ(cfg_volume, 10);
  options(0, {DIK_RETURN});
  EXPECT_EQ(cfg_volume, 10);
  EXPECT_EQ(game_key_state[DIK_RETURN], 0);
  cfg_volume = 0;
  options(0, {DIK_LEFT});
  EXPECT_EQ(cfg_volume, 0);
  options(0, {DIK_RIGHT});
  EXPECT_EQ(cfg_volume, 1);
  menu_cursor = 5;  // AUTOCOMMITSCORE wraps
  cfg_autocommit_score = 0;
  options(0, {DIK_LEFT});
  EXPECT_EQ(cfg_autocommit_score, 2);
  options(0, {DIK_RETURN});
  EXPECT_EQ(cfg_autocommit_score, 0);
  menu_cursor = 7;
  options(0, {DIK_RIGHT});
  EXPECT_EQ(game_screen_state, SCREEN_OPTIONS) << "back takes only Enter";
  menu_cursor = 6;
  options(0, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_REDEFINE_KEYS);
  EXPECT_EQ(menu_cursor, 0);
  game_screen_state = SCREEN_OPTIONS;
  menu_cursor = 7;
  options(0, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
  game_screen_state = SCREEN_OPTIONS;
  // The first visit is over, so a cursor set before the screen opens again must stay.
  menu_cursor = 2;
  options(0, {});
  EXPECT_EQ(menu_cursor, 2) << "later visits keep the cursor";
}

TEST_F(MenuTest, InGameOptionsSkipTheSoundAndDetailItems) {
  game_screen_state = SCREEN_PLAY;
  // A value other than the one from `SetUp`, so that a change by Enter would show.
  cfg_sound_card = 1;
  options(1, {});
  EXPECT_EQ(menu_cursor, 2) << "a cursor on the hidden sound item moves to the first choice";
  options(1, {DIK_RETURN});
  EXPECT_EQ(cfg_sound_card, 1) << "Enter never acts on the hidden sound item";
  options(1, {DIK_UP});
  EXPECT_EQ(menu_cursor, 7) << "up from the first choice selects back";
  // In a game the cursor moves within 2 to 7, so Down from 7 skips 0 and 1.
  options(1, {DIK_DOWN});
  EXPECT_EQ(menu_cursor, 2);
  menu_cursor = 6;
  options(1, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_REDEFINE_KEYS_IN_GAME);
  cfg_sound_card = 0;
}

// The rows of the key redefinition: left flipper, right flipper, launch and the three nudges.
TEST_F(MenuTest, RedefinitionBindsANamedFreeKeyAndRefusesOthersWithAMessage) {
  game_screen_state = SCREEN_REDEFINE_KEYS;
  redefine({DIK_DOWN});
  redefine({DIK_DOWN});
  // The row number is also the action's index in `cfg_keys`, so two Downs from row 0 must land on
  // launch.
  ASSERT_EQ(menu_cursor, CFG_KEY_LAUNCH);
  game_key_state[100 + 256] = 1;  // above the scan codes: untouched by the wait
  // Enter opens the wait and is cleared in the same frame; left down, it could be taken for the
  // new key.
  redefine({DIK_RETURN});
  EXPECT_EQ(menu_waiting_for_key, 1);
  EXPECT_EQ(game_key_state[DIK_RETURN], 0);
  EXPECT_EQ(game_key_state[356], 1);

  // A refused key leaves the binding as it was and the wait open, and records the key and its
  // owner for the message.
  redefine({cfg_keys[CFG_KEY_LEFT_FLIPPER]});
  EXPECT_EQ(menu_waiting_for_key, 1) << "a key of another action is refused";
  EXPECT_EQ(cfg_keys[CFG_KEY_LAUNCH], DIK_DOWN);
  EXPECT_EQ(menu_refused_key, cfg_keys[CFG_KEY_LEFT_FLIPPER]);
  EXPECT_EQ(menu_refused_action, CFG_KEY_LEFT_FLIPPER);
  EXPECT_GT(menu_refused_frames, 0) << "the screen says which action has the key";
  game_key_state[cfg_keys[CFG_KEY_LEFT_FLIPPER]] = 0;
  for (int code : {DIK_F1, DIK_F12, DIK_ESCAPE, 84}) {  // F1, F12, Escape, a code no keyboard sends
    redefine({code});
    EXPECT_EQ(menu_waiting_for_key, 1) << code;
    game_key_state[code] = 0;
  }
  // An accepted key ends the wait, takes the refusal message down and is itself cleared.
  redefine({DIK_5});
  EXPECT_EQ(cfg_keys[CFG_KEY_LAUNCH], DIK_5);
  EXPECT_EQ(menu_waiting_for_key, 0);
  EXPECT_EQ(menu_refused_frames, 0);
  EXPECT_EQ(game_key_state[DIK_5], 0);

  // The search for another action with the same key must pass over the row being changed, or a key
  // could not be confirmed on its own action.
  redefine({DIK_RETURN});
  redefine({DIK_5});  // the launch key's own key again
  EXPECT_EQ(cfg_keys[CFG_KEY_LAUNCH], DIK_5);
  EXPECT_EQ(menu_waiting_for_key, 0);
  // Only a layout key's language name or a built-in letter, digit or Tab lets a key be bound:
  // the names that merely show keys bound by other means do not.
  char empty[] = "", a_key[] = "Q";
  cfg_key_names[11] = empty;  // Space left unnamed by the language
  cfg_key_names[18] = a_key;  // scan code 30
  redefine({DIK_RETURN});
  for (int code : {DIK_NUMPAD5, DIK_MINUS, DIK_SPACE,
                   DIK_LBRACKET}) {  // keypad 5, minus, unnamed Space, a layout key with no text
    redefine({code});
    EXPECT_EQ(menu_waiting_for_key, 1) << code;
    EXPECT_EQ(cfg_keys[CFG_KEY_LAUNCH], DIK_5) << code;
    game_key_state[code] = 0;
  }
  // Accepted because entry 18 of the language names, the one for scan code 30, holds a text.
  redefine({30});
  EXPECT_EQ(cfg_keys[CFG_KEY_LAUNCH], 30);
  redefine({DIK_RETURN});
  redefine({15});
  EXPECT_EQ(cfg_keys[CFG_KEY_LAUNCH], 15) << "Tab has its built-in name";
  // Two entries point at local arrays, while the fixture frees these names after the test, so they
  // must be null before it ends. A fatal assertion added between the assignments and this loop
  // would return early and skip it.
  for (char*& name : cfg_key_names) name = nullptr;

  // Rows 0 to 5 hold the actions and row 6 is back. Down goes 5, 6, 0, then Up returns to 6, where
  // Enter leaves for the options.
  menu_cursor = 5;
  redefine({DIK_DOWN});
  EXPECT_EQ(menu_cursor, 6);
  redefine({DIK_DOWN});
  EXPECT_EQ(menu_cursor, 0);
  redefine({DIK_UP});
  redefine({DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_OPTIONS);
  EXPECT_EQ(menu_cursor, 0);
}

TEST_F(MenuTest, KeyNamesComeFromTheLanguageForLayoutKeysAndAreBuiltInForTheRest) {
  // Heap texts, as the language reader leaves them: the fixture frees them after the test.
  cfg_key_names[0] = strdup("MAJ G");  // left Shift
  cfg_key_names[18] = strdup("Q");     // scan code 30, an A on this layout's keyboard
  cfg_key_names[11] = strdup("");      // Space left unnamed by the language
  // Codes 30 and 16 both read "Q": the first from the language, the second built in. Space with an
  // empty language text falls back to its built-in name here, although the redefinition refuses to
  // bind it in that case.
  const std::map<int, std::string> expected = {
      {42, "MAJ G"}, {30, "Q"},     {57, "SPACE"},        {6, "5"},         {11, "0"},
      {16, "Q"},     {50, "M"},     {15, "TAB"},          {76, "KEYPAD 5"}, {59, "F1"},
      {88, "F12"},   {203, "LEFT"}, {156, "KEYPAD ENTER"}};
  for (const auto& [code, name] : expected) {
    // Stops the test on null, since the comparison with a `std::string` below reads through the
    // pointer.
    ASSERT_NE(menu_key_name(code), nullptr) << code;
    EXPECT_EQ(menu_key_name(code), name) << code;
  }
  EXPECT_EQ(menu_key_name(0), nullptr);
  EXPECT_EQ(menu_key_name(84), nullptr);
}

TEST_F(MenuTest, EveryKeyTheKeyboardDeliversHasAName) {
  for (int code = 1; code < 256; ++code) {
    // Codes without a virtual key are skipped, as the keyboard cannot deliver them.
    if (plat_dik_to_vk(static_cast<uint8_t>(code)) == 0) continue;
    EXPECT_NE(menu_key_name(code), nullptr) << "scan code " << code;
  }
  // The cast prints a failing code as a number; a `uint8_t` would be streamed as a character.
  for (uint8_t code : menu_layout_keys) EXPECT_NE(menu_key_name(code), nullptr) << int(code);
}

}  // namespace
