// The glow-source pass, drawn by the frame drivers into a render texture: the table black except
// where its lamps are lit, the balls bright, the table box, backbox and flippers black so that
// they hide what lies behind them, and the glass's faint reflection.
#include "sim/sim.h"
#include "table/data/table_data.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_glass.h"
#include "table/scene/internal/scene_objects.h"

namespace {

// Draws one table unlit and unblended with depth testing on, so that the depth test settles what
// hides what in the glow image. The entry function checks the table number, switches the
// render-textures state on, sets camera and draw states once, and goes from the table surface
// through box, balls, backbox and flippers to the glass before switching it off. Ball and flipper
// placement comes straight from the simulation's globals. The helpers share one ball mesh and one
// flipper scale, so each has to be set just before the draw that uses it.
constexpr int PUSHED_BODY_TEXTURE = 3;
constexpr int LOCKED_BALL_TEXTURE = 4;

// A ball's height level (0 to 128) as scene height, scaled by the table.
float ball_height(const BallRecord& ball, float scale) {
  // Level 128 is the full wall height: with walls 40 high, level 64 stores 20. The global keeps
  // that unscaled height of the last ball handled, and only the return value is scaled, so a scale
  // of 1.5 returns 30.
  scene_ball_height = static_cast<float>(ball.z) * table_wall_height / 128.0f;
  return scale * scene_ball_height;
}

void draw_ball_at(float x, float y, float z, int texture) {
  // The simulation's x is shifted into scene x here, so callers pass simulation coordinates.
  scene_ball_mesh.position = {x - TABLE_SCENE_X_OFFSET, y, z};
  scene_draw_ball(texture);
}

void draw_main_ball(float scale) {
  if (rules_game_over_delay != 0 || game_ball_lost_flag == 1) return;
  // Height grows towards negative z in this scene, so -15 lifts the ball higher than the -5 used
  // during a translation.
  float lift = rules_translation != RULES_TRANSLATION_NONE ? -5.0f : -15.0f;
  // While a ball is held, the simulation's own ball is overwritten with the hold point, so this
  // draw also changes simulation state. The lift becomes -5 whatever the translation.
  if (rules_ball_hold > 0) {
    sim_main_ball.x = rules_ball_hold_x;
    sim_main_ball.y = rules_ball_hold_y;
    lift = -5.0f;
  }
  draw_ball_at(sim_main_ball.x, sim_main_ball.y, ball_height(sim_main_ball, scale) + lift, 0);
}

void draw_balls(const TableRecord& record) {
  const float scale = record.height_scale;
  if (rules_lancer_multibilles == 0) {
    draw_main_ball(scale);
  } else {
    const float lift = rules_translation != RULES_TRANSLATION_NONE ? -5.0f : -15.0f;
    // Multiball reads its own array, so the hold point and the lost-ball test of the single ball
    // play no part here. The loop index doubles as the texture number: two balls use 0 and 1.
    const int count = rules_balls_in_play();
    for (int i = 0; i < count; ++i) {
      const BallRecord& ball = sim_multiball_balls[i];
      draw_ball_at(ball.x, ball.y, ball_height(ball, scale) + lift, i);
    }
  }
  // A path of -1 means that the table has no pushed body to draw.
  if (record.pushed_body_path != -1)
    draw_ball_at(sim_pushed_body.x, sim_pushed_body.y, -15.0f, PUSHED_BODY_TEXTURE);
  if (rules_balle_bloquee != 0)
    draw_ball_at(static_cast<float>(sim_lock1.x), static_cast<float>(sim_lock1.y), -5.0f,
                 LOCKED_BALL_TEXTURE);
}

void draw_flipper_silhouettes() {
  const float left = sim_flipper_left_position, right = sim_flipper_right_position;
  scene_set_flipper_scale(sim_flipper_c_length, sim_flipper_c_width);
  // Angle is position times swing less rest, and the right side is its negative. With a swing of
  // 50 and a rest of 20, position 0 gives -20 on the left and 20 on the right; position 1 gives 30
  // and -30.
  const float c_left = left * sim_flipper_c_swing_angle - sim_flipper_c_rest_angle;
  const float c_right = -(right * sim_flipper_c_swing_angle - sim_flipper_c_rest_angle);
  scene_draw_element_flat(scene_flipper_buffers[0], scene_flipper1_mesh, c_left);
  scene_draw_element_flat(scene_flipper_buffers[1], scene_flipper2_mesh, c_right);
  scene_set_flipper_scale(sim_flipper_length, sim_flipper_width);
  const float a_left = left * sim_flipper_a_swing_angle - sim_flipper_a_rest_angle;
  const float a_right = -(right * sim_flipper_a_swing_angle - sim_flipper_a_rest_angle);
  // The third and fourth flippers can sit on either side, so each has a mesh per side; any other
  // side value draws nothing.
  if (sim_flipper3_side == SIM_SIDE_LEFT)
    scene_draw_element_flat(scene_flipper_buffers[4], scene_flipper3_left_mesh, a_left);
  else if (sim_flipper3_side == SIM_SIDE_RIGHT)
    scene_draw_element_flat(scene_flipper_buffers[2], scene_flipper3_right_mesh, a_right);
  const float b_left = left * sim_flipper_b_swing_angle - sim_flipper_b_rest_angle;
  const float b_right = -(right * sim_flipper_b_swing_angle - sim_flipper_b_rest_angle);
  if (sim_flipper4_side == SIM_SIDE_RIGHT)
    scene_draw_element_flat(scene_flipper_buffers[3], scene_flipper4_right_mesh, b_right);
  else if (sim_flipper4_side == SIM_SIDE_LEFT)
    scene_draw_element_flat(scene_flipper_buffers[5], scene_flipper4_left_mesh, b_left);
}

}  // namespace

void scene_draw_glow_source(int t) {
  // Table numbers start at 1 and the arrays at 0. The test comes before any state is changed, so a
  // refused number leaves the renderer as it was.
  if (t < 1 || t > TABLE_SLOT_COUNT || t > table_count) return;
  const TableRecord& record = table_records[t - 1];
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_M_ON);
  lib3d_set_projection(lib3d_context);
  lib3d_set_view(lib3d_context, scene_view_matrix);
  Matrix4x4 identity;
  mat_identity(identity);
  lib3d_set_world(lib3d_context, identity);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_TEXTURE);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_MODULATE);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_CMP_LESS_EQUAL);
  lib3d_set_state(LIB3D_STATE_LIGHTING, lib3d_context, LIB3D_OFF);
  lib3d_bind_texture(lib3d_context, LIB3D_SLOT_GLOW_MAP);
  scene_draw_buffer(table_glow_buffers[t - 1]);  // black except where lamps are lit
  lib3d_bind_texture(lib3d_context, LIB3D_SLOT_SILHOUETTE);
  for (RenderBuffer& piece : scene_table_box_piece_buffers) scene_draw_buffer(piece);
  scene_draw_buffer(scene_table_box_buffer);
  draw_balls(record);
  // World matrix and texture are set again so that nothing from the ball draws carries over to the
  // backbox and flippers.
  lib3d_set_world(lib3d_context, identity);
  lib3d_bind_texture(lib3d_context, LIB3D_SLOT_SILHOUETTE);
  scene_draw_buffer(scene_backbox_buffer);
  draw_flipper_silhouettes();
  scene_draw_glow_source_glass();
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_M_OFF);
}
