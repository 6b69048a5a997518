// Ball physics one sub-step at a time: free motion, bounces off walls, bumpers and flippers,
// one-way walls, flipper pushes and positions, and balls parted along their line of centres.
#include <cmath>

#include "tests/sim/physics_fixture.h"

namespace {

class BallTest : public PhysicsTest {};

TEST_F(BallTest, FreeMotionAddsSlopeTakesFrictionAndMovesByTheSubStep) {
  for (float factor : {1.0f, 2.0f}) {
    sim_speed_factor = factor;
    BallRecord b = ball_at(300, 500, 2, -1);
    sim_step_ball(&b);
    const float dt = factor / 20;
    EXPECT_NEAR(b.vx, 2 * (1 - 2e-6), 1e-6);
    EXPECT_NEAR(b.vy, -1 + 0.10198 * dt, 1e-5);
    EXPECT_FLOAT_EQ(b.x, 300 + b.vx * dt);
    EXPECT_FLOAT_EQ(b.y, 500 + b.vy * dt);
    EXPECT_EQ(b.z, 0);
    EXPECT_EQ(rules_collisionbumper + rules_collisionflipper, 0);
  }
}

// An obstacle fills every row above y 488; the ball at (300, 500) meets it with its upper edge
// while moving up and across, so its own path ahead stays clear and only the bounce acts.
struct BounceCase {
  const char* name;
  uint8_t code;
  float speed;        // both velocity components
  float normal_gain;  // outgoing normal speed per incoming one
  float kick;
  int bumper_flag, flipper_flag, wall_flag;
};

TEST_F(BallTest, BouncesOffWallsBumpersAndStillFlippersByTheirFactors) {
  const BounceCase cases[] = {
      {"wall", SIM_CODE_WALL, 3, 0.25f, 0, 0, 0, 1},
      {"bumper", SIM_CODE_BUMPER, 3, 0.5f, 5, 1, 0, 0},
      {"still flipper", SIM_CODE_LEFT_FLIPPER, 3, 0.3f, 0, 0, 1, 0},
      {"grazing flipper", SIM_CODE_LEFT_FLIPPER, 1, 0.3f, 0, 0, 0, 0},
      {"grazing wall", SIM_CODE_WALL, 1, 0.25f, 0, 0, 0, 0},
      // Crossed the wrong way a one-way wall bounces like a wall, but is no wall contact.
      {"one-way wall", SIM_CODE_ONE_WAY_LEFT, 3, 0.25f, 0, 0, 0, 0},
  };
  for (const BounceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(map.begin(), map.end(), 0);
    paint(0, 0, SIM_MAP_WIDTH, 488, c.code);
    for (int multiball = 0; multiball < 2; ++multiball) {
      rules_collisionbumper = rules_collisionflipper = 0;
      BallRecord b = ball_at(300, 500, c.speed, -c.speed);
      float vx, vy;
      free_velocity(b, &vx, &vy);
      multiball ? sim_step_multiball_ball(&b) : sim_step_ball(&b);
      EXPECT_NEAR(b.vx, vx, 1e-4);
      EXPECT_NEAR(b.vy, -vy * c.normal_gain + c.kick, 1e-4);
      EXPECT_GT(b.y, 500.0f);
      if (multiball) {
        EXPECT_EQ(b.bumper_hit, c.bumper_flag);
        EXPECT_EQ(b.flipper_hit, c.flipper_flag);
        EXPECT_EQ(b.wall_hit, c.wall_flag);
        EXPECT_EQ(rules_collisionbumper + rules_collisionflipper, 0);
      } else {
        EXPECT_EQ(rules_collisionbumper, c.bumper_flag);
        EXPECT_EQ(rules_collisionflipper, c.flipper_flag);
      }
    }
  }
}

TEST_F(BallTest, HeadOnHitHalvesTheSpeedBeforeTheBounce) {
  paint(0, 0, SIM_MAP_WIDTH, 488, SIM_CODE_WALL);
  BallRecord b = ball_at(300, 500, 0, -4);
  float vx, vy;
  free_velocity(b, &vx, &vy);
  sim_step_ball(&b);
  EXPECT_NEAR(b.vy, -vy / 2 * 0.25f, 1e-4);
  EXPECT_NEAR(b.vx, 0.0f, 1e-5);
}

TEST_F(BallTest, OneWayWallsLetThroughOnlyABallMovingTheirWayFastEnough) {
  struct Case {
    uint8_t code;
    float vx;
    bool passes;
  };
  const Case cases[] = {{SIM_CODE_ONE_WAY_RIGHT, 0.6f, true},
                        {SIM_CODE_ONE_WAY_RIGHT, 0.5f, false},
                        {SIM_CODE_ONE_WAY_LEFT, -0.6f, true},
                        {SIM_CODE_ONE_WAY_LEFT, -0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " vx " << c.vx);
    std::fill(map.begin(), map.end(), 0);
    if (c.vx > 0)
      paint(312, 0, SIM_MAP_WIDTH, SIM_MAP_HEIGHT, c.code);
    else
      paint(0, 0, 289, SIM_MAP_HEIGHT, c.code);
    BallRecord b = ball_at(300, 500, c.vx, 0);
    sim_step_ball(&b);
    if (c.passes) {
      EXPECT_NEAR(b.vx, c.vx, 1e-5);
      EXPECT_NEAR(b.x, 300 + c.vx / 20, 1e-4);
    } else {
      EXPECT_NEAR(b.vx, -0.25f * c.vx, 1e-3);
    }
  }
}

// Extra upward speed a rising left flipper gives a ball resting on it at x, over what a still
// flipper gives.
float flipper_push_at(float x, float speed) {
  BallRecord still = PhysicsTest::ball_at(x, 508, 1.0f, 0.3f);
  BallRecord moving = still;
  sim_flipper_left_position = sim_flipper_left_drawn = 0.0f;
  sim_flipper_left_speed = 0.0f;
  sim_step_ball(&still);
  sim_flipper_left_position = sim_flipper_left_drawn = 0.0f;
  sim_flipper_left_speed = speed;
  sim_step_ball(&moving);
  return still.vy - moving.vy;
}

TEST_F(BallTest, RisingFlipperPushesInProportionToTheDistanceFromItsPivot) {
  sim_flipper_records[0].x = 100, sim_flipper_records[0].y = 500;
  paint(0, 520, SIM_MAP_WIDTH, 600, SIM_CODE_LEFT_FLIPPER);
  const float near = flipper_push_at(110, 0.5f), tip = flipper_push_at(170, 0.5f);
  EXPECT_GT(near, 0.5f);
  const float r_near = std::hypot(10.0f, 8.0f), r_tip = std::hypot(70.0f, 8.0f);
  EXPECT_NEAR(tip / near, r_tip / r_near, 0.02);
  // 1.3 x the flipper's surface speed along the normal, with the position after this update.
  const double phi = 0.125 * 3.14 / 7 - 0.44857142857142857;
  EXPECT_NEAR(tip, 1.3 * 14 * (r_tip / 32) * std::cos(phi), 1e-3);
  // A falling flipper does not push a ball lying on it.
  EXPECT_NEAR(flipper_push_at(170, -0.5f), 0.0f, 1e-5);
}

TEST_F(BallTest, BallsCloserThan26PartAlongTheirLineOfCentres) {
  struct Case {
    const char* name;
    float distance;
    int ramp_a, ramp_b;
    float a_vx_after, b_vx_after;
    float ramp_speed_after_a, ramp_speed_after_b;
  };
  const float w = 2.0f;  // closing speed
  const Case cases[] = {
      {"25 apart", 25, -1, -1, -w, w, 3, 7},
      {"26 apart", 26, -1, -1, w / 2, -w / 2, 3, 7},
      {"coincident", 0, -1, -1, w / 2, -w / 2, 3, 7},
      {"both on ramps", 10, 1, 2, w / 2, -w / 2, 7, 7},
      {"one on a ramp", 10, 1, -1, w / 2, -w / 2, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallRecord a = ball_at(100, 300, w / 2, 0), b = ball_at(100 + c.distance, 300, -w / 2, 0);
    a.ramp = c.ramp_a, b.ramp = c.ramp_b;
    a.ramp_speed = 3, b.ramp_speed = 7;
    sim_collide_balls(&a, &b);
    EXPECT_FLOAT_EQ(a.vx, c.a_vx_after);
    EXPECT_FLOAT_EQ(b.vx, c.b_vx_after);
    EXPECT_FLOAT_EQ(a.vy, 0.0f);
    EXPECT_FLOAT_EQ(b.vy, 0.0f);
    EXPECT_FLOAT_EQ(a.ramp_speed, c.ramp_speed_after_a);
    EXPECT_FLOAT_EQ(b.ramp_speed, c.ramp_speed_after_b);
  }
}

TEST_F(BallTest, RaisedSurfacesAreRiddenOrMetAsWallsByTheBallsLevel) {
  // Under a high ramp a ball on the playfield still meets the map's walls.
  fixture_fill_rect(heights, 200, 400, 400, 600, 150);
  paint(0, 0, SIM_MAP_WIDTH, 488, SIM_CODE_WALL);
  BallRecord under = ball_at(300, 500, 3, -3);
  sim_step_ball(&under);
  EXPECT_GT(under.vy, 0.0f);
  EXPECT_EQ(under.z, 0);

  // A low ramp is climbed: the ball takes its height as its level.
  std::fill(map.begin(), map.end(), 0);
  std::fill(heights.begin(), heights.end(), 0);
  fixture_fill_rect(heights, 200, 400, 400, 600, 50);
  BallRecord climbing = ball_at(300, 500, 3, -3);
  sim_step_ball(&climbing);
  EXPECT_EQ(climbing.z, 50);
  EXPECT_LT(climbing.vy, 0.0f);

  // On it, a step more than 64 higher is a wall (a multiball ball records the contact).
  fixture_fill_rect(heights, 0, 0, SIM_MAP_WIDTH, 488, 200);
  BallRecord riding = ball_at(300, 500, 3, -3);
  riding.z = 50;
  float vx, vy;
  free_velocity(riding, &vx, &vy);
  sim_step_multiball_ball(&riding);
  EXPECT_NEAR(riding.vy, -0.25f * vy, 1e-4);
  EXPECT_EQ(riding.wall_hit, 1);
  EXPECT_EQ(riding.z, 50);
}

// A ball's edge reaching past the map's sides meets its own side's edge column, never a cell of
// the next or the previous row; above the map is wall, below it nothing. Each ball heads for its
// edge at 5 units a step, fast enough for the contact to count after a head-on hit halves its
// speed.
TEST_F(BallTest, TheMapsSideColumnsReachPastItsEdgesAndAboveItIsWall) {
  struct EdgeCase {
    const char* name;
    float x, y, vx, vy;
    int wall_column;  // painted wall, -1 none
    bool bounces;
  };
  const EdgeCase cases[] = {
      {"left side", 6, 500, -5, 0, 0, true},
      {"left side, wall on the right side", 6, 500, -5, 0, SIM_MAP_WIDTH - 1, false},
      {"right side", 569, 500, 5, 0, SIM_MAP_WIDTH - 1, true},
      {"right side, wall on the left side", 569, 500, 5, 0, 0, false},
      {"top", 300, 8, 0, -5, -1, true},
      {"bottom", 300, 1045, 0, 5, -1, false},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(map.begin(), map.end(), 0);
    if (c.wall_column >= 0) paint(c.wall_column, 0, c.wall_column + 1, SIM_MAP_HEIGHT, 1);
    BallRecord b = ball_at(c.x, c.y, c.vx, c.vy);
    sim_step_multiball_ball(&b);
    const float heading = b.vx * c.vx + b.vy * c.vy;
    EXPECT_EQ(heading < 0.0f, c.bounces) << b.vx << " " << b.vy;
    EXPECT_EQ(b.wall_hit, c.bounces ? 1 : 0);
  }
}

TEST_F(BallTest, ABallAtRestOrOffTheMapStaysFinite) {
  sim_slope_gravity = 0.0f;
  paint(0, 0, SIM_MAP_WIDTH, 488, SIM_CODE_WALL);
  const BallRecord starts[] = {ball_at(300, 495, 0, 0), ball_at(-50, -50, 0, 0),
                               ball_at(300, 2000, 0, 5), ball_at(1e30f, 0, 1e30f, 0)};
  for (BallRecord b : starts) {
    for (int i = 0; i < 40; ++i) sim_step_ball(&b);
    EXPECT_FALSE(std::isnan(b.x) || std::isnan(b.y) || std::isnan(b.vx) || std::isnan(b.vy));
  }
}

}  // namespace
