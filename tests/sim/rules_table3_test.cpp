// The built-in rules of table 3: the wheel and what it pays, the jackpot window on target four,
// the bank's multiplier and the ramp and target ladders with their windows.
#include <vector>

#include "rules_fixture.h"

namespace {

constexpr int kRow = 3;
const int kWheelLamps[5] = {19, 20, 33, 34, 35};

class RulesTable3Test : public BuiltinTableTest {
 protected:
  static void body_on_target4() {
    sim_pushed_body.x = float(sim_target_records[4].x);
    sim_pushed_body.y = float(sim_target_records[4].y);
  }
  static void park_body() {
    sim_pushed_body.x = kParkX;
    sim_pushed_body.y = kParkY;
  }
  // Target 4 at the pushed body opens the mode two seconds later; the four goals start the wheel.
  static void start_wheel() {
    body_on_target4();
    rules_run_tick(kRow);
    park_body();
    run_ticks(kRow, 100);
    ASSERT_EQ(rules_jinglespecial, 1);
    ASSERT_EQ(rules_cibles[4], 1);
    for (int32_t rampe : {3, 2, -7, -5}) tick_with_rampe(kRow, rampe);
  }
  static int wheel_position() {
    int found = -1;
    for (int k = 0; k < 5; ++k)
      if (rules_lights[kWheelLamps[k]]) found = found == -1 ? k : -2;
    return found;
  }
  // The steps the wheel will take under this seed: it draws the first random number.
  static int32_t wheel_steps(uint32_t seed) {
    rules_seed_random(seed);
    const int32_t steps = 16 + rules_random() % 16;
    rules_seed_random(seed);
    return steps;
  }
  // Turns the wheel to its stop; gives the positions it visited, each 16 ticks after the last.
  static std::vector<int> turn_until_stopped(int32_t steps) {
    std::vector<int> visited;
    int last = 2, since_move = 0;
    while (int(visited.size()) < steps && since_move < 100) {
      rules_run_tick(kRow);
      ++since_move;
      const int now = wheel_position();
      EXPECT_GE(now, 0) << "one wheel lamp lit while it turns";
      if (now != last) {
        EXPECT_EQ(since_move, 16) << "move " << visited.size();
        visited.push_back(now);
        last = now;
        since_move = 0;
      }
    }
    return visited;
  }
};

TEST_F(RulesTable3Test, WheelRunsBackAndForthEverySixteenTicksAndPaysWhereItStops) {
  struct Case {
    int32_t wanted_position;
    int32_t award;
  };
  for (Case c : {Case{3, 200000}, Case{4, 50000}, Case{0, 50000}, Case{1, 200000}}) {
    SCOPED_TRACE(c.wanted_position);
    SetUp();  // a fresh table for each case
    // A seed whose wheel stops where this case wants it.
    const int stop_after[5] = {22, 21, 16, 17, 18};
    uint32_t seed = 1;
    while ((wheel_steps(seed) - stop_after[c.wanted_position]) % 8 != 0) ++seed;
    const int32_t steps = wheel_steps(seed);
    start_wheel();
    const std::vector<int> visited = turn_until_stopped(steps);
    ASSERT_EQ(int(visited.size()), steps);
    const int pattern[8] = {3, 4, 3, 2, 1, 0, 1, 2};
    for (size_t k = 0; k < visited.size(); ++k) ASSERT_EQ(visited[k], pattern[k % 8]) << k;
    EXPECT_EQ(visited.back(), c.wanted_position);
    EXPECT_EQ(awarded_by([] { rules_run_tick(kRow); }), c.award);
    EXPECT_EQ(rules_valeur_bonus, c.award);
    EXPECT_EQ(awarded_by([] { run_ticks(kRow, 50); }), 0) << "paid once: the mode has ended";
  }
}

TEST_F(RulesTable3Test, WheelStoppedInTheMiddleOpensTheJackpotOnTargetFour) {
  uint32_t seed = 1;
  while (wheel_steps(seed) % 8 != 0) ++seed;
  const int32_t steps = wheel_steps(seed);
  start_wheel();
  turn_until_stopped(steps);
  ASSERT_EQ(wheel_position(), 2);
  body_on_target4();
  std::vector<int64_t> awards;
  int ticks_between = 0;
  for (int tick = 0; tick < 400 && awards.size() < 2; ++tick) {
    const int64_t d = awarded_by([] { rules_run_tick(kRow); });
    if (!awards.empty()) ++ticks_between;
    if (d != 0) awards.push_back(d);
  }
  ASSERT_EQ(awards.size(), 2u);
  EXPECT_EQ(awards[0], 2000000);
  EXPECT_EQ(awards[1], 10000000);
  EXPECT_GE(ticks_between, 130) << "target 4 stands again only after its countdown";
  EXPECT_EQ(awarded_by([] { run_ticks(kRow, 400); }), 0) << "the mode has ended";
}

TEST_F(RulesTable3Test, TargetFourCountsItsReArmDownWhileTheModeComes) {
  body_on_target4();
  rules_run_tick(kRow);
  ASSERT_EQ(rules_attente_cibles[4], 130);
  run_ticks(kRow, 99);
  EXPECT_EQ(rules_jinglespecial, 0) << "still counting up to the mode";
  EXPECT_EQ(rules_attente_cibles[4], 31);
  rules_run_tick(kRow);
  EXPECT_EQ(rules_jinglespecial, 1) << "the mode, a hundred ticks after the hit";
  EXPECT_EQ(rules_attente_cibles[4], 30);
}

// The window opens in the tick that stands target 4 up again, and that tick is its first: a hit
// in its last tick still pays the jackpot, one in the tick after it only starts the mode again.
TEST_F(RulesTable3Test, JackpotWindowIsOpenForTwentySecondsOfTicksCountingTheTickItOpens) {
  struct Case {
    int hit_tick;  // the window's first tick is 1; with F = 60 it has 1200
    int64_t award;
  };
  for (Case c : {Case{1200, 10000000}, Case{1201, 0}}) {
    SCOPED_TRACE(c.hit_tick);
    SetUp();
    uint32_t seed = 1;
    while (wheel_steps(seed) % 8 != 0) ++seed;
    const int32_t steps = wheel_steps(seed);
    start_wheel();
    turn_until_stopped(steps);
    ASSERT_EQ(wheel_position(), 2);
    body_on_target4();  // it is hit once its re-arm countdown has run out
    int64_t award = 0;
    for (int tick = 0; tick < 200 && award == 0; ++tick)
      award = awarded_by([] { rules_run_tick(kRow); });
    ASSERT_EQ(award, 2000000);
    park_body();
    run_ticks(kRow, 19);  // the delay of 20 ticks counts the tick of the hit
    ASSERT_EQ(rules_cibles[4], 1) << "the window opened";
    run_ticks(kRow, c.hit_tick - 2);
    body_on_target4();
    EXPECT_EQ(awarded_by([] { rules_run_tick(kRow); }), c.award);
  }
}

TEST_F(RulesTable3Test, BankRaisesTheMultiplierUpToThree) {
  for (int round = 1; round <= 4; ++round) {
    for (int target = 0; target < 4; ++target) tick_on_target(kRow, target);
    EXPECT_EQ(rules_multi, round < 3 ? round : 3) << round;
    run_ticks(kRow, 140);
    EXPECT_EQ(rules_cibles[0], 1);
  }
  EXPECT_EQ(rules_lights[24], 1) << "the lamp of multiplier 3";
  EXPECT_EQ(awarded_by([] { tick_on_target(kRow, 0); }), 60000) << "10000 at x6";
}

TEST_F(RulesTable3Test, RampTwoLadderOpensAWindowForHalfAMillion) {
  for (int32_t expected : {50000, 80000, 150000, 250000}) {
    EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 2); }), expected);
    EXPECT_EQ(rules_ibonus, 70);
  }
  run_ticks(kRow, 500);
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 2); }), 500000);
  EXPECT_EQ(rules_ibonus, 80);
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 2); }), 50000) << "the ladder starts again";

  for (int pass = 0; pass < 3; ++pass) tick_with_rampe(kRow, 2);
  run_ticks(kRow, 30 * 60);  // the window runs out unused
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 2); }), 50000);
}

TEST_F(RulesTable3Test, TargetFiveLaddersToAnExtraBallWithinItsWindow) {
  for (int32_t expected : {50000, 100000, 150000}) {
    EXPECT_EQ(awarded_by([] { tick_on_target(kRow, 5); }), expected);
    EXPECT_EQ(rules_cibles[5], 0);
    run_ticks(kRow, 135);  // the target stands at every tick; its countdown runs
  }
  tick_on_target(kRow, 5);
  EXPECT_EQ(rules_extraball, 1);
  EXPECT_EQ(rules_extraball_message_ticks, 100);

  run_ticks(kRow, 200);
  for (int hit = 0; hit < 3; ++hit) {
    tick_on_target(kRow, 5);
    run_ticks(kRow, 135);
  }
  run_ticks(kRow, 7 * 60);  // the window of the third hit runs out
  EXPECT_EQ(awarded_by([] { tick_on_target(kRow, 5); }), 50000) << "back to the first step";
}

}  // namespace
