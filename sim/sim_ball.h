// Flippers and the ball sub-step: the flipper update (integration, and rasterising into the
// collision map while a ball is near), one sub-step of a ball against the collision map and the
// height mask, its multiball twin, and the contact of two balls. Every division by a length is
// guarded, so coincident balls or a ball that does not move never produce NaN.
#pragma once

#include <cstdint>

#include "sim/rules_state.h"

// Flipper state: positions 0 to 2 (factor of the swing angle), speeds set by the flipper keys,
// positions last rasterised (-1: nothing drawn yet), and the count of flipper updates.
extern float sim_flipper_left_position, sim_flipper_right_position;
extern float sim_flipper_left_speed, sim_flipper_right_speed;
extern float sim_flipper_left_drawn, sim_flipper_right_drawn;
extern int32_t sim_substep_counter;

// Step factors written by the frame drivers.
extern float sim_flipper_step, sim_speed_factor;

// Flipper geometry copied from the table's catalogue entry by the table loader.
extern float sim_flipper_length, sim_flipper_width, sim_flipper_c_length, sim_flipper_c_width;
extern float sim_flipper_power;
extern float sim_flipper_a_rest_angle, sim_flipper_a_swing_angle;
extern float sim_flipper_b_rest_angle, sim_flipper_b_swing_angle;
extern float sim_flipper_c_rest_angle, sim_flipper_c_swing_angle;
extern int32_t sim_flipper3_side, sim_flipper4_side;  // 0 none, 1 left, 2 right

constexpr int32_t SIM_SIDE_NONE = 0;
constexpr int32_t SIM_SIDE_LEFT = 1;
constexpr int32_t SIM_SIDE_RIGHT = 2;
constexpr int SIM_SUBSTEPS = 20;

// Physics values (params.txt sets the first four, with these usual values; the table loader sets
// the slope).
extern float sim_ball_radius, sim_wall_bounce, sim_flipper_bounce, sim_bumper_kick;
extern float sim_slope_gravity;
// The ball radius and friction of params.txt: the game copies the radius into sim_ball_radius
// every frame; the ball step keeps its own friction constant.
extern float sim_param_ball_radius, sim_param_friction;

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
