#include "sim/rules_state.h"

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

int rules_balls_in_play() {
  if (rules_nbredebillesenjeu < 0) return 0;
  return rules_nbredebillesenjeu > SIM_MULTIBALL_COUNT ? SIM_MULTIBALL_COUNT
                                                       : rules_nbredebillesenjeu;
}

int rules_multi_index() {
  if (rules_multi < 0) return 0;
  return rules_multi >= RULES_MULTIPLIER_COUNT ? RULES_MULTIPLIER_COUNT - 1 : rules_multi;
}
