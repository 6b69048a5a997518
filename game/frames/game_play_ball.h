// The play frame's ball steps, each for the loaded table (1-based): drained balls and locks, the
// rubber and bumper kicks, the nudges and tilt, the end of a ball with its match draw, and the
// serve with the plunger.
#pragma once

void game_drain_balls(int table);
void game_apply_kicks(int table);
// The table playing itself: the single ball's rubber kicks and lit bumper zones, without sound,
// random kick or bumper countdown test.
void game_apply_silent_kicks(int table);
void game_read_nudges();
// `ticks`: the rules ticks of this frame, which the match draw's wheel counts. True when it asked
// the rules to put the captured balls in play (SET_MULTIBILLES) instead of ending the ball.
bool game_end_ball(int table, int ticks = 1);
// After the rules ticks that followed that request: the ball ends after all when the rules did
// nothing about it (no multiball asked for, no ball served, the ball still lost, the captured
// count kept).
void game_end_unanswered_ball(int table, int ticks);
void game_serve_and_plunger(int table, float step);

// The shared ball steps of the frame drivers.
// The ball at the serve point, the start of the launch lane, and the ramp entry with it.
void game_put_ball_at_serve();
// Lock 1 lets its ball go: the ball leaves the lock heading along the lock's direction at `push`
// times that direction's length, and the lock waits two seconds before it holds another.
void game_release_lock1(float push);
