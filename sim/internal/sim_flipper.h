// The flippers: the update that integrates their positions and, while a ball is near, rasterises
// them into the collision map, erasing each where it was last drawn; and what the ball's bounce
// asks of them, which flipper moves under a map code and the velocity of its surface.
#pragma once

#include <cstdint>

#include "sim/sim.h"

// The count of flipper updates.
extern int32_t sim_substep_counter;

// The flippers at rest and not yet drawn, the usual flipper step, and no table's flipper geometry
// (the start-up state).
void sim_flipper_reset();

// 1 when the flippers are due for rasterising near this ball (every third update), else 0.
int sim_ball_near_flipper(const BallRecord* ball);
// One flipper update with the near test made on the main ball.
void sim_update_flippers_main(const BallRecord* ball);
// One flipper update with a near flag gathered over several balls.
void sim_update_flippers_multiball(int near);

// The record index of the flipper drawn with this flipper code when the speed of its side is not
// 0, else -1.
int sim_moving_flipper_of_code(int code);
// Velocity (fx, fy) of the surface of flipper `index` under a ball at (bx, by) whose contact
// normal has y component ny: zero for index -1, or unless the flipper swings into the ball;
// larger further from the pivot, so the tip pushes hardest.
void sim_flipper_surface_velocity(int index, float bx, float by, float ny, float* fx, float* fy);
