// Frame timing with a scripted clock: the 17 ms step, its smoothing, and the whole units of
// smoothed time that become rules ticks.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/loop/game_frame.h"
#include "sim/sim.h"

namespace {

int64_t scripted_count = 0;  // in microseconds
BOOL scripted_counter(LARGE_INTEGER* count) {
  count->QuadPart = scripted_count;
  return TRUE;
}
BOOL scripted_frequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}

class FrameTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_read_counter = scripted_counter;
    game_read_frequency = scripted_frequency;
    scripted_count = 5000000;
    game_frame_step = 1.0f;
    game_tick_accumulator = 0.5f;
    game_restart_timer();
  }
  void TearDown() override { game_reset_state(); }
  static float frame(int64_t microseconds) {
    game_carry_ticks();
    scripted_count += microseconds;
    return game_measure_step();
  }
};

TEST_F(FrameTimingTest, SteadyFramesOf17MsKeepOneStep) {
  for (int i = 0; i < 50; ++i) EXPECT_FLOAT_EQ(frame(17000), 1.0f);
  EXPECT_FLOAT_EQ(sim_speed_factor, 1.0f);
  EXPECT_FLOAT_EQ(sim_flipper_step, 1.0f);
  EXPECT_FLOAT_EQ(sim_ramp_step, 1.0f);
}

TEST_F(FrameTimingTest, ASlowFrameMovesTheStepByAFifthAndTicksFollowTheSmoothedStep) {
  for (int i = 0; i < 10; ++i) frame(17000);
  game_tick_accumulator = 0.5f;
  game_carry_ticks();
  scripted_count += 51000;  // a raw step of 3
  EXPECT_FLOAT_EQ(game_measure_step(), 1.4f);
  EXPECT_FLOAT_EQ(game_tick_accumulator, 1.9f);
  EXPECT_EQ(game_whole_ticks(), 1);  // not the three a raw step would give
  // The next steady frame: the step falls back by a fifth of the difference.
  EXPECT_FLOAT_EQ(frame(17000), 1.4f * 0.8f + 0.2f);
}

TEST_F(FrameTimingTest, AnAccumulatorOfExactlyOneStaysOneAndGivesOneTick) {
  game_tick_accumulator = 1.0f;
  game_carry_ticks();
  EXPECT_FLOAT_EQ(game_tick_accumulator, 1.0f);  // the carry-over acts only above 1.0
  frame(17000);
  EXPECT_FLOAT_EQ(game_tick_accumulator, 2.0f);
  EXPECT_EQ(game_whole_ticks(), 1);
  EXPECT_FLOAT_EQ(game_tick_accumulator, 2.0f);  // the count leaves the accumulator alone
  game_carry_ticks();
  EXPECT_FLOAT_EQ(game_tick_accumulator, 1.0f);
}

// Every frame that steps the game (play, menu, attract) hands its step to the balls, the flippers
// and the ramps alike, and runs the whole ticks of its accumulator.
TEST_F(FrameTimingTest, AFrameHandsItsStepToBallsFlippersAndRampsAndRunsItsWholeTicks) {
  sim_flipper_step = sim_ramp_step = 7.0f;
  scripted_count += 34000;
  const GameFrameTime time = game_time_frame();
  EXPECT_FLOAT_EQ(time.step, 1.2f);
  EXPECT_EQ(time.ticks, 1);  // 0.5 + 1.2
  EXPECT_FLOAT_EQ(sim_flipper_step, 1.2f);
  EXPECT_FLOAT_EQ(sim_ramp_step, 1.2f);
  EXPECT_FLOAT_EQ(sim_speed_factor, 1.2f);
  scripted_count += 17000;
  const GameFrameTime next = game_time_frame();  // from 0.7 after the carry-over
  EXPECT_FLOAT_EQ(next.step, 1.16f);
  EXPECT_EQ(next.ticks, 1);
}

TEST_F(FrameTimingTest, APausedFrameSmoothsTheStepButAddsNoRulesTime) {
  scripted_count += 34000;
  EXPECT_FLOAT_EQ(game_measure_step_paused(), 1.2f);
  EXPECT_FLOAT_EQ(sim_flipper_step, 1.2f);
  EXPECT_FLOAT_EQ(sim_ramp_step, 1.2f);
  EXPECT_FLOAT_EQ(game_tick_accumulator, 0.5f);
  // What a paused frame shows ends in the whole 17 ms units its steps add up to.
  EXPECT_EQ(game_paused_units(0.6f), 0);
  EXPECT_EQ(game_paused_units(0.6f), 1);
  EXPECT_EQ(game_paused_units(2.0f), 2);
  EXPECT_NEAR(game_paused_time, 0.2f, 1e-6f);
}

TEST_F(FrameTimingTest, ARestartedTimerMeasuresFromTheRestartNotFromThePause) {
  frame(17000);
  scripted_count += 60 * 1000000;  // a minute in the background
  game_restart_timer();
  EXPECT_FLOAT_EQ(frame(17000), 1.0f);
}

// However long a frame took, the physics is handed at most GAME_MAX_FRAME_STEP of it, smoothed
// as a slow frame is.
TEST_F(FrameTimingTest, AStallHandsThePhysicsNoMoreThanTheBound) {
  struct Case {
    const char* name;
    int64_t microseconds;
    float previous_step;  // the smoothed step before the frame
  } cases[] = {
      {"a 2 s stall", 2000000, 1.0f},
      {"a minute", 60 * 1000000, 1.0f},
      {"a 2 s stall after a long intro step", 2000000, 40.0f},
      {"a clock that went back", -5000000, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_frame_step = c.previous_step;
    game_tick_accumulator = 0.5f;
    const float step = frame(c.microseconds);
    EXPECT_GE(step, 0.0f);
    EXPECT_LE(step, GAME_MAX_FRAME_STEP);
    EXPECT_LE(sim_speed_factor, GAME_MAX_FRAME_STEP);
    EXPECT_LE(sim_flipper_step, GAME_MAX_FRAME_STEP);
    EXPECT_LE(game_whole_ticks(), static_cast<int>(GAME_MAX_FRAME_STEP));
  }
  game_frame_step = 1.0f;
  EXPECT_FLOAT_EQ(frame(2000000), 0.2f * GAME_MAX_FRAME_STEP + 0.8f);  // as a 51 ms frame
}

TEST_F(FrameTimingTest, AStalledClockCannotHangTheFrame) {
  game_tick_accumulator = 3.0e9f;
  game_carry_ticks();
  EXPECT_GE(game_tick_accumulator, 0.0f);
  EXPECT_LE(game_tick_accumulator, 1.0f);
  game_tick_accumulator = 1.0e7f;
  EXPECT_EQ(game_whole_ticks(), 1000);
}

}  // namespace
