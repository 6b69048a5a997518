// The simulation of a drawn frame, in the play frame's order: the display's time, keys, drains and
// locks, the physics, the frame's events taken for the rules, sounds, kicks, nudges and tilt, the
// end of a ball, the rules ticks, the serve, the countdowns, the ball hold and the gates. What the
// physics reports in a frame reaches one rules tick, and every countdown counts 17 ms units, so a
// game plays alike at every frame rate.
//
// Sections:
//   Shared steps
//   The play step
//   The attract step
//   The menu and paused steps
#include "game/frames/game_step.h"

#include <algorithm>
#include <cmath>

#include "game/frames/game_attract.h"
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"
#include "game/loop/game_main.h"
#include "game/loop/game_tables.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

// ---- Shared steps -------------------------------------------------------------------------------
namespace {

constexpr float GAME_TWO_PI = 6.2831855f;
constexpr float GAME_ATTRACT_TABLE_TIME = 30.0f;  // cycle-timer units before the next table
constexpr float GAME_ATTRACT_LAUNCH = 27.0f;      // plunger strength of every automatic launch
constexpr int32_t GAME_ATTRACT_COUNT_WRAP = 250;  // the autopilot's count runs 0 to 250
// A gate swings open (degrees) while the ball is within reach of its pivot and less than its side
// reach along the gate's normal, then falls shut by its closing rate in degrees a 17 ms frame.
constexpr float GAME_GATE_REACH = 25.0f;
constexpr float GAME_GATE_SIDE_REACH = 10.0f;
constexpr float GAME_GATE_OPEN_ANGLE = -80.0f;
constexpr float GAME_GATE_CLOSE_RATE = 10.0f;

// Physics for one frame: the main ball (with the pushed body) or every multiball ball.
void game_run_physics(int table) {
  if (rules_translation != RULES_TRANSLATION_NONE) return;
  const bool pushed_body = table_has_pushed_body(table);
  if (rules_lancer_multibilles == 0) {
    if (rules_ball_released == 1) rules_ball_released = 0;
    sim_run_ball_frame(&sim_main_ball, table);
    if (pushed_body) sim_step_pushed_body(&sim_pushed_body, &sim_main_ball);
    return;
  }
  sim_run_multiball_frame(table);
  if (!pushed_body) return;
  for (int i = 0; i < rules_balls_in_play(); ++i)
    sim_step_pushed_body(&sim_pushed_body, &sim_multiball_balls[i]);
}

}  // namespace

bool game_single_ball_shown() {
  return rules_lancer_multibilles == 0 && rules_game_over_delay == 0 && game_ball_lost_flag == 0;
}

void game_run_tick_countdowns(int units) {
  for (int32_t& delay : game_kick_delays) game_count_down(delay, units);
  for (int32_t& delay : game_bumper_delays) game_count_down(delay, units);
}

void game_count_display_down(int units) {
  dmd_count_down(units);
  game_count_down(game_match_blink, units);
}

void game_count_game_over_down(int units) {
  if (rules_game_over_delay > 0) rules_game_over_delay = std::max(rules_game_over_delay - units, 1);
}

void game_run_ball_hold(int units) {
  if (rules_ball_hold <= 0) return;
  game_count_down(rules_ball_hold, units);
  sim_main_ball.x = rules_ball_hold_x, sim_main_ball.y = rules_ball_hold_y;
  if (rules_ball_hold != 0) return;
  sim_main_ball.vx = 1.5f * static_cast<float>(sim_lock1.x2 - sim_lock1.x);
  sim_main_ball.vy = 1.5f * static_cast<float>(sim_lock1.y2 - sim_lock1.y);
  rules_attente_balle_bloquee = static_cast<int32_t>(2.0f * rules_frames);
}

void game_swing_gates(float step) {
  for (int i = 0; i < TABLE_SEGMENT_COUNT; ++i) {
    const MeshObject& mesh = table_segment_meshes[i];
    if (mesh.vertex_count < 2 || !mesh.vertices) continue;
    const float pivot_x = mesh.position.x + TABLE_SCENE_X_OFFSET, pivot_y = mesh.position.y;
    const float d = std::hypot(sim_main_ball.x - pivot_x, sim_main_ball.y - pivot_y);
    const Vector3& a = mesh.vertices[0].position;
    const Vector3& b = mesh.vertices[1].position;
    float nx = b.x - a.x, ny = b.y - a.y;
    const float length = std::sqrt(nx * nx + ny * ny + (b.z - a.z) * (b.z - a.z));
    if (length != 0.0f) nx /= length, ny /= length;
    const float s = ny * (sim_main_ball.x - pivot_x) - nx * (sim_main_ball.y - pivot_y);
    float& angle = table_segment_angles[i];
    if (d < GAME_GATE_REACH && s < GAME_GATE_SIDE_REACH)
      angle = GAME_GATE_OPEN_ANGLE;
    else if (angle < 0.0f)
      angle = std::min(angle + GAME_GATE_CLOSE_RATE * step, 0.0f);
  }
}

namespace {

// What shows ends in play as when paused, over `units` 17 ms units of a frame of `step`: the
// frame's ramp flag, the countdowns, the ball hold (two steps a unit, as long as the main ball is
// the one shown), the gates and the game-over delay.
void game_end_shown_frame(int units, float step) {
  rules_rampe = 0;
  game_run_tick_countdowns(units);
  if (game_single_ball_shown()) game_run_ball_hold(2 * units);
  game_swing_gates(step);
  game_count_game_over_down(units);
}

}  // namespace

// ---- The play step ------------------------------------------------------------------------------
namespace {

// The ball save, the nudge delay and the tilt load count rules ticks, so that they last as long
// at 20 frames a second as at 60.
void game_update_counters(int table, int ticks) {
  if (lamp_target_changed == 1 && table >= 1 && table <= TABLE_SLOT_COUNT)
    game_play_effect(table_sound_cible[table - 1]);
  lamp_target_changed = 0;
  game_count_down(rules_shootagain, ticks);
  if (rules_extraball == 1) {
    int p = std::clamp<int32_t>(rules_current_player, 0, RULES_PLAYER_COUNT - 1);
    rules_players[p].balls_per_game += 1;
    rules_extraball_jingle = 1;
    rules_extraball = 0;
  }
  game_count_down(game_nudge_delay, ticks);
  if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY) game_read_nudges();
  game_count_down(game_tilt_counter, ticks);
  if (game_tilt_counter > GAME_TILT_THRESHOLD) game_tilted = 1;
}

void game_step_play(int table, const GameFrameTime& time) {
  const int ticks = time.ticks;
  // The frame's time passes for the display's line that showed during it.
  game_count_display_down(ticks);
  game_count_down(game_flip_sound_delay, ticks);
  game_read_flippers();
  // A ball just held in lock 1 makes the lock solid.
  if (rules_balle_bloquee == 1) {
    sim_draw_octagon(sim_lock1.x, sim_lock1.y, RULES_LOCK_OCTAGON_RADIUS, SIM_CODE_WALL);
    rules_balle_bloquee = 2;
  }
  game_drain_balls(table);
  game_run_physics(table);
  rules_take_frame_events();
  game_play_jingles(table);
  game_apply_kicks(table);
  game_update_counters(table, ticks);
  const bool captured_asked = game_ball_lost_flag == 1 && game_end_ball(table, ticks);
  const bool rules_ticks_run = rules_ball_hold == 0 && ticks > 0;
  if (rules_ball_hold == 0) rules_run_frame_ticks(table, ticks);
  // The rules have had a tick to answer the request for the captured balls.
  if (captured_asked && rules_ticks_run) game_end_unanswered_ball(table, ticks);
  game_serve_and_plunger(table, time.step);
  game_end_shown_frame(ticks, time.step);
}

}  // namespace

// ---- The attract step ---------------------------------------------------------------------------
namespace {

void game_attract_serve() {
  game_put_ball_at_serve();
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  game_ball_lost_flag = 0;
  rules_vitesse = 0.0f;
}

// A drained ball leaves lock 1 when one is held there, else a new ball is served; so is a ball
// the rules have declared lost.
void game_attract_drain() {
  if (game_ball_drained(sim_main_ball)) {
    if (rules_balle_bloquee == 1) {
      game_release_lock1(1.5f);
    } else {
      game_attract_serve();
    }
  } else if (game_ball_lost_flag != 0) {
    game_attract_serve();
  }
}

int game_attract_next_table(int table) {
  game_cycle_timer = 0.0f;
  game_table_unload();
  const int next = table_next_in_catalogue(table, 1);
  // A table that cannot be loaded is skipped: the one that played is loaded again.
  const int loaded = game_table_load(next) ? next : (game_table_load(table), table);
  // Loading takes a while; that time must not come back as one long frame of physics.
  game_restart_timer();
  return loaded;
}

// A new ball: the optional table switch, the rules reset and the launch up guide path 0.
int game_attract_launch(int table) {
  if (table_has_pushed_body(table)) {
    const PathSegment& start = sim_paths[table_record(table)->pushed_body_path][0];
    sim_pushed_body.x = start.x0, sim_pushed_body.y = start.y0;
  }
  sim_main_ball.vx = sim_main_ball.vy = sim_pushed_body.vx = sim_pushed_body.vy = 0.0f;
  sim_main_ball.z = sim_pushed_body.z = 0;
  if (game_cycle_timer > GAME_ATTRACT_TABLE_TIME) table = game_attract_next_table(table);
  rules_reset_game(table);
  game_put_ball_at_serve();
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  rules_la_balle_suit_trajec = 0;
  rules_vitesse = GAME_ATTRACT_LAUNCH;
  sim_ramp_position = 0.0f;
  sim_ramp_direction = 1.0f;
  return table;
}

int game_step_attract(int table, const GameFrameTime& time) {
  // The autopilot's pulses and warm-up are paced in ticks.
  game_count_display_down(time.ticks);
  game_attract_frame_count += time.ticks;
  if (game_attract_frame_count > GAME_ATTRACT_COUNT_WRAP) game_attract_frame_count = 0;
  game_cycle_timer += 0.01f * time.step;
  rules_frames = 60.0f;
  game_run_autopilot(game_attract_frame_count);
  sim_run_ball_frame(&sim_main_ball, table);
  rules_take_frame_events();
  game_apply_silent_kicks(table);
  game_attract_drain();
  rules_run_frame_ticks(table, time.ticks);
  if (rules_lancer_balle == RULES_LAUNCH_IN_PLAY)
    sim_check_ramp_entry(&sim_main_ball, table);
  else
    table = game_attract_launch(table);
  rules_rampe = 0;
  game_run_tick_countdowns(time.ticks);
  game_run_ball_hold(time.ticks);
  return table;
}

}  // namespace

// ---- The menu and paused steps ------------------------------------------------------------------
namespace {

// The ball waits at the plunger with nothing moving and no sound asked for.
void game_hold_ball_at_plunger(int table) {
  game_put_ball_at_serve();
  sim_main_ball.vx = sim_main_ball.vy = 0.0f;
  sim_main_ball.z = 0;
  rules_jinglespecial = rules_extraball_jingle = rules_jingle1 = rules_jingle2 = 0;
  rules_jinglecave = rules_jingleflip = 0;
  rules_collisionbumper = rules_collisionflipper = 0;
  rules_drop_frame_events();
  lamp_target_changed = 0;
  if (table_has_pushed_body(table)) {
    const PathSegment& start = sim_paths[table_record(table)->pushed_body_path][0];
    sim_pushed_body.x = start.x0, sim_pushed_body.y = start.y0;
  }
  sim_pushed_body.vx = sim_pushed_body.vy = 0.0f;
  sim_pushed_body.z = 0;
  sim_flipper_left_position = sim_flipper_right_position = 0.0f;
  sim_flipper_left_speed = sim_flipper_right_speed = 0.0f;
}

// A drained ball in the menu frame is served again at once.
void game_menu_drain() {
  if (!game_ball_drained(sim_main_ball)) return;
  if (rules_balle_bloquee == 1) {
    // The ball would come out of lock 1; the next frame puts it back at the serve point anyway,
    // so it is drawn there for this one frame.
    rules_balle_bloquee = 0;
    rules_attente_balle_bloquee = 100;
    game_put_ball_at_serve();
    return;
  }
  game_ball_lost_flag = 1;
}

void game_step_menu(int table, const GameFrameTime& time) {
  game_count_display_down(time.ticks);
  game_hold_ball_at_plunger(table);
  game_cycle_timer += 0.01f * time.step;
  if (game_cycle_timer > GAME_TWO_PI) game_cycle_timer -= GAME_TWO_PI;
  sim_run_ball_frame(&sim_main_ball, table);
  rules_take_frame_events();
  game_menu_drain();
  if (game_ball_lost_flag == 1) {
    game_ball_lost_flag = 0;
    rules_lancer_balle = RULES_LAUNCH_SERVE;
    game_put_ball_at_serve();
    rules_vitesse = 0.0f;
  }
  rules_run_frame_ticks(table, time.ticks);
}

// No rules time passes, but what shows still ends: in the whole 17 ms units the paused frames'
// steps add up to.
void game_step_paused(const GameFrameTime& time) {
  const int units = game_paused_units(time.step);
  game_count_display_down(units);
  lamp_target_changed = 0;
  game_end_shown_frame(units, time.step);
}

}  // namespace

int game_step(GameStepDriver driver, int table, const GameFrameTime& time) {
  switch (driver) {
    case GAME_STEP_PLAY: game_step_play(table, time); break;
    case GAME_STEP_ATTRACT: return game_step_attract(table, time);
    case GAME_STEP_MENU: game_step_menu(table, time); break;
    case GAME_STEP_PAUSED: game_step_paused(time); break;
  }
  return table;
}
