// Ball frames and ramps: passage sensors, the 20 free sub-steps of a frame, ramp entry and ramp
// following of the main ball and of the multiball balls, and the pushed body. A ramp index that
// names no built ramp is refused (the ball is let go), and a zero-length segment never divides.
#pragma once

#include <cstdint>

#include "sim/rules_state.h"

// Per ramp, shared by all balls: 1 a ball passed the start sensor heading in, -1 the end sensor
// heading back, 0 none.
extern int32_t sim_passage_states[SIM_RAMP_SLOTS];
// The main ball's ramp state (a multiball ball keeps the same values in its record).
extern int32_t sim_ramp_armed[SIM_RAMP_SLOTS];
extern float sim_ramp_position;
extern float sim_ramp_direction;
extern float sim_ramp_entry_x, sim_ramp_entry_y;
extern int32_t sim_ramp_exit_end;  // 1 the ball last left a ramp at its start, -1 at its far end
extern int32_t sim_ramp_segment;
extern float sim_ramp_step;  // the frame step, written by the frame drivers

// No passage seen, no ramp armed, the main ball off every ramp, a frame step of 1.
void sim_frame_reset();

constexpr float SIM_RAMP_MOUTH = 35.1f;

// `row` is the table's 1-based catalogue row (it selects the ramps' catalogue words).
void sim_run_ball_frame(BallRecord* ball, int row);
void sim_run_multiball_frame(int row);
void sim_check_ramp_entry(BallRecord* ball, int row);
void sim_check_ramp_entry_multiball(BallRecord* ball, int row);
void sim_step_pushed_body(BallRecord* body, const BallRecord* ball);

// Whether ramp k can be followed: a built ramp with segments and a length.
bool sim_ramp_usable(int32_t k);
