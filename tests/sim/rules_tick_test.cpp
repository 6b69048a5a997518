// The rules tick: blink phases, the rolling score, the best score, scripted LOOP once per tick
// and per ball in multiball, lock-light countdowns, flipper presses and the multiball start.
#include <algorithm>
#include <vector>

#include "rules_fixture.h"
#include "sim/internal/sim_ball.h"

namespace {

constexpr int kNoRulesRow = 0;  // row 0 holds table number 0: blink phases and roll-up only
// Row 6 is a scripted table: its tick also runs the lock-light countdowns, the flipper presses and
// the multiball start, whether or not a program is loaded in its slot.
constexpr int kScriptedRow = 6;

// The run lengths of a phase sampled over many ticks, first run dropped (it may be cut).
std::vector<int> run_lengths(const std::vector<int>& samples) {
  // Each run is stored with its sign as the phase: positive for ticks on, negative for ticks off.
  // The samples 0 0 1 1 1 0 store -2 and 3, and dropping the first leaves just 3.
  std::vector<int> runs;
  int length = 1;
  // A run is stored only when the next change closes it, so the unfinished run at the end never
  // gets into the result. Empty input skips the loop and gives an empty list.
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] == samples[i - 1]) {
      ++length;
    } else {
      runs.push_back(samples[i - 1] ? length : -length);
      length = 1;
    }
  }
  if (!runs.empty()) runs.erase(runs.begin());
  return runs;
}

using RulesTickTest = RulesTest;

TEST_F(RulesTickTest, BlinkPhasesFollowFrames) {
  struct Case {
    float frames;
    int slow_on, slow_off, fast_on, fast_off;
  };
  // At 60 frames the slow phase has a cycle of 62 ticks and the fast one 23. At 0 frames the
  // phases must still alternate instead of standing still.
  const Case cases[] = {{60.0f, 31, 31, 11, 12}, {0.0f, 1, 1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    // Both cases share the global rules state, so it is cleared first; the frame rate is set after
    // the clear so that it holds for the whole sampling.
    rules_clear_state_for_test();
    rules_frames = c.frames;
    std::vector<int> slow, fast;
    // 400 ticks hold six full slow cycles (6 x 62 = 372), enough to leave complete runs once the
    // cut ones at both ends are gone.
    for (int tick = 0; tick < 400; ++tick) {
      rules_run_tick(kScriptedRow);  // no program in its slot: the phases still reach the script
      slow.push_back(rules_cligno);
      fast.push_back(rules_cligno2);
    }
    // The sign of the run picks the expected length, so on and off runs are checked separately.
    for (int run : run_lengths(slow)) ASSERT_EQ(run, run > 0 ? c.slow_on : -c.slow_off);
    for (int run : run_lengths(fast)) ASSERT_EQ(run, run > 0 ? c.fast_on : -c.fast_off);
  }
}

TEST_F(RulesTickTest, IncscoreRollsInByTwentiethsThenAllAtOnce) {
  rules_incscore = 1000;
  std::vector<int32_t> steps;
  int32_t before = rules_score;
  // The limit of 200 ticks ends the loop even if the amount never reaches zero; the checks below
  // then fail instead of the test hanging.
  for (int tick = 0; tick < 200 && rules_incscore != 0; ++tick) {
    rules_run_tick(kNoRulesRow);
    steps.push_back(rules_score - before);
    before = rules_score;
  }
  ASSERT_GE(steps.size(), 4u);
  // Each step is a twentieth of what is left, rounded down: 1000 / 20 = 50, then 950 / 20 = 47,
  // then 903 / 20 = 45.
  EXPECT_EQ(steps[0], 50);
  EXPECT_EQ(steps[1], 47);
  EXPECT_EQ(steps[2], 45);
  EXPECT_LE(steps.back(), 50) << "the rest goes in at once";
  EXPECT_EQ(rules_score, 1000);
  EXPECT_EQ(rules_incscore, 0);
  // A negative amount (a script may write one) goes in at once as well.
  rules_incscore = -70;
  rules_run_tick(kNoRulesRow);
  EXPECT_EQ(rules_score, 930);
}

TEST_F(RulesTickTest, BestScoreIsRaisedOncePerGame) {
  // Amounts of 50 go in whole within one tick, so the score after the three ticks is 50, 100 and
  // 101. Only the last is past the best score of 100.
  rules_best_high_score = 100;
  rules_incscore = 50;
  rules_run_tick(kNoRulesRow);
  rules_incscore = 50;
  rules_run_tick(kNoRulesRow);
  EXPECT_EQ(rules_bestscore, 0) << "equal is not past";
  rules_incscore = 1;
  rules_run_tick(kNoRulesRow);
  EXPECT_EQ(rules_bestscore, 1);
  rules_bestscore = 0;  // the game plays the jingle and clears it
  // The score climbs further past the best, yet the flag must stay down: clearing it does not arm
  // it again within the same game.
  rules_incscore = 500;
  run_ticks(kNoRulesRow, 50);
  EXPECT_EQ(rules_bestscore, 0);
}

TEST_F(RulesTickTest, ScriptedTableRunsLoopOncePerTickOnTheMainBall) {
  ScriptProgram* program = load_table_rules(
      kScriptedRow,
      "PROG\n{\nvoid LOOP()\n{\nVAR1=VAR1+1;\nBALLE.x=BALLE.x+2;\nVAR2=NUMERO;\n}\n}\n");
  ASSERT_TRUE(program->linked);
  put_ball(100, 200);
  rules_numero = 9;
  // Three ticks give three runs of LOOP: VAR1 counts to 3 and the ball moves from 100 to 100 + 3 x
  // 2 = 106, which shows that the script writes straight to the main ball's record.
  run_ticks(kScriptedRow, 3);
  EXPECT_EQ(rules_var1, 3);
  EXPECT_FLOAT_EQ(sim_main_ball.x, 106);
  EXPECT_EQ(rules_host_record, &sim_main_ball);
  EXPECT_EQ(rules_current_multiplier, 1);
}

TEST_F(RulesTickTest, TablesWithoutLoopOrProgramSlotAreSkipped) {
  // The program has only OPEN, so there is no LOOP for the tick to call, though it sits in the
  // slot of table 5.
  ScriptProgram* program = load_table_rules(5, "PROG\n{\nvoid OPEN()\n{\nVAR1=1;\n}\n}\n");
  EXPECT_FALSE(program->linked && program->loop_function);
  rules_lightlocks[3] = 2;
  rules_incscore = 20;
  // Row 1 maps to table 5, row 2 to 12 and row 3 to 1000. Just one of the three ticks may count
  // the lock light down, from 2 to 1, while the score rolls in whatever the table.
  sim_imports.table_number = [](int row) { return row == 1 ? 5 : row == 2 ? 12 : 1000; };
  for (int row : {1, 2, 3}) rules_run_tick(row);
  EXPECT_EQ(rules_var1, 0) << "nothing ran the program";
  EXPECT_EQ(rules_lightlocks[3], 1) << "only table 5 has a script tick; 12 and up have no slot";
  EXPECT_EQ(rules_score, 20);
}

TEST_F(RulesTickTest, LockLightCountdownsRunOnlyForScriptedTables) {
  // Three ticks are more than either positive countdown needs, so they show that it stops at zero.
  // The negative value must be left as it is, not counted further down.
  rules_lightlocks[0] = 2;
  rules_lightlocks[127] = 1;
  rules_lightlocks[5] = -4;
  run_ticks(kScriptedRow, 3);
  EXPECT_EQ(rules_lightlocks[0], 0);
  EXPECT_EQ(rules_lightlocks[127], 0);
  EXPECT_EQ(rules_lightlocks[5], -4);
  rules_lightlocks[0] = 2;
  // The arguments are the row, then the tick count: one tick of built-in table 1, which leaves the
  // countdown at 2.
  run_ticks(1, 1);
  EXPECT_EQ(rules_lightlocks[0], 2);
}

TEST_F(RulesTickTest, FlipperPressesLastOneTick) {
  struct Step {
    float right, left;
    int32_t droit, gauche;
  };
  // The speeds last seen start at -1 (the reset sets them so).
  const Step steps[] = {{0.5f, -1.0f, 1, 0},  {0.5f, -1.0f, 0, 0}, {0.45f, -0.95f, 0, 0},
                        {0.44f, -0.9f, 0, 0}, {-0.2f, 0.3f, 0, 1}, {-0.2f, 0.3f, 0, 0},
                        {0.5f, 0.3f, 1, 0},   {0.0f, 0.0f, 0, 0}};
  // Each step is judged against the speeds of the step before, so their order matters. A jump such
  // as -1 to 0.5 is a press for one tick; holding the speed, a fall, or the left side's small rise
  // from -0.95 to -0.9 is none.
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.right << " " << s.left);
    sim_flipper_right_speed = s.right;
    sim_flipper_left_speed = s.left;
    rules_run_tick(kScriptedRow);
    EXPECT_EQ(rules_flipperdroit, s.droit);
    EXPECT_EQ(rules_flippergauche, s.gauche);
  }
  // The speeds are globals outside this test's own data, so they are put back to rest for whatever
  // runs next.
  sim_flipper_right_speed = sim_flipper_left_speed = 0.0f;
}

class RulesMultiballTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    place_element(sim_lock1, 450, 400);
    sim_lock1.x2 = 444;  // a ball leaves lock 1 at (-6, 8)
    sim_lock1.y2 = 408;
    place_element(sim_light_records[10], 100, 200);
    place_element(sim_light_records[11], 300, 200);
    put_ball(250, 800);
    sim_main_ball.vx = 3;
    // The level and ramp start off non-zero so that the tests can see the multiball start reset
    // them to 0 and -1.
    sim_main_ball.z = 7;
    sim_main_ball.ramp = 4;
  }
  static void set_lock_light(int n) {
    // Calls the host function as a script would, with the light number in the first parameter and
    // the others zeroed.
    ScriptVariable params[SCR_MAX_PARAMS] = {};
    params[0].int_value = n;
    SET_LOCK_LIGHT(params);
  }
  static void expect_ball(int i, float x, float y, float vx, float vy) {
    SCOPED_TRACE(i);
    const BallRecord& b = sim_multiball_balls[i];
    EXPECT_FLOAT_EQ(b.x, x);
    EXPECT_FLOAT_EQ(b.y, y);
    EXPECT_FLOAT_EQ(b.vx, vx);
    EXPECT_FLOAT_EQ(b.vy, vy);
    // Every ball the start places is on the playfield and on no ramp, wherever it came from.
    EXPECT_EQ(b.z, 0);
    EXPECT_EQ(b.ramp, -1);
  }
};

TEST_F(RulesMultiballTest, StartPlacesBallsAtLockOneAndTheLockLightsThenReleasesOneByOne) {
  set_lock_light(10);
  set_lock_light(11);
  ASSERT_EQ(cell(100, 200), SIM_CODE_WALL);
  // Three balls are captured, one in lock 1 and two at the lock lights; with the one in play that
  // makes four records to fill.
  rules_balle_bloquee = 1;
  rules_nbredebillescapturees = 3;
  rules_nbredebillesenjeu = 1;
  rules_lancer_multibilles = 1;
  rules_run_tick(kScriptedRow);

  EXPECT_EQ(rules_lancer_multibilles, -1);
  expect_ball(0, 250, 800, 3, 0);  // the main ball's copy, on no ramp
  expect_ball(1, 450, 400, -6, 8);
  expect_ball(2, 100, 200, 10, 10);
  expect_ball(3, 300, 200, 10, 10);
  EXPECT_EQ(sim_main_ball.z, 0);
  EXPECT_EQ(cell(450, 400), SIM_CODE_FREE);
  EXPECT_EQ(cell(100, 200), SIM_CODE_FREE);
  EXPECT_EQ(cell(300, 200), SIM_CODE_FREE);
  EXPECT_EQ(rules_lightlocks[10], 120);
  EXPECT_EQ(rules_lightlocks[11], 240);
  EXPECT_EQ(rules_attente_balle_bloquee, 120);
  EXPECT_EQ(rules_balle_bloquee, 0);
  EXPECT_EQ(rules_lights[10], 0) << "the first lock light's ball is out";
  EXPECT_EQ(rules_lights[11], 1);
  EXPECT_EQ(rules_lock_count, 1);
  EXPECT_EQ(rules_lock_list[0], 11);
  // The start tick lets out lock 1's ball and the first lock light's: 1 + 2 = 3 in play and 3 - 2
  // = 1 still captured.
  EXPECT_EQ(rules_nbredebillesenjeu, 3);
  EXPECT_EQ(rules_nbredebillescapturees, 1);

  run_ticks(kScriptedRow, 150);
  EXPECT_EQ(rules_nbredebillesenjeu, 3) << "the next ball waits 150 ticks";
  rules_run_tick(kScriptedRow);
  EXPECT_EQ(rules_nbredebillesenjeu, 4);
  EXPECT_EQ(rules_nbredebillescapturees, 0);
  EXPECT_EQ(rules_lights[11], 0);
  EXPECT_EQ(rules_lock_count, 0);
  run_ticks(kScriptedRow, 300);
  EXPECT_EQ(rules_nbredebillesenjeu, 4) << "nothing left to release";
}

TEST_F(RulesMultiballTest, StartWithoutLockLightsFillsTheRecordsFromLockOneOrTheMainBall) {
  // The marker -1 shows up any record that the start fails to fill.
  for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i) sim_multiball_balls[i].x = -1;
  rules_balle_bloquee = 1;
  rules_nbredebillescapturees = 1;
  rules_nbredebillesenjeu = 3;
  rules_lancer_multibilles = 2;
  rules_run_tick(kScriptedRow);
  // Records below the count in play copy the main ball, and the rest come from lock 1 because it
  // holds a ball. With three in play, that is records 0 to 2 and then 3 onwards.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sim_multiball_balls[i].x, 250) << i;
  for (int i = 3; i < SIM_MULTIBALL_COUNT; ++i) expect_ball(i, 450, 400, -6, 8);
  EXPECT_EQ(rules_nbredebillesenjeu, 4);
  EXPECT_EQ(rules_nbredebillescapturees, 0);
  EXPECT_EQ(rules_balle_bloquee, 0);

  // After the clear lock 1 holds nothing, so every record falls back to the main ball's position.
  rules_clear_state_for_test();
  put_ball(60, 70);
  rules_nbredebillescapturees = 2;
  rules_nbredebillesenjeu = 1;
  rules_lancer_multibilles = 1;
  rules_run_tick(kScriptedRow);
  for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i) EXPECT_FLOAT_EQ(sim_multiball_balls[i].x, 60) << i;
  EXPECT_EQ(rules_nbredebillesenjeu, 2);

  rules_lancer_multibilles = 1;
  rules_nbredebillescapturees = 0;  // nothing captured: no multiball
  rules_run_tick(kScriptedRow);
  EXPECT_EQ(rules_lancer_multibilles, 0);
}

TEST_F(RulesMultiballTest, OverfullStartNeverWritesPastTheSixteenthRecord) {
  // Sixteen lock lights, lock 1 and fifteen balls in play ask for 32 records where there are 16.
  for (int light = 20; light < 36; ++light) {
    place_element(sim_light_records[light], 20 * (light - 19), 600);
    set_lock_light(light);
  }
  ASSERT_EQ(rules_lock_count, 16);
  sim_pushed_body.x = 1234;  // the record after the multiball balls
  rules_balle_bloquee = 1;
  rules_nbredebillescapturees = 40;
  rules_nbredebillesenjeu = 15;
  rules_lancer_multibilles = 1;
  rules_run_tick(kScriptedRow);
  EXPECT_FLOAT_EQ(sim_pushed_body.x, 1234);
  // The balls in play take records 0 to 14 and lock 1 takes the last one, so no record is left for
  // the lock lights.
  expect_ball(15, 450, 400, -6, 8);
  EXPECT_LE(rules_nbredebillesenjeu, SIM_MULTIBALL_COUNT);
  // A release comes every 151 ticks, so this gives all sixteen lock lights their turn. The list
  // must empty without the count in play passing the number of records.
  for (int tick = 0; tick < 16 * 151; ++tick) rules_run_tick(kScriptedRow);
  EXPECT_LE(rules_nbredebillesenjeu, SIM_MULTIBALL_COUNT);
  EXPECT_EQ(rules_lock_count, 0);
}

TEST_F(RulesMultiballTest, LoopRunsOncePerBallInPlayWithThatBallsRecord) {
  ScriptProgram* program =
      load_table_rules(kScriptedRow,
                       "PROG\n{\nvoid LOOP()\n{\nVAR1=VAR1+1;\nBALLE.vx=NUMERO*10+RAMPE;\n"
                       "if(COLLISIONBUMPER==1)\n{\nVAR2=VAR2+1;\n}\n}\n}\n");
  ASSERT_TRUE(program->linked);
  // -1 is the state a finished start leaves behind; setting it by hand gives a running multiball
  // without placing any balls.
  rules_lancer_multibilles = -1;
  rules_nbredebillesenjeu = 3;
  // The script reads this field as RAMPE; it is separate from the ramp field that the placement
  // tests check. Ball i gets i x 10 + i + 1, so the speeds are 1, 12 and 23.
  for (int i = 0; i < 3; ++i) sim_multiball_balls[i].rampe = i + 1;
  sim_multiball_balls[1].bumper_hit = 1;
  rules_run_tick(kScriptedRow);
  EXPECT_EQ(rules_var1, 3);
  EXPECT_EQ(rules_var2, 1) << "each ball's own contacts";
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sim_multiball_balls[i].vx, i * 10 + i + 1) << i;
  EXPECT_FLOAT_EQ(sim_main_ball.vx, 3) << "the main ball is not run in multiball";

  // The count is limited to the range 0 to SIM_MULTIBALL_COUNT before the balls are run, so 40
  // gives one LOOP per record and -5 gives none.
  rules_nbredebillesenjeu = 40;  // written by a script
  rules_var1 = 0;
  rules_run_tick(kScriptedRow);
  EXPECT_EQ(rules_var1, SIM_MULTIBALL_COUNT);
  rules_nbredebillesenjeu = -5;
  rules_var1 = 0;
  rules_run_tick(kScriptedRow);
  EXPECT_EQ(rules_var1, 0);
}

using RulesBuiltinTableTest = BuiltinTableTest;

TEST_F(RulesBuiltinTableTest, RampPassagesRingTheirTablesJingles) {
  struct Table {
    int row;
    std::vector<int> jingle1, jingle2, flip, cave;
  };
  const Table tables[] = {{1, {3}, {4}, {-6, -8}, {-7, -9}},
                          {2, {-5}, {3}, {-6, -8, -9}, {-7, -10}},
                          {3, {2}, {3}, {-5, -7}, {-6, -8}}};
  auto in = [](const std::vector<int>& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end() ? 1 : 0;
  };
  for (const Table& t : tables) {
    // The sweep goes beyond the listed numbers on both sides, so it also proves that an unlisted
    // passage rings nothing.
    for (int rampe = -11; rampe <= 11; ++rampe) {
      SCOPED_TRACE(testing::Message() << "table " << t.row << " RAMPE " << rampe);
      // The flags are cleared before each passage, or a jingle from the last one would be counted
      // again.
      rules_jingle1 = rules_jingle2 = rules_jingleflip = rules_jinglecave = 0;
      tick_with_rampe(t.row, rampe);
      EXPECT_EQ(rules_jingle1, in(t.jingle1, rampe));
      EXPECT_EQ(rules_jingle2, in(t.jingle2, rampe));
      EXPECT_EQ(rules_jingleflip, in(t.flip, rampe));
      EXPECT_EQ(rules_jinglecave, in(t.cave, rampe));
    }
  }
}

TEST_F(RulesBuiltinTableTest, AwardsAreMultipliedByEachTablesMultiplier) {
  // One line per table, indexed by MULTI. At MULTI 3 a bumper's 5000 becomes 40000 on table 1 but
  // 30000 on tables 2 and 3.
  const int32_t multipliers[3][6] = {
      {1, 2, 4, 8, 10, 10}, {1, 2, 4, 6, 10, 10}, {1, 2, 4, 6, 6, 6}};
  for (int row = 1; row <= 3; ++row) {
    for (int multi = 0; multi <= 6; ++multi) {
      SCOPED_TRACE(testing::Message() << "table " << row << " MULTI " << multi);
      rules_multi = multi;  // 6 is past the table: read as the last entry
      rules_collisionbumper = 1;
      const int64_t award = awarded_by([&] { rules_run_tick(row); });
      EXPECT_EQ(award, 5000 * multipliers[row - 1][multi < 6 ? multi : 5]);
      EXPECT_EQ(rules_current_multiplier, multipliers[row - 1][multi < 6 ? multi : 5]);
    }
  }
  rules_collisionbumper = 0;
}

}  // namespace
