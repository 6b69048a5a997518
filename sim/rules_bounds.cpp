// Counts that table scripts write, as safe bounds: the multiball ball count as a loop bound over
// the ball records and MULTI as an index into the multipliers; scripts may write any value into
// either.
#include "sim/internal/rules_state.h"

int rules_balls_in_play() {
  if (rules_nbredebillesenjeu < 0) return 0;
  return rules_nbredebillesenjeu > SIM_MULTIBALL_COUNT ? SIM_MULTIBALL_COUNT
                                                       : rules_nbredebillesenjeu;
}

int rules_multi_index() {
  if (rules_multi < 0) return 0;
  return rules_multi >= RULES_MULTIPLIER_COUNT ? RULES_MULTIPLIER_COUNT - 1 : rules_multi;
}
