// Whole ball frames on ramps: passages forward and backward, slow balls rolling back, the launch
// lane, entry angles, stopping ramps, zero-length segments and the height mask's levels.
#include <cmath>
#include <random>

#include "tests/sim/physics_fixture.h"
#include "tests/support/course_hash.h"

namespace {

struct Vec2f {
  float x, y;
};

// Ramps of the frame tests, all straight paths that the loader cuts into three segments:
//  0 the launch lane, up the right side;     1 uphill, for rolling back;
//  2 sensors only (no catalogue word);       3 downhill, enterable from both ends;
//  4 downhill, stops the ball at its end;    5 downhill, ends in a zero-length segment.
class FrameTest : public PhysicsTest {
 public:
  void SetUp() override {
    PhysicsTest::SetUp();
    ConfigDescription d;
    d.paths[0] = fixture_polyline({545, 1000, 545, 100});
    d.paths[1] = fixture_polyline({300, 700, 300, 300});
    d.paths[2] = fixture_polyline({100, 600, 100, 300});
    d.paths[3] = fixture_polyline({400, 200, 400, 700});
    d.paths[4] = fixture_polyline({200, 200, 200, 600});
    d.paths[5] = fixture_polyline({450, 300, 450, 700, 450, 700});
    const int32_t words[] = {1, 1, 0, 1, 3, 1};
    for (int k = 0; k < 6; ++k) physics_path_flags[k] = words[k];
    load_config(d);
    ASSERT_EQ(sim_ramp_count, 6);
    ASSERT_EQ(sim_path_flags[4], 1);
  }

  // Runs main-ball frames until the ball leaves the ramp it follows; returns the frames taken.
  int ride_out(int limit = 400) {
    for (int frame = 1; frame <= limit; ++frame) {
      sim_run_ball_frame(&sim_main_ball, 1);
      if (rules_la_balle_suit_trajec == -1) return frame;
      EXPECT_EQ(rules_rampe, 0);
    }
    return -1;
  }

  static Vec2f start_of(int k) { return {sim_paths[k][0].x0, sim_paths[k][0].y0}; }
  static Vec2f end_of(int k) {
    const PathSegment& s = sim_paths[k][sim_path_counts[k] - 1];
    return {s.x1, s.y1};
  }
};

TEST_F(FrameTest, ARideFromStartToEndCountsAsAForwardPassage) {
  sim_main_ball = ball_at(400, 190, 0, 5);
  sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 3);
  EXPECT_FLOAT_EQ(sim_ramp_direction, 1.0f);
  EXPECT_FLOAT_EQ(rules_vitesse, 5.0f);
  EXPECT_FLOAT_EQ(sim_ramp_entry_y, 190.0f);
  EXPECT_GT(ride_out(), 20);
  EXPECT_EQ(rules_rampe, 4);
  EXPECT_EQ(sim_ramp_exit_end, -1);
  EXPECT_EQ(sim_ramp_armed[3], 1);
  EXPECT_NEAR(sim_main_ball.x, 400.0f, 0.5f);
  EXPECT_GT(sim_main_ball.y, end_of(3).y);
  EXPECT_GT(sim_main_ball.vy, 5.0f);  // the downhill ramp sped it up
  EXPECT_NEAR(sim_main_ball.vx, 0.0f, 1e-4);
  EXPECT_EQ(rules_bille_lancee, 0);
}

TEST_F(FrameTest, ARideFromEndToStartCountsAsABackwardPassage) {
  sim_main_ball = ball_at(400, end_of(3).y + 15, 0, -15);
  sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 3);
  EXPECT_FLOAT_EQ(sim_ramp_direction, -1.0f);
  EXPECT_FLOAT_EQ(sim_ramp_position, sim_ramp_lengths[3] - 1);
  EXPECT_GT(ride_out(), 20);
  EXPECT_EQ(rules_rampe, -4);
  EXPECT_EQ(sim_ramp_exit_end, 1);
  EXPECT_LT(sim_main_ball.vy, 0.0f);  // out of the start, up the table
  EXPECT_LT(sim_main_ball.y, start_of(3).y);
}

TEST_F(FrameTest, ASlowBallRidesAtTheLeastSpeedAndRollsBackOutWithNoPassage) {
  sim_main_ball = ball_at(300, 710, 0, -0.05f);
  sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 1);
  EXPECT_FLOAT_EQ(rules_vitesse, 0.2f);
  EXPECT_GT(ride_out(), 25);
  EXPECT_EQ(rules_rampe, 0);
  EXPECT_EQ(sim_ramp_exit_end, 1);
  EXPECT_GT(sim_main_ball.vy, 0.0f);  // back down the table, the way it came
  EXPECT_GT(sim_main_ball.y, start_of(1).y);
  EXPECT_GT(rules_vitesse, 0.0f);
}

TEST_F(FrameTest, TheLaunchLaneIsLeftOnlyAtItsFarEndAndNeverEnteredByTheTest) {
  sim_main_ball = ball_at(545, 1025, 0, -5);
  sim_run_ball_frame(&sim_main_ball, 1);
  EXPECT_EQ(rules_la_balle_suit_trajec, -1);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_IN_PLAY);

  sim_main_ball = ball_at(545, 1005, 0, -5);  // within 13 of the lane's start: back at the plunger
  rules_vitesse = 3;
  sim_run_ball_frame(&sim_main_ball, 1);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
  EXPECT_EQ(rules_la_balle_suit_trajec, -1);
  EXPECT_FLOAT_EQ(rules_vitesse, 0.0f);

  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  rules_la_balle_suit_trajec = 0;
  sim_ramp_position = sim_ramp_lengths[0] - 10, sim_ramp_direction = 1, rules_vitesse = 10;
  sim_run_ball_frame(&sim_main_ball, 1);
  EXPECT_EQ(rules_la_balle_suit_trajec, -1);
  EXPECT_EQ(rules_bille_lancee, 1);
  EXPECT_EQ(rules_rampe, 1);
}

TEST_F(FrameTest, ABallHeadingMoreThan60DegreesOffTheRampIsNotTaken) {
  for (float degrees : {0.0f, 55.0f, 59.0f, 61.0f, 90.0f}) {
    const float a = degrees * 3.14159265f / 180;
    sim_main_ball = ball_at(400, 195, 6 * std::sin(a), 6 * std::cos(a));
    rules_la_balle_suit_trajec = -1;
    sim_ramp_armed[3] = 0;
    sim_run_ball_frame(&sim_main_ball, 1);
    EXPECT_EQ(rules_la_balle_suit_trajec, degrees < 60 ? 3 : -1) << degrees;
  }
}

TEST_F(FrameTest, ARampWithItsPathFlagStopsTheBallAtItsEndAndRefusesBackwardEntry) {
  sim_main_ball = ball_at(200, 190, 0, 8);
  sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 4);
  ride_out();
  EXPECT_EQ(rules_rampe, 5);
  // Only the slope of the 20 sub-steps after leaving moves it.
  EXPECT_FLOAT_EQ(sim_main_ball.vx, 0.0f);
  EXPECT_NEAR(sim_main_ball.vy, 20 * sim_slope_gravity / 20, 1e-4);

  sim_main_ball = ball_at(200, end_of(4).y + 15, 0, -15);
  sim_ramp_armed[4] = 0;
  sim_run_ball_frame(&sim_main_ball, 1);
  EXPECT_EQ(rules_la_balle_suit_trajec, -1);
}

TEST_F(FrameTest, AZeroLengthLastSegmentStillSendsTheBallOnDownTheRamp) {
  ASSERT_FLOAT_EQ(sim_segment_length(sim_paths[5][sim_path_counts[5] - 1]), 0.0f);
  sim_main_ball = ball_at(450, 290, 0, 6);
  sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 5);
  ride_out();
  EXPECT_EQ(rules_rampe, 6);
  EXPECT_TRUE(std::isfinite(sim_main_ball.vx) && std::isfinite(sim_main_ball.vy));
  EXPECT_NEAR(sim_main_ball.vx, 0.0f, 1e-4);
  EXPECT_GT(sim_main_ball.vy, 6.0f);
}

TEST_F(FrameTest, ARidingBallsLevelFollowsTheHeightMaskUpTo128) {
  fixture_fill_rect(heights, 350, 0, 450, SIM_MAP_HEIGHT, 200);
  fixture_fill_rect(heights, 350, 0, 450, 400, 90);
  sim_main_ball = ball_at(400, 190, 0, 5);
  sim_run_ball_frame(&sim_main_ball, 1);
  sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 3);
  EXPECT_EQ(sim_main_ball.z, 90);
  while (rules_la_balle_suit_trajec == 3 && sim_main_ball.y < 450)
    sim_run_ball_frame(&sim_main_ball, 1);
  ASSERT_EQ(rules_la_balle_suit_trajec, 3);
  EXPECT_EQ(sim_main_ball.z, 128);
}

TEST_F(FrameTest, PassageSensorsCountBallsThatPassARampWithoutACatalogueWord) {
  const float p1 = sim_paths[2][1].y0, pe = sim_paths[2][sim_path_counts[2] - 1].y0;
  struct Pass {
    float first_y, second_y, vy;
    int state_between, rampe;
  };
  const Pass passes[] = {{p1 + 10, pe + 10, -3, 1, 3}, {pe - 10, p1 - 10, 3, -1, -3}};
  for (const Pass& pass : passes) {
    rules_rampe = 0;
    sim_main_ball = ball_at(100, pass.first_y, 0, pass.vy);
    sim_run_ball_frame(&sim_main_ball, 1);
    EXPECT_EQ(sim_passage_states[2], pass.state_between);
    EXPECT_EQ(rules_rampe, 0);
    sim_main_ball = ball_at(100, pass.second_y, 0, pass.vy);
    sim_run_ball_frame(&sim_main_ball, 1);
    EXPECT_EQ(rules_rampe, pass.rampe);
    EXPECT_EQ(sim_passage_states[2], 0);
  }
  // Ramps with a catalogue word have no sensors.
  sim_main_ball = ball_at(300, sim_paths[1][1].y0 + 10, 0, -3);
  sim_run_ball_frame(&sim_main_ball, 1);
  EXPECT_EQ(sim_passage_states[1], 0);
}

TEST_F(FrameTest, AMultiballBallsBackwardSensorReachesOnly20) {
  const float pe = sim_paths[2][sim_path_counts[2] - 1].y0;
  sim_main_ball = ball_at(100, pe - 25, 0, 3);
  sim_run_ball_frame(&sim_main_ball, 1);
  EXPECT_EQ(sim_passage_states[2], -1);
  sim_passage_states[2] = 0;
  rules_nbredebillesenjeu = 1;
  sim_multiball_balls[0] = ball_at(100, pe - 25, 0, 3);
  sim_run_multiball_frame(1);
  EXPECT_EQ(sim_passage_states[2], 0);
  sim_multiball_balls[0] = ball_at(100, pe - 15, 0, 3);
  sim_run_multiball_frame(1);
  EXPECT_EQ(sim_passage_states[2], -1);
}

TEST_F(FrameTest, RampIndicesThatNameNoRampAreRefused) {
  for (int32_t bad : {99, -7, 10, 16}) {
    rules_la_balle_suit_trajec = bad;
    sim_main_ball = ball_at(300, 500, 0, 0);
    sim_run_ball_frame(&sim_main_ball, 1);
    EXPECT_EQ(rules_la_balle_suit_trajec, -1) << bad;
    EXPECT_GT(sim_main_ball.vy, 0.0f);  // it fell as a free ball
    rules_nbredebillesenjeu = 1;
    sim_multiball_balls[0] = ball_at(300, 500, 0, 0);
    sim_multiball_balls[0].ramp = bad;
    sim_run_multiball_frame(1);
    EXPECT_EQ(sim_multiball_balls[0].ramp, -1);
  }
  EXPECT_FALSE(sim_ramp_usable(6));
  EXPECT_TRUE(sim_ramp_usable(5));
}

TEST_F(FrameTest, MultiballBallsRideWithTheirOwnStateAndTheFrameStep) {
  // The ball enters at its own speed, whatever the frame's step.
  sim_speed_factor = 2.0f;
  rules_nbredebillesenjeu = 2;
  sim_multiball_balls[0] = ball_at(400, 190, 0, 5);
  sim_multiball_balls[1] = ball_at(100, 800, 0, 0);
  sim_multiball_balls[1].bumper_hit = sim_multiball_balls[1].wall_hit = 1;
  sim_run_multiball_frame(1);
  BallRecord& rider = sim_multiball_balls[0];
  ASSERT_EQ(rider.ramp, 3);
  EXPECT_FLOAT_EQ(rider.ramp_speed, 5.0f);
  EXPECT_EQ(rules_la_balle_suit_trajec, -1);
  EXPECT_EQ(sim_multiball_balls[1].bumper_hit + sim_multiball_balls[1].wall_hit, 0);

  // A frame twice as long moves the ball twice as far along the ramp.
  sim_ramp_step = 2.0f;
  rider.ramp_position = 100, rider.ramp_armed[3] = 1;
  sim_run_multiball_frame(1);
  EXPECT_FLOAT_EQ(rider.ramp_position, 110.0f);
  for (int frame = 0; frame < 400 && rider.ramp == 3; ++frame) sim_run_multiball_frame(1);
  EXPECT_EQ(rider.ramp, -1);
  EXPECT_EQ(rider.rampe, 4);
  EXPECT_EQ(rider.exit_end, -1);
  EXPECT_EQ(rules_rampe, 0);
  EXPECT_EQ(sim_ramp_armed[3], 0);
}

TEST_F(FrameTest, CoincidentMultiballCopiesNeverTurnToNaN) {
  rules_nbredebillesenjeu = 16;
  paint(0, 900, SIM_MAP_WIDTH, SIM_MAP_HEIGHT, SIM_CODE_WALL);
  for (BallRecord& b : sim_multiball_balls) b = ball_at(250, 860, 0, 0);
  for (int frame = 0; frame < 50; ++frame) sim_run_multiball_frame(1);
  for (const BallRecord& b : sim_multiball_balls) {
    EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) &&
                std::isfinite(b.vy));
  }
}

TEST_F(FrameTest, ThePushedBodyIsPulledOrPushedByANearBallAtMost40) {
  struct Case {
    float ball_x, ball_vx, gain;
  };
  const Case cases[] = {{270, -3, -12}, {270, 20, 40}, {270, 5, 20}, {180, 20, 0}, {300, 20, 0}};
  for (const Case& c : cases) {
    sim_pushed_body = ball_at(300, 500, 0, 0);
    const BallRecord ball = ball_at(c.ball_x, 500, c.ball_vx, 0);
    sim_step_pushed_body(&sim_pushed_body, &ball);
    EXPECT_NEAR(sim_pushed_body.vx, c.gain, 1e-2) << c.ball_x << " " << c.ball_vx;
  }
  sim_slope_gravity = 0;  // a ball exactly on a body at rest has no direction to push in
  sim_pushed_body = ball_at(300, 500, 0, 0);
  const BallRecord on_top = ball_at(300, 500, 20, 0);
  sim_step_pushed_body(&sim_pushed_body, &on_top);
  EXPECT_EQ(sim_pushed_body.vx, 0.0f);
  EXPECT_EQ(sim_pushed_body.vy, 0.0f);
}

// A ball fed random flipper presses on the fixture table: whatever the bounces, it stays on the
// map, finite, and out of the walls.
TEST_F(FrameTest, ALongRunWithRandomFlippersKeepsTheBallOnTheTable) {
  install_table(fixture_soak_table());
  std::mt19937 random(12);
  sim_main_ball = ball_at(290, 200, 1.5f, 0);
  int ramp_frames = 0, flipper_contacts = 0, bumper_contacts = 0;
  for (int frame = 0; frame < 20000; ++frame) {
    if (random() % 8 == 0) sim_flipper_left_speed = random() % 2 ? 0.5f : -0.5f;
    if (random() % 8 == 0) sim_flipper_right_speed = random() % 2 ? 0.5f : -0.5f;
    sim_run_ball_frame(&sim_main_ball, 1);
    rules_rampe = 0;
    const BallRecord& b = sim_main_ball;
    ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) &&
                std::isfinite(b.vy))
        << frame;
    ASSERT_TRUE(b.x >= 0 && b.x < SIM_MAP_WIDTH && b.y >= 0 && b.y < SIM_MAP_HEIGHT)
        << frame << " " << b.x << " " << b.y;
    if (rules_la_balle_suit_trajec == -1) {
      ASSERT_NE(cell(int(b.x), int(b.y)), SIM_CODE_WALL) << frame << " " << b.x << " " << b.y;
    }
    ramp_frames += rules_la_balle_suit_trajec != -1;
    flipper_contacts += rules_collisionflipper;
    bumper_contacts += rules_collisionbumper;
  }
  // The run went through the table's parts, not just one corner of it.
  EXPECT_GT(ramp_frames, 0);
  EXPECT_GT(flipper_contacts, 0);
  EXPECT_GT(bumper_contacts, 0);
}

}  // namespace

namespace {

// Sixteen balls on the fixture table with the flippers pressed at random: every ball's record
// and the flippers, frame by frame, as recorded (the same in every build kind), after balls have
// met each other many times over.
TEST_F(FrameTest, SixteenBallsFollowTheirRecordedCourse) {
  install_table(fixture_soak_table());
  rules_nbredebillesenjeu = SIM_MULTIBALL_COUNT;
  for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i)
    sim_multiball_balls[i] =
        ball_at(60.0f + 30.0f * i, 150.0f + 20.0f * (i % 4), 0.5f * (i % 3), 0);
  std::mt19937 random(7);
  CourseHash hash;
  int close_pairs = 0;
  for (int frame = 0; frame < 3000; ++frame) {
    if (random() % 8 == 0) sim_flipper_left_speed = random() % 2 ? 0.5f : -0.5f;
    if (random() % 8 == 0) sim_flipper_right_speed = random() % 2 ? 0.5f : -0.5f;
    sim_run_multiball_frame(1);
    hash.mix(sim_multiball_balls);
    hash.mix(sim_flipper_left_position), hash.mix(sim_flipper_right_position);
    for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i) {
      const BallRecord& a = sim_multiball_balls[i];
      ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << frame << " " << i;
      for (int j = i + 1; j < SIM_MULTIBALL_COUNT; ++j) {
        const BallRecord& b = sim_multiball_balls[j];
        close_pairs += std::hypot(a.x - b.x, a.y - b.y) < 26.0f;
      }
    }
  }
  EXPECT_GT(close_pairs, 100);
  EXPECT_EQ(hash.value, 0x95c59f4e0d559e3dull) << std::hex << hash.value;
}

}  // namespace
