// The public face of the table simulation: the shared game state and the host tables the table
// scripts see, the playfield elements (config.dat) and the collision map, flippers and ball
// physics, ball frames and ramps, the rules tick, rules reset and ball end, the dot-matrix score
// display, the built-ins a table script calls, the simulation's own sine and cosine, and the
// imports the simulation is handed by the libraries above it. The built-in tables' shared
// vocabulary is the simulation's own.
#pragma once

#include "sim/dmd_display.h"
#include "sim/rules_builtins.h"
#include "sim/rules_host.h"
#include "sim/rules_reset.h"
#include "sim/rules_state.h"
#include "sim/rules_tick.h"
#include "sim/sim_ball.h"
#include "sim/sim_config.h"
#include "sim/sim_frame.h"
#include "sim/sim_imports.h"
#include "sim/sim_map.h"
#include "sim/sim_trig.h"

// Every global of the simulation back to its start value, as after start-up; it releases nothing.
void sim_reset_state();
