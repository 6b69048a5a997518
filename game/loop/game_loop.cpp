// The main loop's iteration and its screen state machine.
#include "game/loop/game_loop.h"

#include <cstdio>

#include "engine/lib3d.h"
#include "game/config/cfg_folders.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_attract.h"
#include "game/frames/game_frame_menu.h"
#include "game/frames/game_overlay.h"
#include "game/frames/game_play.h"
#include "game/loop/game_assets.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_leave.h"
#include "game/loop/game_main.h"
#include "game/loop/game_tables.h"
#include "game/screens/game_screens.h"
#include "game/screens/gameover_screen.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/menu_options.h"
#include "game/screens/menu_screens.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "game/slides/game_slides.h"
#include "game/title/intro_title.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

bool game_key_pressed(int code) { return game_key_state[code] == 1; }

void game_handle_audio_keys() {
  if (cfg_sound_card != 1) return;
  mus_set_volume(static_cast<float>(cfg_volume) / 10.0f);
  if (game_audio_active != 0) {
    if (game_key_pressed(DIK_F5)) {
      game_key_state[DIK_F5] = 0;
      snd_effects_enabled = snd_effects_enabled == 1 ? 0 : 1;
    }
    if (game_key_pressed(DIK_F6)) {
      game_key_state[DIK_F6] = 0;
      game_music_enabled = game_music_enabled == 1 ? 0 : 1;
    }
  }
  mus_set_fade_mode(game_music_enabled == 1 ? MUS_FULL : MUS_MUTE);
}

void game_load_chosen_table() {
  if (game_screen_state != SCREEN_NEW_GAME || game_table_choice + 1 == game_loaded_table) return;
  game_loaded_table = game_table_change(game_table_choice + 1, game_loaded_table);
  // A refused table cannot be chosen: the choice goes back to the table in play, which a game
  // then starts on, and the refused one is not tried again every frame.
  game_table_choice = game_loaded_table - 1;
  game_restart_timer();
}

void game_handle_escape() {
  if (!game_key_pressed(DIK_ESCAPE)) return;
  const ScreenProperties screen = game_screen_properties(game_screen_state);
  if (game_screen_state == SCREEN_PLAY) {
    game_abort_question = 1;
  } else {
    if (game_screen_state == SCREEN_REDEFINE_KEYS_IN_GAME) game_options_open = 1;
    if (game_screen_state == SCREEN_OPTIONS) menu_close_options();
    game_screen_state = screen.escape_target;
  }
  if (!screen.escape_held) game_key_state[DIK_ESCAPE] = 0;
}

// The table standing still behind the in-game screens.
void game_draw_paused_table() { game_run_frame_paused(game_loaded_table); }

// The abort question over the paused table; yes leaves the game (a match draw's sound stops with
// it) and goes back to the main menu on the table chosen for the game, with the menu song.
void game_run_abort_question() {
  game_draw_paused_table();
  const int answer = menu_confirm_abort_game();
  if (answer == MENU_ABORT_NO) game_abort_question = 0;
  if (answer != MENU_ABORT_YES) return;
  game_leave_game();
  game_loaded_table = game_table_change(game_table_choice + 1, game_loaded_table);
  mus_fade_in_song(mus_menu_song, game_music_fade_step);
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  game_attract_frame_count = 0;
  game_screen_state = SCREEN_MAIN_MENU;
  game_restart_timer();
}

// The in-game options, or the key redefinition they opened, over the paused table.
void game_run_in_game_options() {
  game_draw_paused_table();
  if (game_screen_state == SCREEN_REDEFINE_KEYS_IN_GAME)
    menu_redefine_keys();
  else
    menu_options(1);
  if (game_screen_state == SCREEN_MAIN_MENU) {
    game_options_open = 0;
    game_screen_state = SCREEN_PLAY;
  } else if (game_screen_state == SCREEN_OPTIONS) {
    game_screen_state = SCREEN_PLAY;
  }
}

void game_run_play_branch() {
  if (game_abort_question == 1) {
    game_run_abort_question();
    return;
  }
  if (game_key_pressed(DIK_F7)) {
    game_key_state[DIK_F7] = 0;
    if (game_options_open) menu_close_options();
    game_options_open = game_options_open ? 0 : 1;
  }
  if (game_options_open == 1)
    game_run_in_game_options();
  else
    game_run_frame_play(game_loaded_table);
  game_draw_timed_message();
  cfg_inclinaison = game_inclination;
}

void game_upload_display() {
  const int32_t slot = LIB3D_SLOT_TABLE_DISPLAY + game_loaded_table - 1;
  // The dots go to the display picture's window, top-left at x 5, y 175.
  if (TextureRecord* record = lib3d_texture(slot))
    lib3d_texmgr_update_rect(175, 5, record, DMD_WIDTH, DMD_HEIGHT, dmd_buffer);
}

}  // namespace

void game_rotate_table() {
  game_cycle_timer = 0.0f;
  // A refused table is passed over for the one after it; when none loads, the table in play
  // stays.
  int next = game_loaded_table;
  for (int tries = 0; tries < table_count; ++tries) {
    next = table_next_in_catalogue(next, 1);
    game_loaded_table = game_table_change(next, game_loaded_table);
    if (game_loaded_table == next) break;
  }
  game_restart_timer();
}

void game_name_players() {
  for (int p = 0; p < RULES_PLAYER_COUNT; ++p)
    rules_players[p].name = cfg_player_names[p] ? cfg_player_names[p] : "";
}

void game_reset_player_records() {
  for (int p = 0; p < RULES_PLAYER_COUNT; ++p) {
    PlayerRecord& record = rules_players[p];
    record.balls_used = 1, record.score = 0, record.balls_per_game = 3;
    record.bonus_level = record.spare = 0;
  }
  game_name_players();
}

void game_start_game() {
  mus_set_fade_mode(MUS_MUTE);
  menu_cursor = 0;
  game_screen_state = SCREEN_PLAY;
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  game_ball_lost_flag = 0;
  rules_score = rules_incscore = 0;
  rules_player_count = 1;
  game_reset_player_records();
  rules_balls_used = 1;
  rules_current_player = 0;
  if (cfg_sound_card == 1) table_load_sounds();
  rules_best_score_flag = 0;
  const int row = game_table_choice + 1;
  rules_reset_game(row);
  rules_reset_ball();
  const bool has_song = game_table_choice >= 0 && game_table_choice < MUS_MAX_TABLE_SONGS;
  mus_fade_in_song(has_song ? mus_table_songs[game_table_choice] : -1, game_music_fade_step);
  game_inclination = cfg_inclinaison;
  for (int k = 0; k < sim_ramp_count && k < SIM_RAMP_SLOTS; ++k) sim_ramp_armed[k] = 0;
  rules_la_balle_suit_trajec = -1;
  game_restart_timer();  // the table's sounds took a while; the first ball starts from now
}

void game_loop_enter_first_screen() {
  // The first table may have been refused: the new-game screen offers the one in play.
  game_table_choice = game_loaded_table > 0 ? game_loaded_table - 1 : 0;
  menu_main_fresh = -1;
  game_screen_state = SCREEN_MAIN_MENU;
}

void game_loop_draw_screen() {
  lib3d_set_clip_planes(240.0f, lib3d_camera().far_plane);
  vec_world_up = {0.0f, 0.0f, -1.0f};
  switch (game_screen_properties(game_screen_state).background) {
    case ScreenBackground::MENU_FRAME: game_run_frame_menu(game_loaded_table); break;
    case ScreenBackground::ATTRACT:
      game_loaded_table = game_run_frame_attract(game_loaded_table);
      break;
    case ScreenBackground::PLAY: game_run_play_branch(); break;
    case ScreenBackground::CLEAR: lib3d_clear(lib3d_context); break;
  }
  if (rules_game_over_delay == 1) {
    // The countdown also runs under the abort question and the in-game options; the game-over
    // screen takes over from both.
    game_leave_game();
    game_screen_state = SCREEN_GAME_OVER;
    menu_game_over_phase = 0;
  }
  if (const auto draw = game_screen_properties(game_screen_state).draw) draw(game_loaded_table);
}

bool game_run_iteration() {
  bool quit = false;
  win_handle_input(&quit);
  if (quit) {
    // A game cut short by the window leaves no match draw sounding over the closing slide.
    game_quit = 1;
    game_leave_game();
    return false;
  }
  sim_ball_radius = sim_param_ball_radius;
  lib3d_set_state(LIB3D_STATE_DITHER, lib3d_context, cfg_dithering == 1 ? LIB3D_ON : LIB3D_OFF);
  game_handle_audio_keys();
  game_load_chosen_table();
  if (lib3d_begin_frame(lib3d_context)) {
    game_handle_escape();
    game_loop_draw_screen();
    if (game_key_pressed(DIK_F9)) {
      game_key_state[DIK_F9] = 0;
      char prefix[CFG_PATH_SIZE + 16];
      std::snprintf(prefix, sizeof prefix, "%sscreenshot", cfg_capture_path);
      lib3d_save_screenshot(lib3d_context, prefix);
      game_restart_timer();  // writing the picture is not played
    }
    if (game_reload_table == 1) {
      game_loaded_table = game_table_change(game_loaded_table, game_loaded_table);
      game_restart_timer();
      game_reload_table = 0;
    }
    lib3d_end_frame(lib3d_context);
    lamp_update_frame();
    game_upload_display();
    lib3d_present(lib3d_context);
  }
  if (game_cycle_timer > 9.0f && game_screen_properties(game_screen_state).rotates_tables)
    game_rotate_table();
  return game_quit == 0;
}
