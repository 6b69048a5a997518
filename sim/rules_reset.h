// Putting the rules and the main ball into a known state: the reset of a table's rules (a scripted
// table's OPEN), a new game, the serve of a ball, and the end of a ball, which books it for the
// current player, passes the turn to the next player with balls left or arms the game-over delay.
#pragma once

#include <cstdint>

// Ticks before the game-over screen once no player has a ball left.
constexpr int32_t RULES_GAME_OVER_DELAY = 100;

// The current player's two values saved and restored with the turn (PlayerRecord bonus_level and
// spare); the display shows the bonus level.
extern int32_t rules_bonus_level, rules_spare;

// Each takes the table's 1-based catalogue row.
void rules_reset_game(int row);
void rules_restart_game(int row);
void rules_end_ball(int row);
// Puts the main ball at the start of the launch lane, waiting for the plunger.
void rules_reset_ball();
