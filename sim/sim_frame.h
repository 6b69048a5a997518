// Ball frames and ramps: passage sensors, the 20 free sub-steps of a frame, ramp entry and ramp
// following of the main ball and of the multiball balls, and the pushed body.
#pragma once

#include <cstdint>

#include "sim/rules_state.h"

extern int32_t sim_passage_states[SIM_RAMP_SLOTS];
extern int32_t sim_ramp_armed[SIM_RAMP_SLOTS];
extern float sim_ramp_position;
extern float sim_ramp_direction;
extern float sim_ramp_entry_x, sim_ramp_entry_y;
extern int32_t sim_ramp_exit_end;
extern int32_t sim_ramp_segment;
