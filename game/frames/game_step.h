// One drawn frame of the game's simulation, apart from its drawing: the physics and the pushed
// body, drains, locks and the ball hold, kicks and nudges, the serve and the plunger, the gate
// swing, the rules ticks and every countdown. The play, attract and menu frames step their table
// with it before they draw it; the paused frame steps only what still ends while it is paused.
#pragma once

#include "game/loop/game_frame.h"

// The frame kinds the step knows, each with its differences: the play frame reads the player's
// keys and sounds what happens; the attract frame plays the table itself, silently, with an
// automatic launch and a table switch between balls; the menu frame keeps the ball at the serve
// point; the paused frame passes no rules time.
enum GameStepDriver { GAME_STEP_PLAY, GAME_STEP_ATTRACT, GAME_STEP_MENU, GAME_STEP_PAUSED };

// Steps the loaded table (1-based) through one drawn frame of `time`. Returns the table loaded
// afterwards: the attract step may switch to the next one at a serve.
int game_step(GameStepDriver driver, int table, const GameFrameTime& time);

// The step's countdowns, by `units` of 17 ms (the frame's rules ticks, or a paused frame's units).
// The kick and bumper-zone countdowns.
void game_run_tick_countdowns(int units);
// The display's shown line and the match result's blink.
void game_count_display_down(int units);
// The game-over delay, which stops at 1: the main loop hands over to the game-over screen there.
void game_count_game_over_down(int units);
// A ball hold: the ball sits at the hold position while the hold runs down and is let go along
// lock 1 when it ends.
void game_run_ball_hold(int units);
// Each gate the ball pushes swings open, and swings back shut by 10 degrees every 17 ms.
void game_swing_gates(float step);

// The main ball is the one in play and shown: no multiball, no game-over delay, not lost.
bool game_single_ball_shown();
