// The high-score screens' layout, read from the sprites the fonts queue: a title or heading
// centred, names from the left quarter, scores ending at the right quarter, rows 25 apart; and
// the high-score screen stepped to the other tables' lists.
#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/game.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_keyboard.h"
#include "game_fixture.h"
#include "tests/fonts/recording_engine.h"

namespace {

// A font whose every character is 10 columns wide and 20 rows high, drawn at scale 1.
void make_test_font(BitmapFont* font, int32_t slot) {
  *font = BitmapFont{};
  font->characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.";
  for (int i = 0; font->characters[i]; i++) font->glyphs[i] = {10 * i, 10, 0, 0, slot};
  font->strip_height = 20;
  font->scale = 1.0f;
  font->widest = 10.0f;
}

class HighScoreDrawTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    make_test_font(&font_font1, 33);
    make_test_font(&font_score, 34);
    lib3d_set_screen_size(1920, 1080);
    set_catalogue({1, 2});
    table_records[1].title = title;
  }
  void TearDown() override {
    font_font1 = BitmapFont{};
    font_score = BitmapFont{};
    table_records[1].title = nullptr;
    GameFolderTest::TearDown();
  }
  // Sprites drawn with a font's page at the given row height.
  std::vector<fixtures::RecordedSprite> sprites_at(float y, int32_t slot) const {
    std::vector<fixtures::RecordedSprite> found;
    for (const auto& sprite : engine.sprites) {
      if (sprite.y == y && sprite.bound_slot == slot) found.push_back(sprite);
    }
    return found;
  }
  char title[8] = "AB";
  fixtures::RecordingEngine engine;
};

TEST_F(HighScoreDrawTest, TheTableScreenCentresTheTitleAndAlignsTheList) {
  hiscore_show_table(2);
  auto heading = sprites_at(360.0f, 33);
  ASSERT_EQ(heading.size(), 2u);
  EXPECT_FLOAT_EQ(heading[0].x, 960.0f - 13.0f);  // "AB" measures 2 x (10 + 3)
  for (int k = 0; k < HISCORE_ENTRY_COUNT; k++) {
    float y = 420.0f + 25.0f * k;
    auto row = sprites_at(y, 34);
    std::string score = std::to_string(hiscore_list[k].score);
    ASSERT_EQ(row.size(), 6 + score.size()) << "Z.A.V. and the score on row " << k;
    EXPECT_FLOAT_EQ(row[0].x, 480.0f);
    EXPECT_FLOAT_EQ(row[6].x, 1440.0f - 13.0f * score.size()) << "the score ends at 3/4";
    EXPECT_FLOAT_EQ(row.back().x + row.back().width, 1440.0f - 3.0f);
  }
}

TEST_F(HighScoreDrawTest, TheNameEntryShowsThePlayerTheHeadingAndTheNameAsTyped) {
  std::snprintf(hiscore_player_name, sizeof hiscore_player_name, "ABC");
  cfg_texts[CFG_TEXT_ENTER_NAME] = strdup("NAME");  // freed with the language texts by the fixture
  hiscore_entry_started = 0;
  hiscore_current_score = 9000000;
  hiscore_enter_name(2);
  win_last_key = 'Q';
  win_last_key_printable = 1;
  engine.clear();
  hiscore_enter_name(2);
  auto player = sprites_at(300.0f, 33);
  ASSERT_EQ(player.size(), 3u);
  EXPECT_FLOAT_EQ(player[0].x, 960.0f - 19.5f);
  auto text = sprites_at(360.0f, 34);
  ASSERT_EQ(text.size(), 4u);
  EXPECT_FLOAT_EQ(text[0].x, 960.0f - 26.0f);
  // This frame drew the entry before taking the key; the next shows the Q.
  engine.clear();
  hiscore_enter_name(2);
  auto first_row = sprites_at(420.0f, 34);
  ASSERT_EQ(first_row.size(), 1u + 7u);
  EXPECT_FLOAT_EQ(first_row[0].x, 480.0f);
}

// The sprites of one frame, as comparable numbers.
std::vector<std::vector<float>> drawn(const fixtures::RecordingEngine& engine) {
  std::vector<std::vector<float>> found;
  for (const auto& s : engine.sprites)
    found.push_back({s.x, s.y, s.width, s.u0, s.v0, s.u1, float(s.bound_slot)});
  return found;
}

TEST_F(HighScoreDrawTest, RightAndLeftShowTheOtherTablesListsInTheFrameOfTheKey) {
  set_catalogue({1, 2, 7});
  // Titles and best scores of different widths, so that each screen's sprites stand apart.
  char titles[3][6] = {"A", "BCD", "EFGHI"};
  const int32_t best[3] = {7000000, 12345678, 900};
  struct TitlesBack {  // the titles are this test's, not the catalogue's to free
    ~TitlesBack() {
      for (int row = 0; row < 3; ++row) table_records[row].title = nullptr;
    }
  } titles_back;
  for (int row = 0; row < 3; ++row) {
    table_records[row].title = titles[row];
    hiscore_store[table_numbers[row]][0].score = best[row];
  }
  // What each table's screen shows when that table is the loaded one.
  std::vector<std::vector<std::vector<float>>> screens;
  for (int n = 1; n <= 3; ++n) {
    engine.clear();
    hiscore_show_table(n);
    screens.push_back(drawn(engine));
  }
  ASSERT_NE(screens[0], screens[1]);
  ASSERT_NE(screens[1], screens[2]);
  // Table 1 loaded: each key's frame shows the list it steps to; the loaded table's list stays
  // the working copy, and no table is loaded.
  const struct {
    int key;
    int shown;  // 1-based catalogue row
  } steps[] = {{DIK_RIGHT, 2}, {DIK_RIGHT, 3}, {DIK_RIGHT, 1}, {DIK_LEFT, 3}, {DIK_LEFT, 2}};
  for (const auto& step : steps) {
    game_key_state[step.key] = 1;
    engine.clear();
    hiscore_show_table(1);
    EXPECT_EQ(drawn(engine), screens[step.shown - 1]) << "to row " << step.shown;
    EXPECT_EQ(game_key_state[step.key], 0);
    EXPECT_EQ(hiscore_list[0].score, 7000000);
    engine.clear();
    hiscore_show_table(1);
    EXPECT_EQ(drawn(engine), screens[step.shown - 1]) << "and stays there";
  }
  game_key_state[DIK_RETURN] = 1;
  hiscore_show_table(1);
  EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
  // Opened again from the main menu, the screen shows the loaded table's list.
  menu_main();
  menu_cursor = 1;
  game_key_state[DIK_RETURN] = 1;
  menu_main();
  ASSERT_EQ(game_screen_state, SCREEN_HIGH_SCORES);
  engine.clear();
  hiscore_show_table(1);
  EXPECT_EQ(drawn(engine), screens[0]);
}

}  // namespace
