// The text page and a high-score list as the player sees them, drawn headless by the game's own
// screen code with the demo fonts loaded as the game loads them, over bands of white, orange and
// dark blue (a bright playfield, a ramp and the dark room), at 1280 x 1024 and 800 x 600: the part
// of the screen that holds the text is compared with tests/game/data/screen_<name>.png within a
// tolerance. Set VELLORAN_WRITE_REFERENCE=1 to write the references afresh.
//
// What the references show (looked at by eye when they were made): every letter whole, dark
// outlined, over each band; on the text page the heading "HOW TO PLAY" in yellow and the lines
// below it in white inside the panel's white frame; in the list "PLAYTESTERONE" and the other
// names on the left, their scores right-aligned on the right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_slots.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/loop/game_assets.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_draw.h"
#include "game/screens/hiscore_store.h"
#include "game/screens/menu_draw.h"
#include "game_fixture.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/reference_picture.h"

namespace {

namespace fs = std::filesystem;

constexpr int TOLERANCE = 24;        // per channel
constexpr double MOST_APART = 0.01;  // share of the compared pixels allowed beyond it

struct Area {
  int x, y, width, height;
};

class ScreenPictureTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    fs::create_directory_symlink(fs::path(VELLORAN_BUILD_DIR) / "data", fs::path(folder) / "data");
    cfg_language = 0;
    cfg_load_language();
  }
  void TearDown() override {
    for (BitmapFont* font : {&font_font0, &font_font1, &font_score, &font_help}) *font = {};
    lib3d_shutdown(lib3d_context);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
    GameFolderTest::TearDown();
  }

  // The headless device at the size, with the menu fonts and the panel picture the screens use.
  void start(int width, int height) {
    test_engine_rebuild(D3D9_BACKEND_HEADLESS_GL, width, height);
    ASSERT_EQ(lib3d_create_device(lib3d_context), 1) << "no headless OpenGL context";
    game_ui_scale = static_cast<float>(width) / 1920.0f;
    game_load_menu_fonts();
    std::vector<uint8_t> panel(256 * 256 * 4);
    game_make_panel_picture(panel.data());
    lib3d_create_texture_at(LIB3D_SLOT_PANEL, 256, 256, panel.data(), 256, 256,
                            LIB3D_TEX_ALPHA | LIB3D_TEX_CLAMP);
  }

  // Three vertical bands, one after another across the screen, repeated every 120 pixels.
  static void draw_bands() {
    EngineContext& c = lib3d_context;
    lib3d_set_state(LIB3D_STATE_DEPTH, c, LIB3D_DEPTH_OFF);
    lib3d_set_state(LIB3D_STATE_BLEND, c, LIB3D_BLEND_OFF);
    lib3d_bind_texture(c, LIB3D_NO_SLOT);
    const float colours[3][3] = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.55f, 0.1f}, {0.05f, 0.08f, 0.2f}};
    for (int x = 0, band = 0; x < lib3d_screen_width(); x += 40, band = (band + 1) % 3) {
      const float* rgb = colours[band];
      lib3d_add_sprite(c, static_cast<float>(x), 0.0f, 40.0f,
                       static_cast<float>(lib3d_screen_height()), 0, 0, 1, 1, rgb[0], rgb[1],
                       rgb[2]);
    }
  }

  // One frame of `screen` over the bands, the area read back.
  template <typename Screen>
  Picture draw(Screen screen, const Area& area) {
    EngineContext& c = lib3d_context;
    EXPECT_TRUE(lib3d_begin_frame(c));
    lib3d_clear(c);
    draw_bands();
    screen();
    lib3d_end_frame(c);
    const std::string prefix = folder + "/frame";
    lib3d_save_screenshot(c, prefix.c_str());
    const Picture frame = read_picture(prefix + "0000.png");
    fs::remove(prefix + "0000.png");
    Picture part;
    part.width = area.width, part.height = area.height;
    for (int y = area.y; y < area.y + area.height; ++y) {
      const auto row = frame.rgba.begin() + (static_cast<ptrdiff_t>(y) * frame.width + area.x) * 4;
      part.rgba.insert(part.rgba.end(), row, row + area.width * 4);
    }
    return part;
  }

  static void compare_with_reference(const Picture& shot, const std::string& name) {
    const std::string reference =
        std::string(VELLORAN_SOURCE_DIR) + "/tests/game/data/screen_" + name + ".png";
    if (std::getenv("VELLORAN_WRITE_REFERENCE")) {
      ImageRecord record = {};
      record.width = shot.width, record.height = shot.height;
      record.pixels = const_cast<uint8_t*>(shot.rgba.data());
      img_write_png(reference.c_str(), &record);
      return;
    }
    const Picture expected = read_picture(reference);
    ASSERT_EQ(expected.width, shot.width) << reference;
    ASSERT_EQ(expected.height, shot.height) << reference;
    EXPECT_LE(picture_pixels_apart(shot, expected, TOLERANCE),
              MOST_APART * shot.width * shot.height)
        << reference;
  }
};

struct ScreenSize {
  int width, height;
};
constexpr ScreenSize SIZES[] = {{1280, 1024}, {800, 600}};

std::string size_name(const ScreenSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST_F(ScreenPictureTest, TheTextPageReadsAsWrittenAtEachSize) {
  for (const ScreenSize& size : SIZES) {
    SCOPED_TRACE(size_name(size));
    start(size.width, size.height);
    // The panel of the text page: 950 x 420 layout units about the middle.
    const float s = game_ui_scale, w = static_cast<float>(size.width);
    const float top = std::floor(static_cast<float>(size.height) / 2.0f) - 100.0f;
    const Area area = {static_cast<int>(w / 2.0f - 475.0f * s), static_cast<int>(top - 30.0f * s),
                       static_cast<int>(950.0f * s), static_cast<int>(420.0f * s)};
    compare_with_reference(draw(menu_draw_text_lines, area), "text_page_" + size_name(size));
  }
}

TEST_F(ScreenPictureTest, AHighScoreListWithALongNameReadsAsWrittenAtEachSize) {
  const char* const names[] = {"PLAYTESTERONE", "WAVE",       "BEMBO", "XYLOPHONIQUE", "KUMQUAT",
                               "JAZZ HANDS",    "FLIPPERMAN", "GQ",    "ZEVERIN",      "MAXIMUM"};
  for (int k = 0; k < HISCORE_ENTRY_COUNT; ++k) {
    std::snprintf(hiscore_list[k].name, sizeof hiscore_list[k].name, "%s", names[k % 10]);
    hiscore_list[k].score = 987654321 / (k + 1);
  }
  for (const ScreenSize& size : SIZES) {
    SCOPED_TRACE(size_name(size));
    start(size.width, size.height);
    // From the list's first row to below its last, the left quarter to the right quarter.
    const float s = game_ui_scale, w = static_cast<float>(size.width);
    const float first = static_cast<float>(size.height) / 3.0f + 60.0f * s;
    const Area area = {static_cast<int>(w * 0.25f) - 8, static_cast<int>(first) - 8,
                       static_cast<int>(w * 0.5f) + 16,
                       static_cast<int>(25.0f * s * HISCORE_ENTRY_COUNT) + 16};
    compare_with_reference(draw(hiscore_draw_list, area), "high_scores_" + size_name(size));
  }
}

}  // namespace
