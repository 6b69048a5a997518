#include "sim/sim_frame.h"

int32_t sim_passage_states[SIM_RAMP_SLOTS];
int32_t sim_ramp_armed[SIM_RAMP_SLOTS];
float sim_ramp_position;
float sim_ramp_direction = 1.0f;
float sim_ramp_entry_x, sim_ramp_entry_y;
int32_t sim_ramp_exit_end;
int32_t sim_ramp_segment;
