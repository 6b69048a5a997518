// The name entry driven by scripted keys, and the high-score screen's Enter.
#include "game/screens/hiscore_screens.h"
#include "game/game.h"
#include "game/screens/hiscore_store.h"
#include "game/shell/win_keyboard.h"
#include "game_fixture.h"
#include "platform/input_script.h"
#include "tests/support/game_run.h"

namespace {

class NameEntryTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    set_catalogue({1, 2, 3, 7});
    net_upload_count = 0;
    game_screen_state = SCREEN_NAME_ENTRY;
  }
  // One frame with a typed key (as the window procedure leaves it) and pressed scan codes.
  void frame(int virtual_key, bool printable, std::initializer_list<int> pressed = {}) {
    win_last_key = virtual_key;
    win_last_key_printable = printable;
    for (int code : pressed) game_key_state[code] = 1;
    hiscore_enter_name(4);
  }
  void type(const char* keys) {
    for (const char* c = keys; *c; c++) frame(*c, true);
  }
};

TEST_F(NameEntryTest, TypedKeysBecomeTheNameAndEnterStoresAndQueuesIt) {
  hiscore_current_score = 2500000;
  win_last_key = 'S';  // the last key of play: not typed into the name
  win_last_key_printable = 1;
  hiscore_enter_name(4);
  EXPECT_EQ(hiscore_new_rank, 3);
  EXPECT_STREQ(hiscore_list[3].name, "");
  type("abc1");
  EXPECT_STREQ(hiscore_list[3].name, "ABC1");
  frame(9, false);     // Tab
  frame('-', true);    // not a letter or digit
  frame(0x70, false);  // F1
  EXPECT_STREQ(hiscore_list[3].name, "ABC1");
  EXPECT_EQ(game_screen_state, SCREEN_NAME_ENTRY);
  EXPECT_EQ(hiscore_store[7][3].score, 2000000) << "nothing is stored before Enter";
  EXPECT_FALSE(exists(folder + "/highscores.dat"));
  frame(0, false, {DIK_RETURN});
  // The file holds the name at once, so that a crash later in the session keeps it.
  const std::string saved = read_file(folder + "/highscores.dat");
  ASSERT_EQ(saved.size(), size_t(HISCORE_FILE_BYTES));
  EXPECT_EQ(saved.substr(7 * 200 + 3 * 20, 5), std::string("ABC1\0", 5));
  EXPECT_EQ(game_key_state[DIK_RETURN], 0);
  EXPECT_EQ(hiscore_entry_done, 1);
  EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
  EXPECT_STREQ(hiscore_store[7][3].name, "ABC1");
  EXPECT_EQ(hiscore_store[7][3].score, 2500000);
  EXPECT_EQ(hiscore_store[7][4].score, 2000000);
  EXPECT_STREQ(net_upload_names[0], "ABC1");
  EXPECT_EQ(net_upload_scores[0], 2500000);
}

TEST_F(NameEntryTest, NamesAreBoundedAndBackspaceOrLeftErase) {
  hiscore_current_score = 9000000;
  frame(0, false, {DIK_BACK});  // Backspace on an empty name does nothing
  EXPECT_EQ(game_key_state[DIK_BACK], 1) << "not consumed with nothing to erase";
  game_key_state[DIK_BACK] = 0;
  type("abcdefghijklmnop");
  EXPECT_STREQ(hiscore_list[0].name, "ABCDEFGHIJKLM") << "a fourteenth character is ignored";
  frame(0, false, {DIK_BACK});
  EXPECT_STREQ(hiscore_list[0].name, "ABCDEFGHIJKL");
  frame(0, false, {DIK_LEFT});
  EXPECT_STREQ(hiscore_list[0].name, "ABCDEFGHIJK");
  EXPECT_EQ(game_key_state[DIK_LEFT], 0);
  type("9");
  frame(0, false, {DIK_RETURN});
  EXPECT_STREQ(hiscore_store[7][0].name, "ABCDEFGHIJK9");
}

TEST_F(NameEntryTest, AnEmptyNameIsAcceptedAndAQueueIndexOutsideTheQueueIsIgnored) {
  hiscore_current_score = 300000;
  net_upload_count = NET_UPLOAD_CAPACITY;  // never written past the queue
  frame(0, false, {DIK_RETURN});
  EXPECT_EQ(game_screen_state, SCREEN_GAME_OVER);
  EXPECT_EQ(hiscore_store[7][9].score, 300000);
  EXPECT_STREQ(hiscore_store[7][9].name, "");
  EXPECT_EQ(hiscore_store[7][8].score, 400000);
}

TEST_F(NameEntryTest, TheHighScoreScreenShowsItsTableAndLeavesOnEnter) {
  hiscore_store[7][0].score = 7000000;
  game_screen_state = SCREEN_HIGH_SCORES;
  hiscore_show_table(4);
  EXPECT_EQ(hiscore_list[0].score, 7000000);
  EXPECT_EQ(game_screen_state, SCREEN_HIGH_SCORES);
  game_key_state[DIK_RETURN] = 1;
  hiscore_show_table(4);
  EXPECT_EQ(game_key_state[DIK_RETURN], 0);
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
}

// The name entry on the main loop with scripted keys, one message a frame as the window delivers
// them: S held from play (its auto-repeats still coming) and L tapped as the last ball drained,
// both waiting in the message queue when the entry opens, type nothing; A pressed afterwards types
// (and so does its auto-repeat), and S let go and pressed afresh types.
using NameEntryKeysTest = GameRunTest;

TEST_F(NameEntryKeysTest, KeysDownOrTappedWhenTheEntryOpensTypeNothingAndKeysTypedAfterDo) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    ASSERT_TRUE(iteration());
    hiscore_current_score = 999999999;  // listed first
    net_upload_count = 0;
    hiscore_entry_started = 0;
    const auto repeat = [](uint8_t dik, UINT vk, int times) {
      for (int i = 0; i < times; ++i) plat_script_key_vk(dik, vk, true, true);
    };
    plat_script_key(DIK_S, true);
    repeat(DIK_S, 'S', 3);
    plat_script_key(DIK_L, true);
    plat_script_key(DIK_L, false);
    game_screen_state = SCREEN_NAME_ENTRY;
    ASSERT_TRUE(frames(8));
    ASSERT_EQ(hiscore_entry_started, 1);
    EXPECT_EQ(hiscore_typed_length, 0) << "typed: " << hiscore_typed_name;
    repeat(DIK_S, 'S', 3);  // S still held
    ASSERT_TRUE(frames(8));
    EXPECT_EQ(hiscore_typed_length, 0) << "typed: " << hiscore_typed_name;
    plat_script_key(DIK_A, true);
    repeat(DIK_A, 'A', 1);
    plat_script_key(DIK_A, false);
    plat_script_key(DIK_S, false);
    plat_script_key(DIK_S, true);
    ASSERT_TRUE(frames(8));
    EXPECT_STREQ(hiscore_typed_name, "AAS");
    EXPECT_EQ(game_screen_state, SCREEN_NAME_ENTRY);
  });
}

}  // namespace
