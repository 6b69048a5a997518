// The game-over screen: the players, the upload and the play-again question.
#include "game/screens/gameover_screen.h"

#include <cstdio>

#include "fonts/fonts.h"
#include "game/config/cfg_language.h"
#include "game/config/cfg_settings.h"
#include "game/frames/game_play.h"
#include "game/loop/game_assets.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_loop.h"
#include "game/loop/game_main.h"
#include "game/net/net_upload.h"
#include "game/screens/game_screens.h"
#include "game/screens/hiscore_screens.h"
#include "game/screens/menu_draw.h"
#include "game/screens/menu_screens.h"
#include "sim/sim.h"
#include "sound/sound.h"
#include "table/scene/table.h"

namespace {

constexpr int32_t FAILURE_MESSAGE_FRAMES = 300;

void menu_move_players_up() {
  for (int p = 0; p + 1 < RULES_PLAYER_COUNT; ++p) {
    rules_players[p].score = rules_players[p + 1].score;
    rules_players[p].name = rules_players[p + 1].name;
  }
}

// One player's score per frame; a listed one opens the name entry. The walk moves the players
// up the records, so that each comes to the first in turn. After the last one each record has
// its own player's name again: the score display names the current player by its record, and
// would otherwise show player 2's name through a one-player game's name entry and the menus.
void menu_examine_next_player(int n) {
  hiscore_get_table(n);
  rules_player_count -= 1;
  hiscore_current_score = rules_players[0].score;
  if (hiscore_rank() < HISCORE_ENTRY_COUNT) {
    const char* name = rules_players[0].name ? rules_players[0].name : "";
    std::snprintf(hiscore_player_name, sizeof hiscore_player_name, "%s", name);
    hiscore_entry_started = 0;
    game_screen_state = SCREEN_NAME_ENTRY;
    net_upload_count += 1;
    if (cfg_autocommit_score > 0) menu_upload_pending = 1;
  }
  menu_move_players_up();
  if (rules_player_count <= 0) game_name_players();
}

void menu_send_and_report(int n) {
  if (!menu_send_queued_scores(n)) {
    menu_message_text = cfg_language_text(CFG_TEXT_UPLOAD_FAILED);
    menu_message_frames = FAILURE_MESSAGE_FRAMES;
  }
  // The time spent sending is not played.
  game_restart_timer();
}

void menu_back_to_main_menu() {
  game_screen_state = SCREEN_MAIN_MENU;
  game_attract_frame_count = 0;
  mus_fade_in_song(mus_menu_song, game_music_fade_step);
}

void menu_ask_play_again() {
  net_upload_count = -1;
  rules_player_count = 1;
  if (!menu_ask_yes_no(cfg_language_text(CFG_TEXT_PLAY_AGAIN), 80.0f)) return;
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  if (menu_yes_no_choice == 0)
    menu_play_again();
  else
    menu_back_to_main_menu();
}

void menu_game_over_results(int n) {
  if (menu_upload_pending == 1 && cfg_autocommit_score == 2) {
    if (!menu_ask_yes_no(cfg_language_text(CFG_TEXT_UPLOAD_QUESTION), 80.0f)) return;
    menu_upload_pending = 0;
    if (menu_yes_no_choice == 0) menu_send_and_report(n);
    return;
  }
  if (menu_upload_pending == 1 && cfg_autocommit_score == 1) {
    menu_upload_pending = 0;
    menu_send_and_report(n);
    return;
  }
  if (menu_upload_pending == 0 && menu_message_frames >= 1) {
    --menu_message_frames;
    menu_draw_centred(&font_font0, menu_message_text, menu_width() / 2.0f, menu_height() / 2.0f);
    return;
  }
  // AUTOCOMMITSCORE changed to 0 while scores waited: nothing is sent.
  menu_upload_pending = 0;
  menu_ask_play_again();
}

}  // namespace

bool menu_send_queued_scores(int n) {
  const int number = n >= 1 && n <= table_count ? table_numbers[n - 1] : 0;
  const char* code = net_table_code(number);
  bool last_sent = true;
  const int last =
      net_upload_count < NET_UPLOAD_CAPACITY ? net_upload_count : NET_UPLOAD_CAPACITY - 1;
  for (int i = 0; i <= last; ++i)
    last_sent = net_upload_score(net_upload_names[i], code, net_upload_scores[i]);
  return last_sent;
}

void menu_play_again() {
  sim_flipper_left_position = sim_flipper_right_position = 0.0f;
  game_screen_state = SCREEN_PLAY;
  game_ball_lost_flag = 0;
  rules_current_player = 0;
  rules_restart_game(game_table_choice + 1);
  rules_score = rules_incscore = 0;
  rules_player_count = 1;
  game_reset_player_records();
  rules_balls_used = 1;
  rules_reset_game(game_table_choice + 1);
  rules_reset_ball();
  game_inclination = cfg_inclinaison;
  for (int k = 0; k < sim_ramp_count && k < SIM_RAMP_SLOTS; ++k) sim_ramp_armed[k] = 0;
  rules_la_balle_suit_trajec = -1;
}

void menu_game_over(int n) {
  if (menu_game_over_phase == 0) {
    menu_yes_no_choice = 0;
    if (rules_player_count > 0) {
      menu_examine_next_player(n);
      return;
    }
    menu_game_over_phase = 1;
  }
  menu_game_over_results(n);
}
