// Flippers and the ball sub-step: the flipper update (integration, and rasterising into the
// collision map while a ball is near), one sub-step of a ball against the collision map and the
// height mask, its multiball twin, and the contact of two balls. Every division by a length is
// guarded, so coincident balls or a ball that does not move never produce NaN.
#pragma once

#include <cstdint>

#include "sim/sim.h"

// The count of flipper updates.
extern int32_t sim_substep_counter;

constexpr int SIM_SUBSTEPS = 20;

// The flippers at rest and not yet drawn, no table's flipper geometry or slope, and the usual
// physics values (the start-up state).
void sim_ball_reset();

// 1 when the flippers are due for rasterising near this ball (every third update), else 0.
int sim_ball_near_flipper(const BallRecord* ball);
// One flipper update with the near test made on the main ball.
void sim_update_flippers_main(const BallRecord* ball);
// One flipper update with a near flag gathered over several balls.
void sim_update_flippers_multiball(int near);
// One flipper update, then one sub-step of the ball; contacts go into COLLISIONBUMPER and
// COLLISIONFLIPPER.
void sim_step_ball(BallRecord* ball);
// One sub-step without the flipper update; contacts go into the ball's own record.
void sim_step_multiball_ball(BallRecord* ball);
// Contact of two balls closer than 26.
void sim_collide_balls(BallRecord* a, BallRecord* b);
// Contacts of balls[i] with each of balls[i + 1] to balls[count - 1], in that order.
void sim_collide_with_later_balls(BallRecord* balls, int i, int count);
