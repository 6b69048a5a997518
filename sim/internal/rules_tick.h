// The rules tick's own: the built-in tables' hit tests and the clearing of their private
// counters. The tick itself is in the face.
#pragma once

#include <cstdint>

#include "sim/sim.h"

// The built-in tables' hit tests at the ball's integer position: 1 when target i is knocked down
// (or light i lit) by this call. Numbers outside the arrays give 0.
int32_t rules_hit_target(int32_t i, int32_t x, int32_t y);
int32_t rules_hit_light(int32_t i, int32_t x, int32_t y);

// Clears the private counters of the built-in tables (their lamp blinks, ladders, modes and
// windows), as every game reset and ball end does; table 2's lock-3 kicker is armed again.
void rules_reset_builtin_counters();
