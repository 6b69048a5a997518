#include "sim/rules_state.h"

#include <cstring>

int32_t rules_var1, rules_var2, rules_var3;
int32_t rules_numero;
int32_t rules_bille_lancee;
int32_t rules_bitonio;
int32_t rules_multi;
int32_t rules_lights[RULES_LIGHT_COUNT];
int32_t rules_cibles[RULES_TARGET_STORAGE];
int32_t rules_lightlocks[RULES_LIGHT_COUNT];
int32_t rules_rampe;
int32_t rules_balle_bloquee;
int32_t rules_attente_balle_bloquee;
int32_t rules_extraball;
int32_t rules_jingle1, rules_jingle2, rules_jinglespecial, rules_jingleflip, rules_jinglecave;
int32_t rules_bestscore;
float rules_frames;
int32_t rules_translation;
int32_t rules_lancer_balle = 1;
int32_t rules_inctranslation;
float rules_vitesse;
int32_t rules_collisionbumper;
int32_t rules_collisionflipper;
int32_t rules_valeur_bonus;
int32_t rules_ibonus;
int32_t rules_flipperdroit, rules_flippergauche;
float rules_tx, rules_ty;
int32_t rules_attente_cibles[RULES_TARGET_COUNT];
int32_t rules_incscore;
int32_t rules_shootagain;
int32_t rules_la_balle_suit_trajec = -1;
int32_t rules_cligno, rules_cligno2;
int32_t rules_nbredebillescapturees;
int32_t rules_nbredebillesenjeu;
int32_t rules_lancer_multibilles;
int32_t rules_set_multibilles;

int32_t rules_score;
int32_t rules_balls_used = 1;
int32_t rules_current_player;
int32_t rules_player_count = 1;
PlayerRecord rules_players[RULES_PLAYER_COUNT];
int32_t rules_game_over_delay;
int32_t rules_ball_hold;
float rules_ball_hold_x, rules_ball_hold_y;
int32_t rules_message_ticks, rules_message_value;
char rules_message_text[RULES_MESSAGE_SIZE];
int32_t rules_light_countdowns[RULES_LIGHT_COUNT];
int32_t rules_lock_list[RULES_LOCK_LIST_SIZE];
int32_t rules_lock_count;
int32_t rules_release_countdown;
BallRecord* rules_host_record;
int32_t rules_multipliers[RULES_MULTIPLIER_COUNT] = {1, 1, 1, 1, 1, 1};
int32_t rules_current_multiplier = 1;
int32_t rules_multiplier_message_ticks, rules_extraball_message_ticks;
int32_t rules_best_high_score, rules_best_score_flag;
int32_t rules_blink_counter, rules_blink_counter2;
float rules_right_speed_seen, rules_left_speed_seen;
int32_t rules_extraball_jingle;

BallRecord sim_main_ball;
BallRecord sim_multiball_balls[SIM_MULTIBALL_COUNT];
BallRecord sim_pushed_body;

int32_t game_ball_lost_flag;
int32_t game_ball_end_countdown;
int32_t game_tilted;
int32_t game_bumper_delays[4];

// Every variable above back to the value of its definition, as at start-up.
void rules_state_reset() {
  rules_var1 = 0;
  rules_var2 = 0;
  rules_var3 = 0;
  rules_numero = 0;
  rules_bille_lancee = 0;
  rules_bitonio = 0;
  rules_multi = 0;
  std::memset(rules_lights, 0, sizeof rules_lights);
  std::memset(rules_cibles, 0, sizeof rules_cibles);
  std::memset(rules_lightlocks, 0, sizeof rules_lightlocks);
  rules_rampe = 0;
  rules_balle_bloquee = 0;
  rules_attente_balle_bloquee = 0;
  rules_extraball = 0;
  rules_jingle1 = 0;
  rules_jingle2 = 0;
  rules_jinglespecial = 0;
  rules_jingleflip = 0;
  rules_jinglecave = 0;
  rules_bestscore = 0;
  rules_frames = 0;
  rules_translation = 0;
  rules_lancer_balle = 1;
  rules_inctranslation = 0;
  rules_vitesse = 0;
  rules_collisionbumper = 0;
  rules_collisionflipper = 0;
  rules_valeur_bonus = 0;
  rules_ibonus = 0;
  rules_flipperdroit = 0;
  rules_flippergauche = 0;
  rules_tx = 0;
  rules_ty = 0;
  std::memset(rules_attente_cibles, 0, sizeof rules_attente_cibles);
  rules_incscore = 0;
  rules_shootagain = 0;
  rules_la_balle_suit_trajec = -1;
  rules_cligno = 0;
  rules_cligno2 = 0;
  rules_nbredebillescapturees = 0;
  rules_nbredebillesenjeu = 0;
  rules_lancer_multibilles = 0;
  rules_set_multibilles = 0;
  rules_score = 0;
  rules_balls_used = 1;
  rules_current_player = 0;
  rules_player_count = 1;
  for (PlayerRecord& player : rules_players) player = PlayerRecord{};
  rules_game_over_delay = 0;
  rules_ball_hold = 0;
  rules_ball_hold_x = 0;
  rules_ball_hold_y = 0;
  rules_message_ticks = 0;
  rules_message_value = 0;
  std::memset(rules_message_text, 0, sizeof rules_message_text);
  std::memset(rules_light_countdowns, 0, sizeof rules_light_countdowns);
  std::memset(rules_lock_list, 0, sizeof rules_lock_list);
  rules_lock_count = 0;
  rules_release_countdown = 0;
  rules_host_record = nullptr;
  for (int32_t& m : rules_multipliers) m = 1;
  rules_current_multiplier = 1;
  rules_multiplier_message_ticks = 0;
  rules_extraball_message_ticks = 0;
  rules_best_high_score = 0;
  rules_best_score_flag = 0;
  rules_blink_counter = 0;
  rules_blink_counter2 = 0;
  rules_right_speed_seen = 0;
  rules_left_speed_seen = 0;
  rules_extraball_jingle = 0;
  sim_main_ball = BallRecord{};
  for (BallRecord& ball : sim_multiball_balls) ball = BallRecord{};
  sim_pushed_body = BallRecord{};
  game_ball_lost_flag = 0;
  game_ball_end_countdown = 0;
  game_tilted = 0;
  std::memset(game_bumper_delays, 0, sizeof game_bumper_delays);
}

int rules_balls_in_play() {
  if (rules_nbredebillesenjeu < 0) return 0;
  return rules_nbredebillesenjeu > SIM_MULTIBALL_COUNT ? SIM_MULTIBALL_COUNT
                                                       : rules_nbredebillesenjeu;
}

int rules_multi_index() {
  if (rules_multi < 0) return 0;
  return rules_multi >= RULES_MULTIPLIER_COUNT ? RULES_MULTIPLIER_COUNT - 1 : rules_multi;
}
