// The attract frame: its step runs the real physics and rules on a single ball, every drained
// ball served and launched at once with a fixed plunger strength, the table changed only when a
// ball is served, never in the middle of one, no sound asked for and the rules reset at every
// ball so no game builds up. The autopilot here raises the flippers when the ball comes down over
// them, and the frame draws the table under a camera that trails the ball.
#include "game/frames/game_attract.h"

#include "engine/lib3d.h"
#include "game/frames/game_passes.h"
#include "game/frames/game_play.h"
#include "game/frames/game_step.h"
#include "game/loop/game_frame.h"
#include "sim/sim.h"
#include "table/scene/table.h"

namespace {

bool game_between(float x, float low, float high) { return low < x && x < high; }

// Whether the ball lies over a left-side flipper with its pivot at px (or a right-side one).
bool game_over_left_flipper(float x, int32_t px) {
  return game_between(x, static_cast<float>(px) + 25.0f, static_cast<float>(px) + 100.0f);
}
bool game_over_right_flipper(float x, int32_t px) {
  return game_between(x, static_cast<float>(px) - 100.0f, static_cast<float>(px) - 25.0f);
}

void game_trail_camera() {
  const BallRecord& b = sim_main_ball;
  scene_camera_eye.x =
      0.7f * scene_camera_eye.x + 0.3f * (b.x - TABLE_SCENE_X_OFFSET - 5.0f * b.vx);
  scene_camera_eye.y = 0.7f * scene_camera_eye.y + 0.3f * (b.y - 5.0f * b.vy);
  scene_camera_eye.z = scene_ball_height - 50.0f;
  scene_camera_target = {b.x - TABLE_SCENE_X_OFFSET, b.y, scene_ball_height - 20.0f};
  lib3d_set_focal_length(scene_focal_length(468));
  const Vector3 d = vec_minus(scene_camera_target, scene_camera_eye);
  mat_identity(scene_view_matrix);
  mat_look_at(scene_view_matrix, scene_camera_eye.x, scene_camera_eye.y, scene_camera_eye.z, d.x,
              d.y, d.z, 0.0f);
}

void game_attract_draw_balls(int table) {
  const float k = table_height_scale;
  const float height = game_ball_height(sim_main_ball.z);
  scene_ball_height = height;
  const float lift = rules_ball_hold > 0 ? 5.0f : 15.0f;
  game_pass_draw_ball(0, sim_main_ball.x, sim_main_ball.y, k * height - lift);
  game_pass_draw_shadow(sim_main_ball.x, sim_main_ball.y, k * height - 2.0f);
  if (table_has_pushed_body(table)) {
    game_pass_draw_ball(3, sim_pushed_body.x, sim_pushed_body.y, -15.0f);
    game_pass_draw_shadow(sim_pushed_body.x, sim_pushed_body.y, -2.0f);
  }
  if (rules_balle_bloquee == 1)
    game_pass_draw_ball(4, static_cast<float>(sim_lock1.x), static_cast<float>(sim_lock1.y), -5.0f);
}

}  // namespace

void game_run_autopilot(int32_t c) {
  game_autopilot_left = game_autopilot_right = 0;
  const bool pulse = c % 32 < 25 || c < 80;
  const float x = sim_main_ball.x;
  if (sim_main_ball.y > 800.0f && pulse) {
    const PlayfieldElement* f = sim_flipper_records;
    bool left = game_over_left_flipper(x, f[0].x);
    bool right = game_over_right_flipper(x, f[1].x);
    const int32_t sides[2] = {sim_flipper3_side, sim_flipper4_side};
    for (int extra = 0; extra < 2; ++extra) {
      const int32_t px = f[2 + extra].x;
      if (sides[extra] == SIM_SIDE_LEFT) left = left || game_over_left_flipper(x, px);
      if (sides[extra] == SIM_SIDE_RIGHT) right = right || game_over_right_flipper(x, px);
    }
    game_autopilot_left = left ? 1 : 0;
    game_autopilot_right = right ? 1 : 0;
  }
  sim_flipper_left_speed = game_autopilot_left ? 0.1f : -0.1f;
  sim_flipper_right_speed = game_autopilot_right ? 0.1f : -0.1f;
}

int game_run_frame_attract(int table) {
  const GameFrameTime time = game_time_frame();
  table = game_step(GAME_STEP_ATTRACT, table, time);
  lib3d_set_clip_planes(1.0f, 12000.0f);
  game_pass_set_flipper_texture(table);
  game_trail_camera();
  game_pass_zone_lamps();
  // The pre-pass of this driver turns dithering off around itself.
  game_pass_glow_prepass(GAME_DRIVER_ATTRACT, table);
  lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context, LIB3D_TARGET_BACK_BUFFER);
  lib3d_clear(lib3d_context);
  lib3d_set_projection(lib3d_context);
  scene_draw_table(table);
  game_pass_flippers(false);
  game_pass_plunger(false);
  game_pass_rubber_walls();
  game_attract_draw_balls(table);
  dmd_compose_line();
  game_pass_glow_composite(GAME_DRIVER_ATTRACT);
  game_pass_display_rows(false);
  return table;
}
