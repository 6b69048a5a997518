// The paused and menu frames on a loaded demo table (null device): a paused game passes no rules
// time and no physics while its per-frame countdowns still fall; the menu frame holds the ball at
// the plunger under a camera that circles the table without a jump at the wrap.
#include <gtest/gtest.h>

#include <cmath>

#include "game/frames/game_frame_menu.h"
#include "game/frames/game_play.h"
#include "game/game.h"
#include "game/loop/game_frame.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

using PausedAndMenuFrameTest = GameRunTest;

TEST_F(PausedAndMenuFrameTest, APausedGameRunsNoRulesTimeButItsFrameCountdownsFall) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    const int table = game_loaded_table;
    game_start_game();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(iteration());  // a few frames of play
    ASSERT_EQ(game_screen_state, SCREEN_PLAY);
    sim_main_ball.x = 300, sim_main_ball.y = 500, sim_main_ball.vx = 3, sim_main_ball.vy = -4;
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    game_ball_lost_flag = 0;
    const int32_t kicks[4] = {3, 0, 5, 1};
    for (int k = 0; k < 4; ++k) game_kick_delays[k] = kicks[k];
    game_bumper_delays[0] = 2, game_bumper_delays[1] = 0;
    rules_game_over_delay = 5;
    rules_ball_hold = 0;
    const int32_t score = rules_score;
    game_tick_accumulator = 0.5f;
    for (int frame = 1; frame <= 3; ++frame) {
      tick();
      game_run_frame_paused(table);
      EXPECT_FLOAT_EQ(game_tick_accumulator, 0.5f);  // no rules time passes
      EXPECT_EQ(rules_game_over_delay, 5 - frame);   // the game-over delay still counts down
    }
    EXPECT_EQ(game_kick_delays[0], 0);
    EXPECT_EQ(game_kick_delays[2], 2);
    EXPECT_EQ(game_kick_delays[3], 0);
    EXPECT_EQ(game_bumper_delays[0], 0);
    EXPECT_EQ(sim_main_ball.x, 300.0f);  // no physics either
    EXPECT_EQ(sim_main_ball.y, 500.0f);
    EXPECT_EQ(rules_score, score);
    EXPECT_FLOAT_EQ(sim_flipper_step, game_frame_step);

    // A ball hold falls by two per paused frame and lets the ball go along lock 1 when it ends.
    rules_ball_hold = 3;
    rules_ball_hold_x = 120, rules_ball_hold_y = 240;
    rules_game_over_delay = 0;
    tick();
    game_run_frame_paused(table);
    EXPECT_EQ(rules_ball_hold, 1);
    EXPECT_EQ(sim_main_ball.x, 120.0f);
    tick();
    game_run_frame_paused(table);
    EXPECT_EQ(rules_ball_hold, 0);
    EXPECT_FLOAT_EQ(sim_main_ball.vx, 1.5f * static_cast<float>(sim_lock1.x2 - sim_lock1.x));
    EXPECT_FLOAT_EQ(sim_main_ball.vy, 1.5f * static_cast<float>(sim_lock1.y2 - sim_lock1.y));
    EXPECT_EQ(rules_attente_balle_bloquee, static_cast<int32_t>(2.0f * rules_frames));
  });
}

TEST_F(PausedAndMenuFrameTest, TheMenuFrameHoldsTheBallAtThePlungerUnderAnOrbitingCamera) {
  run(D3D9_BACKEND_NULL, 320, 256, [&] {
    const int table = game_loaded_table;
    const float px = sim_paths[0][0].x0, py = sim_paths[0][0].y0;

    // One frame of exactly 17 ms at a settled step of 1 turns the orbit by 0.01 radians; the eye
    // then stands on the ellipse of half-axes 280 and 500 around (0, 525), 350 above the table.
    struct OrbitCase {
      float timer_before, timer_after, eye_x, eye_y;
    } const orbit[] = {
        {1.5607963f, 1.5707963f, 0.0f, 1025.0f},      // a quarter turn: the far end of the table
        {3.1315927f, 3.1415927f, -280.0f, 525.0f},    // half a turn: left of the table's middle
        {4.7023890f, 4.7123890f, 0.0f, 25.0f},        // three quarters: behind the plunger end
        {0.5f, 0.51f, 244.36846f, 769.08862f},        // 280 cos 0.51, 525 + 500 sin 0.51
        {6.28f, 0.0068145f, 279.99350f, 528.40722f},  // 6.29 is past 2 pi: lowered by 2 pi once
    };
    for (const OrbitCase& c : orbit) {
      SCOPED_TRACE(c.timer_before);
      game_restart_timer();
      game_frame_step = 1.0f;
      game_cycle_timer = c.timer_before;
      tick();
      game_run_frame_menu(table);
      EXPECT_NEAR(game_cycle_timer, c.timer_after, 1e-5f);
      EXPECT_NEAR(scene_camera_eye.x, c.eye_x, 0.01f);
      EXPECT_NEAR(scene_camera_eye.y, c.eye_y, 0.01f);
      EXPECT_FLOAT_EQ(scene_camera_eye.z, -350.0f);
      EXPECT_FLOAT_EQ(scene_camera_target.x, 0.0f);
      EXPECT_FLOAT_EQ(scene_camera_target.y, 625.0f);
      EXPECT_FLOAT_EQ(scene_camera_target.z, 0.0f);
    }

    // Wherever the last game left the ball, the menu frame shows it at the plunger.
    sim_main_ball.x = 200, sim_main_ball.y = 1045, sim_main_ball.vx = 5, sim_main_ball.vy = 9;
    sim_flipper_left_position = sim_flipper_right_position = 2.0f;
    game_cycle_timer = 6.2f;  // the orbit wraps within the next frames
    Vector3 eye = {};
    float largest_step = 0.0f;
    bool wrapped = false;
    for (int frame = 0; frame < 600; ++frame) {
      tick();
      const float before = game_cycle_timer;
      game_run_frame_menu(table);
      wrapped = wrapped || game_cycle_timer < before;
      ASSERT_GE(game_cycle_timer, 0.0f);
      ASSERT_LE(game_cycle_timer, 6.2831855f);
      // One frame of physics from the serve point moves the ball by a few units at most.
      ASSERT_LT(std::hypot(sim_main_ball.x - px, sim_main_ball.y - py), 10.0f) << frame;
      EXPECT_EQ(sim_flipper_left_position, 0.0f);
      EXPECT_EQ(sim_flipper_right_position, 0.0f);
      // Every frame's eye lies on the orbit's ellipse.
      const float u = scene_camera_eye.x / 280.0f, v = (scene_camera_eye.y - 525.0f) / 500.0f;
      EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4f) << frame;
      EXPECT_FLOAT_EQ(scene_camera_eye.z, -350.0f);
      EXPECT_FLOAT_EQ(scene_camera_target.y, 625.0f);
      if (frame > 0) {
        largest_step = std::max(largest_step,
                                std::hypot(scene_camera_eye.x - eye.x, scene_camera_eye.y - eye.y));
      }
      eye = scene_camera_eye;
    }
    EXPECT_TRUE(wrapped);
    // 0.01 radians of a 500-unit orbit per 17 ms frame: about 5 units, also across the wrap.
    EXPECT_LT(largest_step, 6.0f);
    EXPECT_EQ(lib3d_camera().near_plane, 25.0f);
    EXPECT_EQ(lib3d_camera().far_plane, 10000.0f);
  });
}

}  // namespace
