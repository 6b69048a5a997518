// The rules' resets: of the game (with each table's own start, built in or the script's OPEN), of
// the ball, at the end of a ball and at a restart, and the passing of the turn between players,
// whose two values are saved and restored with it.
#include "sim/internal/rules_reset.h"

#include <algorithm>

#include "platform/numeric.h"
#include "script/script.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tick.h"
#include "sim/internal/sim_ball.h"
#include "sim/internal/sim_config.h"
#include "sim/internal/sim_frame.h"
#include "sim/sim_imports.h"

namespace {

template <typename T, int N>
void rules_clear(T (&values)[N]) {
  std::fill(values, values + N, T{});
}

void rules_set_range(int32_t* values, int first, int last, int32_t value) {
  for (int i = first; i <= last; ++i) values[i] = value;
}

// A scripted table's OPEN, when its program slot exists and linked: a table without rules, or
// whose rules failed to build, simply has nothing to run.
void rules_run_open(int32_t number) {
  if (number < 0 || number >= SCR_PROGRAM_COUNT) return;
  ScriptProgram& program = scr_programs[number];
  if (!program.linked || !program.open_function) return;
  scr_run_function(program.open_function, nullptr);
}

void rules_reset_table(int32_t number) {
  if (number > 3) {
    rules_right_speed_seen = -1.0f;
    rules_left_speed_seen = -1.0f;
    rules_run_open(number);
  } else if (number == 1) {
    rules_multi = 0;
    rules_set_range(rules_cibles, 0, 11, 1);
    rules_set_range(rules_lights, 3, 6, 0);
    rules_set_range(rules_lights, 19, 23, 0);
    rules_set_range(rules_lights, 27, 39, 0);
  } else if (number == 2) {
    rules_set_range(rules_cibles, 0, 8, 1);
    rules_set_range(rules_lights, 1, 45, 0);
    rules_multi = 0;
  } else if (number == 3) {
    rules_set_range(rules_cibles, 0, 3, 1);
    rules_set_range(rules_lights, 1, 35, 0);
    rules_multi = 0;
  }
  rules_rampe = 0;
  rules_drop_frame_events();
}

// The player index kept inside the records, whatever a caller left in the counters.
int rules_players_in_game() {
  return std::clamp<int32_t>(rules_player_count, 1, RULES_PLAYER_COUNT);
}

void rules_save_player(int p) {
  PlayerRecord& record = rules_players[p];
  record.balls_used = rules_balls_used;
  record.score = rules_score;
  record.bonus_level = rules_bonus_level;
  record.spare = rules_spare;
}

void rules_load_player(int p) {
  const PlayerRecord& record = rules_players[p];
  rules_current_player = p;
  rules_score = record.score;
  rules_balls_used = record.balls_used;
  rules_bonus_level = record.bonus_level;
  rules_spare = record.spare;
}

bool rules_player_done(int p) {
  return rules_players[p].balls_used > rules_players[p].balls_per_game;
}

// Passes the turn to the next player; the players after an exhausted one are tried in turn, and
// when every one is exhausted the first one tried stays current and the game ends.
void rules_pass_turn(int p, int count) {
  int first = (p + 1) % count;
  rules_load_player(first);
  if (!rules_player_done(first)) return;
  for (int q = (first + 1) % count; q != first; q = (q + 1) % count) {
    if (!rules_player_done(q)) {
      rules_load_player(q);
      return;
    }
  }
  rules_game_over_delay = RULES_GAME_OVER_DELAY;
}

void rules_book_ball() {
  int count = rules_players_in_game();
  int p = std::clamp<int32_t>(rules_current_player, 0, count - 1);
  rules_balls_used += 1;
  rules_score = plat_wrap_add(rules_score, rules_incscore);
  rules_incscore = 0;
  rules_save_player(p);
  if (count > 1) {
    rules_pass_turn(p, count);
  } else {
    rules_current_player = p;
    rules_game_over_delay =
        rules_balls_used > rules_players[p].balls_per_game ? RULES_GAME_OVER_DELAY : 0;
  }
}

void rules_serve_point() {
  sim_main_ball.x = sim_paths[0][0].x0;
  sim_main_ball.y = sim_paths[0][0].y0;
  sim_ramp_entry_x = sim_main_ball.x;
  sim_ramp_entry_y = sim_main_ball.y;
}

}  // namespace

void rules_reset_game(int row) {
  rules_bille_lancee = 0;
  sim_main_ball.z = 0;
  sim_pushed_body.z = 0;
  for (BallRecord& ball : sim_multiball_balls) ball.z = 0;

  rules_clear(rules_lightlocks);
  rules_clear(rules_light_countdowns);
  rules_clear(rules_attente_cibles);
  rules_bitonio = 0;
  rules_set_multibilles = 0;
  rules_ibonus = 0;
  rules_message_ticks = 0;
  rules_message_value = 0;
  rules_extraball_jingle = 0;
  rules_clear(game_bumper_delays);
  // The built-in tables' own lamp blinks, ladders and modes (table 2's kicker is armed again).
  rules_reset_builtin_counters();

  rules_reset_table(sim_table_number(row));
}

void rules_restart_game(int row) {
  rules_best_score_flag = 0;
  rules_reset_game(row);
}

void rules_reset_ball() {
  rules_vitesse = 0.0f;
  rules_la_balle_suit_trajec = 0;
  sim_ramp_position = 0.0f;
  rules_clear(sim_ramp_armed);
  sim_ramp_direction = 1.0f;
  rules_serve_point();
  sim_flipper_left_position = sim_flipper_right_position = 0.0f;
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  game_ball_lost_flag = 0;
  rules_balle_bloquee = 0;
  rules_attente_balle_bloquee = 0;
}

void rules_end_ball(int row) {
  // A ball save or an earned shoot-again gives the same player the ball again, uncounted.
  if (rules_shootagain == 0) rules_book_ball();
  rules_reset_game(row);
  if (sim_imports.lamp_update_frame) sim_imports.lamp_update_frame();
  rules_reset_ball();
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  rules_vitesse = 0.0f;
  game_ball_lost_flag = 0;
  rules_serve_point();
}
