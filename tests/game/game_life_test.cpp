// The game's whole life through win_main on the demo data, without a window: start-up, the logo
// intro, the start-up slides, the main loop and the shutdown, in order; and the picture page of
// the main menu. The scripted clock moves 17 ms at every reading, so the intro and the timed
// slides run as on a steady 60 Hz screen whatever the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/frames/game_overlay.h"
#include "game/game.h"
#include "game/loop/game_main.h"
#include "game/slides/game_slides.h"
#include "game/slides/intro_slides.h"
#include "game/slides/menu_exit_slide.h"
#include "imaging/imaging.h"
#include "platform/input_script.h"
#include "tests/support/game_run.h"

namespace {

namespace fs = std::filesystem;

// The steps of the game's life as game_main names them. A quit message can be posted when a
// step is reached; the player presses Escape as soon as the logo intro starts and leaves the
// closing slide with Escape.
std::vector<std::string> life_steps;
std::string quit_at_step, close_at_step;
int counter_readings = 0;  // of the scripted clock, one a frame in the logo intro
int logo_intro_start = 0, logo_intro_end = 0;  // the readings at the intro's two ends
int slide_frames = 0, start_slide_frames = 0;
// The slide records as they stand just before they are freed at exit.
Slide kept_present[2], kept_picture, kept_closing;
void record_life_step(const char* step) {
  const std::string name = step;
  life_steps.push_back(name);
  // Escape ends the logo intro; it is let go before the start-up slides, which it would end too.
  if (name == "logo intro") plat_script_key(DIK_ESCAPE, true);
  if (name == "intro slides") plat_script_key(DIK_ESCAPE, false);
  if (quit_at_step == name) PostQuitMessage(0);
  if (close_at_step == name) plat_script_close();
  if (name == "logo intro") logo_intro_start = counter_readings;
  if (name == "intro slides") logo_intro_end = counter_readings;
  if (name == "exit slide")
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold
  if (name == "game_load_assets") start_slide_frames = slide_frames;
  if (name == "free slides") {
    std::copy(intro_present_slides, intro_present_slides + 2, kept_present);
    kept_picture = intro_picture_slide, kept_closing = intro_closing_slide;
  }
}
// Every pause of a slide frame is counted instead of slept.
void count_slide_frame(uint32_t) { ++slide_frames; }

class GameLifeTest : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    game_read_counter = [](LARGE_INTEGER* count) {
      ++counter_readings;
      clock += FRAME_MICROSECONDS;
      count->QuadPart = clock;
      return TRUE;
    };
    // Everything of the demo data but its texts, which are copied with two start-up slides.
    fs::remove(folder / "data");
    fs::create_directory(folder / "data");
    for (const auto& entry : fs::directory_iterator(fs::path(VELLORAN_BUILD_DIR) / "data")) {
      const fs::path name = entry.path().filename();
      if (name == "txt")
        fs::copy(entry.path(), folder / "data" / name, fs::copy_options::recursive);
      else
        fs::create_directory_symlink(entry.path(), folder / "data" / name);
    }
    std::ofstream(folder / "data/txt/present.txt")
        << "2\ndata/slides/welcome\ndata/slides/welcome\n";
    life_steps.clear();
    slide_frames = start_slide_frames = 0;
    game_trace = record_life_step;
    intro_slide_sleep = count_slide_frame;
  }
  void TearDown() override {
    quit_at_step.clear();
    close_at_step.clear();
    GameRunTest::TearDown();
  }
  void live(const std::string& quit_step) {
    quit_at_step = quit_step;
    clock = 1000000;
    d3d9_hooks_reset();
    d3d9_hook_select_backend(D3D9_BACKEND_NULL);
    plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
    plat_script_set_desktop(320, 256);
    plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
    plat_audio_capture_set_available(true);
    win_game_main = game_main;
    win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  static std::vector<std::string> steps_from(const std::string& first) {
    auto at = std::find(life_steps.begin(), life_steps.end(), first);
    return std::vector<std::string>(at, life_steps.end());
  }
};

const std::vector<std::string> kShutdownSteps = {
    "exit slide",   "write high scores", "cfg_write_settings",
    "table_unload", "table_release_all", "mus_stop",
    "snd_shutdown", "free programs",     "table_free_part_meshes",
    "free maps",    "free slides",       "lib3d_shutdown",
    "closing page"};

TEST_F(GameLifeTest, TheStartUpSlidesRunToTheirEndBeforeTheAssetsAndEverythingIsReleasedAtExit) {
  live("game_load_assets");  // the main loop ends at its first iteration
  std::vector<std::string> expected = {"lib3d_create_device", "logo intro", "intro slides",
                                       "game_load_assets",    "table_load", "game_load_sounds"};
  expected.insert(expected.end(), kShutdownSteps.begin(), kShutdownSteps.end());
  EXPECT_EQ(steps_from("lib3d_create_device"), expected);
  EXPECT_EQ(game_exit_status, 0);
  // Two timed slides of 0.01 a frame: about 300 frames each, with a second pause in each frame
  // of the hold.
  EXPECT_NEAR(start_slide_frames, 2 * 400, 2 * 4);
  for (const Slide& slide : kept_present) {
    EXPECT_EQ(slide.type, SLIDE_TYPE_PICTURE);
    EXPECT_EQ(slide.mode, SLIDE_MODE_TIMED);
    EXPECT_FLOAT_EQ(slide.fade_position, 3.0f);
    EXPECT_EQ(slide.tiles_uploaded, 0);
    EXPECT_NE(slide.pixels, nullptr);
  }
  for (const Slide* slide : {&kept_picture, &kept_closing}) {
    EXPECT_EQ(slide->type, SLIDE_TYPE_COMPOSITION);
    EXPECT_EQ(slide->mode, SLIDE_MODE_WAIT);
    EXPECT_FLOAT_EQ(slide->fade_step, 0.025f);
  }
  // Freed at exit, and emptied: nothing of this life looks loaded to the next.
  for (const Slide* slide :
       {&intro_present_slides[0], &intro_picture_slide, &intro_closing_slide}) {
    EXPECT_EQ(slide->pixels, nullptr);
    EXPECT_FLOAT_EQ(slide->fade_step, 0.0f);
  }
  EXPECT_EQ(intro_slide_first_slot, 1248);
  EXPECT_STREQ(comp_folder, "data/compo");
  EXPECT_STREQ(comp_title, "Velloran");
  EXPECT_EQ(comp_target_width, 320);
  EXPECT_FLOAT_EQ(comp_scale_y, 256.0f / 1024.0f);
}

TEST_F(GameLifeTest, AQuitDuringTheSlidesSkipsThemButTheGameStillLoadsAndShutsDownInFull) {
  live("intro slides");
  EXPECT_EQ(start_slide_frames, 0);  // neither start-up slide drew a frame
  std::vector<std::string> expected = {"intro slides", "game_load_assets", "table_load",
                                       "game_load_sounds"};
  expected.insert(expected.end(), kShutdownSteps.begin(), kShutdownSteps.end());
  EXPECT_EQ(steps_from("intro slides"), expected);
  EXPECT_EQ(game_exit_status, 0);
}

TEST_F(GameLifeTest, AClosedWindowEndsTheLogoIntroAtOnceAndTheGameWithoutTheClosingSlide) {
  close_at_step = "logo intro";
  live("");
  // The intro's first frame takes the close; a quit alone would have faded for a second and more.
  EXPECT_LT(logo_intro_end - logo_intro_start, 10);
  std::vector<std::string> expected = {"logo intro", "intro slides", "game_load_assets",
                                       "table_load", "game_load_sounds"};
  expected.insert(expected.end(), kShutdownSteps.begin() + 1, kShutdownSteps.end());
  EXPECT_EQ(steps_from("logo intro"), expected);
  EXPECT_EQ(game_exit_status, 0);
}

// The picture page over the main loop: it holds until Enter, fades out, rewinds and returns to the
// main menu; drawn at 0.85 opacity without leaving that opacity to the next slide.
class GamePicturePageTest : public GameRunTest {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    intro_slide_sleep = [](uint32_t) {};
  }
};

TEST_F(GamePicturePageTest, ItHoldsUntilEnterThenReturnsToTheMainMenuRewound) {
  run(D3D9_BACKEND_NULL, 640, 512, [&] {
    game_prepare_slides();
    game_screen_state = SCREEN_PICTURE_PAGE;
    for (int i = 0; i < 200; ++i) iteration();
    EXPECT_EQ(game_screen_state, SCREEN_PICTURE_PAGE);
    EXPECT_GT(intro_picture_slide.fade_position, 1.5f);
    EXPECT_EQ(intro_picture_slide.tiles_uploaded, 1);
    EXPECT_FLOAT_EQ(intro_slide_alpha, 1.0f);
    game_key_state[DIK_RETURN] = 1;
    int frames = 0;
    while (game_screen_state == SCREEN_PICTURE_PAGE && frames < 200) iteration(), ++frames;
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    EXPECT_NEAR(frames, 1.5 / 0.025, 2);
    EXPECT_FLOAT_EQ(intro_picture_slide.fade_position, 0.0f);
    EXPECT_EQ(intro_picture_slide.key_done, 0);
    EXPECT_EQ(intro_picture_slide.tiles_uploaded, 0);
    plat_script_key(DIK_ESCAPE, true);  // Escape ends the closing slide's hold at exit
  });
}

}  // namespace
