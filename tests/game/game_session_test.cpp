// Whole sessions of the game program on the demo data, without a window: the scripted input
// backend, the capture sound backend and a scripted clock of 17 ms a frame. A seeded player
// serves, works the flippers and loses balls until the game is over; the frames go through the
// real main loop and play frame. Checked: the sounds of the session, the course of the game
// (the same seed, the same hash of states) and, on the headless device, how three of its frames
// look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game/frames/game_overlay.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/screens/game_screens.h"
#include "imaging/imaging.h"
#include "platform/audio_output.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"
#include "tests/support/course_hash.h"
#include "tests/support/game_run.h"
#include "tests/support/reference_picture.h"

namespace {

namespace fs = std::filesystem;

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

struct Session : CourseHash {
  int frames = 0;
  int serves = 0;
  int drains = 0;  // balls in play that fell into the drain
  bool game_over = false;
  long loud_samples = 0;
  SoundLog sounds;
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
    if (rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER && plunger == 0 && !plunger_down)
      plunger = 20 + random() % 50;
    if (plunger > 0) --plunger;
    press(cfg_keys[CFG_KEY_LAUNCH], plunger > 0, &plunger_down);
    // The flippers are worked only for a while after each launch, so the balls drain soon.
    if (rules_lancer_balle != RULES_LAUNCH_IN_PLAY) since_launch = 0;
    if (++since_launch > 400) {
      press(cfg_keys[CFG_KEY_LEFT_FLIPPER], false, &left_down);
      press(cfg_keys[CFG_KEY_RIGHT_FLIPPER], false, &right_down);
      return;
    }
    if (--left <= 0) {
      left = 1 + random() % 20;
      press(cfg_keys[CFG_KEY_LEFT_FLIPPER], random() % 3 == 0, &left_down);
    }
    if (--right <= 0) {
      right = 1 + random() % 20;
      press(cfg_keys[CFG_KEY_RIGHT_FLIPPER], random() % 3 == 0, &right_down);
    }
  }
};

class GameSessionTest : public GameRunTest {
 protected:
  // One main-loop iteration of 17 ms, counting the loud samples of the sound it gave.
  static bool frame(Session& session) {
    clock += FRAME_MICROSECONDS;
    const bool going = game_run_iteration();
    int16_t mixed[2 * 750];
    if (plat_audio_capture_pull(mixed, 750))
      for (int16_t sample : mixed) session.loud_samples += sample > 200 || sample < -200;
    ++session.frames;
    return going;
  }

  // The game's own screenshot (F9) of the next frame, read back from the capture folder.
  static Picture screenshot_next_frame(Session& session) {
    game_key_state[DIK_F9] = 1;
    frame(session);
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(cfg_capture_path))
      if (entry.path().extension() == ".png" && entry.path() > newest) newest = entry.path();
    return newest.empty() ? Picture{} : read_picture(newest.string());
  }

  // A seeded one-ball game. With `shots`, frames at fixed whiles after moments of the game are
  // saved: the ball just launched, the ball in play a while later, and the game over.
  Session play_game(uint32_t seed, D3D9BackendKind device, std::vector<Picture>* shots = nullptr) {
    Session session;
    run(device, desktop_width, desktop_height, [&] {
      // Straight into a game on the first table, as the new-game menu's start begins one.
      game_start_game();
      rules_seed_random(seed);
      sound_log = &session.sounds;
      game_effect_player = logged_play;
      Player player(seed);
      // A one-ball game, so a session ends after the first ball that is not played again.
      for (PlayerRecord& record : rules_players) record.balls_per_game = 1;
      int over_seen = 0;
      int next_shot = -1, launches = 0;
      bool drained_before = false;
      while (session.frames < 30000 && !session.game_over) {
        player.next_frame();
        const int serving_before = rules_lancer_balle;
        if (shots && session.frames == next_shot) {
          shots->push_back(screenshot_next_frame(session));
          // The second picture follows the first by a fixed while, the ball still in play.
          if (shots->size() == 1) next_shot = session.frames + 100;
        } else {
          frame(session);
        }
        if (shots && serving_before != RULES_LAUNCH_IN_PLAY &&
            rules_lancer_balle == RULES_LAUNCH_IN_PLAY && launches++ == 0)
          next_shot = session.frames + 25;
        if (shots && over_seen == 0 && rules_game_over_delay > 0) next_shot = session.frames + 30;
        // No ball save: the first ball lost ends the one-ball game.
        if (serving_before != RULES_LAUNCH_IN_PLAY && rules_lancer_balle == RULES_LAUNCH_IN_PLAY)
          rules_shootagain = 0;
        if (serving_before != RULES_LAUNCH_AT_PLUNGER &&
            rules_lancer_balle == RULES_LAUNCH_AT_PLUNGER)
          ++session.serves;
        // A ball in play that falls into the drain; a ball the lock takes, or a short launch that
        // falls back onto the plunger, leaves play too without draining.
        const bool draining =
            rules_lancer_balle == RULES_LAUNCH_IN_PLAY && game_ball_drained(sim_main_ball);
        if (draining && !drained_before) ++session.drains;
        drained_before = draining;
        if (rules_game_over_delay > 0) over_seen = 1;
        if (over_seen && rules_game_over_delay == 0) session.game_over = true;
        session.mix(sim_main_ball.x), session.mix(sim_main_ball.y);
        session.mix(rules_score), session.mix(rules_balls_used), session.mix(rules_lancer_balle);
      }
      sound_log = nullptr;
    });
    return session;
  }

  int desktop_width = 640, desktop_height = 512;
};

TEST_F(GameSessionTest, AGameFromTheServeToGameOverSoundsItsEventsAndRepeatsFromItsSeed) {
  const Session first = play_game(5, D3D9_BACKEND_NULL);
  ASSERT_TRUE(first.game_over) << first.frames << " frames";
  EXPECT_GE(first.serves, 1);
  EXPECT_GE(first.sounds.count("lancer"), 1);
  EXPECT_GT(first.sounds.count("flips"), 0);
  // Each drained ball sounds once and, every ball of a one-ball game being its last, draws the
  // match; a match won plays one more ball.
  EXPECT_GE(first.drains, 1);
  EXPECT_EQ(first.sounds.count("jingleperdu"), first.drains);
  EXPECT_EQ(first.sounds.count("loterie"), first.drains);
  EXPECT_GT(first.loud_samples, 0);
  const Session second = play_game(5, D3D9_BACKEND_NULL);
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.value, first.value);
}

// The same seeded game on the headless device at 160 x 128: every frame goes through the play
// frame and the real scene. The course is pinned, the same for every build kind, and three frames
// of it, taken at moments of the game rather than at frame numbers, match their reference
// pictures.
TEST_F(GameSessionTest, TheSeededGameOnTheHeadlessDeviceFollowsItsCourseAndLooksAsRecorded) {
  desktop_width = 160, desktop_height = 128;
  std::vector<Picture> shots;
  const Session game = play_game(5, D3D9_BACKEND_HEADLESS_GL, &shots);
  ASSERT_TRUE(game.game_over) << game.frames << " frames";
  constexpr int kFrames = 1038;
  constexpr uint64_t kHash = 0x550080b5d7949e93ull;
  EXPECT_EQ(game.frames, kFrames);
  EXPECT_EQ(game.value, kHash) << std::hex << game.value;
  const char* const names[] = {"session_launch", "session_play", "session_over"};
  ASSERT_EQ(shots.size(), 3u);
  const bool write = std::getenv("VELLORAN_WRITE_REFERENCE") != nullptr;
  for (size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Picture& shot = shots[i];
    ASSERT_EQ(shot.width, 160);
    ASSERT_EQ(shot.height, 128);
    const std::string reference =
        std::string(VELLORAN_SOURCE_DIR) + "/tests/game/data/" + names[i] + ".png";
    if (write) {
      ImageRecord record = {};
      record.pixels = const_cast<uint8_t*>(shot.rgba.data());
      record.width = shot.width, record.height = shot.height;
      img_write_png(reference.c_str(), &record);
      continue;
    }
    const Picture expected = read_picture(reference);
    ASSERT_EQ(expected.width, 160) << reference;
    // Rasterisers may differ on edges; 2 % of the pixels may stand beyond 24 a channel.
    EXPECT_LE(picture_pixels_apart(shot, expected, 24), 160 * 128 / 50);
  }
}

}  // namespace
