// Leaving a game. Every way out of a game in progress (the abort question's yes, the game over, a
// quit from the window) and every change of the table in play share these resets, so that the
// screens after it and the next game find nothing of it: no game-over countdown, no open
// question or options, no match draw, tilt or multiball of the ball that was in play.
#pragma once

// The ball in play's leftovers: a running match draw (its looping sound stopped) and its result's
// blink, the tilt and nudge load, the kick countdowns, multiball and captured balls, a camera
// move back to the ball, a ball hold, a ball save and the display's timed texts.
void game_clear_ball_state();
// A game left for good: the ball's leftovers, the abort question, the in-game options and the
// game-over countdown. The players' records and scores stay, for the game-over screen.
void game_leave_game();
