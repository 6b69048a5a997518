// The rules resets' own: the game-over delay and the current player's two values saved and
// restored with the turn. The resets themselves are in the face.
#pragma once

#include <cstdint>

#include "sim/sim.h"

// Ticks before the game-over screen once no player has a ball left.
constexpr int32_t RULES_GAME_OVER_DELAY = 100;

// The current player's two values saved and restored with the turn (PlayerRecord bonus_level and
// spare); the display shows the bonus level.
extern int32_t rules_bonus_level, rules_spare;
