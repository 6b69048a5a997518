// The resets of leaving a game or changing the table in play: the match draw, its looping sound,
// the tilt, the kicks, multiball and the display's messages of the ball in play, then the open
// question, the options and the game-over countdown. Nothing of the old game reaches the next.
#include "game/loop/game_leave.h"

#include "game/frames/game_play.h"
#include "game/loop/game_main.h"
#include "sim/sim.h"
#include "table/scene/table.h"

namespace {

// The draw's sound loops until the draw ends; a draw cut short must stop it itself.
void game_stop_match_draw_sound() {
  if (game_match_steps == -1) return;
  if (game_loaded_table < 1 || game_loaded_table > TABLE_SLOT_COUNT) return;
  if (SoundEffect* draw = table_sound_loterie[game_loaded_table - 1]) game_effect_stopper(draw);
}

}  // namespace

void game_clear_ball_state() {
  game_stop_match_draw_sound();
  game_match_steps = -1;
  game_match_index = game_match_ticks = game_match_running = 0;
  game_match_shown = game_match_blink = 0;
  game_tilted = game_tilt_counter = game_nudge_delay = game_flip_sound_delay = 0;
  for (int32_t& delay : game_kick_delays) delay = 0;
  rules_lancer_multibilles = rules_set_multibilles = 0;
  rules_nbredebillesenjeu = rules_nbredebillescapturees = 0;
  rules_translation = RULES_TRANSLATION_NONE;
  rules_ball_hold = rules_ball_released = rules_shootagain = 0;
  rules_extraball_message_ticks = rules_multiplier_message_ticks = 0;
}

void game_leave_game() {
  game_clear_ball_state();
  game_abort_question = 0;
  game_options_open = 0;
  rules_game_over_delay = 0;
}
