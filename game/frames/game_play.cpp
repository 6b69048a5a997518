// The play frame: its time, the view the camera keys choose, the step of the simulation, then the
// scene and the display rows drawn as the step left the game. Also the player's flipper keys and
// the sounds of what happened, which the step calls.
#include "game/frames/game_play.h"
#include "game/frames/game_play_ball.h"

#include <algorithm>

#include "engine/lib3d.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_passes.h"
#include "game/frames/game_step.h"
#include "game/loop/game_frame.h"
#include "game/screens/game_screens.h"
#include "game/screens/menu_draw.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

const int32_t game_match_wheel[GAME_MATCH_WHEEL_SIZE] = {10, 30, 60, 90};

namespace {

// A ball is drained once it lies below this line, left of the launch lane.
constexpr int32_t GAME_DRAIN_LINE_Y = 1040;
constexpr int32_t GAME_DRAIN_LANE_X = 500;

bool game_key_held(int code) {
  return code >= 0 && code < GAME_KEY_STATE_COUNT && game_key_state[code] == 1;
}

// The table tilts towards the player by 0.01 every 17 ms a key is held.
void game_read_inclination(float step) {
  if (game_key_held(DIK_PRIOR)) game_inclination -= 0.01f * step;
  if (game_key_held(DIK_NEXT)) game_inclination += 0.01f * step;
  game_inclination = std::clamp(game_inclination, 0.2f, CFG_INCLINATION_LIMIT);
}

}  // namespace

void game_play_effect(SoundEffect* effect) {
  if (effect) game_effect_player(effect, 0);
}

bool game_ball_drained(const BallRecord& ball) {
  if (ball.y > GAME_DRAIN_LINE_Y && ball.x < GAME_DRAIN_LANE_X) return true;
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
  // A flipper rising from rest sounds, and then no other for 5 ticks.
  const bool rises =
      (left && sim_flipper_left_position < 2.0f) || (right && sim_flipper_right_position < 2.0f);
  if (!rises || game_flip_sound_delay != 0) return;
  game_flip_sound_delay = 5;
  game_play_effect(snd_fx_flips);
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

void game_play_view(float step) {
  game_read_inclination(step);
  game_camera_distance = std::clamp(game_camera_distance, 600.0f, 850.0f);
  game_read_camera_keys();
  // The camera moves back to the ball that the rules or a drain asked it to follow.
  if (rules_translation == RULES_TRANSLATION_ASKED) {
    rules_translation = RULES_TRANSLATION_MOVING;
    scene_camera_transition = 0.0f;
  }
  game_pass_place_camera();
}

void game_run_frame_play(int table) {
  const GameFrameTime time = game_time_frame();
  lib3d_set_focal_length(scene_focal_length(900));
  game_pass_set_flipper_texture(table);
  // The camera is placed from where the ball stood before the step, and the camera's end of a
  // translation lets the ball move on in the step that follows it.
  game_play_view(time.step);
  game_step(GAME_STEP_PLAY, table, time);

  game_pass_zone_lamps();
  game_pass_glow_prepass(GAME_DRIVER_PLAY, table);
  game_pass_begin_main(table);
  game_pass_flippers(true);
  game_pass_plunger(true);
  game_pass_rubber_walls();
  game_pass_balls(table);
  dmd_compose_line();
  game_pass_display_rows(true);
  scene_draw_playfield(table);
  game_pass_glow_composite(GAME_DRIVER_PLAY);
  if (rules_game_over_delay > 0) game_pass_game_over_text();
  if (game_show_key_panel == 1) menu_draw_key_panel();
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
