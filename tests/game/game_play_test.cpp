// The play frame's steps on plain simulation state: flipper keys and their sound, nudges and
// tilt, drained balls and locks, kicks, the end of a ball with the match draw, the serve and the
// plunger, and the jingles. Effects are recorded instead of played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"
#include "game/frames/game_step.h"
#include "game/game.h"
#include "game/screens/game_screens.h"
#include "game/shell/win_main.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

// Stand-ins the recorder tells apart; never handed to the sound library.
SoundEffect fake_effects[16];
std::vector<std::pair<SoundEffect*, int>> played;
std::vector<SoundEffect*> stopped;
void record_play(SoundEffect* effect, int loop) { played.push_back({effect, loop}); }
void record_stop(SoundEffect* effect) { stopped.push_back(effect); }
int count_played(SoundEffect* effect) {
  int n = 0;
  for (auto& p : played) n += p.first == effect;
  return n;
}

class PlayFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_reset_state();
    game_effect_player = record_play;
    game_effect_stopper = record_stop;
    played.clear();
    stopped.clear();
    cfg_sound_card = 1;
    snd_fx_flips = &fake_effects[0];
    snd_fx_lancer = &fake_effects[1];
    snd_fx_bumper = &fake_effects[2];
    snd_fx_elastic = &fake_effects[3];
    snd_fx_flipper = &fake_effects[4];
    table_sound_loterie[0] = &fake_effects[5];
    table_sound_jingleperdu[0] = &fake_effects[6];
    table_sound_jinglerampe1[0] = &fake_effects[7];
    table_sound_special[0] = &fake_effects[8];
    table_sound_passageflip[0] = &fake_effects[9];
    table_sound_cible[0] = &fake_effects[10];
    std::memset(game_key_state, 0, sizeof game_key_state);
    win_mouse_left = win_mouse_right = 0;
    sim_flipper_left_position = sim_flipper_right_position = 0.0f;
    game_tilted = 0;
    game_ball_lost_flag = 0;
    rules_frames = 60.0f;
    rules_lancer_multibilles = 0;
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    rules_lock_count = rules_balle_bloquee = rules_nbredebillescapturees = 0;
    rules_shootagain = 0;
    rules_translation = RULES_TRANSLATION_NONE;
    rules_game_over_delay = 0;
    sim_paths[0][0].x0 = 545, sim_paths[0][0].y0 = 800;
    table_count = 1;
    table_numbers[0] = 1;
    table_records[0] = {};
    table_records[0].pushed_body_path = -1;
    rules_seed_random(3);
  }
  void TearDown() override {
    game_reset_state();
    table_reset_state();  // forgets the sounds the test lent the table
    table_data_reset_state();
    snd_reset_state();  // and the fixed effects it lent the frame
  }
};

TEST_F(PlayFrameTest, BothFlippersPressedTogetherSoundOnceAndAgainOnlyAfterFiveFrames) {
  game_key_state[cfg_keys[CFG_KEY_LEFT_FLIPPER]] = game_key_state[cfg_keys[CFG_KEY_RIGHT_FLIPPER]] =
      1;
  for (int frame = 0; frame < 12; ++frame) {
    if (game_flip_sound_delay > 0) --game_flip_sound_delay;
    game_read_flippers();
  }
  EXPECT_FLOAT_EQ(sim_flipper_left_speed, 0.1f);
  EXPECT_FLOAT_EQ(sim_flipper_right_speed, 0.1f);
  EXPECT_EQ(count_played(snd_fx_flips), 3);  // frames 0, 5 and 10
}

TEST_F(PlayFrameTest, FlipperKeysFollowTheSettings) {
  struct Case {
    int key;
    int shift;
    bool left, right;
  } cases[] = {
      {DIK_LSHIFT, 1, true, false},  {DIK_LSHIFT, 0, false, false}, {DIK_RSHIFT, 1, false, true},
      {DIK_RSHIFT, 0, false, false}, {DIK_S, 0, true, false},  // the default left key
      {DIK_L, 0, false, true},                                 // the default right key
  };
  for (const Case& c : cases) {
    cfg_shift = c.shift;
    std::memset(game_key_state, 0, sizeof game_key_state);
    game_key_state[c.key] = 1;
    game_read_flippers();
    EXPECT_FLOAT_EQ(sim_flipper_left_speed, c.left ? 0.1f : -0.1f) << c.key << " " << c.shift;
    EXPECT_FLOAT_EQ(sim_flipper_right_speed, c.right ? 0.1f : -0.1f) << c.key << " " << c.shift;
  }
  // After the keys are redefined, the old default keys do nothing without SHIFT.
  cfg_shift = 0;
  cfg_keys[CFG_KEY_LEFT_FLIPPER] = DIK_Z;
  std::memset(game_key_state, 0, sizeof game_key_state);
  game_key_state[DIK_S] = 1;
  game_read_flippers();
  EXPECT_FLOAT_EQ(sim_flipper_left_speed, -0.1f);
  // A tilted ball reads no key: both flippers fall, whatever is held.
  game_key_state[DIK_Z] = 1;
  win_mouse_right = 1;
  game_tilted = 1;
  game_read_flippers();
  EXPECT_FLOAT_EQ(sim_flipper_left_speed, -0.1f);
  EXPECT_FLOAT_EQ(sim_flipper_right_speed, -0.1f);
}

TEST_F(PlayFrameTest, OneNudgePerDelayAndTheTiltAboveSixHundred) {
  rules_la_balle_suit_trajec = -1;
  sim_main_ball.vx = sim_main_ball.vy = 0;
  for (int k : {CFG_KEY_FIRST_NUDGE, CFG_KEY_SECOND_NUDGE, CFG_KEY_THIRD_NUDGE})
    game_key_state[cfg_keys[k]] = 1;
  game_read_nudges();
  EXPECT_EQ(game_nudge_delay, 15);
  EXPECT_EQ(game_key_state[cfg_keys[CFG_KEY_THIRD_NUDGE]],
            0);  // the first in order acted and was cleared
  EXPECT_EQ(game_key_state[cfg_keys[CFG_KEY_FIRST_NUDGE]], 1);
  EXPECT_GE(game_tilt_counter, 200);
  EXPECT_LT(game_tilt_counter, 520);
  const int load = game_tilt_counter;
  game_read_nudges();  // the delay still runs: ignored
  EXPECT_EQ(game_tilt_counter, load);
  rules_frames = 0.0f;
  game_nudge_delay = 0;
  game_read_nudges();
  EXPECT_EQ(game_nudge_delay, 5);  // never shorter than 5 frames
}

TEST_F(PlayFrameTest, ANudgeOnAStandingBallOnAGuidePathDividesByNothing) {
  rules_la_balle_suit_trajec = 0;
  sim_main_ball.vx = sim_main_ball.vy = 0;
  rules_vitesse = 3.0f;
  game_key_state[cfg_keys[CFG_KEY_THIRD_NUDGE]] = 1;
  game_read_nudges();
  EXPECT_FLOAT_EQ(rules_vitesse, 3.0f);
}

TEST_F(PlayFrameTest, ADrainedBallIsLostWithItsJingleOrReleasedFromALock) {
  sim_main_ball.x = 300, sim_main_ball.y = 1041;
  game_drain_balls(1);
  EXPECT_EQ(game_ball_lost_flag, 1);
  EXPECT_EQ(count_played(table_sound_jingleperdu[0]), 1);

  // In the launch lane the ball is not drained.
  game_ball_lost_flag = 0;
  sim_main_ball.x = 500, sim_main_ball.y = 1041;
  game_drain_balls(1);
  EXPECT_EQ(game_ball_lost_flag, 0);
  // A ball that escaped the playfield is lost, wherever it went.
  for (float x : {-3.0f, 700.0f, 540.0f, NAN}) {
    game_ball_lost_flag = 0;
    sim_main_ball.x = x, sim_main_ball.y = x == 540.0f ? 1200.0f : 300.0f;
    game_drain_balls(1);
    EXPECT_EQ(game_ball_lost_flag, 1) << x;
  }
  game_ball_lost_flag = 0;
  sim_main_ball.x = 500, sim_main_ball.y = 1041;

  // A ball waiting in lock 1 is released instead.
  sim_main_ball.x = 300;
  rules_balle_bloquee = 2;
  sim_lock1 = {};
  sim_lock1.x = 100, sim_lock1.y = 200, sim_lock1.x2 = 103, sim_lock1.y2 = 196;
  std::vector<uint8_t> map(SIM_MAP_CELLS, 0);
  sim_collision_map = map.data();
  game_drain_balls(1);
  EXPECT_EQ(game_ball_lost_flag, 0);
  EXPECT_EQ(rules_balle_bloquee, 0);
  EXPECT_EQ(rules_translation, RULES_TRANSLATION_ASKED);
  EXPECT_FLOAT_EQ(sim_main_ball.x, 100);
  EXPECT_FLOAT_EQ(sim_main_ball.vx, 3);
  EXPECT_FLOAT_EQ(sim_main_ball.vy, -4);
  EXPECT_EQ(rules_attente_balle_bloquee, 120);
  EXPECT_FLOAT_EQ(rules_tx, 300);

  // One ball in a lock light and one in lock 1 start multiball with two captured balls.
  rules_translation = RULES_TRANSLATION_NONE;
  sim_main_ball.x = 300, sim_main_ball.y = 1041;
  rules_balle_bloquee = 2;
  rules_lock_count = 1;
  rules_lock_list[0] = 7;
  sim_light_records[7] = {};
  sim_light_records[7].x = 50, sim_light_records[7].y = 60;
  game_drain_balls(1);
  EXPECT_EQ(rules_lancer_multibilles, 1);
  EXPECT_EQ(rules_nbredebillescapturees, 2);
  EXPECT_EQ(rules_ball_released, 1);

  // A single captured ball is released alone from its light.
  rules_lancer_multibilles = 0;
  rules_balle_bloquee = 0;
  rules_lock_count = 1;
  rules_lights[7] = 1;
  sim_main_ball.x = 300, sim_main_ball.y = 1041;
  game_drain_balls(1);
  EXPECT_FLOAT_EQ(sim_main_ball.x, 50);
  EXPECT_EQ(rules_lock_count, 0);
  EXPECT_EQ(rules_lights[7], 0);
  EXPECT_EQ(rules_lightlocks[7], 120);
  EXPECT_EQ(rules_nbredebillescapturees, 0);
  sim_collision_map = nullptr;
}

TEST_F(PlayFrameTest, TheLastMultiballBallPlaysOnAsTheMainBall) {
  rules_lancer_multibilles = 1;
  rules_nbredebillesenjeu = 3;
  sim_multiball_balls[0].x = 300, sim_multiball_balls[0].y = 1045;  // drained
  sim_multiball_balls[1].x = 200, sim_multiball_balls[1].y = 500;
  sim_multiball_balls[2].x = 100, sim_multiball_balls[2].y = 1045;  // drained
  game_drain_balls(1);
  EXPECT_EQ(rules_nbredebillesenjeu, 1);
  EXPECT_EQ(rules_lancer_multibilles, 0);
  EXPECT_FLOAT_EQ(sim_main_ball.x, 200);
  EXPECT_EQ(game_ball_lost_flag, 0);
  // Both last balls draining together lose the ball.
  rules_lancer_multibilles = 1;
  rules_nbredebillesenjeu = 2;
  sim_multiball_balls[0].y = sim_multiball_balls[1].y = 1045;
  sim_multiball_balls[1].x = 100;
  game_drain_balls(1);
  EXPECT_EQ(rules_nbredebillesenjeu, 0);
  EXPECT_EQ(game_ball_lost_flag, 1);
}

// A score wrapped below zero holds the wheel's first number.
TEST_F(PlayFrameTest, TheMatchNumberFollowsTheScore) {
  struct Case {
    int32_t score;
    int32_t number;
  } cases[] = {{0, 10},      {49990, 10},  {50000, 30},  {99990, 30},  {100000, 60},
               {150000, 90}, {199990, 90}, {200000, 10}, {250000, 30}, {-150000, 10}};
  rules_player_count = 1;
  rules_players[0].balls_per_game = 3;
  for (const Case& c : cases) {
    rules_score = c.score;
    rules_balls_used = 3;
    game_ball_lost_flag = 1;
    game_match_steps = -1;
    game_end_ball(1);
    EXPECT_EQ(game_match_number, c.number) << c.score;
    EXPECT_EQ(game_match_shown, 1);
  }
  EXPECT_EQ(count_played(table_sound_loterie[0]), static_cast<int>(std::size(cases)));
}

TEST_F(PlayFrameTest, TheMatchDrawRunsOnlyOnTheLastBallWithoutABallSave) {
  rules_player_count = 1;
  rules_players[0].balls_per_game = 3;
  rules_balls_used = 2;
  game_ball_lost_flag = 1;
  game_end_ball(1);
  EXPECT_EQ(game_match_steps, -1);
  EXPECT_EQ(game_ball_lost_flag, 0);
  rules_balls_used = 3;
  rules_shootagain = 5;
  game_ball_lost_flag = 1;
  game_end_ball(1);
  EXPECT_EQ(game_match_steps, -1);
  // On the last ball the draw runs frame after frame until the wheel stops: 7 to 22 steps of 11
  // frames each.
  rules_shootagain = 0;
  rules_balls_used = 3;
  rules_score = 0;  // match number 10, the wheel's first value
  int frames = 0;
  do {
    game_ball_lost_flag = 1;
    game_end_ball(1);
    ++frames;
  } while (game_match_steps != -1 && frames < 1000);
  EXPECT_EQ(frames % 11, 0) << frames;
  EXPECT_GE(frames, 7 * 11);
  EXPECT_LE(frames, 22 * 11);
  EXPECT_EQ(game_match_blink, 100);
  EXPECT_EQ(game_ball_lost_flag, 0);
  EXPECT_EQ(game_match_shown, 0);
  EXPECT_EQ(count_played(table_sound_loterie[0]), 1);
  EXPECT_EQ(stopped.size(), 1u);
}

// The draw's last step moves the wheel on from the given position; the player wins a ball when
// the wheel then stands on the match number of the score, and the display shows the extra-ball
// text in place of the multiplier's.
TEST_F(PlayFrameTest, TheWheelWhereTheDrawStopsDecidesTheExtraBall) {
  struct Case {
    int32_t score, index_before_last_step;
    bool won;
  } const cases[] = {
      {0, 3, true},        // match number 10; the wheel moves on to its entry 0: 10
      {0, 0, false},       // 10 against 30
      {50000, 0, true},    // a tenth of 5000: match number 30, and the wheel stops on 30
      {50000, 3, false},   // 30 against 10
      {150000, 2, true},   // 15000: match number 90, the wheel's entry 3
      {199990, 1, false},  // 19999: 90 against 60
      {2100000, 1, true},  // 210000 modulo 20000 is 10000: match number 60, the wheel's entry 2
  };
  rules_player_count = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    SCOPED_TRACE(c.index_before_last_step);
    played.clear();
    stopped.clear();
    rules_current_player = 0;
    rules_players[0].balls_per_game = 3;
    rules_balls_used = 3;
    rules_game_over_delay = 0;
    rules_score = c.score;
    game_match_steps = -1;
    game_ball_lost_flag = 1;
    game_end_ball(1);  // the draw starts
    ASSERT_GT(game_match_steps, 0);
    EXPECT_EQ(count_played(table_sound_loterie[0]), 1);
    game_match_steps = 1;  // the next wheel step is the last
    game_match_index = c.index_before_last_step;
    game_match_ticks = 10;
    rules_extraball_message_ticks = 0;
    rules_multiplier_message_ticks = 50;
    game_ball_lost_flag = 1;
    game_end_ball(1);
    EXPECT_EQ(game_match_steps, -1);
    EXPECT_EQ(game_match_index, (c.index_before_last_step + 1) % 4);
    EXPECT_EQ(game_match_blink, 100);
    EXPECT_EQ(stopped, std::vector<SoundEffect*>{table_sound_loterie[0]});
    EXPECT_EQ(rules_players[0].balls_per_game, c.won ? 4 : 3);
    EXPECT_EQ(rules_extraball_message_ticks, c.won ? 100 : 0);
    EXPECT_EQ(rules_multiplier_message_ticks, c.won ? 0 : 50);
    EXPECT_EQ(count_played(table_sound_jinglerampe1[0]), c.won ? 1 : 0);
  }
}

TEST_F(PlayFrameTest, ThePlungerChargesWhileHeldAndLaunchesWhenLetGo) {
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  game_key_state[cfg_keys[CFG_KEY_LEFT_FLIPPER]] = game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = 1;
  game_serve_and_plunger(1, 1.0f);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_AT_PLUNGER);
  EXPECT_EQ(game_key_state[cfg_keys[CFG_KEY_LEFT_FLIPPER]],
            0);  // the serve clears the default keys
  EXPECT_FLOAT_EQ(rules_vitesse, 0.5f);
  for (int i = 0; i < 100; ++i) game_serve_and_plunger(1, 1.0f);
  EXPECT_FLOAT_EQ(rules_vitesse, 35.0f);
  EXPECT_FLOAT_EQ(sim_main_ball.y, 800 + 35.0f / 3);
  EXPECT_EQ(count_played(snd_fx_lancer), 0);
  game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = 0;
  game_serve_and_plunger(1, 1.0f);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);
  EXPECT_EQ(rules_la_balle_suit_trajec, 0);
  EXPECT_EQ(rules_shootagain, 600);
  EXPECT_EQ(count_played(snd_fx_lancer), 1);
  // Barely touched: one frame's charge.
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  game_serve_and_plunger(1, 1.0f);
  game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = 1;
  game_serve_and_plunger(1, 1.2f);
  game_key_state[cfg_keys[CFG_KEY_LAUNCH]] = 0;
  game_serve_and_plunger(1, 1.2f);
  EXPECT_FLOAT_EQ(rules_vitesse, 0.6f);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);
}

TEST_F(PlayFrameTest, JinglesPlayInOrderAndStaySetWithSoundOff) {
  rules_jinglespecial = rules_jingleflip = 1;
  cfg_sound_card = 0;
  game_play_jingles(1);
  EXPECT_EQ(rules_jinglespecial, 1);
  EXPECT_TRUE(played.empty());
  cfg_sound_card = 1;
  game_play_jingles(1);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].first, table_sound_special[0]);
  EXPECT_EQ(played[1].first, table_sound_passageflip[0]);
  EXPECT_EQ(rules_jinglespecial, 0);
  EXPECT_EQ(rules_jingleflip, 0);
}

TEST_F(PlayFrameTest, RubberKicksWaitForTheirCountdownWhichRunsPerTick) {
  rules_collisionbumper = 1;
  sim_flipper_records[0] = {};
  sim_flipper_records[0].x1 = 100, sim_flipper_records[0].y1 = 800;
  sim_flipper_records[0].x2 = 140, sim_flipper_records[0].y2 = 900;
  sim_flipper_records[1] = {};
  for (PlayfieldElement& zone : sim_zone_records) zone = {};
  sim_main_ball.x = 150, sim_main_ball.y = 850;  // within x2 + 20
  sim_main_ball.vx = sim_main_ball.vy = 0;
  game_apply_kicks(1);
  EXPECT_FLOAT_EQ(sim_main_ball.vx, 2.5f);
  EXPECT_FLOAT_EQ(sim_main_ball.vy, -1.25f);
  EXPECT_EQ(game_kick_delays[GAME_KICK_RECT1], 31);
  game_apply_kicks(1);
  EXPECT_FLOAT_EQ(sim_main_ball.vx, 2.5f);  // still counting: no second kick
  EXPECT_EQ(count_played(snd_fx_elastic), 1);
  game_run_tick_countdowns(3);  // a frame of three ticks
  EXPECT_EQ(game_kick_delays[GAME_KICK_RECT1], 28);
  rules_collisionbumper = 0;
}

TEST_F(PlayFrameTest, CameraKeysF2F3ActWhileHeldAndF4OncePerPress) {
  game_key_state[DIK_F2] = 1;
  game_camera_follow = 1;
  game_camera_view = 2;
  game_read_camera_keys();
  EXPECT_EQ(game_camera_follow, 0);
  EXPECT_EQ(game_camera_view, 0);
  EXPECT_EQ(game_key_state[DIK_F2], 1);
  game_key_state[DIK_F2] = 0;
  game_key_state[DIK_F4] = 1;
  game_read_camera_keys();
  EXPECT_EQ(game_camera_view, 1);
  EXPECT_EQ(game_key_state[DIK_F4], 0);
  game_camera_view = 3;
  game_key_state[DIK_F4] = 1;
  game_read_camera_keys();
  EXPECT_EQ(game_camera_view, 1);
}

}  // namespace
