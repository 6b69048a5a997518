/*
 * Holds the keyboard globals, which all start out as zero.
 */
#include "game/win_keyboard.h"

int32_t game_key_state[GAME_KEY_STATE_COUNT];
int32_t win_last_key = 0;
uint8_t win_last_key_printable = 0;
