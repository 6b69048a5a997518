// Whole sessions of the game program on the demo data, without a window: the scripted input
// backend, the capture sound backend and a scripted clock of 17 ms a frame. A seeded player
// serves, works the flippers and loses balls until the game is over; the frames go through the
// real main loop and play frame. Checked: the sounds of the session, the course of the game
// (the same seed, the same hash of states).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/game.h"
#include "imaging/imaging.h"
#include "platform/audio_output.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/table.h"

namespace {

namespace fs = std::filesystem;

int64_t session_clock = 0;  // microseconds
BOOL session_counter(LARGE_INTEGER* count) {
  count->QuadPart = session_clock;
  return TRUE;
}
BOOL session_frequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}

// The sounds of a session by name, as they are asked for.
struct SoundLog {
  std::vector<std::string> played;
  int count(const std::string& name) const {
    int n = 0;
    for (const std::string& p : played) n += p == name;
    return n;
  }
};
SoundLog* sound_log = nullptr;
std::string effect_name(SoundEffect* effect) {
  if (effect == snd_fx_flips) return "flips";
  if (effect == snd_fx_lancer) return "lancer";
  if (effect == snd_fx_bumper) return "bumper";
  if (effect == snd_fx_elastic) return "elastic";
  if (effect == snd_fx_flipper) return "flipper";
  for (const TableSoundEntry& entry : table_sound_entries)
    for (int row = 0; row < TABLE_SLOT_COUNT; ++row)
      if (entry.effects[row] == effect) return entry.name;
  return "?";
}
void logged_play(SoundEffect* effect, int loop) {
  if (sound_log) sound_log->played.push_back(effect_name(effect));
  snd_play_effect(effect, loop);
}

struct Session {
  uint64_t hash = 14695981039346656037ull;
  int frames = 0;
  int serves = 0;
  bool game_over = false;
  long loud_samples = 0;
  SoundLog sounds;
  template <typename T>
  void mix(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
};

// A player who charges the plunger for a while at each serve and holds each flipper for random
// runs of frames.
struct Player {
  std::mt19937 random;
  int plunger = 0, left = 0, right = 0;
  bool left_down = false, right_down = false;
  explicit Player(uint32_t seed) : random(seed) {}

  // Only changes are sent, as a keyboard sends them.
  static void press(int key, bool down, bool* state) {
    if (*state == down) return;
    *state = down;
    plat_script_key(static_cast<uint8_t>(key), down);
  }
  bool plunger_down = false;
  int since_launch = 0;
  void next_frame() {
    if (rules_lancer_balle == 2 && plunger == 0 && !plunger_down) plunger = 20 + random() % 50;
    if (plunger > 0) --plunger;
    press(cfg_keys[2], plunger > 0, &plunger_down);
    // The flippers are worked only for a while after each launch, so the balls drain soon.
    if (rules_lancer_balle != 0) since_launch = 0;
    if (++since_launch > 400) {
      press(cfg_keys[0], false, &left_down);
      press(cfg_keys[1], false, &right_down);
      return;
    }
    if (--left <= 0) {
      left = 1 + random() % 20;
      press(cfg_keys[0], random() % 3 == 0, &left_down);
    }
    if (--right <= 0) {
      right = 1 + random() % 20;
      press(cfg_keys[1], random() % 3 == 0, &right_down);
    }
  }
};

class GameSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/velloran-session-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    fs::create_directory_symlink(fs::path(VELLORAN_BUILD_DIR) / "data", folder / "data");
    previous = fs::current_path();
    fs::current_path(folder);
    setenv("VELLORAN_SHELL_OPEN", "0", 1);
    game_read_counter = session_counter;
    game_read_frequency = session_frequency;
  }
  void TearDown() override {
    game_read_counter = QueryPerformanceCounter;
    game_read_frequency = QueryPerformanceFrequency;
    game_effect_player = snd_play_effect;
    win_game_main = game_main;
    fs::current_path(previous);
    fs::remove_all(folder);
    d3d9_hooks_reset();
    plat_window_shutdown();
  }

  // Runs the game through win_main with `frames` driving it after start-up.
  void run(D3D9BackendKind device, const std::function<void()>& frames) {
    d3d9_hooks_reset();
    d3d9_hook_select_backend(device);
    plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
    plat_script_set_desktop(640, 512);
    plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
    plat_audio_capture_set_available(true);
    body = frames;
    win_game_main = [] { current->run_body(); };
    current = this;
    win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
    plat_window_shutdown();
  }
  void run_body() {
    session_clock = 1000000;
    ASSERT_TRUE(game_start_up());
    ASSERT_TRUE(game_load_first_table());
    plat_script_activate(true);
    body();
    game_shut_down();
  }
  // One frame of 17 ms; the sound output moves on by as much.
  static bool frame(Session& session) {
    session_clock += 17000;
    const bool going = game_run_iteration();
    int16_t mixed[2 * 750];
    if (plat_audio_capture_pull(mixed, 750))
      for (int16_t sample : mixed) session.loud_samples += sample > 200 || sample < -200;
    ++session.frames;
    return going;
  }

  Session play_game(uint32_t seed, D3D9BackendKind device) {
    Session session;
    run(device, [&] {
      // Straight into a game on the first table, as the new-game menu's start begins one.
      game_start_game();
      rules_seed_random(seed);
      sound_log = &session.sounds;
      game_effect_player = logged_play;
      Player player(seed);
      // A one-ball game, so a session ends after the first ball that is not played again.
      for (PlayerRecord& record : rules_players) record.balls_per_game = 1;
      int over_seen = 0;
      while (session.frames < 30000 && !session.game_over) {
        player.next_frame();
        const int serving_before = rules_lancer_balle;
        frame(session);
        // No ball save: the first ball lost ends the one-ball game.
        if (serving_before != 0 && rules_lancer_balle == 0) rules_shootagain = 0;
        if (serving_before != 2 && rules_lancer_balle == 2) ++session.serves;
        if (rules_game_over_delay > 0) over_seen = 1;
        if (over_seen && rules_game_over_delay == 0) session.game_over = true;
        session.mix(sim_main_ball.x), session.mix(sim_main_ball.y);
        session.mix(rules_score), session.mix(rules_balls_used), session.mix(rules_lancer_balle);
      }
      sound_log = nullptr;
    });
    return session;
  }

  inline static GameSessionTest* current = nullptr;
  std::function<void()> body;
  fs::path folder, previous;
};

TEST_F(GameSessionTest, AGameFromTheServeToGameOverSoundsItsEventsAndRepeatsFromItsSeed) {
  const Session first = play_game(5, D3D9_BACKEND_NULL);
  ASSERT_TRUE(first.game_over) << first.frames << " frames";
  EXPECT_GE(first.serves, 1);
  EXPECT_GE(first.sounds.count("lancer"), 1);
  EXPECT_GT(first.sounds.count("flips"), 0);
  EXPECT_EQ(first.sounds.count("jingleperdu"), 1);  // the drained ball
  EXPECT_EQ(first.sounds.count("loterie"), 1);      // the match draw on the last ball
  EXPECT_GT(first.loud_samples, 0);
  const Session second = play_game(5, D3D9_BACKEND_NULL);
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.hash, first.hash);
}

// The game's whole life through win_main: start-up, the start-up slides, the main loop and the
// shutdown, with the data's present.txt naming the start-up picture twice. A quit message can
// be posted when a step of the start-up or shutdown is reached.
std::vector<std::string> life_steps;
std::string quit_at_step;
int slide_frames = 0;
void record_life_step(const char* step) {
  life_steps.push_back(step);
  if (quit_at_step == step) PostQuitMessage(0);
}
void count_slide_frame(uint32_t) { ++slide_frames; }

class GameLifeTest : public GameSessionTest {
 protected:
  void SetUp() override {
    GameSessionTest::SetUp();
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
    slide_frames = 0;
    game_trace = record_life_step;
    intro_slide_sleep = count_slide_frame;
  }
  void TearDown() override {
    game_trace = nullptr;
    quit_at_step.clear();
    intro_slide_sleep = [](uint32_t milliseconds) { Sleep(milliseconds); };
    GameSessionTest::TearDown();
  }
  void live(const std::string& quit_step) {
    quit_at_step = quit_step;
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
  std::vector<std::string> expected = {"lib3d_create_device", "intro slides", "game_load_assets",
                                       "table_load", "game_load_sounds"};
  expected.insert(expected.end(), kShutdownSteps.begin(), kShutdownSteps.end());
  EXPECT_EQ(steps_from("lib3d_create_device"), expected);
  EXPECT_EQ(game_exit_status, 0);
  // Two timed slides of 0.01 a frame: about 300 frames each, with a second pause in each frame
  // of the hold.
  EXPECT_NEAR(slide_frames, 2 * 400, 2 * 4);
  for (int i = 0; i < 2; ++i) {
    const Slide& slide = intro_present_slides[i];
    EXPECT_EQ(slide.type, SLIDE_TYPE_PICTURE);
    EXPECT_EQ(slide.mode, SLIDE_MODE_TIMED);
    EXPECT_FLOAT_EQ(slide.fade_position, 3.0f);
    EXPECT_EQ(slide.tiles_uploaded, 0);
    EXPECT_EQ(slide.pixels, nullptr);  // freed at exit
  }
  for (const Slide* slide : {&intro_picture_slide, &intro_closing_slide}) {
    EXPECT_EQ(slide->type, SLIDE_TYPE_COMPOSITION);
    EXPECT_EQ(slide->mode, SLIDE_MODE_WAIT);
    EXPECT_FLOAT_EQ(slide->fade_step, 0.025f);
  }
  EXPECT_EQ(intro_slide_first_slot, 300);
  EXPECT_STREQ(comp_folder, "data/compo");
  EXPECT_STREQ(comp_title, "Velloran");
  EXPECT_EQ(comp_target_width, 320);
  EXPECT_FLOAT_EQ(comp_scale_y, 256.0f / 1024.0f);
}

TEST_F(GameLifeTest, AQuitDuringTheSlidesSkipsThemButTheGameStillLoadsAndShutsDownInFull) {
  live("intro slides");
  EXPECT_EQ(slide_frames, 0);  // neither slide drew a frame
  std::vector<std::string> expected = {"intro slides", "game_load_assets", "table_load",
                                       "game_load_sounds"};
  expected.insert(expected.end(), kShutdownSteps.begin(), kShutdownSteps.end());
  EXPECT_EQ(steps_from("intro slides"), expected);
  EXPECT_EQ(game_exit_status, 0);
}

// The picture page over the main loop: it holds until Enter, fades out, rewinds and returns to the
// main menu; drawn at 0.85 opacity without leaving that opacity to the next slide.
TEST_F(GameSessionTest, ThePicturePageHoldsUntilEnterThenReturnsToTheMainMenuRewound) {
  run(D3D9_BACKEND_NULL, [&] {
    game_prepare_slides();
    Session session;
    game_screen_state = SCREEN_PICTURE_PAGE;
    for (int i = 0; i < 200; ++i) frame(session);
    EXPECT_EQ(game_screen_state, SCREEN_PICTURE_PAGE);
    EXPECT_GT(intro_picture_slide.fade_position, 1.5f);
    EXPECT_EQ(intro_picture_slide.tiles_uploaded, 1);
    EXPECT_FLOAT_EQ(intro_slide_alpha, 1.0f);
    game_key_state[DIK_RETURN_CODE] = 1;
    int frames = 0;
    while (game_screen_state == SCREEN_PICTURE_PAGE && frames < 200) frame(session), ++frames;
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    EXPECT_NEAR(frames, 1.5 / 0.025, 2);
    EXPECT_FLOAT_EQ(intro_picture_slide.fade_position, 0.0f);
    EXPECT_EQ(intro_picture_slide.key_done, 0);
    EXPECT_EQ(intro_picture_slide.tiles_uploaded, 0);
    game_free_slides();
  });
}

}  // namespace
