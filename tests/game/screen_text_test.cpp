// Every screen's texts on the demo data, at four window sizes and in the five languages, drawn by
// the game's own screen code with the demo fonts loaded as the game loads them: each text's box
// (the fonts' own measures: the measured width, the glyph height at the drawn scale) lies inside
// the screen, or inside the panel it is written on, no two boxes of a screen overlap, and every
// character drawn has a glyph in its font. The picture page's texts are checked the same way with
// the composition renderer's boxes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_params.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_overlay.h"
#include "game/frames/game_passes.h"
#include "game/game.h"
#include "game/loop/game_assets.h"
#include "game/screens/game_screens.h"
#include "game/screens/gameover_screen.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_draw.h"
#include "game/screens/menu_keys.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "game/slides/game_slides.h"
#include "game_fixture.h"
#include "imaging/imaging.h"

namespace {

namespace fs = std::filesystem;

struct ScreenSize {
  int width, height;
};
constexpr ScreenSize SCREEN_SIZES[] = {{800, 600}, {1280, 1024}, {1920, 1080}, {2560, 1600}};
constexpr int LANGUAGE_COUNT = 5;

struct Box {
  float x, y, width, height;
};

struct DrawnText {
  const BitmapFont* font;  // null for a composition's text
  std::string text;
  Box box;
};

std::vector<DrawnText> drawn_texts;

void record_text(const FontTextBox& box) {
  drawn_texts.push_back({box.font, box.text, {box.x, box.y, box.width, box.height}});
}

const char* font_name(const BitmapFont* font) {
  if (font == &font_font0) return "font0";
  if (font == &font_font1) return "font1";
  if (font == &font_score) return "score font";
  if (font == &font_help) return "help font";
  if (font == &font_overlay) return "overlay font";
  return "another font";
}

std::string describe(const Box& box) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f) %.1f x %.1f", box.x, box.y, box.width, box.height);
  return text;
}

// Boxes that share only an edge do not overlap; a hundredth of a pixel absorbs rounding.
constexpr float EDGE = 0.01f;

// An empty text draws nothing, so it overlaps nothing.
bool overlap(const Box& a, const Box& b) {
  if (a.width <= EDGE || b.width <= EDGE) return false;
  return a.x + a.width > b.x + EDGE && b.x + b.width > a.x + EDGE && a.y + a.height > b.y + EDGE &&
         b.y + b.height > a.y + EDGE;
}

bool inside(const Box& box, const Box& area) {
  return box.x >= area.x - EDGE && box.y >= area.y - EDGE &&
         box.x + box.width <= area.x + area.width + EDGE &&
         box.y + box.height <= area.y + area.height + EDGE;
}

// A game folder of its own with the demo data linked in, the catalogue read, and every text
// drawn recorded.
class ScreenTextTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    fs::create_directory_symlink(fs::path(VELLORAN_BUILD_DIR) / "data", fs::path(folder) / "data");
    cfg_read_params();
    table_clear_slots();
    table_load_catalogue();
    ASSERT_GE(table_count, 1);
    font_text_watcher = record_text;
  }
  void TearDown() override {
    font_text_watcher = nullptr;
    drawn_texts.clear();
    game_overlay_reset();
    for (BitmapFont* font : {&font_font0, &font_font1, &font_score, &font_help}) *font = {};
    lib3d_set_screen_size(0, 0);
    GameFolderTest::TearDown();
  }

  // Runs `screens` at every size in every language, with the fonts loaded for the size.
  void at_every_size_and_language(const std::function<void()>& screens) {
    for (const ScreenSize& size : SCREEN_SIZES) {
      lib3d_set_screen_size(size.width, size.height);
      game_ui_scale = static_cast<float>(size.width) / 1920.0f;
      game_load_menu_fonts();
      for (language = 0; language < LANGUAGE_COUNT; ++language) {
        cfg_language = language;
        cfg_load_language();
        screens();
      }
    }
  }

  // One frame of a screen, its texts checked inside `area` (the whole screen unless given).
  void check_frame(const std::string& screen, const std::function<void()>& frame) {
    check_frame_in(screen, frame, screen_area());
  }
  void check_frame_in(const std::string& screen, const std::function<void()>& frame,
                      const Box& area) {
    drawn_texts.clear();
    frame();
    check_texts(screen, area);
  }

  Box screen_area() const {
    return {0, 0, static_cast<float>(lib3d_screen_width()),
            static_cast<float>(lib3d_screen_height())};
  }

  void check_texts(const std::string& screen, const Box& area) {
    EXPECT_FALSE(drawn_texts.empty()) << where(screen) << " draws no text";
    for (size_t i = 0; i < drawn_texts.size(); ++i) {
      const DrawnText& a = drawn_texts[i];
      if (a.font) check_glyphs(screen, a);
      if (!inside(a.box, area)) {
        note(screen + a.text, where(screen) + ": \"" + a.text + "\" " + describe(a.box) +
                                  " leaves " + describe(area));
      }
      for (size_t j = i + 1; j < drawn_texts.size(); ++j) {
        const DrawnText& b = drawn_texts[j];
        if (overlap(a.box, b.box)) {
          note(screen + a.text + "|" + b.text, where(screen) + ": \"" + a.text + "\" " +
                                                   describe(a.box) + " overlaps \"" + b.text +
                                                   "\" " + describe(b.box));
        }
      }
    }
  }

  void check_glyphs(const std::string& screen, const DrawnText& drawn) {
    for (unsigned char c : drawn.text) {
      if (c == ' ') continue;
      const FontGlyph* glyph = font_find_glyph(drawn.font, c);
      if (!glyph || glyph->glyph_width <= 0) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", c);
        note(screen + font_name(drawn.font) + code,
             where(screen) + ": \"" + drawn.text + "\" has " + code + " ('" +
                 std::string(1, static_cast<char>(c)) + "'), which the " + font_name(drawn.font) +
                 " cannot draw");
      }
    }
  }

  std::string where(const std::string& screen) const {
    return screen + " at " + std::to_string(lib3d_screen_width()) + "x" +
           std::to_string(lib3d_screen_height()) + " in language " + std::to_string(language);
  }

  // A fault found again at another size, in another language or with other keys bound is told
  // once, where it was first found: `kind` names it without those.
  void note(const std::string& kind, const std::string& problem) {
    if (problems.insert(kind).second && problems.size() <= 40) ADD_FAILURE() << problem;
  }

  void expect_no_problems() {
    EXPECT_TRUE(problems.empty()) << problems.size() << " kinds of fault, the first 40 above";
  }

  // Every key with a name, each bound to every action in turn.
  static std::vector<int> named_keys() {
    std::vector<int> codes;
    for (int code = 0; code < 256; ++code) {
      if (menu_key_name(code) && !menu_key_reserved(code)) codes.push_back(code);
    }
    return codes;
  }
  static void bind_every_action(int code) {
    for (int32_t& key : cfg_keys) key = code;
  }

  int language = 0;
  std::set<std::string> problems;
};

TEST_F(ScreenTextTest, MenusAndOptionsFitTheirFonts) {
  at_every_size_and_language([&] {
    menu_main_fresh = 0;
    for (menu_cursor = 0; menu_cursor < 6; ++menu_cursor) check_frame("main menu", menu_main);
    for (game_table_choice = 0; game_table_choice < table_count; ++game_table_choice) {
      for (menu_cursor = 0; menu_cursor < 6; ++menu_cursor) check_frame("new game", menu_new_game);
    }
    game_table_choice = 0;
    menu_options_visited = 1;
    for (int value = 0; value < 3; ++value) {  // every value's text: sound, details, glow ...
      cfg_sound_card = cfg_details = cfg_texturing = value & 1;
      cfg_glow = cfg_autocommit_score = value;
      cfg_volume = 10;
      for (menu_cursor = 0; menu_cursor < 8; ++menu_cursor) {
        game_screen_state = SCREEN_OPTIONS;
        check_frame("options", [] { menu_options(0); });
        if (menu_cursor < 2) continue;
        game_screen_state = SCREEN_PLAY;
        check_frame("in-game options", [] { menu_options(1); });
      }
    }
    cfg_set_builtin_settings();
    cfg_language = language;
  });
  expect_no_problems();
}

TEST_F(ScreenTextTest, KeyRedefinitionAndKeyPanelShowEveryKeyName) {
  const std::vector<int> keys = named_keys();
  ASSERT_GT(keys.size(), 40u);
  at_every_size_and_language([&] {
    game_screen_state = SCREEN_REDEFINE_KEYS;
    for (int code : keys) {
      bind_every_action(code);
      for (int cursor = 0; cursor < 7; ++cursor) {
        for (int waiting = 0; waiting < 2; ++waiting) {
          menu_cursor = cursor;
          menu_waiting_for_key = waiting;
          check_frame("key redefinition", menu_redefine_keys);
        }
      }
      // A refused key, with the label of the action holding it, below the back item.
      menu_waiting_for_key = 1;
      menu_cursor = 0;
      for (menu_refused_action = 0; menu_refused_action < CFG_KEY_COUNT; ++menu_refused_action) {
        menu_refused_key = code;
        menu_refused_frames = 2;
        check_frame("key redefinition with a refused key", menu_redefine_keys);
      }
      menu_waiting_for_key = menu_refused_frames = 0;
    }
    // The key panel, 600 x 240 about the middle with the back item below it: with the built-in
    // keys its lines stay inside its frame; with any one key rebound, inside the screen (a long
    // key name among the three of the nudge line may pass the frame).
    cfg_set_builtin_settings();
    cfg_language = language;
    const float w = static_cast<float>(lib3d_screen_width()), s = game_ui_scale;
    const float top = std::floor(static_cast<float>(lib3d_screen_height()) / 2.0f) - 50.0f;
    const Box panel = {w / 2.0f - 300.0f * s, top - 30.0f * s, 600.0f * s, 240.0f * s};
    check_frame_in("key panel", menu_draw_key_panel, panel);
    for (int code : keys) {
      for (int action = 0; action < CFG_KEY_COUNT; ++action) {
        cfg_set_builtin_settings();
        cfg_keys[action] = code;
        check_frame("key help", menu_key_help);
      }
    }
    cfg_set_builtin_settings();
    cfg_language = language;
  });
  expect_no_problems();
}

TEST_F(ScreenTextTest, TextPageAndQuestionsFit) {
  at_every_size_and_language([&] {
    const float w = static_cast<float>(lib3d_screen_width()), s = game_ui_scale;
    const float top = std::floor(static_cast<float>(lib3d_screen_height()) / 2.0f) - 100.0f;
    const Box page = {w / 2.0f - 475.0f * s, top - 30.0f * s, 950.0f * s, 420.0f * s};
    check_frame_in("text page lines", menu_draw_text_lines, page);
    check_frame("text page", menu_text_page);
    for (menu_yes_no_choice = 0; menu_yes_no_choice < 2; ++menu_yes_no_choice) {
      check_frame("quit question", menu_confirm_quit);
      check_frame("abort question", [] { menu_confirm_abort_game(); });
    }
  });
  expect_no_problems();
}

TEST_F(ScreenTextTest, HighScoresAndTheNameEntryFitTheScoreFont) {
  at_every_size_and_language([&] {
    hiscore_set_defaults();
    for (int n = 1; n <= table_count; ++n)
      check_frame("high scores", [n] { hiscore_show_table(n); });
    // The widest list: thirteen of the widest letter and scores of ten digits.
    for (HighScoreEntry& entry : hiscore_store[table_numbers[0]]) {
      std::snprintf(entry.name, sizeof entry.name, "WWWWWWWWWWWWW");
      entry.score = 2147483647;
    }
    check_frame("high scores of long names", [] { hiscore_show_table(1); });
    hiscore_set_defaults();
    for (int player = 0; player < 4; ++player) {
      std::snprintf(hiscore_player_name, sizeof hiscore_player_name, "%s",
                    cfg_player_names[player]);
      hiscore_entry_started = 0;
      hiscore_current_score = 99999999;
      game_screen_state = SCREEN_NAME_ENTRY;
      for (int typed = 0; typed <= HISCORE_NAME_LENGTH; ++typed) {
        win_last_key = 'W';
        win_last_key_printable = 1;
        hiscore_enter_name(1);
      }
      check_frame("name entry", [] { hiscore_enter_name(1); });
      EXPECT_EQ(hiscore_typed_length, HISCORE_NAME_LENGTH);
    }
    hiscore_set_defaults();
  });
  expect_no_problems();
}

TEST_F(ScreenTextTest, GameOverQuestionsAndMessageFit) {
  at_every_size_and_language([&] {
    menu_game_over_phase = 1;
    for (menu_yes_no_choice = 0; menu_yes_no_choice < 2; ++menu_yes_no_choice) {
      cfg_autocommit_score = 2;
      menu_upload_pending = 1;
      check_frame("upload question", [] { menu_game_over(1); });
      menu_upload_pending = 0;
      menu_message_frames = 5;
      menu_message_text = cfg_language_text(CFG_TEXT_UPLOAD_FAILED);
      check_frame("upload failure message", [] { menu_game_over(1); });
      menu_message_frames = 0;
      check_frame("play-again question", [] { menu_game_over(1); });
      check_frame("game-over text of play", game_pass_game_over_text);
    }
    cfg_set_builtin_settings();
    cfg_language = language;
  });
  expect_no_problems();
}

uint32_t overlay_now = 0;
uint32_t scripted_clock() { return overlay_now; }

TEST_F(ScreenTextTest, TheMessageOverlayFitsAloneAndOverTheInGameOptions) {
  game_overlay_clock = scripted_clock;
  at_every_size_and_language([&] {
    // Ten seconds into a showing: fully faded in.
    overlay_now = 500000;
    game_overlay_timer = {true, true, overlay_now - 10000};
    check_frame("message overlay", game_draw_timed_message);
    game_screen_state = SCREEN_PLAY;
    menu_options_visited = 1;
    for (menu_cursor = 2; menu_cursor < 8; ++menu_cursor) {
      check_frame("message overlay over the in-game options", [] {
        game_draw_timed_message();
        menu_options(1);
      });
    }
  });
  expect_no_problems();
  EXPECT_GT(font_overlay.strip_height, 0) << "the overlay font was built";
}

// The composition pages' texts, by the renderer's own boxes: inside the screen, apart from each
// other, and every character in the face it is drawn with.
TEST_F(ScreenTextTest, ThePicturePageAndTheClosingPageKeepTheirTextsOnScreen) {
  std::snprintf(win_title, sizeof win_title, "Velloran");  // what "$x$" stands for, as at start
  for (const ScreenSize& size : SCREEN_SIZES) {
    lib3d_set_screen_size(size.width, size.height);
    game_set_composition_target();
    for (const char* page : {cfg_picture_slide_name, cfg_closing_slide_name}) {
      CompositionScript* script = comp_read_script(page);
      ASSERT_NE(script, nullptr) << page;
      std::vector<DrawnText> texts;
      for (int i = 0; i < script->op_count; ++i) {
        const CompositionOp& op = script->ops[i];
        CompTextBox box = {};
        if (!comp_text_box(script, &op, &box)) continue;
        std::string text;
        for (const char16_t* c = op.text; *c; ++c) text += static_cast<char>(*c & 0x7F);
        texts.push_back(
            {nullptr, text, {float(box.x), float(box.y), float(box.width), float(box.height)}});
        const int font = comp_find_font(script, op.name);
        ASSERT_GE(font, 0) << text;
        for (const char16_t* c = op.text; *c; ++c) {
          if (*c != u' ' && FT_Get_Char_Index(script->fonts[font].face, *c) == 0)
            note(page + text,
                 std::string(page) + ": \"" + text + "\" has a character its face lacks");
        }
      }
      EXPECT_GE(texts.size(), 2u) << page;
      drawn_texts = texts;
      check_texts(page, screen_area());
      comp_free_script(script);
    }
  }
  drawn_texts.clear();
  win_title[0] = '\0';
  expect_no_problems();
}

}  // namespace
