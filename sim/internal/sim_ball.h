// The ball's sub-step: one sub-step of a ball against the collision map and the height mask, with
// the flipper update before it for the main ball and without it for a multiball ball, and the
// contact of two balls. Every division by a length is guarded, so coincident balls or a ball that
// does not move never produce NaN.
#pragma once

#include "sim/sim.h"

constexpr int SIM_SUBSTEPS = 20;

// Two free balls whose centres are closer than this touch (twice the reach of a ball's probes).
constexpr float SIM_BALL_CONTACT_DISTANCE = 26.0f;

// The usual physics values, a step factor and a multiplier of 1 and no table's slope (the start-up
// state).
void sim_ball_reset();

// One flipper update, then one sub-step of the ball; contacts go into COLLISIONBUMPER and
// COLLISIONFLIPPER.
void sim_step_ball(BallRecord* ball);
// One sub-step without the flipper update; contacts go into the ball's own record.
void sim_step_multiball_ball(BallRecord* ball);
// Contact of two balls closer than SIM_BALL_CONTACT_DISTANCE.
void sim_collide_balls(BallRecord* a, BallRecord* b);
// Contacts of balls[i] with each of balls[i + 1] to balls[count - 1], in that order.
void sim_collide_with_later_balls(BallRecord* balls, int i, int count);
