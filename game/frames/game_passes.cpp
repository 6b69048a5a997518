// The drawing blocks of the frame drivers. Positions are playfield coordinates moved into the
// scene (x - TABLE_SCENE_X_OFFSET); smaller z is higher, so a ball is lifted by subtracting from
// its height.
//
// Sections:
//   Shared helpers
//   The glow plan
//   Camera and flipper texture
//   Glow passes
//   Flippers, plunger and rubber walls
//   Balls and their shadows
//   Display rows and lamps
//   The game-over text
#include "game/frames/game_passes.h"

#include <algorithm>
#include <cstdio>

#include "engine/lib3d.h"
#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/frames/game_step.h"
#include "game/screens/menu_draw.h"
#include "imaging/imaging.h"
#include "sim/sim.h"
#include "table/scene/table.h"

// ---- Shared helpers -----------------------------------------------------------------------------
namespace {

// The glow needs render textures 0 to 3. When fewer than GAME_GLOW_TEXTURES are in use this is
// false, and game_glow_plan then turns the pre-pass and the composite off together.
bool game_render_textures_on() { return lib3d_render_textures_in_use() >= GAME_GLOW_TEXTURES; }

// Only the value 1 switches dithering on; any other setting counts as off.
void game_set_dithering_from_setting() {
  lib3d_set_state(LIB3D_STATE_DITHER, lib3d_context, cfg_dithering == 1 ? LIB3D_ON : LIB3D_OFF);
}

// Render textures are bound by negative slots, 0 as -1 up to 3 as -4. The offset of one matters:
// plain negation would leave texture 0 at slot 0.
int32_t game_render_texture_slot(int32_t index) { return -1 - index; }

// The mesh is shared and its position overwritten, so each placement has to be followed by its
// draw before the same mesh is placed again.
void game_place(MeshObject& mesh, float x, float y, float z) {
  mesh.position.x = x - TABLE_SCENE_X_OFFSET;
  mesh.position.y = y;
  mesh.position.z = z;
}

// Smears the glow source by adding shifted copies of it into the blur target. The texture read and
// the texture drawn into must differ; each plan keeps source_target and blur_target apart.
// Additive blending and depth off are left set for the caller to undo.
void game_blur(const GameGlowPlan& plan) {
  lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context,
                  LIB3D_TARGET_RENDER_TEXTURE + plan.blur_target);
  lib3d_clear(lib3d_context);
  lib3d_bind_texture(lib3d_context, game_render_texture_slot(plan.source_target));
  lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, LIB3D_CULL_COUNTER_CLOCKWISE);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  const float s = static_cast<float>(plan.blur_size);
  // Five rounds of four copies, each round fainter and cropped further: the weight c falls 0.6,
  // 0.48, 0.36, 0.24, 0.12 while the crop d grows from 0 to 4/96. In round 0 the four copies
  // coincide and add 2.4 times the source; all twenty weights sum to 7.2.
  for (int i = 0; i < 5; ++i) {
    const float c = 0.6f * (1.0f - static_cast<float>(i) / 5.0f);
    const float d = static_cast<float>(i) / 96.0f;
    // Each of the four sprites crops d from a different pair of adjoining edges and is stretched
    // back to full size, so the light spreads towards all four corners evenly.
    lib3d_add_sprite_rgba(lib3d_context, 0, 0, s, s, d, d, 1, 1, c, c, c, 1);
    lib3d_add_sprite_rgba(lib3d_context, 0, 0, s, s, 0, d, 1 - d, 1, c, c, c, 1);
    lib3d_add_sprite_rgba(lib3d_context, 0, 0, s, s, d, 0, 1, 1 - d, c, c, c, 1);
    lib3d_add_sprite_rgba(lib3d_context, 0, 0, s, s, 0, 0, 1 - d, 1 - d, c, c, c, 1);
  }
}

// The menu and attract frames add a straight copy and a half-turned purple copy of the blur.
void game_glow_second_stage(const GameGlowPlan& plan) {
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  // This stage reads the blur texture, so it has to follow game_blur and needs a target of its
  // own.
  lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context,
                  LIB3D_TARGET_RENDER_TEXTURE + GAME_GLOW_TEXTURE_SECOND_STAGE);
  lib3d_clear(lib3d_context);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  lib3d_bind_texture(lib3d_context, game_render_texture_slot(GAME_GLOW_TEXTURE_BLUR));
  const float s = static_cast<float>(plan.blur_size);
  // Only the corner up to t holds blur. At glow 2 the blur covers 128 of 256 texels, so t is 0.5
  // and the rest of the texture is left out.
  const float t = plan.composite_extent;
  lib3d_add_sprite_rgba(lib3d_context, 0, 0, s, s, 0, 0, t, t, 1, 1, 1, 1);
  // Giving the texture corners in reverse, (t, t) to (0, 0), turns the copy by half a turn; the
  // zero green weight makes it purple.
  lib3d_add_sprite_rgba(lib3d_context, 0, 0, s, s, t, t, 0, 0, 0.8f, 0, 0.8f, 0.8f);
}

// One position drives the left flippers together; at position 0 the angle is minus the rest angle.
float game_left_angle(float swing, float rest) { return swing * sim_flipper_left_position - rest; }
// The mirror image of the left angle: equal positions give equal angles of opposite sign.
float game_right_angle(float swing, float rest) {
  return -(swing * sim_flipper_right_position - rest);
}

// The reflection texture is updated from the playfield position, not the scene one, and before the
// draw that uses it. The ball mesh is shared by all balls.
void game_draw_ball_at(int texture, float x, float y, float z) {
  game_place(scene_ball_mesh, x, y, z);
  scene_update_ball_texture(texture, static_cast<int>(x), static_cast<int>(y));
  scene_draw_ball(texture);
}

void game_draw_shadow_at(float x, float y, float z) {
  game_place(scene_square_mesh, x, y, z);
  scene_draw_blob_shadow(scene_square_mesh);
}

float game_table_height_scale() { return table_height_scale; }

}  // namespace

// Level 128 stands for the full wall height, so 64 gives half of it. The result does not include
// table_height_scale; game_pass_balls multiplies that in itself.
float game_ball_height(int32_t z) {
  return static_cast<float>(z) * table_wall_height * (1.0f / 128.0f);
}

// ---- The glow plan ------------------------------------------------------------------------------
GameGlowPlan game_glow_plan(GameDriver driver, int32_t glow, bool render_textures) {
  // Zeroed first, so a driver without a case gets neither pre-pass nor composite.
  GameGlowPlan plan = {};
  // Keeps the divisions below from dividing by zero when the glow is off. The on and off tests
  // still use the raw `glow`.
  const int32_t g = glow > 0 ? glow : 1;
  switch (driver) {
    case GAME_DRIVER_PLAY:
      plan.prepass = plan.composite = render_textures && glow != 0;
      plan.source_target = glow == 1 ? GAME_GLOW_TEXTURE_SOURCE_FULL : GAME_GLOW_TEXTURE_SOURCE;
      plan.blur_target = GAME_GLOW_TEXTURE_BLUR;
      // Size and extent shrink together: glow 1 gives 256 and 1.0, glow 2 gives 128 and 0.5, glow
      // 4 gives 64 and 0.25. Changing one without the other would make the composite sample
      // outside the blurred corner.
      plan.blur_size = 256 / g;
      plan.composite_from = GAME_GLOW_TEXTURE_BLUR;
      plan.composite_extent = 1.0f / static_cast<float>(g);
      break;
    case GAME_DRIVER_PAUSED:
      plan.prepass = plan.composite = render_textures && glow != 0;
      plan.source_target = GAME_GLOW_TEXTURE_SOURCE;
      // The paused frame blurs at full size whatever the glow value, and reuses texture 1 as the
      // target, which is free because its source is always texture 0.
      plan.blur_target = GAME_GLOW_TEXTURE_SOURCE_FULL;
      plan.blur_size = 256;
      plan.composite_from = GAME_GLOW_TEXTURE_SOURCE_FULL;
      plan.composite_extent = 1.0f;
      break;
    case GAME_DRIVER_MENU:
    case GAME_DRIVER_ATTRACT:
      plan.prepass = render_textures && (glow == 1 || glow == 2);
      plan.composite = render_textures && glow != 0;
      plan.source_target = glow == 1 ? GAME_GLOW_TEXTURE_SOURCE_FULL : GAME_GLOW_TEXTURE_SOURCE;
      plan.blur_target = GAME_GLOW_TEXTURE_BLUR;
      plan.blur_size = 256 / g;
      plan.second_stage = true;
      // The composite reads the second stage rather than the blur, since that texture already
      // contains the straight copy of it.
      plan.composite_from = GAME_GLOW_TEXTURE_SECOND_STAGE;
      plan.composite_extent = 1.0f / static_cast<float>(g);
      break;
  }
  return plan;
}

// ---- Camera and flipper texture -----------------------------------------------------------------
void game_pass_set_flipper_texture(int table) {
  // Tables count from 1, so table 1 takes the first flipper slot.
  scene_flipper_texture_slot = LIB3D_SLOT_TABLE_FLIPPER + table - 1;
}

void game_pass_place_camera() {
  // The values are assigned by position, so their order must match the members of
  // scene_camera_inputs. They are copied here, before scene_set_camera uses them.
  scene_camera_inputs = {game_camera_view, game_camera_follow, game_camera_distance,
                         game_inclination, game_nudge_delay};
  scene_set_camera();
}

// ---- Glow passes --------------------------------------------------------------------------------
void game_pass_glow_prepass(GameDriver driver, int table) {
  const GameGlowPlan plan = game_glow_plan(driver, cfg_glow, game_render_textures_on());
  const bool menu_like = driver == GAME_DRIVER_MENU || driver == GAME_DRIVER_ATTRACT;
  // Dithering is off while the glow textures are drawn and comes back from the setting below. The
  // paused driver leaves it alone.
  if (driver == GAME_DRIVER_PLAY || menu_like)
    lib3d_set_state(LIB3D_STATE_DITHER, lib3d_context, LIB3D_OFF);
  if (plan.prepass) {
    // The render target stays on a glow texture afterwards, so game_pass_begin_main has to run
    // before anything meant for the screen is drawn.
    lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context,
                    LIB3D_TARGET_RENDER_TEXTURE + plan.source_target);
    lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
    lib3d_clear(lib3d_context);
    scene_draw_glow_source(table);
    // The order is a chain: source, blur, second stage, each reading the texture the one before it
    // filled.
    game_blur(plan);
    if (plan.second_stage) game_glow_second_stage(plan);
    // Undoes the additive blending and the depth setting the blur left behind, which the main
    // scene would otherwise inherit.
    lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
    lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  }
  if (driver == GAME_DRIVER_PLAY) {
    if (plan.prepass) {
      lib3d_flush_sprites(lib3d_context);
      lib3d_set_state(LIB3D_STATE_STAGE1, lib3d_context, LIB3D_STAGE_OFF);
    }
    game_set_dithering_from_setting();
  } else if (menu_like) {
    game_set_dithering_from_setting();
  }
}

void game_pass_glow_composite(GameDriver driver) {
  // The plan is worked out again rather than passed on, so cfg_glow must not change between
  // pre-pass and composite of one frame, or the composite could read a texture that was not
  // filled.
  const GameGlowPlan plan = game_glow_plan(driver, cfg_glow, game_render_textures_on());
  // With the glow off no state is touched, dithering included.
  if (!plan.composite) return;
  lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, LIB3D_CULL_COUNTER_CLOCKWISE);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
  lib3d_bind_texture(lib3d_context, game_render_texture_slot(plan.composite_from));
  const float t = plan.composite_extent;
  // Stretches the filled corner of the glow texture over the whole screen and adds it at 0.6
  // strength, which can only brighten the picture. Depth is off so that the sprite is not hidden
  // by the scene.
  lib3d_add_sprite_rgba(lib3d_context, 0, 0, static_cast<float>(lib3d_screen_width()),
                        static_cast<float>(lib3d_screen_height()), 0, 0, t, t, 0.6f, 0.6f, 0.6f,
                        0.6f);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  if (driver == GAME_DRIVER_PLAY || driver == GAME_DRIVER_MENU) game_set_dithering_from_setting();
}

void game_pass_begin_main(int table) {
  // The target is switched before the clear; the other way round would wipe the glow texture just
  // drawn and leave the old picture on screen.
  lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context, LIB3D_TARGET_BACK_BUFFER);
  lib3d_clear(lib3d_context);
  scene_draw_table(table);
}

// ---- Flippers, plunger and rubber walls ---------------------------------------------------------
void game_pass_flippers(bool bitonio) {
  // Each angle is computed once and used for both shadow and element, so the two cannot drift
  // apart. C is the fixed pair, A is flipper 3 and B is flipper 4.
  const float cl = game_left_angle(sim_flipper_c_swing_angle, sim_flipper_c_rest_angle);
  const float cr = game_right_angle(sim_flipper_c_swing_angle, sim_flipper_c_rest_angle);
  const float al = game_left_angle(sim_flipper_a_swing_angle, sim_flipper_a_rest_angle);
  const float ar = game_right_angle(sim_flipper_a_swing_angle, sim_flipper_a_rest_angle);
  const float bl = game_left_angle(sim_flipper_b_swing_angle, sim_flipper_b_rest_angle);
  const float br = game_right_angle(sim_flipper_b_swing_angle, sim_flipper_b_rest_angle);
  // Holders: C left, C right, A left, A right, B left, B right.
  const MeshObject* holders = scene_flipper_holders;
  // The scale is scene state that applies to the draws after it, so it is set before each group of
  // flippers.
  scene_set_flipper_scale(sim_flipper_c_length, sim_flipper_c_width);
  scene_draw_flipper_shadow(holders[0], cl, 1);
  scene_draw_flipper_shadow(holders[1], cr, -1);
  scene_set_flipper_scale(sim_flipper_length, sim_flipper_width);
  // Flippers 3 and 4 may sit on either side; a side value that is neither left nor right draws
  // nothing.
  if (sim_flipper3_side == TABLE_SIDE_LEFT) scene_draw_flipper_shadow(holders[2], al, 1);
  if (sim_flipper3_side == TABLE_SIDE_RIGHT) scene_draw_flipper_shadow(holders[3], ar, -1);
  if (sim_flipper4_side == TABLE_SIDE_LEFT) scene_draw_flipper_shadow(holders[4], bl, 1);
  if (sim_flipper4_side == TABLE_SIDE_RIGHT) scene_draw_flipper_shadow(holders[5], br, -1);
  if (bitonio && rules_bitonio > 0) {
    game_place(scene_bitonio_mesh, static_cast<float>(sim_lock3.x),
               static_cast<float>(sim_lock3.y) + 10.0f, 0.0f);
    scene_draw_oriented_mesh(scene_bitonio_mesh, 90, 0, 0);
  }
  // Buffers: flipper 1, flipper 2, 3 right, 4 right, 3 left, 4 left.
  RenderBuffer* buffers = scene_flipper_buffers;
  // Set again because the shadows of flippers 3 and 4 left their own size in force.
  scene_set_flipper_scale(sim_flipper_c_length, sim_flipper_c_width);
  scene_draw_element(buffers[0], scene_flipper1_mesh, cl);
  scene_draw_element(buffers[1], scene_flipper2_mesh, cr);
  scene_set_flipper_scale(sim_flipper_length, sim_flipper_width);
  // Buffer and holder numbers differ: the left flipper 3 is holder 2 but buffer 4.
  if (sim_flipper3_side == TABLE_SIDE_LEFT)
    scene_draw_element(buffers[4], scene_flipper3_left_mesh, al);
  if (sim_flipper3_side == TABLE_SIDE_RIGHT)
    scene_draw_element(buffers[2], scene_flipper3_right_mesh, ar);
  if (sim_flipper4_side == TABLE_SIDE_LEFT)
    scene_draw_element(buffers[5], scene_flipper4_left_mesh, bl);
  if (sim_flipper4_side == TABLE_SIDE_RIGHT)
    scene_draw_element(buffers[3], scene_flipper4_right_mesh, br);
}

void game_pass_plunger(bool charged) {
  // The plunger stands 19 below the serve point, the first point of path 0.
  float y = sim_paths[0][0].y0 + 19.0f;
  // The plunger sinks by a third of the charge, as the resting ball does in
  // game_serve_and_plunger, so the gap stays 19: at charge 30 the ball is 10 down and the plunger
  // 29. Once the ball is in play rules_vitesse also changes with nudges on a guide path, so it
  // must no longer move the plunger.
  if (charged && rules_lancer_balle != RULES_LAUNCH_IN_PLAY) y += rules_vitesse / 3.0f;
  game_place(scene_stepped_cylinder_mesh, sim_paths[0][0].x0, y, 0.0f);
  scene_draw_shaded_mesh(scene_stepped_cylinder_mesh);
}

void game_pass_rubber_walls() {
  // Each kick's countdown shows its wall: point B wall 3, first rectangle wall 1, second
  // rectangle wall 0, point A wall 2.
  const struct {
    int kick;
    int wall;
  } walls[] = {
      {GAME_KICK_POINT_B, 3}, {GAME_KICK_RECT1, 1}, {GAME_KICK_RECT2, 0}, {GAME_KICK_POINT_A, 2}};
  // The pairing is not by index. It agrees with game_point_and_rect_kicks, which measures point A
  // from rubber wall 2 and point B from wall 3.
  for (const auto& w : walls)
    if (game_kick_delays[w.kick] > 0) scene_draw_turned_mesh(scene_rubber_meshes[w.wall], 0);
}

// ---- Balls and their shadows --------------------------------------------------------------------
void game_pass_balls(int table, bool captured_shadows) {
  const float k = game_table_height_scale();
  if (game_single_ball_shown()) {
    const float height = game_ball_height(sim_main_ball.z);
    // Set before each moving ball is drawn, so the scene holds that ball's own height.
    scene_ball_height = height;
    // A ball being moved or held is lifted by 5 instead of 15 and so sits lower.
    const bool low = rules_translation != RULES_TRANSLATION_NONE || rules_ball_hold > 0;
    game_draw_ball_at(0, sim_main_ball.x, sim_main_ball.y, k * height - (low ? 5.0f : 15.0f));
  }
  // Zero outside multiball, which makes both loops over the multiball records do nothing.
  const int in_play = rules_lancer_multibilles != 0 ? rules_balls_in_play() : 0;
  for (int i = 0; i < in_play; ++i) {
    const BallRecord& ball = sim_multiball_balls[i];
    const float height = game_ball_height(ball.z);
    scene_ball_height = height;
    game_draw_ball_at(i, ball.x, ball.y,
                      k * height - (rules_translation != RULES_TRANSLATION_NONE ? 5.0f : 15.0f));
  }
  if (table_has_pushed_body(table)) {
    // Texture numbers overlap: this 3 can also belong to a captured ball. game_draw_ball_at
    // updates the texture before each draw.
    game_draw_ball_at(3, sim_pushed_body.x, sim_pushed_body.y, -15.0f);
    game_draw_shadow_at(sim_pushed_body.x, sim_pushed_body.y, -2.0f);
  }
  // Limits the count to the list's size, so a negative or too large value cannot read past
  // rules_lock_list.
  const int captured =
      std::min<int32_t>(std::max<int32_t>(rules_lock_count, 0), RULES_LOCK_LIST_SIZE);
  for (int j = 1; j <= captured; ++j) {
    int light = rules_lock_list[j - 1];
    // An entry that names no light is skipped; it would index outside sim_light_records.
    if (light < 0 || light >= RULES_LIGHT_COUNT) continue;
    const PlayfieldElement& element = sim_light_records[light];
    game_draw_ball_at(j, static_cast<float>(element.x), static_cast<float>(element.y), -15.0f);
    if (captured_shadows)
      game_draw_shadow_at(static_cast<float>(element.x), static_cast<float>(element.y), -2.0f);
  }
  if (rules_balle_bloquee != 0)
    game_draw_ball_at(4, static_cast<float>(sim_lock1.x), static_cast<float>(sim_lock1.y), -5.0f);
  // The overlay goes over the balls and the spots drawn so far; the spots of the moving balls come
  // after it.
  scene_draw_overlay(table);
  if (game_single_ball_shown()) {
    // The spot follows the ball's height and is lifted by 2: at level 0 the ball is at -15 and its
    // spot at -2.
    game_draw_shadow_at(sim_main_ball.x, sim_main_ball.y,
                        k * game_ball_height(sim_main_ball.z) - 2.0f);
  }
  for (int i = 0; i < in_play; ++i) {
    const BallRecord& ball = sim_multiball_balls[i];
    game_draw_shadow_at(ball.x, ball.y, k * game_ball_height(ball.z) - 2.0f);
  }
}

// Gives the other frame drivers access to the helper, which is private to the unnamed namespace.
void game_pass_draw_ball(int texture, float x, float y, float z) {
  game_draw_ball_at(texture, x, y, z);
}

void game_pass_draw_shadow(float x, float y, float z) { game_draw_shadow_at(x, y, z); }

// ---- Display rows and lamps ---------------------------------------------------------------------
void game_pass_display_rows(bool match_row) {
  const int p = std::clamp<int32_t>(rules_current_player, 0, RULES_PLAYER_COUNT - 1);
  // A player without a name gets an empty row text instead of a null pointer.
  const char* name = rules_players[p].name ? rules_players[p].name : "";
  dmd_draw_text(name, 0, 1);
  char text[300];
  std::snprintf(text, sizeof text, "%s %d", cfg_language_text(CFG_TEXT_BALL_NUMBER),
                rules_balls_used);
  // Aligned to end at column 245: a text 60 wide starts at 185.
  dmd_draw_text(text, 245 - dmd_measure_text(text), 1);
  if (!match_row) return;
  // The result blinks over its last ticks: shown from 99 to 81, 59 to 41 and below 20.
  const int v = game_match_blink;
  // While the draw runs game_match_shown alone keeps the row visible. Afterwards the countdown
  // decides: 50 shows it, 70 and 20 hide it, 0 ends it.
  const bool write =
      game_match_shown == 1 || (v > 0 && (v < 20 || (v >= 41 && v <= 59) || v >= 81));
  if (!write) return;
  const char* label = cfg_language_text(CFG_TEXT_MATCH);
  dmd_draw_text(label, 123 - dmd_measure_text(label) / 2, 37);
  std::snprintf(text, sizeof text, "%d", game_match_number);
  // The player's number ends at column 40; the wheel's number starts at 206.
  dmd_draw_text(text, 40 - dmd_measure_text(text), 37);
  // The mask keeps the index within 0 to 3 and works only while the wheel size is a power of two.
  std::snprintf(text, sizeof text, "%d",
                game_match_wheel[game_match_index & (GAME_MATCH_WHEEL_SIZE - 1)]);
  dmd_draw_text(text, 206, 37);
}

void game_pass_zone_lamps() {
  for (int k = 0; k < LAMP_ZONE_COUNT; ++k) {
    LampRecord* lamp = lamp_zones[k];
    const int lit = game_bumper_delays[k] > 0 ? 1 : 0;
    // Only a change is drawn, so lamp->state must match what was last drawn. A zone without a lamp
    // is skipped.
    if (!lamp || lamp->state == lit) continue;
    lamp_draw(lamp, lit);
    lamp->state = lit;
  }
}

// ---- The game-over text -------------------------------------------------------------------------
void game_pass_game_over_text() {
  const char* text = cfg_language_text(CFG_TEXT_GAME_OVER);
  // Half the measured width is taken off the screen's middle, so the text stays centred in any
  // language.
  const float width = font_measure_text(&font_font0, text);
  font_draw_text(&font_font0, static_cast<float>(lib3d_screen_width()) * 0.5f - width * 0.5f,
                 static_cast<float>(lib3d_screen_height()) * 0.5f, text, 1, 1, 1);
}
