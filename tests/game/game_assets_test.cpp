// Asset loading's own pieces on the demo data: the panel picture, the raw layer cache made only
// where it is missing (and kept in memory where it cannot be written), the fixed sounds and songs
// on the capture sound backend (or none), and an environment picture of the wrong size through
// the first frames of play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/loop/game_assets.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "game/screens/game_screens.h"
#include "imaging/imaging.h"
#include "platform/audio_output.h"
#include "platform/diagnostics_capture.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class DemoDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory_symlink(fs::path(VELLORAN_BUILD_DIR) / "data", folder / "data");
    fs::create_directories("cache");
    std::snprintf(table_cache_path, sizeof table_cache_path, "%s/cache/", folder.c_str());
    table_clear_slots();
    table_load_catalogue();
    ASSERT_GE(table_count, 1);
  }
  void TearDown() override { table_data_reset_state(); }
  TempFolder temp{"assets", TempFolder::WORKING};
  const fs::path folder = temp.path();
};

TEST(GameAssetsTest, ThePanelPictureIsTranslucentBlackInAWhiteFrame) {
  std::vector<uint8_t> rgba(256 * 256 * 4);
  game_make_panel_picture(rgba.data());
  auto pixel = [&](int x, int y) { return &rgba[size_t(4 * (y * 256 + x))]; };
  for (int y : {0, 1, 253, 254, 255})
    for (int x : {0, 17, 128, 255}) EXPECT_EQ(pixel(x, y)[3], 255) << x << "," << y;
  for (int x : {0, 254, 255}) EXPECT_EQ(pixel(x, 100)[0], 255) << x;
  for (int x : {1, 2, 128, 253}) {
    const uint8_t* p = pixel(x, 100);
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << x;
    EXPECT_EQ(p[3], 100) << x;
  }
  EXPECT_EQ(pixel(5, 2)[3], 100);
  EXPECT_EQ(pixel(5, 252)[3], 100);
}

TEST_F(DemoDataTest, TheLayerCacheIsWrittenOnlyWhereItIsMissing) {
  for (const char* layer : {"eteint", "allume", "rampe"})
    EXPECT_FALSE(game_ensure_layer_cache(layer, 0)) << layer;  // first start: all written
  const fs::path table = fs::path(table_cache_path) / table_names[0];
  for (const char* layer : {"eteint", "allume", "rampe"})
    EXPECT_EQ(fs::file_size(table / (std::string(layer) + ".raw")), 576u * 1050u * 4u);
  fs::remove(table / "allume.raw");
  EXPECT_TRUE(game_ensure_layer_cache("eteint", 0));
  EXPECT_FALSE(game_ensure_layer_cache("allume", 0));
  EXPECT_TRUE(game_ensure_layer_cache("rampe", 0));
  EXPECT_TRUE(fs::exists(table / "allume.raw"));
}

LRESULT quiet_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(DemoDataTest, TheFixedSoundsAndEverySongLoadAndTheMenuSongStarts) {
  plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = quiet_proc;
  window_class.lpszClassName = "SOUNDS";
  RegisterClassA(&window_class);
  win_window = CreateWindowExA(0, "SOUNDS", "Velloran", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                               plat_module_instance(), nullptr);
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  cfg_sound_card = 1;

  plat_audio_capture_set_available(false);
  game_load_sounds();
  EXPECT_EQ(cfg_sound_card, 0);  // no device: the game plays silent
  EXPECT_EQ(snd_fx_flips, nullptr);

  cfg_sound_card = 1;
  plat_audio_capture_set_available(true);
  game_load_sounds();
  EXPECT_EQ(cfg_sound_card, 1);
  for (SoundEffect* effect :
       {snd_fx_flips, snd_fx_lancer, snd_fx_bumper, snd_fx_elastic, snd_fx_flipper}) {
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->buffer, nullptr);
  }
  EXPECT_GE(mus_menu_song, 0);
  for (int row = 0; row < table_count; ++row) EXPECT_GE(mus_table_songs[row], 0) << row;
  EXPECT_NE(mus_running.load(), 0);
  EXPECT_EQ(mus_stream_device, snd_device);
  mus_stop();
  snd_shutdown();
  game_free_sounds();
  mus_free_playlist();
  mus_stream_device = nullptr;
  win_window = nullptr;
  plat_window_shutdown();
}

// The demo data with its environment picture replaced by a square one of another size.
class WrongSizeEnvironmentTest : public GameRunTest {
 protected:
  void use_environment_of_size(int size) {
    const fs::path demo = fs::path(VELLORAN_BUILD_DIR) / "data";
    fs::remove(folder / "data");
    fs::create_directories(folder / "data/gfx");
    for (const auto& entry : fs::directory_iterator(demo)) {
      if (entry.path().filename() != "gfx")
        fs::create_directory_symlink(entry.path(), folder / "data" / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(demo / "gfx")) {
      if (entry.path().stem() != "environment")
        fs::create_symlink(entry.path(), folder / "data/gfx" / entry.path().filename());
    }
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 4 == 3 ? 255 : i * 7);
    const ImageRecord picture = {pixels.data(), size, size, 0, 0};
    img_write_png((folder / "data/gfx/environment.png").c_str(), &picture);
  }
  // From the main menu: a new game, its ball launched, a while of play.
  static void play_first_frames() {
    for (int key : {DIK_RETURN, DIK_DOWN, DIK_UP, DIK_RETURN}) tap(key);
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), true);
    frames(40);
    plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), false);
    frames(60);
  }
};

// The reflections read a fixed 256 x 256 window: another size is refused at load with a line
// saying so, the balls go without the environment in their reflections, and play goes on (a
// smaller picture was read past its end, a larger one at the wrong place).
TEST_F(WrongSizeEnvironmentTest, IsRefusedForTheBallReflectionsAndTheGamePlays) {
  for (int size : {128, 512}) {
    SCOPED_TRACE(size);
    use_environment_of_size(size);
    plat_diagnostics_capture_start();
    run(D3D9_BACKEND_NULL, 640, 512, [] {
      EXPECT_EQ(scene_environment_pixels, nullptr);
      frames(30);
      play_first_frames();
      EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY) << "the ball is in play";
    });
    const std::string printed = plat_diagnostics_capture_take();
    const std::string line = "data/gfx/environment: " + std::to_string(size) + " x " +
                             std::to_string(size) + ", not 256 x 256";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    TearDown();  // a fresh start for the next size
    fs::remove_all(folder / "data");
    SetUp();
  }
}

// A game folder that cannot be written (here a file where the folder should be): the layers the
// start-up decoded for the cache stay in memory, so every table is drawn from its own pictures as
// with a writable folder, and the file in the folder's place is left as it was.
class UnwritableGameFolderTest : public GameRunTest {
 protected:
  // The layer as its picture decodes, which is what a written cache file holds.
  static std::vector<uint8_t> picture_of(const std::string& table, const char* layer) {
    ImageRecord picture = {};
    img_load_image(&picture, ("data/tables/" + table + "/gfx/" + layer).c_str());
    std::vector<uint8_t> pixels;
    if (picture.pixels) pixels.assign(picture.pixels, picture.pixels + LAMP_LAYER_BYTES);
    std::free(picture.pixels);
    return pixels;
  }
  static void expect_layers_of_loaded_table() {
    const std::string table = table_names[table_loaded_row];
    SCOPED_TRACE(table);
    const struct {
      const char* name;
      const uint8_t* layer;
    } layers[] = {
        {"eteint", lamp_unlit_layer}, {"allume", lamp_lit_layer}, {"rampe", lamp_ramp_layer}};
    for (const auto& l : layers) {
      const std::vector<uint8_t> expected = picture_of(table, l.name);
      ASSERT_EQ(expected.size(), size_t(LAMP_LAYER_BYTES)) << l.name;
      EXPECT_EQ(std::memcmp(l.layer, expected.data(), expected.size()), 0) << l.name;
    }
  }
};

TEST_F(UnwritableGameFolderTest, TheTablesKeepTheirLayersAndTheFileInTheFolderPlaceIsLeftAlone) {
  const std::string blocker = "a file where the game folder should be\n";
  { std::ofstream(folder / "repertoire.ini") << "[Path]\nGamePath=.\\blocked\\\n"; }
  { std::ofstream(folder / "blocked") << blocker; }
  plat_diagnostics_capture_start();
  run(D3D9_BACKEND_NULL, 640, 512, [&] {
    ASSERT_EQ(table_loaded_row, 0);
    expect_layers_of_loaded_table();
    game_screen_state = SCREEN_MAIN_MENU;
    game_cycle_timer = 9.5f;  // the rotation behind the menus loads the next table
    frames(1);
    ASSERT_EQ(table_loaded_row, 1);
    expect_layers_of_loaded_table();
    game_quit = 1;
    frames(1);
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold at exit
  });
  const std::string printed = plat_diagnostics_capture_take();
  EXPECT_EQ(printed.find("plain playfield"), std::string::npos) << printed;
  EXPECT_NE(printed.find("kept in memory"), std::string::npos) << printed;
  std::ifstream in(folder / "blocked", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), blocker);
}

}  // namespace
