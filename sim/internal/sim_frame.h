// Ball frames and ramps: passage sensors, the 20 free sub-steps of a frame, ramp entry and ramp
// following of the main ball and of the multiball balls, and the pushed body. A ramp index that
// names no built ramp is refused (the ball is let go), and a zero-length segment never divides.
#pragma once

#include <cstdint>

#include "sim/sim.h"

// The rest of the main ball's ramp state.
extern int32_t sim_ramp_exit_end;  // 1 the ball last left a ramp at its start, -1 at its far end
extern int32_t sim_ramp_segment;

// No passage seen, no ramp armed, the main ball off every ramp, a frame step of 1.
void sim_frame_reset();

constexpr float SIM_RAMP_MOUTH = 35.1f;

void sim_check_ramp_entry_multiball(BallRecord* ball, int row);

// Whether ramp k can be followed: a built ramp with segments and a length.
bool sim_ramp_usable(int32_t k);
