// The play frame: one call advances a game by one displayed frame. It reads the camera keys,
// steps the simulation (game_step: the flipper, nudge and plunger keys, the physics, the sounds of
// the game's events and the rules' jingle flags, kicks, drains, locks and multiball, the end of a
// ball and the match draw, the rules ticks, the serve and launch), and draws the scene through the
// passes of game_passes.
#pragma once

#include <cstdint>

#include "game/game.h"

struct BallRecord;
struct SoundEffect;

extern int32_t game_flip_sound_delay;         // ticks before a flipper press may sound again
extern int32_t game_tilt_counter;             // nudge load, falling by 1 a rules tick
constexpr int32_t GAME_TILT_THRESHOLD = 600;  // the nudge load above which the table tilts
extern int32_t game_nudge_delay;              // rules ticks before the next nudge is accepted
// Rubber kicks in rules ticks: first and second flipper-element rectangle, kick points A and B.
extern int32_t game_kick_delays[4];
// The match draw's wheel, and the number the score gives the player: one of the wheel's.
constexpr int32_t GAME_MATCH_WHEEL_SIZE = 4;
extern const int32_t game_match_wheel[GAME_MATCH_WHEEL_SIZE];
extern int32_t game_match_number;
extern int32_t game_match_index, game_match_ticks, game_match_running;
extern int32_t game_match_steps;  // wheel steps left in the draw; -1 while none runs
extern int32_t game_match_blink;

// The table inclination (0.2 .. CFG_INCLINATION_LIMIT) and the camera's keys.
extern float game_inclination;
extern float game_camera_distance;
extern int32_t game_camera_follow, game_camera_view;
extern int32_t game_show_key_panel, game_menu_delay;

// Kick-point and rectangle indices of game_kick_delays.
enum GameKick {
  GAME_KICK_RECT1 = 0,
  GAME_KICK_RECT2 = 1,
  GAME_KICK_POINT_A = 2,
  GAME_KICK_POINT_B = 3
};

// `table` is the 1-based number of the loaded table.
void game_run_frame_play(int table);
// The play frame's view, before its step: the inclination keys (by the frame `step`), the camera
// keys, the camera's move back to the ball when the game asked for one, and the camera placed.
void game_play_view(float step);

// The frame's steps, each for the table loaded (also used by the other frame drivers and tests).
void game_read_flippers();
// F1 to F4: the key panel and the three camera choices.
void game_read_camera_keys();
void game_play_jingles(int table);

// Plays an effect once; without a sound device the effects are absent and nothing sounds.
void game_play_effect(SoundEffect* effect);
// Where the frame's effects go (the sound library; tests record them).
extern void (*game_effect_player)(SoundEffect* effect, int loop);
extern void (*game_effect_stopper)(SoundEffect* effect);
// A ball is drained past the flippers, left of the launch lane.
bool game_ball_drained(const BallRecord& ball);
