// The paused frame draws the game exactly as it stands: its countdowns fall once per frame rather
// than per rules tick, and a ball hold still ends, so a game-over delay can finish and hand over to
// the game-over screen while the options are open. The menu frame puts the ball back at the serve
// point at the start of every frame, so the table stands still while the rules light its lamps.
#include "game/frames/game_frame_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/lib3d.h"
#include "game/frames/game_passes.h"
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"
#include "game/loop/game_frame.h"
#include "sim/sim.h"
#include "table/scene/table.h"

namespace {

constexpr float GAME_TWO_PI = 6.2831855f;

// Kick and bumper countdowns fall once per paused frame; a bumper that goes dark is redrawn unlit.
void game_paused_countdowns() {
  for (int k = 0; k < 4; ++k) {
    if (game_bumper_delays[k] <= 0) continue;
    if (--game_bumper_delays[k] == 0 && lamp_zones[k]) lamp_draw(lamp_zones[k], 0);
  }
  for (int32_t& delay : game_kick_delays)
    if (delay > 0) --delay;
}

// The ball waits at the plunger with nothing moving and no sound asked for.
void game_hold_ball_at_plunger(int table) {
  game_put_ball_at_serve();
  sim_main_ball.vx = sim_main_ball.vy = 0.0f;
  sim_main_ball.z = 0;
  rules_jinglespecial = rules_extraball_jingle = rules_jingle1 = rules_jingle2 = 0;
  rules_jinglecave = rules_jingleflip = 0;
  rules_collisionbumper = rules_collisionflipper = 0;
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

void game_place_orbit_camera() {
  scene_camera_eye = game_menu_orbit_eye(game_cycle_timer);
  scene_camera_target = {0.0f, 625.0f, 0.0f};
  const Vector3 d = vec_minus(scene_camera_target, scene_camera_eye);
  mat_identity(scene_view_matrix);
  mat_look_at(scene_view_matrix, scene_camera_eye.x, scene_camera_eye.y, scene_camera_eye.z, d.x,
              d.y, d.z, 0.0f);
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

}  // namespace

Vector3 game_menu_orbit_eye(float a) {
  return {280.0f * std::cos(a), 525.0f + 500.0f * std::sin(a), -350.0f};
}

void game_run_frame_paused(int table) {
  game_pass_set_flipper_texture(table);
  lib3d_context.camera.focal_length = scene_focal_length(900);
  game_measure_step_paused();
  game_camera_distance = std::clamp(game_camera_distance, 600.0f, 850.0f);
  game_pass_place_camera();

  game_pass_glow_prepass(GAME_DRIVER_PAUSED, table);
  game_pass_begin_main(table);
  game_pass_flippers(true);
  game_pass_plunger(true);
  lamp_target_changed = 0;
  rules_rampe = 0;
  game_paused_countdowns();
  game_pass_rubber_walls();
  game_pass_balls(table, 1, true);

  dmd_compose_line();
  game_pass_display_rows(true);
  game_pass_update_gates();
  game_pass_playfield(table);
  game_pass_glow_composite(GAME_DRIVER_PAUSED);
  if (rules_game_over_delay > 0) {
    game_pass_game_over_text();
    --rules_game_over_delay;
  }
}

void game_run_frame_menu(int table) {
  game_carry_ticks();
  lib3d_context.camera.near_plane = 25.0f;
  lib3d_context.camera.far_plane = 10000.0f;
  game_hold_ball_at_plunger(table);
  game_pass_set_flipper_texture(table);
  lib3d_context.camera.focal_length = scene_focal_length(900);
  const float s = game_measure_step(false);
  game_cycle_timer += 0.01f * s;
  if (game_cycle_timer > GAME_TWO_PI) game_cycle_timer -= GAME_TWO_PI;
  game_place_orbit_camera();

  // The pre-pass of this driver turns dithering off around itself.
  game_pass_glow_prepass(GAME_DRIVER_MENU, table);
  game_pass_begin_main(table);
  game_pass_flippers(false);

  sim_run_ball_frame(&sim_main_ball, table);
  game_menu_drain();
  game_pass_plunger(false);
  if (game_ball_lost_flag == 1) {
    game_ball_lost_flag = 0;
    rules_lancer_balle = RULES_LAUNCH_SERVE;
    game_put_ball_at_serve();
    rules_vitesse = 0.0f;
  }
  const int ticks = game_whole_ticks();
  for (int t = 0; t < ticks; ++t) rules_run_tick(table);

  const float k = table_height_scale;
  game_pass_draw_ball(0, sim_main_ball.x, sim_main_ball.y, k * scene_ball_height - 15.0f);
  const bool pushed_body = table_has_pushed_body(table);
  if (pushed_body) game_pass_draw_ball(3, sim_pushed_body.x, sim_pushed_body.y, -15.0f);
  if (game_scene.draw_overlay) game_scene.draw_overlay(table);
  game_pass_draw_shadow(sim_main_ball.x, sim_main_ball.y, -2.0f);
  if (pushed_body) game_pass_draw_shadow(sim_pushed_body.x, sim_pushed_body.y, -2.0f);

  dmd_compose_line();
  game_pass_playfield(table);
  game_pass_glow_composite(GAME_DRIVER_MENU);
  game_pass_display_rows(false);
}
