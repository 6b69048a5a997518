// The play frame in its order: timing and keys, the scene's first passes, the ball physics, the
// sounds of what happened, nudges and tilt, the end of a ball, the rules ticks, the serve, the
// rest of the scene and the display rows.
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"

#include <algorithm>

#include "engine/lib3d.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_passes.h"
#include "game/loop/game_frame.h"
#include "game/screens/game_screens.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

const int32_t game_match_wheel[4] = {10, 30, 60, 90};

namespace {

bool game_key_held(int code) {
  return code >= 0 && code < GAME_KEY_STATE_COUNT && game_key_state[code] == 1;
}

void game_read_inclination() {
  if (game_key_held(DIK_PRIOR)) game_inclination -= 0.01f;
  if (game_key_held(DIK_NEXT)) game_inclination += 0.01f;
  game_inclination = std::clamp(game_inclination, 0.2f, 1.2f);
}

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

}  // namespace

void game_play_effect(SoundEffect* effect) {
  if (effect) game_effect_player(effect, 0);
}

bool game_ball_drained(const BallRecord& ball) {
  if (ball.y > 1040 && ball.x < 500) return true;
  // A ball that has left the playfield altogether (through a wall the physics missed, or not a
  // number) can never come back to the drain; it is lost rather than leaving the game waiting.
  const bool inside = ball.x >= 0.0f && ball.x < static_cast<float>(SIM_MAP_WIDTH) &&
                      ball.y >= 0.0f && ball.y < static_cast<float>(SIM_MAP_HEIGHT);
  return !inside;
}

void game_read_flippers() {
  if (game_tilted != 0) {
    sim_flipper_left_speed = sim_flipper_right_speed = -0.1f;
    return;
  }
  const bool shift = cfg_shift == 1;
  const bool left = (shift && (game_key_held(DIK_LSHIFT) || game_key_held(DIK_S))) ||
                    game_key_held(cfg_keys[CFG_KEY_LEFT_FLIPPER]) || win_mouse_left == 1;
  const bool right = (shift && (game_key_held(DIK_RSHIFT) || game_key_held(DIK_L))) ||
                     game_key_held(cfg_keys[CFG_KEY_RIGHT_FLIPPER]) || win_mouse_right == 1;
  sim_flipper_left_speed = left ? 0.1f : -0.1f;
  sim_flipper_right_speed = right ? 0.1f : -0.1f;
  if (left && game_flip_sound_delay == 0 && sim_flipper_left_position < 2.0f)
    game_flip_sound_delay = 5;
  if (right && game_flip_sound_delay == 0 && sim_flipper_right_position < 2.0f)
    game_flip_sound_delay = 5;
  if (game_flip_sound_delay == 5) game_play_effect(snd_fx_flips);
}

void game_play_jingles(int table) {
  if (cfg_sound_card != 1 || table < 1 || table > TABLE_SLOT_COUNT) return;
  const int row = table - 1;
  struct Jingle {
    int32_t* flag;
    SoundEffect* effect;
  };
  const Jingle jingles[] = {
      {&rules_jinglespecial, table_sound_special[row]},
      {&rules_extraball_jingle, table_sound_jingleextraball[row]},
      {&rules_jingle1, table_sound_jinglerampe1[row]},
      {&rules_jingle2, table_sound_jinglerampe2[row]},
      {&rules_jinglecave, table_sound_passagecave[row]},
      {&rules_jingleflip, table_sound_passageflip[row]},
  };
  for (const Jingle& jingle : jingles) {
    if (*jingle.flag != 1) continue;
    game_play_effect(jingle.effect);
    *jingle.flag = 0;
  }
}

void game_read_camera_keys() {
  if (game_menu_delay == 0 && game_key_held(DIK_F1)) {
    game_show_key_panel = game_show_key_panel ? 0 : 1;
    game_key_state[DIK_F1] = 0;
  }
  if (game_key_held(DIK_F2)) game_camera_follow = 0, game_camera_view = 0;
  if (game_key_held(DIK_F3)) game_camera_follow = 1, game_camera_view = 0;
  if (game_key_held(DIK_F4)) {
    game_key_state[DIK_F4] = 0;
    game_camera_follow = 0;
    game_camera_view = game_camera_view >= 3 ? 1 : game_camera_view + 1;
  }
}

void game_run_tick_countdowns() {
  const int ticks = game_whole_ticks();
  for (int t = 0; t < ticks; ++t) {
    for (int32_t& delay : game_kick_delays)
      if (delay > 0) --delay;
    for (int k = 0; k < 4; ++k) {
      if (game_bumper_delays[k] <= 0) continue;
      if (--game_bumper_delays[k] == 0 && lamp_zones[k]) lamp_draw(lamp_zones[k], 0);
    }
  }
}

void game_run_frame_play(int table) {
  game_carry_ticks();
  if (game_flip_sound_delay > 0) --game_flip_sound_delay;
  lib3d_context.camera.focal_length = scene_focal_length(900);
  game_pass_set_flipper_texture(table);
  const float step = game_measure_step(true);
  // The whole units of game time this frame runs: the rules ticks, and the countdowns below.
  const int ticks = game_whole_ticks();
  game_read_inclination();
  game_camera_distance = std::clamp(game_camera_distance, 600.0f, 850.0f);
  game_read_flippers();
  game_read_camera_keys();
  game_pass_place_camera();

  game_pass_glow_prepass(GAME_DRIVER_PLAY, table);
  game_pass_begin_main(table);
  game_pass_flippers(true);

  if (rules_balle_bloquee == 1) {
    sim_draw_octagon(sim_lock1.x, sim_lock1.y, 10, 1);
    rules_balle_bloquee = 2;
  }
  game_drain_balls(table);
  game_run_physics(table);
  game_play_jingles(table);
  game_apply_kicks(table);
  game_update_counters(table, ticks);
  if (game_ball_lost_flag == 1) game_end_ball(table, ticks);
  if (rules_ball_hold == 0) {
    for (int t = 0; t < ticks; ++t) rules_run_tick(table);
  }
  if (rules_translation == RULES_TRANSLATION_ASKED) {
    rules_translation = RULES_TRANSLATION_MOVING;
    game_pass_start_camera_transition();
  }
  game_serve_and_plunger(table, step);
  game_pass_plunger(true);
  rules_rampe = 0;
  game_run_tick_countdowns();
  game_pass_rubber_walls();
  game_pass_balls(table, ticks);
  dmd_compose_line();
  game_pass_display_rows(true);
  game_pass_update_gates();
  game_pass_playfield(table);
  game_pass_glow_composite(GAME_DRIVER_PLAY);
  if (rules_game_over_delay > 0) {
    game_pass_game_over_text();
    // The main loop hands over to the game-over screen when it reads 1, so a frame of several
    // ticks stops there.
    rules_game_over_delay = std::max(rules_game_over_delay - ticks, 1);
  }
  if (game_show_key_panel == 1) game_pass_key_panel();
}

void game_reset_play_state() {
  game_flip_sound_delay = game_tilt_counter = game_nudge_delay = 0;
  for (int32_t& delay : game_kick_delays) delay = 0;
  game_match_number = game_match_index = game_match_ticks = game_match_running = 0;
  game_match_steps = -1;
  game_match_shown = game_match_blink = 0;
  rules_ball_released = 0;
  game_inclination = 0.0f;
  game_camera_distance = 600.0f;
  game_camera_follow = game_camera_view = game_show_key_panel = game_menu_delay = 0;
}
