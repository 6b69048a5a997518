// The attract-mode frame behind the main menu and its neighbours: the loaded table plays itself
// with an automatic launch and a simple flipper autopilot, a camera trails the ball, and after a
// while the next table is loaded at a serve. It plays no sound.
#pragma once

#include <cstdint>

extern int32_t game_autopilot_left, game_autopilot_right;  // 1 while that side is held

// `table` is the 1-based number of the loaded table; the result is the number loaded when the
// frame ends (the next one after a switch).
int game_run_frame_attract(int table);

// The autopilot's decision for the frame counter c: sets both sides and the flipper speeds.
void game_run_autopilot(int32_t c);
