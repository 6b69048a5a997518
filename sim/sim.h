// The public face of the table simulation: what the table scene, the game, the demo data, the
// benchmarks and the fuzzers call of it. The balls and players, the rules state the frame drivers
// read and set, the playfield elements (config.dat) and the collision map, the flippers and the
// physics values, ball frames and ramps, the rules tick and resets, and the score display. The
// host variables and the imports have faces of their own, included here; the rest is internal.
#pragma once

#include <cstdint>

#include "script/script.h"
#include "sim/rules_host.h"
#include "sim/sim_imports.h"

struct ImageRecord;

// ---- Balls and players --------------------------------------------------------------------------

constexpr int RULES_TARGET_COUNT = 64;
// The table loader clears 128 ints of the target states, so they are stored as 128.
constexpr int RULES_TARGET_STORAGE = 128;
constexpr int RULES_PLAYER_COUNT = 4;
constexpr int RULES_LOCK_LIST_SIZE = 16;
constexpr int SIM_RAMP_SLOTS = 16;
constexpr int SIM_MULTIBALL_COUNT = 16;

// The first five words are the script's BALLE fields.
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

extern BallRecord sim_main_ball;
extern BallRecord sim_multiball_balls[SIM_MULTIBALL_COUNT];
extern BallRecord sim_pushed_body;

// ---- Rules state the frame drivers, the scene and the display read and set ----------------------

// Script-visible (rows of rules_host_table).
extern int32_t rules_cibles[RULES_TARGET_STORAGE];
extern int32_t rules_attente_cibles[RULES_TARGET_COUNT];
extern int32_t rules_cligno;

// Not seen by scripts.
extern int32_t rules_score;
extern int32_t rules_balls_used;
extern int32_t rules_current_player;
extern int32_t rules_player_count;
extern PlayerRecord rules_players[RULES_PLAYER_COUNT];
extern int32_t rules_game_over_delay;
extern int32_t rules_ball_hold;
extern float rules_ball_hold_x, rules_ball_hold_y;
extern int32_t rules_message_ticks, rules_message_value;
extern int32_t rules_light_countdowns[RULES_LIGHT_COUNT];
extern int32_t rules_lock_list[RULES_LOCK_LIST_SIZE];
extern int32_t rules_lock_count;
extern int32_t rules_multiplier_message_ticks, rules_extraball_message_ticks;
extern int32_t rules_best_high_score, rules_best_score_flag;
extern int32_t rules_extraball_jingle;  // the play frame's extra-ball sound request
extern int32_t rules_ball_released;     // 1 after a lock released a ball until the physics runs

// Values of the frame drivers that the rules and the display read (the game sets them). The
// simulation holds them: the rules, the display and the table scene read or clear them, and all
// three lie below the game.
extern int32_t game_ball_lost_flag;
extern int32_t game_tilted;
extern int32_t game_bumper_delays[4];

// The multiball ball count as a safe loop bound: scripts may write any value into it.
int rules_balls_in_play();

// ---- Rules tick, resets and built-ins -----------------------------------------------------------

// One tick of the table in catalogue row `row` (1-based): every 17 ms of game time the blink
// phases advance, the table's rules run and part of INCSCORE rolls into the score.
void rules_run_tick(int row);

// The rules ticks of one drawn frame. What the frame's physics reported (a ramp passage, a bumper
// or flipper contact, of the main ball or of each multiball ball) is taken once the physics has
// run, and handed to the first rules tick that runs, in this frame or a later one: an event
// reaches the rules once however many ticks a frame runs, and is not lost in a frame that runs
// none.
void rules_take_frame_events();
void rules_run_frame_ticks(int row, int ticks);
// No event waits for a tick any more (a reset of the table, or a table standing still).
void rules_drop_frame_events();
// Takes multiball ball `index` out of play. The balls after it move down one record, those in
// play and those prepared at the locks that are still to be released, so that each release
// still takes its own ball.
void rules_remove_ball_in_play(int index);

// Each takes the table's 1-based catalogue row. The end of a ball books it for the current
// player, passes the turn to the next player with balls left or arms the game-over delay.
void rules_reset_game(int row);
void rules_restart_game(int row);
void rules_end_ball(int row);
// Puts the main ball at the start of the launch lane, waiting for the plunger.
void rules_reset_ball();

// The program's one pseudo-random source (non-negative values); tests seed it.
void rules_seed_random(uint32_t seed);
int32_t rules_random();

// Built-ins a table script calls, with their arguments in the callee's 12 parameter records.
int32_t TESTE_CIBLES(ScriptVariable* params);
int32_t MSG(ScriptVariable* params);

// ---- Playfield elements (config.dat) ------------------------------------------------------------

constexpr int SIM_PATH_COUNT = 16;
constexpr int SIM_PATH_MAX_SEGMENTS = 2048;

struct PlayfieldElement {
  int32_t x1, y1, x2, y2;
  int32_t x, y;
  int32_t unused[3];
  int32_t angle;
};

struct PathSegment {
  float x0, y0, x1, y1;
  float slope;
};

extern PlayfieldElement sim_flipper_records[4];
extern PlayfieldElement sim_zone_records[4];
extern PlayfieldElement sim_lock3, sim_lock1, sim_lock2;
extern PlayfieldElement sim_light_records[RULES_LIGHT_COUNT];
extern PlayfieldElement sim_target_records[RULES_TARGET_COUNT];
extern int32_t sim_path_counts[SIM_PATH_COUNT];
extern PathSegment sim_paths[SIM_PATH_COUNT][SIM_PATH_MAX_SEGMENTS];
extern int32_t sim_ramp_count;
extern float sim_gravity;

// No elements and no paths or ramps (as before the first load), and the usual gravity.
void sim_config_reset();

// Reads config.dat and builds the ramps of the table in catalogue row `row` (1-based). Returns
// false, with a diagnostic, when the file is missing, short or holds an impossible path count;
// whatever could not be read stays cleared.
bool sim_load_table_config(const char* path, int row);
// Why config.dat at path would not be read whole (missing, short, an impossible path count), or
// null when it would; nothing is loaded or printed.
const char* sim_table_config_problem(const char* path);

// ---- Collision map ------------------------------------------------------------------------------

constexpr int SIM_MAP_WIDTH = 576;
constexpr int SIM_MAP_HEIGHT = 1050;
constexpr int SIM_MAP_CELLS = SIM_MAP_WIDTH * SIM_MAP_HEIGHT;

enum SimMapCode : uint8_t {
  SIM_CODE_FREE = 0,
  SIM_CODE_WALL = 1,
  SIM_CODE_LEFT_FLIPPER = 2,
  SIM_CODE_RIGHT_FLIPPER = 3,
  SIM_CODE_BUMPER = 4,
  SIM_CODE_FLIPPER3 = 5,
  SIM_CODE_FLIPPER4 = 6,
  SIM_CODE_ONE_WAY_RIGHT = 10,  // passable while vx > 0.5
  SIM_CODE_ONE_WAY_LEFT = 11,   // passable while vx < -0.5
};

// Allocated by the game at start-up (tests may point them at their own maps).
extern uint8_t* sim_collision_map;
extern uint8_t* sim_base_map;
extern const uint8_t* sim_height_map;  // the current table's height mask

void sim_init_direction_tables();

// Builds the live map from the table's mask picture and the geometry mask (255 = wall; may be
// null). A wrong-size or colour picture is refused with a diagnostic: the map is then built from
// the geometry mask alone. Returns whether the picture was used.
bool sim_build_collision_map_from_image(const ImageRecord& picture, const uint8_t* geometry_mask,
                                        const char* name);

// The polygon scan converter for shapes drawn into the map as the game goes (every fill clamps
// its columns): edges are scanned into spans, then the spans filled with a code.
void sim_reset_spans();
void sim_scan_edge(int xa, int ya, int xb, int yb);
void sim_fill_spans(uint8_t* map, int code);
void sim_draw_octagon(int cx, int cy, float radius, int code);
// A lock's octagon in the map: drawn as wall while the lock holds a ball, so that no other ball
// rolls through it, and drawn free again when the ball leaves.
constexpr float RULES_LOCK_OCTAGON_RADIUS = 10.0f;

// ---- Flippers and physics values ----------------------------------------------------------------

// Flipper state: positions 0 to 2 (factor of the swing angle), speeds set by the flipper keys,
// positions last rasterised (-1: nothing drawn yet).
extern float sim_flipper_left_position, sim_flipper_right_position;
extern float sim_flipper_left_speed, sim_flipper_right_speed;
extern float sim_flipper_left_drawn, sim_flipper_right_drawn;

// Step factors written by the frame drivers.
extern float sim_flipper_step, sim_speed_factor;
extern float sim_speed_multiplier;  // the physics' step factor is the step times this (1.0)

// Flipper geometry copied from the table's catalogue entry by the table loader.
extern float sim_flipper_length, sim_flipper_width, sim_flipper_c_length, sim_flipper_c_width;
extern float sim_flipper_power;
extern float sim_flipper_a_rest_angle, sim_flipper_a_swing_angle;
extern float sim_flipper_b_rest_angle, sim_flipper_b_swing_angle;
extern float sim_flipper_c_rest_angle, sim_flipper_c_swing_angle;
extern int32_t sim_flipper3_side, sim_flipper4_side;  // 0 none, 1 left, 2 right

constexpr int32_t SIM_SIDE_NONE = 0;
constexpr int32_t SIM_SIDE_LEFT = 1;
constexpr int32_t SIM_SIDE_RIGHT = 2;

// Physics values (params.txt sets the first four, with these usual values; the table loader sets
// the slope).
extern float sim_ball_radius, sim_wall_bounce, sim_flipper_bounce, sim_bumper_kick;
extern float sim_slope_gravity;
// The ball radius and friction of params.txt: the game copies the radius into sim_ball_radius
// every frame; the ball step keeps its own friction constant (sim/sim_ball.cpp says why).
extern float sim_param_ball_radius, sim_param_friction;

// Sine of the simulation's own, the same bits on every compiler and machine.
double sim_sin(double x);

// ---- Ball frames and ramps ----------------------------------------------------------------------

// Per ramp, shared by all balls: 1 a ball passed the start sensor heading in, -1 the end sensor
// heading back, 0 none.
extern int32_t sim_passage_states[SIM_RAMP_SLOTS];
// The main ball's ramp state (a multiball ball keeps the same values in its record).
extern int32_t sim_ramp_armed[SIM_RAMP_SLOTS];
extern float sim_ramp_position;
extern float sim_ramp_direction;
extern float sim_ramp_entry_x, sim_ramp_entry_y;
extern float sim_ramp_step;  // the frame step, written by the frame drivers

// `row` is the table's 1-based catalogue row (it selects the ramps' catalogue words).
void sim_run_ball_frame(BallRecord* ball, int row);
void sim_run_multiball_frame(int row);
void sim_check_ramp_entry(BallRecord* ball, int row);
void sim_step_pushed_body(BallRecord* body, const BallRecord* ball);

// ---- Score display ------------------------------------------------------------------------------

// A 246 x 54 dot buffer, three bytes a dot, drawn each frame with the panel font.
constexpr int DMD_WIDTH = 246;
constexpr int DMD_HEIGHT = 54;
constexpr int DMD_DOT_BYTES = 3;
constexpr int DMD_BUFFER_BYTES = DMD_WIDTH * DMD_HEIGHT * DMD_DOT_BYTES;
constexpr int DMD_FONT_HEIGHT = 16;

extern uint8_t dmd_buffer[DMD_BUFFER_BYTES];

// Reads the panel font through the path resolver and finds its glyphs. A missing or short file is
// refused with a diagnostic and leaves an empty font (texts then draw nothing); false also when
// the strip holds fewer than 38 glyphs (those found are kept).
bool dmd_load_font();
bool dmd_load_font_file(const char* path);

// Draws a text from (column, row); returns the column after it.
int dmd_draw_text(const char* text, int column, int row);
// Width of a text in dots, the gap after its last glyph included.
int dmd_measure_text(const char* text);
// Clears the buffer and draws the main line of what is shown now: the bonus, a message or the
// score.
void dmd_compose_line();
// The shown line's countdown runs for `ticks` rules ticks: in each, the first line that applies
// (bonus, multiplier message, extra-ball message, message) loses one tick, the others wait.
void dmd_count_down(int ticks);

// Every global of the simulation back to its start value, as after start-up; it releases nothing.
void sim_reset_state();
