// The rules tick: every 17 ms of game time the blink phases advance, the table's rules run (the
// built-in rules of tables 1 to 3, or a scripted table's LOOP once per ball in play, with the
// multiball start and release around it), and part of INCSCORE rolls into the score.
#pragma once

#include <cstdint>

// One tick of the table in catalogue row `row` (1-based).
void rules_run_tick(int row);

// The built-in tables' hit tests at the ball's integer position: 1 when target i is knocked down
// (or light i lit) by this call. Numbers outside the arrays give 0.
int32_t rules_hit_target(int32_t i, int32_t x, int32_t y);
int32_t rules_hit_light(int32_t i, int32_t x, int32_t y);

// Clears the private counters of the built-in tables (their lamp blinks, ladders, modes and
// windows), as every game reset and ball end does; table 2's lock-3 kicker is armed again.
void rules_reset_builtin_counters();
