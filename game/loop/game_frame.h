// The frame timing the four frame drivers share: a 64-bit performance-counter timer restarted at
// the points where a long pause must not count as a frame, the frame step in 17 ms units smoothed
// over frames, and the whole units of smoothed time that become rules ticks.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "platform/win32_types.h"

extern int64_t game_timer_frequency, game_timer_start;

// The longest time one frame hands the physics and the rules, in 17 ms steps: three, the frame of
// a display at 20 frames a second. Below that rate the game slows down instead of moving the
// balls further per sub-step, where a fast ball would jump over a thin wall of the collision map;
// a stall (a screenshot, a window moved or covered) counts as one such frame.
constexpr float GAME_MAX_FRAME_STEP = 3.0f;
extern float game_cycle_timer;  // menu and attract timer
extern float game_paused_time;  // paused time not yet counted in whole units

// How much game time one drawn frame covers: the smoothed frame step in 17 ms units, and the
// whole rules ticks the frame runs.
struct GameFrameTime {
  float step;
  int ticks;
};

// The next frame measures from now.
void game_restart_timer();
// Lowers the accumulator by whole units while it is above 1.0, so it enters the frame in (0, 1].
void game_carry_ticks();
// Reads the time since the previous frame (at most GAME_MAX_FRAME_STEP), smooths the step, adds
// it to the accumulator and hands it to the physics, the flippers and the ramps. Returns the step.
float game_measure_step();
// The same measurement for a paused game: the flippers and ramps get the step, but no rules time
// passes (the accumulator is left alone).
float game_measure_step_paused();
// The whole units of a copy of the accumulator: the number of rules ticks (or countdown steps)
// this frame runs. The accumulator itself is left for the next carry-over.
int game_whole_ticks();
// The time of a play, menu or attract frame: the tick carry-over, the step measured, and the
// whole ticks of the frame.
GameFrameTime game_time_frame();
// A paused frame passes no rules time, but what it shows still ends in its own time: the whole
// 17 ms units its steps have added up to, the rest kept for the next paused frame.
int game_paused_units(float step);
// Lowers a running countdown by `units` (rules ticks of this frame, or 1 for a frame that counts
// no game time), not below 0: counted in ticks, a delay lasts as long at every frame rate.
void game_count_down(int32_t& countdown, int units);
