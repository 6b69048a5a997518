// Every mutable global of the simulation, with its start value, and sim_reset_state, which puts
// each back to it, with the resets of a few groups of them that the physics tests use. The records
// private to the built-in tables' rules and the imports table stay in their own files (in the same
// section, and written when the program is loaded).
#include "platform/library_state.h"
#include "sim/internal/dmd_display.h"
#include "sim/internal/rules_reset.h"
#include "sim/internal/rules_state.h"
#include "sim/internal/rules_tables.h"
#include "sim/internal/sim_ball.h"
#include "sim/internal/sim_config.h"
#include "sim/internal/sim_flipper.h"
#include "sim/internal/sim_frame.h"
#include "sim/internal/sim_map.h"
#include "sim/sim.h"
#include "sim/sim_imports.h"

// ---- The score display and its font (dmd_display.h) ---------------------------------------------
VELLORAN_STATE(sim) uint8_t dmd_buffer[DMD_BUFFER_BYTES];
VELLORAN_STATE(sim) uint8_t dmd_font_pixels[DMD_FONT_BYTES];
VELLORAN_STATE(sim) DmdGlyph dmd_glyphs[DMD_GLYPH_COUNT];

// ---- The current player's saved values (rules_reset.h) ------------------------------------------
VELLORAN_STATE(sim) int32_t rules_bonus_level, rules_spare;

// ---- The rules state and host table, the balls and the ball end (rules_state.h) -----------------
VELLORAN_STATE(sim) int32_t rules_var1, rules_var2, rules_var3;
VELLORAN_STATE(sim) int32_t rules_numero;
VELLORAN_STATE(sim) int32_t rules_bille_lancee;
VELLORAN_STATE(sim) int32_t rules_bitonio;
VELLORAN_STATE(sim) int32_t rules_multi;
VELLORAN_STATE(sim) int32_t rules_lights[RULES_LIGHT_COUNT];
VELLORAN_STATE(sim) int32_t rules_cibles[RULES_TARGET_STORAGE];
VELLORAN_STATE(sim) int32_t rules_lightlocks[RULES_LIGHT_COUNT];
VELLORAN_STATE(sim) int32_t rules_rampe;
VELLORAN_STATE(sim) int32_t rules_balle_bloquee;
VELLORAN_STATE(sim) int32_t rules_attente_balle_bloquee;
VELLORAN_STATE(sim) int32_t rules_extraball;
VELLORAN_STATE(sim) int32_t rules_jingle1, rules_jingle2, rules_jinglespecial;
VELLORAN_STATE(sim) int32_t rules_jingleflip, rules_jinglecave;
VELLORAN_STATE(sim) int32_t rules_bestscore;
VELLORAN_STATE(sim) float rules_frames;
VELLORAN_STATE(sim) int32_t rules_translation;
VELLORAN_STATE(sim) int32_t rules_lancer_balle = RULES_LAUNCH_SERVE;
VELLORAN_STATE(sim) int32_t rules_inctranslation;
VELLORAN_STATE(sim) float rules_vitesse;
VELLORAN_STATE(sim) int32_t rules_collisionbumper;
VELLORAN_STATE(sim) int32_t rules_collisionflipper;
VELLORAN_STATE(sim) int32_t rules_valeur_bonus;
VELLORAN_STATE(sim) int32_t rules_ibonus;
VELLORAN_STATE(sim) int32_t rules_flipperdroit, rules_flippergauche;
VELLORAN_STATE(sim) float rules_tx, rules_ty;
VELLORAN_STATE(sim) int32_t rules_attente_cibles[RULES_TARGET_COUNT];
VELLORAN_STATE(sim) int32_t rules_incscore;
VELLORAN_STATE(sim) int32_t rules_shootagain;
VELLORAN_STATE(sim) int32_t rules_la_balle_suit_trajec = -1;
VELLORAN_STATE(sim) int32_t rules_cligno, rules_cligno2;
VELLORAN_STATE(sim) int32_t rules_nbredebillescapturees;
VELLORAN_STATE(sim) int32_t rules_nbredebillesenjeu;
VELLORAN_STATE(sim) int32_t rules_lancer_multibilles;
VELLORAN_STATE(sim) int32_t rules_set_multibilles;

VELLORAN_STATE(sim) int32_t rules_score;
VELLORAN_STATE(sim) int32_t rules_balls_used = 1;
VELLORAN_STATE(sim) int32_t rules_current_player;
VELLORAN_STATE(sim) int32_t rules_player_count = 1;
VELLORAN_STATE(sim) PlayerRecord rules_players[RULES_PLAYER_COUNT];
VELLORAN_STATE(sim) int32_t rules_game_over_delay;
VELLORAN_STATE(sim) int32_t rules_ball_hold;
VELLORAN_STATE(sim) float rules_ball_hold_x, rules_ball_hold_y;
VELLORAN_STATE(sim) int32_t rules_message_ticks, rules_message_value;
VELLORAN_STATE(sim) char rules_message_text[RULES_MESSAGE_SIZE];
VELLORAN_STATE(sim) int32_t rules_light_countdowns[RULES_LIGHT_COUNT];
VELLORAN_STATE(sim) int32_t rules_lock_list[RULES_LOCK_LIST_SIZE];
VELLORAN_STATE(sim) int32_t rules_lock_count;
VELLORAN_STATE(sim) int32_t rules_release_countdown;
VELLORAN_STATE(sim) BallRecord* rules_host_record;
VELLORAN_STATE(sim) int32_t rules_multipliers[RULES_MULTIPLIER_COUNT] = {1, 1, 1, 1, 1, 1};
VELLORAN_STATE(sim) int32_t rules_current_multiplier = 1;
VELLORAN_STATE(sim) int32_t rules_multiplier_message_ticks, rules_extraball_message_ticks;
VELLORAN_STATE(sim) int32_t rules_best_high_score, rules_best_score_flag;
VELLORAN_STATE(sim) int32_t rules_blink_counter, rules_blink_counter2;
VELLORAN_STATE(sim) float rules_right_speed_seen, rules_left_speed_seen;
VELLORAN_STATE(sim) int32_t rules_extraball_jingle;
VELLORAN_STATE(sim) int32_t rules_ball_released;
VELLORAN_STATE(sim) RulesBallEvents rules_main_events;
VELLORAN_STATE(sim) RulesBallEvents rules_ball_events[SIM_MULTIBALL_COUNT];

VELLORAN_STATE(sim) BallRecord sim_main_ball;
VELLORAN_STATE(sim) BallRecord sim_multiball_balls[SIM_MULTIBALL_COUNT];
VELLORAN_STATE(sim) BallRecord sim_pushed_body;

// The frame drivers' values that the rules, the display and the table scene read: held here, as
// the game lies above all three.
VELLORAN_STATE(sim) int32_t game_ball_lost_flag;
VELLORAN_STATE(sim) int32_t game_ball_end_countdown;
VELLORAN_STATE(sim) int32_t game_tilted;
VELLORAN_STATE(sim) int32_t game_bumper_delays[4];

// ---- The flippers (sim_flipper.h) ---------------------------------------------------------------
VELLORAN_STATE(sim) float sim_flipper_left_position = 0.0f, sim_flipper_right_position = 0.0f;
VELLORAN_STATE(sim) float sim_flipper_left_speed = 0.0f, sim_flipper_right_speed = 0.0f;
// Not yet drawn into the map.
VELLORAN_STATE(sim) float sim_flipper_left_drawn = -1.0f, sim_flipper_right_drawn = -1.0f;
VELLORAN_STATE(sim) int32_t sim_substep_counter = 0;
VELLORAN_STATE(sim) float sim_flipper_step = 1.0f;
// The flipper geometry is the loaded table's; before any table there is none.
VELLORAN_STATE(sim) float sim_flipper_length = 0.0f, sim_flipper_width = 0.0f;
VELLORAN_STATE(sim) float sim_flipper_c_length = 0.0f, sim_flipper_c_width = 0.0f;
VELLORAN_STATE(sim) float sim_flipper_power = 0.0f;
VELLORAN_STATE(sim) float sim_flipper_a_rest_angle = 0.0f, sim_flipper_a_swing_angle = 0.0f;
VELLORAN_STATE(sim) float sim_flipper_b_rest_angle = 0.0f, sim_flipper_b_swing_angle = 0.0f;
VELLORAN_STATE(sim) float sim_flipper_c_rest_angle = 0.0f, sim_flipper_c_swing_angle = 0.0f;
VELLORAN_STATE(sim) int32_t sim_flipper3_side = SIM_SIDE_NONE, sim_flipper4_side = SIM_SIDE_NONE;

// ---- Ball physics (sim_ball.h) ------------------------------------------------------------------
VELLORAN_STATE(sim) float sim_speed_factor = 1.0f, sim_speed_multiplier = 1.0f;
// The slope is the loaded table's; before any table there is none.
VELLORAN_STATE(sim) float sim_ball_radius = 14.0f;
VELLORAN_STATE(sim) float sim_wall_bounce = 0.25f, sim_flipper_bounce = 0.3f;
VELLORAN_STATE(sim) float sim_bumper_kick = 5.0f;
VELLORAN_STATE(sim) float sim_param_ball_radius = 14.0f, sim_param_friction = 0.000002f;
VELLORAN_STATE(sim) float sim_slope_gravity = 0.0f;

// ---- Playfield elements and guide paths of config.dat (sim_config.h) ----------------------------
VELLORAN_STATE(sim) PlayfieldElement sim_flipper_records[4];
VELLORAN_STATE(sim) PlayfieldElement sim_zone_records[4];
VELLORAN_STATE(sim) PlayfieldElement sim_lock3, sim_lock1, sim_lock2;
VELLORAN_STATE(sim) PlayfieldElement sim_light_records[RULES_LIGHT_COUNT];
VELLORAN_STATE(sim) PlayfieldElement sim_target_records[RULES_TARGET_COUNT];
VELLORAN_STATE(sim) int32_t sim_path_counts[SIM_PATH_COUNT];
VELLORAN_STATE(sim) PathSegment sim_paths[SIM_PATH_COUNT][SIM_PATH_MAX_SEGMENTS];
VELLORAN_STATE(sim) float sim_ramp_lengths[SIM_PATH_COUNT];
VELLORAN_STATE(sim) int32_t sim_ramp_count;
VELLORAN_STATE(sim) int32_t sim_path_flags[SIM_PATH_COUNT];
VELLORAN_STATE(sim) int32_t sim_steep_ramp;
VELLORAN_STATE(sim) float sim_gravity = 9.81f;

// ---- The main ball's ramp state (sim_frame.h) ---------------------------------------------------
VELLORAN_STATE(sim) int32_t sim_passage_states[SIM_RAMP_SLOTS];
VELLORAN_STATE(sim) int32_t sim_ramp_armed[SIM_RAMP_SLOTS];
VELLORAN_STATE(sim) float sim_ramp_position = 0.0f;
VELLORAN_STATE(sim) float sim_ramp_direction = 1.0f;
VELLORAN_STATE(sim) float sim_ramp_entry_x = 0.0f, sim_ramp_entry_y = 0.0f;
VELLORAN_STATE(sim) int32_t sim_ramp_exit_end = 0;
VELLORAN_STATE(sim) int32_t sim_ramp_segment = 0;
VELLORAN_STATE(sim) float sim_ramp_step = 1.0f;

// ---- The collision map, the probe directions and the playfield edges (sim_map.h) ----------------
VELLORAN_STATE(sim) uint8_t* sim_collision_map;
VELLORAN_STATE(sim) uint8_t* sim_base_map;
VELLORAN_STATE(sim) const uint8_t* sim_height_map;
VELLORAN_STATE(sim) float sim_probe_sin[SIM_PROBE_COUNT];
VELLORAN_STATE(sim) float sim_probe_cos[SIM_PROBE_COUNT];
VELLORAN_STATE(sim) int32_t sim_edge_left[SIM_MAP_HEIGHT];
VELLORAN_STATE(sim) int32_t sim_edge_right[SIM_MAP_HEIGHT];
VELLORAN_STATE(sim) int32_t sim_span_top = SIM_MAP_HEIGHT, sim_span_bottom = -SIM_MAP_HEIGHT;

// ---- State private to one file (declared where it is used) --------------------------------------
VELLORAN_STATE(sim) int32_t multiball_segment;        // sim_frame.cpp
VELLORAN_STATE(sim) uint32_t rules_random_state = 1;  // rules_builtins.cpp
// config_problem's message and sim_build_ramp_path's resampled points (sim_config.cpp).
VELLORAN_STATE(sim) char config_problem_reason[96];
VELLORAN_STATE(sim) float sim_resample_x[SIM_PATH_MAX_SEGMENTS];
VELLORAN_STATE(sim) float sim_resample_y[SIM_PATH_MAX_SEGMENTS];

VELLORAN_STATE_START(sim);

// The simulation holds nothing on the heap: the maps are the game's, and the tests' own.
void sim_reset_state() { sim_state_start.restore_all(); }

void sim_reset_imports() { sim_state_start.restore(sim_imports); }

// ---- What the physics tests put back between the steps of one test ------------------------------

void sim_flipper_reset() {
  sim_state_start.restore(
      sim_flipper_left_position, sim_flipper_right_position, sim_flipper_left_speed,
      sim_flipper_right_speed, sim_flipper_left_drawn, sim_flipper_right_drawn, sim_substep_counter,
      sim_flipper_step, sim_flipper_length, sim_flipper_width, sim_flipper_c_length,
      sim_flipper_c_width, sim_flipper_power, sim_flipper_a_rest_angle, sim_flipper_a_swing_angle,
      sim_flipper_b_rest_angle, sim_flipper_b_swing_angle, sim_flipper_c_rest_angle,
      sim_flipper_c_swing_angle, sim_flipper3_side, sim_flipper4_side);
}

void sim_ball_reset() {
  sim_state_start.restore(sim_speed_factor, sim_speed_multiplier, sim_ball_radius, sim_wall_bounce,
                          sim_flipper_bounce, sim_bumper_kick, sim_param_ball_radius,
                          sim_param_friction, sim_slope_gravity);
}

void sim_config_reset() {
  sim_state_start.restore(sim_flipper_records, sim_zone_records, sim_lock3, sim_lock1, sim_lock2,
                          sim_light_records, sim_target_records, sim_path_counts, sim_paths,
                          sim_ramp_lengths, sim_ramp_count, sim_path_flags, sim_steep_ramp,
                          sim_gravity);
}

void sim_frame_reset() {
  sim_state_start.restore(sim_passage_states, sim_ramp_armed, sim_ramp_position, sim_ramp_direction,
                          sim_ramp_entry_x, sim_ramp_entry_y, sim_ramp_exit_end, sim_ramp_segment,
                          sim_ramp_step);
}
