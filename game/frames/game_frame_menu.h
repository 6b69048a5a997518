// The two frame drivers that draw a standing table behind screens that are not play: the paused
// frame keeps a game's picture under the in-game options and the abort question without letting
// any rules time pass, and the menu frame shows the loaded table with its ball held at the plunger
// under a camera that circles it.
#pragma once

// `table` is the 1-based number of the loaded table.
void game_run_frame_paused(int table);
void game_run_frame_menu(int table);

// The menu frame's orbit: the eye for the angle a (radians) of game_cycle_timer.
struct Vector3;
Vector3 game_menu_orbit_eye(float a);
