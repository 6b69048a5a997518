// The built-in rules of table 1, played through targets, locks and ramps: the bank bonus, lock
// captures, the multiplier, extra ball, shoot-again and the way to the jackpot.
#include "rules_fixture.h"

namespace {

constexpr int kRow = 1;

class RulesTable1Test : public BuiltinTableTest {};

TEST_F(RulesTable1Test, UpperBankOfFourPaysItsBonusOnce) {
  for (int target = 6; target <= 9; ++target)
    EXPECT_EQ(awarded_by([&] { tick_on_target(kRow, target); }), 10000) << target;
  run_ticks(kRow, 98);  // the bank's lamps blink for 99 ticks, the tick of the last hit included
  EXPECT_EQ(rules_cibles[6], 0);
  EXPECT_EQ(awarded_by([] { rules_run_tick(kRow); }), 150000);
  for (int target = 6; target <= 9; ++target) EXPECT_EQ(rules_cibles[target], 1) << target;
  EXPECT_EQ(rules_lights[23], 1);
  EXPECT_EQ(rules_lights[35], 1);

  run_ticks(kRow, 200);  // the targets' own countdowns run out
  for (int target = 6; target <= 9; ++target) tick_on_target(kRow, target);
  EXPECT_EQ(awarded_by([] { run_ticks(kRow, 99); }), 0) << "the bonus lamp is already lit";
  EXPECT_EQ(rules_cibles[9], 1) << "the bank still stands up again";
}

TEST_F(RulesTable1Test, LockOneCapturesWithinThirty) {
  put_ball(530, 900);  // 30 away: too far
  rules_run_tick(kRow);
  EXPECT_EQ(rules_balle_bloquee, 0);
  put_ball(529.9f, 900);
  rules_run_tick(kRow);
  EXPECT_EQ(rules_balle_bloquee, 1);
  EXPECT_EQ(rules_translation, RULES_TRANSLATION_ASKED);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
  EXPECT_EQ(rules_inctranslation, 4);
  EXPECT_FLOAT_EQ(rules_tx, 529);
  EXPECT_FLOAT_EQ(rules_ty, 900);
  EXPECT_EQ(rules_attente_balle_bloquee, 120);
  EXPECT_EQ(rules_lights[9], 1);
}

TEST_F(RulesTable1Test, FourthRampThreePassRaisesTheMultiplier) {
  for (int pass = 1; pass <= 3; ++pass)
    EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 3); }), 10000) << pass;
  EXPECT_EQ(rules_lights[13], 1);
  EXPECT_EQ(rules_lights[12], 1);
  EXPECT_EQ(rules_lights[11], 1);
  EXPECT_EQ(rules_multi, 0);
  tick_with_rampe(kRow, 3);
  EXPECT_EQ(rules_multi, 1);
  EXPECT_EQ(rules_multiplier_message_ticks, 80);
  EXPECT_EQ(rules_jingle1, 1);
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 3); }), 20000) << "doubled; not counted";
  for (int round = 0; round < 5; ++round) {
    run_ticks(kRow, 100);
    for (int pass = 0; pass < 4; ++pass) tick_with_rampe(kRow, 3);
  }
  EXPECT_EQ(rules_multi, 4) << "at most 4";
  EXPECT_EQ(rules_current_multiplier, 10);
}

TEST_F(RulesTable1Test, RampFourLaddersToAnExtraBall) {
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 4); }), 80000);
  EXPECT_EQ(rules_valeur_bonus, 80000);
  EXPECT_EQ(rules_ibonus, 80);
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, 4); }), 100000);
  EXPECT_EQ(rules_extraball, 0);
  tick_with_rampe(kRow, 4);
  EXPECT_EQ(rules_extraball, 1);
  EXPECT_EQ(rules_extraball_message_ticks, 100);
  rules_extraball = 0;  // the play frame gives the ball and clears the request
  tick_with_rampe(kRow, 4);
  EXPECT_EQ(rules_extraball, 0) << "the ladder starts again only after its blink";
}

TEST_F(RulesTable1Test, ShootAgainLightsEarnAShootAgain) {
  for (int light = 3; light <= 6; ++light)
    EXPECT_EQ(awarded_by([&] { tick_on_light(kRow, light); }), 20000) << light;
  EXPECT_EQ(rules_shootagain, -100);
  run_ticks(kRow, 98);
  EXPECT_EQ(rules_shootagain, -2);
  rules_run_tick(kRow);
  EXPECT_EQ(rules_shootagain, -1);
  for (int light = 3; light <= 6; ++light) EXPECT_EQ(rules_lights[light], 0) << light;
  run_ticks(kRow, 50);
  EXPECT_EQ(rules_shootagain, -1) << "earned until the ball ends";
}

// The way to the jackpot: the bonus targets and both banks light lamps 32 to 37, target 5 then
// pays the million, ramp -8 the two million and ramp -6 the four million that opens the jackpot
// on target 1.
TEST_F(RulesTable1Test, BonusTargetsMillionAndJackpot) {
  struct BonusTarget {
    int target;
    int32_t award;
  };
  for (BonusTarget b : {BonusTarget{10, 100000}, {3, 125000}, {11, 300000}, {4, 550000}})
    EXPECT_EQ(awarded_by([&] { tick_on_target(kRow, b.target); }), b.award) << b.target;
  for (int target : {0, 1, 2, 6, 7, 8, 9}) tick_on_target(kRow, target);
  EXPECT_EQ(awarded_by([] { run_ticks(kRow, 99); }), 250000) << "both banks' bonuses";
  for (int lamp = 32; lamp <= 37; ++lamp) ASSERT_EQ(rules_lights[lamp], 1) << lamp;

  EXPECT_EQ(awarded_by([] { tick_on_target(kRow, 5); }), 1050000);
  EXPECT_EQ(rules_lights[38], 1);
  EXPECT_EQ(rules_jinglespecial, 1);
  EXPECT_EQ(rules_valeur_bonus, 1000000);

  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, -6); }), 0) << "not before the -8 ramp";
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, -8); }), 2000000);
  EXPECT_EQ(awarded_by([] { tick_with_rampe(kRow, -6); }), 4000000);
  run_ticks(kRow, 150);  // target 1 can be hit again
  EXPECT_EQ(awarded_by([] { tick_on_target(kRow, 1); }), 10000000);
  run_ticks(kRow, 900);  // the jackpot's 15 seconds run out
  EXPECT_EQ(rules_lights[38], 0);
  EXPECT_EQ(rules_lights[32], 0);
  for (int target : {1, 3, 4, 5, 10, 11}) EXPECT_EQ(rules_cibles[target], 1) << target;
}

}  // namespace
