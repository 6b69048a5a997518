// The paused frame draws the game exactly as it stands: no rules time passes, but its step still
// runs the countdowns of what shows in the time the paused frames take, and a ball hold still
// ends, so a game-over delay can finish and hand over to the game-over screen while the options
// are open. The menu frame's step puts the ball back at the serve point at the start of every
// frame, so the table stands still while the rules light its lamps.
#include "game/frames/game_frame_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/lib3d.h"
#include "game/frames/game_passes.h"
#include "game/frames/game_play.h"
#include "game/frames/game_step.h"
#include "game/loop/game_frame.h"
#include "sim/sim.h"
#include "table/scene/table.h"

namespace {

void game_place_orbit_camera() {
  scene_camera_eye = game_menu_orbit_eye(game_cycle_timer);
  scene_camera_target = {0.0f, 625.0f, 0.0f};
  const Vector3 d = vec_minus(scene_camera_target, scene_camera_eye);
  mat_identity(scene_view_matrix);
  mat_look_at(scene_view_matrix, scene_camera_eye.x, scene_camera_eye.y, scene_camera_eye.z, d.x,
              d.y, d.z, 0.0f);
}

}  // namespace

Vector3 game_menu_orbit_eye(float a) {
  return {280.0f * std::cos(a), 525.0f + 500.0f * std::sin(a), -350.0f};
}

void game_run_frame_paused(int table) {
  game_pass_set_flipper_texture(table);
  lib3d_set_focal_length(scene_focal_length(900));
  game_step(GAME_STEP_PAUSED, table, {game_measure_step_paused(), 0});
  game_camera_distance = std::clamp(game_camera_distance, 600.0f, 850.0f);
  game_pass_place_camera();

  game_pass_zone_lamps();
  game_pass_glow_prepass(GAME_DRIVER_PAUSED, table);
  game_pass_begin_main(table);
  game_pass_flippers(true);
  game_pass_plunger(true);
  game_pass_rubber_walls();
  game_pass_balls(table, true);

  dmd_compose_line();
  game_pass_display_rows(true);
  scene_draw_playfield(table);
  game_pass_glow_composite(GAME_DRIVER_PAUSED);
  if (rules_game_over_delay > 0) game_pass_game_over_text();
}

void game_run_frame_menu(int table) {
  const GameFrameTime time = game_time_frame();
  game_step(GAME_STEP_MENU, table, time);
  lib3d_set_clip_planes(25.0f, 10000.0f);
  game_pass_set_flipper_texture(table);
  lib3d_set_focal_length(scene_focal_length(900));
  game_place_orbit_camera();

  game_pass_zone_lamps();
  // The pre-pass of this driver turns dithering off around itself.
  game_pass_glow_prepass(GAME_DRIVER_MENU, table);
  game_pass_begin_main(table);
  game_pass_flippers(false);
  game_pass_plunger(false);

  const float k = table_height_scale;
  game_pass_draw_ball(0, sim_main_ball.x, sim_main_ball.y, k * scene_ball_height - 15.0f);
  const bool pushed_body = table_has_pushed_body(table);
  if (pushed_body) game_pass_draw_ball(3, sim_pushed_body.x, sim_pushed_body.y, -15.0f);
  scene_draw_overlay(table);
  game_pass_draw_shadow(sim_main_ball.x, sim_main_ball.y, -2.0f);
  if (pushed_body) game_pass_draw_shadow(sim_pushed_body.x, sim_pushed_body.y, -2.0f);

  dmd_compose_line();
  scene_draw_playfield(table);
  game_pass_glow_composite(GAME_DRIVER_MENU);
  game_pass_display_rows(false);
}
