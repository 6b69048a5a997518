// The rest of the game state that the physics, the built-in rules and the table scripts share:
// plain globals that live for the whole run. Scripts reach the script-visible ones by name
// through rules_host_table. What the game and the scene read and set is in the face.
#pragma once

#include <cstdint>

#include "sim/sim.h"

constexpr int RULES_MESSAGE_SIZE = 256;  // 255 characters and the terminator
constexpr int RULES_MULTIPLIER_COUNT = 6;

// Script-visible variables (rows of rules_host_table) that only the simulation touches.
extern int32_t rules_var1, rules_var2, rules_var3;
extern int32_t rules_numero;
extern int32_t rules_multi;
extern int32_t rules_bestscore;
extern int32_t rules_inctranslation;
extern int32_t rules_valeur_bonus;
extern int32_t rules_flipperdroit, rules_flippergauche;
extern int32_t rules_cligno2;

// Rules state that scripts do not see.
extern char rules_message_text[RULES_MESSAGE_SIZE];
extern int32_t rules_release_countdown;
extern BallRecord* rules_host_record;
extern int32_t rules_multipliers[RULES_MULTIPLIER_COUNT];
extern int32_t rules_current_multiplier;
extern int32_t rules_blink_counter, rules_blink_counter2;
extern float rules_right_speed_seen, rules_left_speed_seen;

// What a ball's physics reported in drawn frames whose events no rules tick has taken yet: the
// ramp passage (RAMPE's value) and the bumper and flipper contacts. The main ball's, and one per
// multiball record, moving with its record.
struct RulesBallEvents {
  int32_t rampe;
  int32_t bumper_hit;
  int32_t flipper_hit;
};
extern RulesBallEvents rules_main_events;
extern RulesBallEvents rules_ball_events[SIM_MULTIBALL_COUNT];

// A value of the frame drivers that the display reads.
extern int32_t game_ball_end_countdown;

// MULTI as a safe index into rules_multipliers.
int rules_multi_index();
