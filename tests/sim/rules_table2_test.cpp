// The built-in rules of table 2: the lock-three kicker, the bumper frenzy, the ramp ladder to an
// extra ball, lock one's holds and the special mode through the pushed body.
#include "rules_fixture.h"

namespace {

constexpr int kRow = 2;

class RulesTable2Test : public BuiltinTableTest {
 protected:
  void SetUp() override {
    BuiltinTableTest::SetUp();
    rules_reset_builtin_counters();  // arms the kicker, as every reset does
  }
  static void bumper_tick() {
    rules_collisionbumper = 1;
    rules_run_tick(kRow);
    rules_collisionbumper = 0;
  }
  static void tick_with_body_on_target(int i) {
    sim_pushed_body.x = float(sim_target_records[i].x);
    sim_pushed_body.y = float(sim_target_records[i].y);
    rules_run_tick(kRow);
    sim_pushed_body.x = kParkX;
    sim_pushed_body.y = kParkY;
  }
};

TEST_F(RulesTable2Test, LockThreeKickerFiresOncePerBall) {
  put_ball(534, 700);  // 34 from lock 3
  sim_main_ball.vy = 5;
  rules_run_tick(kRow);
  EXPECT_FLOAT_EQ(sim_main_ball.vx, 0);
  EXPECT_FLOAT_EQ(sim_main_ball.vy, -19);
  EXPECT_EQ(rules_bitonio, 50);
  sim_main_ball.vy = 5;
  run_ticks(kRow, 80);
  EXPECT_FLOAT_EQ(sim_main_ball.vy, 5) << "disarmed";
  EXPECT_EQ(rules_bitonio, 0);
  rules_reset_builtin_counters();  // the next ball
  rules_run_tick(kRow);
  EXPECT_FLOAT_EQ(sim_main_ball.vy, -19);
}

TEST_F(RulesTable2Test, BumperFrenzyDoublesUpTo64000) {
  EXPECT_EQ(awarded_by(bumper_tick), 5000);
  for (int light = 1; light <= 3; ++light)
    EXPECT_EQ(awarded_by([&] { tick_on_light(kRow, light); }), 10000) << light;
  EXPECT_EQ(rules_lights[4], 1);
  for (int32_t expected : {1000, 2000, 4000, 8000, 16000, 32000, 64000, 64000})
    EXPECT_EQ(awarded_by(bumper_tick), expected);
  run_ticks(kRow, 30 * 60);  // thirty seconds
  EXPECT_EQ(rules_lights[4], 0);
  EXPECT_EQ(awarded_by(bumper_tick), 5000);
}

TEST_F(RulesTable2Test, RampMinusFiveLaddersToAnExtraBall) {
  for (int32_t expected : {50000, 100000, 250000, 500000})
    EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, -5); }), expected);
  EXPECT_EQ(rules_valeur_bonus, 500000);
  EXPECT_EQ(rules_lights[26], 1);
  EXPECT_EQ(rules_jingle1, 1);
  tick_with_rampe(kRow, -5);
  EXPECT_EQ(rules_extraball, 1);
  EXPECT_EQ(rules_extraball_message_ticks, 100);
}

TEST_F(RulesTable2Test, LockOneHoldsTwiceThenCaptures) {
  for (int32_t expected : {50000, 100000}) {
    put_ball(519, 900);
    EXPECT_EQ(awarded_by([] { rules_run_tick(kRow); }), expected);
    EXPECT_EQ(rules_ball_hold, 30) << "half a second";
    EXPECT_FLOAT_EQ(rules_ball_hold_x, 519);
    EXPECT_EQ(rules_balle_bloquee, 0);
    rules_ball_hold = 0;
    park_ball();
    run_ticks(kRow, 120);  // lock 1 waits two seconds before it takes the ball again
  }
  EXPECT_EQ(rules_lights[29], 1);
  EXPECT_EQ(rules_lights[28], 1);
  put_ball(519, 900);
  rules_run_tick(kRow);
  EXPECT_EQ(rules_balle_bloquee, 1);
  for (int lamp = 27; lamp <= 29; ++lamp) EXPECT_EQ(rules_lights[lamp], 1) << lamp;
}

// The pushed body knocks target 8 down, the mode's five goals are made, then targets 3, 7 and
// 6 pay the ten million and a light show ends the mode.
TEST_F(RulesTable2Test, SpecialModeThroughThePushedBody) {
  EXPECT_EQ(awarded_by([] { tick_with_body_on_target(8); }), 10000);
  EXPECT_EQ(rules_jinglespecial, 1);
  tick_on_target(kRow, 3);  // before the goals: no special hit
  EXPECT_EQ(rules_lights[25], 1) << "in the mode from the next tick";
  for (int32_t rampe : {3, 2, 4, -5}) tick_with_rampe(kRow, rampe);
  EXPECT_EQ(rules_lights[7], 0) << "goal reached";
  // Target 8 stands again after its countdown and is the fifth goal.
  sim_pushed_body.x = float(sim_target_records[8].x);
  sim_pushed_body.y = float(sim_target_records[8].y);
  run_ticks(kRow, 131);
  EXPECT_EQ(rules_cibles[8], 1) << "stands again at once after the goal hit";
  sim_pushed_body.x = kParkX;
  run_ticks(kRow, 140);  // target 3's own countdown runs out too
  for (int target : {3, 7}) EXPECT_EQ(awarded_by([&] { tick_on_target(kRow, target); }), 10000);
  EXPECT_EQ(awarded_by([] { tick_on_target(kRow, 6); }), 10010000);
  EXPECT_EQ(rules_valeur_bonus, 10000000);
  run_ticks(kRow, 179);  // the light show
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(rules_lights[25], 0) << "the mode has ended";
    rules_run_tick(kRow);
  }
  EXPECT_EQ(awarded_by([] { run_ticks(kRow, 200); }), 0);
  EXPECT_EQ(awarded_by([] { tick_with_body_on_target(8); }), 10000) << "the mode can start again";
}

}  // namespace
