// The game state that the physics, the built-in rules, the table scripts and the frame drivers
// share: plain globals that live for the whole run. Scripts reach the script-visible ones by name
// through rules_host_table; the first five words of a BallRecord are the script's BALLE fields.
#pragma once

#include <cstdint>

#include "sim/rules_host.h"

constexpr int RULES_TARGET_COUNT = 64;
// The table loader clears 128 ints of the target states, so they are stored as 128.
constexpr int RULES_TARGET_STORAGE = 128;
constexpr int RULES_PLAYER_COUNT = 4;
constexpr int RULES_LOCK_LIST_SIZE = 16;
constexpr int RULES_MESSAGE_SIZE = 256;  // 255 characters and the terminator
constexpr int RULES_MULTIPLIER_COUNT = 6;
constexpr int SIM_RAMP_SLOTS = 16;
constexpr int SIM_MULTIBALL_COUNT = 16;

struct BallRecord {
  float x;
  float y;
  int32_t z;
  float vx;
  float vy;
  int32_t ramp;
  int32_t ramp_armed[SIM_RAMP_SLOTS];
  float ramp_position;
  float ramp_direction;
  float ramp_speed;
  int32_t rampe;
  int32_t bumper_hit;
  int32_t flipper_hit;
  int32_t wall_hit;
  float entry_x;
  float entry_y;
  int32_t exit_end;
};

struct PlayerRecord {
  int32_t balls_used;
  int32_t score;
  int32_t balls_per_game;
  const char* name;
  int32_t bonus_level;
  int32_t spare;
};

// Script-visible variables (rows of rules_host_table) that only the simulation touches; those the
// game reads and sets are in sim/rules_host.h.
extern int32_t rules_var1, rules_var2, rules_var3;
extern int32_t rules_numero;
extern int32_t rules_multi;
extern int32_t rules_cibles[RULES_TARGET_STORAGE];
extern int32_t rules_bestscore;
extern int32_t rules_inctranslation;
extern int32_t rules_valeur_bonus;
extern int32_t rules_flipperdroit, rules_flippergauche;
extern int32_t rules_attente_cibles[RULES_TARGET_COUNT];
extern int32_t rules_cligno, rules_cligno2;

// Rules state that scripts do not see.
extern int32_t rules_score;
extern int32_t rules_balls_used;
extern int32_t rules_current_player;
extern int32_t rules_player_count;
extern PlayerRecord rules_players[RULES_PLAYER_COUNT];
extern int32_t rules_game_over_delay;
extern int32_t rules_ball_hold;
extern float rules_ball_hold_x, rules_ball_hold_y;
extern int32_t rules_message_ticks, rules_message_value;
extern char rules_message_text[RULES_MESSAGE_SIZE];
extern int32_t rules_light_countdowns[RULES_LIGHT_COUNT];
extern int32_t rules_lock_list[RULES_LOCK_LIST_SIZE];
extern int32_t rules_lock_count;
extern int32_t rules_release_countdown;
extern BallRecord* rules_host_record;
extern int32_t rules_multipliers[RULES_MULTIPLIER_COUNT];
extern int32_t rules_current_multiplier;
extern int32_t rules_multiplier_message_ticks, rules_extraball_message_ticks;
extern int32_t rules_best_high_score, rules_best_score_flag;
extern int32_t rules_blink_counter, rules_blink_counter2;
extern float rules_right_speed_seen, rules_left_speed_seen;
extern int32_t rules_extraball_jingle;  // the play frame's extra-ball sound request

// Balls.
extern BallRecord sim_main_ball;
extern BallRecord sim_multiball_balls[SIM_MULTIBALL_COUNT];
extern BallRecord sim_pushed_body;

// Values of the frame drivers that the rules and the display read (the game sets them).
extern int32_t game_ball_lost_flag;
extern int32_t game_ball_end_countdown;
extern int32_t game_tilted;
extern int32_t game_bumper_delays[4];

// The multiball ball count as a safe loop bound: scripts may write any value into it.
int rules_balls_in_play();
// MULTI as a safe index into rules_multipliers.
int rules_multi_index();
