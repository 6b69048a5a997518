// The rules' resets: by table number rather than catalogue row, scripted OPEN, the ball's start,
// uncounted ball saves, and the turns of one to four players until all are out.
#include <cstring>
#include <string>

#include "script/script.h"
#include "sim/internal/rules_reset.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/sim_ball.h"
#include "sim/internal/sim_frame.h"
#include "sim/rules_host.h"
#include "tests/sim/sim_fixture.h"

namespace {

// Catalogue rows and table numbers differ on purpose: the reset must go by the number.
int32_t table_number_of_row(int row) {
  // Index 0 is padding because rows count from 1. Rows 3 and 4 both give table 2, and row 8 gives
  // 0, as does a row outside the list.
  static const int32_t numbers[] = {0, 3, 1, 2, 2, 4, 5, 12, 0};
  return row >= 1 && row <= 8 ? numbers[row] : 0;
}
// Row 1 holds table 3 and row 2 holds table 1, so a reset that took the row for the number would
// stand 12 targets on row 1 instead of 4.
constexpr int ROW_OF_TABLE_3 = 1, ROW_OF_TABLE_1 = 2, ROW_OF_TABLE_2 = 3, ROW_4_TABLE_2 = 4,
              ROW_OF_TABLE_4 = 5, ROW_OF_TABLE_5 = 6, ROW_OF_TABLE_12 = 7, ROW_UNKNOWN = 8;

// Zeroed in SetUp, so a test counts just its own lamp updates.
int lamp_updates = 0;
void count_lamp_update() { ++lamp_updates; }

class RulesResetTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim_imports.table_number = table_number_of_row;
    sim_imports.lamp_update_frame = count_lamp_update;
    lamp_updates = 0;
    rules_install_host_tables();
    // Empties the slots that these tests load, so a program linked by an earlier test cannot run
    // its OPEN here.
    for (int p : {4, 5}) scr_free_program(&scr_programs[p]);
    // One path starting at (40, 900), the point where the ball reset must put the ball.
    sim_paths[0][0] = {40.0f, 900.0f, 40.0f, 100.0f, 0.0f};
    sim_path_counts[0] = 1;
    // A nonzero value here would make the next ball end uncounted, and leftover points would upset
    // the score sums.
    rules_shootagain = 0;
    rules_incscore = 0;
    rules_var1 = 0;
  }
  void TearDown() override {
    scr_reset_state();
    SimTest::TearDown();
  }

  // Links a rules text into the program slot of a table number.
  void load_rules(int number, const std::string& text) {
    // The script text is written with CR LF line ends, so each newline of the literal becomes two
    // characters.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(
        fixture_write_file(file("code.txt"), std::vector<uint8_t>(crlf.begin(), crlf.end())));
    // The loader takes only a path, so the target slot must be made current before the call.
    scr_current_program = &scr_programs[number];
    scr_load_source(file("code.txt").c_str());
    ASSERT_TRUE(scr_link_program(scr_current_program));
  }

  // A new game as the new-game screen sets it up.
  void new_game(int players, int row) {
    // The globals hold the values of the player whose turn it is, and the records hold those of
    // every player. Both are set before the resets run. On a scripted table the game reset also
    // runs OPEN, so a new game already counts as one run. The shoot-again value is left alone, so
    // a test that wants one sets it after this call.
    rules_player_count = players;
    rules_current_player = 0;
    for (int p = 0; p < RULES_PLAYER_COUNT; ++p) rules_players[p] = {1, 0, 3, "P", 0, 0};
    rules_score = 0;
    rules_balls_used = 1;
    rules_bonus_level = rules_spare = 0;
    rules_game_over_delay = 0;
    rules_reset_game(row);
    rules_reset_ball();
  }

  // Every value the reset clears or sets, dirtied.
  static void dirty_state() {
    // Targets are dirtied to 0 because a reset stands them at 1, the reverse of the other values
    // here.
    for (int i = 0; i < RULES_TARGET_STORAGE; ++i) rules_cibles[i] = 0;
    for (int i = 0; i < RULES_LIGHT_COUNT; ++i) {
      rules_lights[i] = 1;
      rules_lightlocks[i] = 9;
      rules_light_countdowns[i] = 9;
    }
    for (int32_t& w : rules_attente_cibles) w = 9;
    for (int32_t& d : game_bumper_delays) d = 9;
    rules_bille_lancee = rules_bitonio = rules_set_multibilles = rules_ibonus = 1;
    rules_message_ticks = rules_message_value = rules_extraball_jingle = 1;
    rules_multi = 3;
    rules_rampe = 5;
    sim_main_ball.z = sim_pushed_body.z = sim_multiball_balls[15].z = 40;
    // Differs from the -1 that means no speed seen yet, so a test can tell whether the reset
    // touched it.
    rules_right_speed_seen = rules_left_speed_seen = 0.5f;
  }
};

// VAR1 counts the runs of OPEN, and RAMPE=7 shows whether the reset clears RAMPE before or after
// calling it. LOOP writes only VAR2, so it cannot disturb either check.
const char* const kOpenRules =
    "PROG\n{\n"
    "void OPEN()\n{\nVAR1=VAR1+1;\nCIBLES[2]=1;\nRAMPE=7;\n}\n"
    "void LOOP()\n{\nVAR2=1;\n}\n}\n";

}  // namespace

TEST_F(RulesResetTest, ResetGoesByTableNumber) {
  struct Case {
    int row;
    int standing;  // targets 0..standing-1 stand, the rest stay down
    // Inclusive ranges. A table with one range repeats it to fill the three places, and {0, -1} is
    // an empty range that checks nothing.
    int lights_cleared[3][2];
    int light_kept;
  };
  // The kept lights sit just outside the cleared ranges where possible: table 2 clears 1 to 45, so
  // one of its rows checks light 46 and the other light 0.
  const Case cases[] = {
      {ROW_OF_TABLE_1, 12, {{3, 6}, {19, 23}, {27, 39}}, 10},
      {ROW_OF_TABLE_2, 9, {{1, 45}, {1, 45}, {1, 45}}, 46},
      {ROW_4_TABLE_2, 9, {{1, 45}, {1, 45}, {1, 45}}, 0},
      {ROW_OF_TABLE_3, 4, {{1, 35}, {1, 35}, {1, 35}}, 36},
      {ROW_UNKNOWN, 0, {{0, -1}, {0, -1}, {0, -1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    dirty_state();
    rules_reset_game(c.row);
    // Goes past the largest bank of 12, so a reset that stood too many targets would show.
    for (int t = 0; t < 20; ++t) EXPECT_EQ(rules_cibles[t], t < c.standing ? 1 : 0) << t;
    for (const auto& range : c.lights_cleared)
      for (int i = range[0]; i <= range[1]; ++i) EXPECT_EQ(rules_lights[i], 0) << i;
    EXPECT_EQ(rules_lights[c.light_kept], 1);
    // A standing count of 0 marks the unknown table, which keeps the dirtied multiplier of 3. The
    // built-in tables set it to 0.
    EXPECT_EQ(rules_multi, c.standing ? 0 : 3);
    EXPECT_EQ(rules_rampe, 0);
    // Cleared on every table.
    EXPECT_EQ(rules_lightlocks[127], 0);
    EXPECT_EQ(rules_light_countdowns[0], 0);
    EXPECT_EQ(rules_attente_cibles[63], 0);
    EXPECT_EQ(game_bumper_delays[3], 0);
    // Each of the four was dirtied to 1, so one left uncleared makes the sum nonzero.
    EXPECT_EQ(rules_bille_lancee + rules_bitonio + rules_set_multibilles + rules_ibonus, 0);
    EXPECT_EQ(rules_message_ticks + rules_message_value + rules_extraball_jingle, 0);
    EXPECT_EQ(sim_main_ball.z + sim_pushed_body.z + sim_multiball_balls[15].z, 0);
    EXPECT_FLOAT_EQ(rules_right_speed_seen, 0.5f);  // only scripted tables forget the flippers
  }
}

TEST_F(RulesResetTest, ScriptedTableRunsItsOpen) {
  load_rules(4, kOpenRules);
  dirty_state();
  rules_reset_game(ROW_OF_TABLE_4);
  // SetUp left VAR1 at 0, so 1 means that OPEN ran exactly once.
  EXPECT_EQ(rules_var1, 1);
  EXPECT_EQ(rules_cibles[2], 1);  // OPEN stands its own targets
  EXPECT_EQ(rules_cibles[0], 0);  // nothing else does for a scripted table
  // Still lit from the dirtying: the reset leaves the lights of a scripted table to its OPEN, and
  // this one does not touch them.
  EXPECT_EQ(rules_lights[5], 1);
  EXPECT_EQ(rules_rampe, 0);  // cleared after OPEN
  EXPECT_FLOAT_EQ(rules_right_speed_seen, -1.0f);
  EXPECT_FLOAT_EQ(rules_left_speed_seen, -1.0f);
  EXPECT_EQ(rules_multi, 3);
}

TEST_F(RulesResetTest, ScriptedTableWithoutOpenOrProgramIsSafe) {
  // Three cases in one loop: table 5 has a program without OPEN, while tables 4 and 12 have none
  // loaded. VAR1 would become 5 if LOOP were run in place of the absent OPEN.
  load_rules(5, "PROG\n{\nvoid LOOP()\n{\nVAR1=5;\n}\n}\n");
  for (int row : {ROW_OF_TABLE_4, ROW_OF_TABLE_5, ROW_OF_TABLE_12}) {
    SCOPED_TRACE(row);
    dirty_state();
    rules_reset_game(row);
    EXPECT_EQ(rules_var1, 0);
    EXPECT_EQ(rules_rampe, 0);
    EXPECT_FLOAT_EQ(rules_left_speed_seen, -1.0f);
  }
}

TEST_F(RulesResetTest, RestartClearsTheBestScoreFlagAndResetsTheRowsTable) {
  rules_best_score_flag = 1;
  dirty_state();
  rules_restart_game(ROW_4_TABLE_2);
  EXPECT_EQ(rules_best_score_flag, 0);
  // Table 2 stands targets 0 to 8, so 8 and 9 are the two sides of its limit. Taking row 4 for
  // table 4 would leave target 8 down.
  EXPECT_EQ(rules_cibles[8], 1);  // table 2's targets, not a scripted table's
  EXPECT_EQ(rules_cibles[9], 0);
  EXPECT_EQ(rules_lights[45], 0);
}

TEST_F(RulesResetTest, BallResetPutsTheBallAtTheStartOfTheLaunchLane) {
  // Everything the ball reset must set is first moved away from its expected value, so no check
  // passes by chance.
  sim_main_ball.x = sim_main_ball.y = 300.0f;
  rules_vitesse = 4.0f;
  rules_la_balle_suit_trajec = 3;
  sim_ramp_position = 50.0f;
  sim_ramp_direction = -1.0f;
  for (int32_t& armed : sim_ramp_armed) armed = -1;
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  sim_flipper_left_position = 2.0f;
  sim_flipper_right_position = 1.5f;
  game_ball_lost_flag = rules_balle_bloquee = rules_attente_balle_bloquee = 1;
  rules_reset_ball();
  EXPECT_FLOAT_EQ(sim_flipper_left_position, 0.0f);
  EXPECT_FLOAT_EQ(sim_flipper_right_position, 0.0f);
  // The start of path 0 from SetUp, which also becomes the ramp entry point.
  EXPECT_FLOAT_EQ(sim_main_ball.x, 40.0f);
  EXPECT_FLOAT_EQ(sim_main_ball.y, 900.0f);
  EXPECT_FLOAT_EQ(sim_ramp_entry_x, 40.0f);
  EXPECT_FLOAT_EQ(sim_ramp_entry_y, 900.0f);
  EXPECT_FLOAT_EQ(rules_vitesse, 0.0f);
  EXPECT_EQ(rules_la_balle_suit_trajec, 0);
  EXPECT_FLOAT_EQ(sim_ramp_position, 0.0f);
  EXPECT_FLOAT_EQ(sim_ramp_direction, 1.0f);
  for (int32_t armed : sim_ramp_armed) EXPECT_EQ(armed, 0);
  EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
  EXPECT_EQ(game_ball_lost_flag + rules_balle_bloquee + rules_attente_balle_bloquee, 0);
}

TEST_F(RulesResetTest, BallSaveAndShootAgainAreNotCounted) {
  // Both signs must save the ball: -1 is a shoot-again already earned, and 30 is a positive value
  // still held when the ball is lost.
  for (int32_t save : {-1, 30}) {
    SCOPED_TRACE(save);
    // Two players, because a counted ball would pass the turn to player 1 and show in the current
    // player.
    new_game(2, ROW_OF_TABLE_1);
    rules_incscore = 500;
    rules_shootagain = save;
    dirty_state();
    rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
    game_ball_lost_flag = 1;
    rules_end_ball(ROW_OF_TABLE_1);
    EXPECT_EQ(rules_balls_used, 1);
    EXPECT_EQ(rules_current_player, 0);
    EXPECT_EQ(rules_players[0].balls_used, 1);
    EXPECT_EQ(rules_incscore, 500);  // still to be rolled in by the ticks
    EXPECT_EQ(rules_cibles[11], 1);  // the table is reset all the same
    EXPECT_EQ(rules_lancer_balle, RULES_LAUNCH_SERVE);
    EXPECT_EQ(game_ball_lost_flag, 0);
    EXPECT_FLOAT_EQ(sim_main_ball.y, 900.0f);
    EXPECT_EQ(lamp_updates, 1);
    // The second value repeats the whole check, so its lamp update is counted from 0 again.
    lamp_updates = 0;
  }
}

TEST_F(RulesResetTest, OnePlayerGameEndsWhenTheFourthBallWouldBeUsed) {
  new_game(1, ROW_OF_TABLE_1);
  // The pending points of 1000, 2000 and 3000 are added to the score at each counted ball end,
  // giving 6000. The used count starts at 1, so the third end raises it to 4 and starts the
  // game-over delay.
  for (int ball = 1; ball <= 3; ++ball) {
    SCOPED_TRACE(ball);
    rules_incscore = 1000 * ball;
    rules_end_ball(ROW_OF_TABLE_1);
    EXPECT_EQ(rules_balls_used, ball + 1);
    EXPECT_EQ(rules_players[0].balls_used, ball + 1);
    EXPECT_EQ(rules_game_over_delay, ball == 3 ? RULES_GAME_OVER_DELAY : 0);
  }
  EXPECT_EQ(rules_score, 6000);
  EXPECT_EQ(rules_players[0].score, 6000);  // the final score is in the record
  EXPECT_EQ(rules_incscore, 0);
  EXPECT_EQ(rules_current_player, 0);
  EXPECT_EQ(lamp_updates, 3);
}

TEST_F(RulesResetTest, TwoPlayersTakeTurnsUntilBothAreOut) {
  new_game(2, ROW_OF_TABLE_1);
  // Each player scores its own number times the ball, and keeps a bonus level of its own.
  const int expected_player[] = {1, 0, 1, 0, 1, 0};
  for (int end = 0; end < 6; ++end) {
    SCOPED_TRACE(end);
    // Taken before the call, because ending the ball changes the current player.
    int p = rules_current_player;
    rules_incscore = (p + 1) * 100;
    rules_bonus_level = p + 7;
    rules_end_ball(ROW_OF_TABLE_1);
    EXPECT_EQ(rules_current_player, expected_player[end]);
    EXPECT_EQ(rules_players[p].bonus_level, p + 7);
    EXPECT_EQ(rules_game_over_delay, end == 5 ? RULES_GAME_OVER_DELAY : 0);
    if (end < 4) {  // the next player's own values are loaded
      EXPECT_EQ(rules_score, rules_players[rules_current_player].score);
      EXPECT_EQ(rules_balls_used, rules_players[rules_current_player].balls_used);
      // After the first end, player 1 still has the 0 of a new game. From then on each player gets
      // back the level stored at the end of their own last ball, such as 7 for player 0.
      EXPECT_EQ(rules_bonus_level, end == 0 ? 0 : rules_current_player + 7);
    }
  }
  // Three balls at 100 points each, and three at 200 for the other player.
  EXPECT_EQ(rules_players[0].score, 300);
  EXPECT_EQ(rules_players[1].score, 600);
  EXPECT_EQ(rules_players[0].balls_used, 4);
  EXPECT_EQ(rules_players[1].balls_used, 4);
}

TEST_F(RulesResetTest, ExhaustedPlayersAreSkipped) {
  new_game(3, ROW_OF_TABLE_1);
  rules_players[1].balls_used = 4;  // out of balls
  rules_end_ball(ROW_OF_TABLE_1);
  EXPECT_EQ(rules_current_player, 2);
  // Set once the turn has passed on, since ending player 0's own ball would have written the
  // record again.
  rules_players[0].balls_used = 4;
  rules_end_ball(ROW_OF_TABLE_1);
  EXPECT_EQ(rules_current_player, 2);  // back to the only player left
  // Player 2 has finished one ball and is on the second, so the search came full circle without
  // ending the game.
  EXPECT_EQ(rules_balls_used, 2);
  EXPECT_EQ(rules_game_over_delay, 0);

  // With every player out, the first one tried stays current.
  new_game(2, ROW_OF_TABLE_1);
  rules_players[1].balls_used = 4;
  // Set in the global, not the record, because the ball end counts from the current player's live
  // value: 3 becomes 4, which puts player 0 out too.
  rules_balls_used = 3;
  rules_end_ball(ROW_OF_TABLE_1);
  EXPECT_EQ(rules_current_player, 1);
  EXPECT_EQ(rules_game_over_delay, RULES_GAME_OVER_DELAY);
}

TEST_F(RulesResetTest, ScriptedOpenRunsAtEveryBallEnd) {
  load_rules(4, kOpenRules);
  new_game(1, ROW_OF_TABLE_4);
  EXPECT_EQ(rules_var1, 1);
  rules_end_ball(ROW_OF_TABLE_4);
  rules_shootagain = -1;
  rules_end_ball(ROW_OF_TABLE_4);
  // One run from the new game and one from each of the two ball ends. The second end is a
  // shoot-again, so OPEN runs even when the ball is not counted.
  EXPECT_EQ(rules_var1, 3);
  EXPECT_EQ(lamp_updates, 2);
}

TEST_F(RulesResetTest, OutOfRangePlayerCountersStayInsideTheRecords) {
  new_game(1, ROW_OF_TABLE_1);
  // A count above the number of records and a negative index must still lead to a valid player. In
  // the second half, a count of 0 with index 7 must fall back to player 0.
  rules_player_count = 9;
  rules_current_player = -3;
  rules_end_ball(ROW_OF_TABLE_1);
  EXPECT_GE(rules_current_player, 0);
  EXPECT_LT(rules_current_player, RULES_PLAYER_COUNT);
  rules_player_count = 0;
  rules_current_player = 7;
  rules_end_ball(ROW_OF_TABLE_1);
  EXPECT_EQ(rules_current_player, 0);
}
