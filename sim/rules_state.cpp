// The rules state's bounded readers: the number of balls in play and the multiplier index, each
// held to its array's range whatever a script has written into the variable.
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
