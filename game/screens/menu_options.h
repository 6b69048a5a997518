// The options screen (the full list from the main menu, or the in-game list over the paused
// table) and the key redefinition of the six play keys.
#pragma once

#include <cstdint>

// 1 once the options were shown; the first visit after start-up selects the first item.
extern int32_t menu_options_visited;

// One frame of the options: in_game 0 for the full list, 1 for the in-game list.
void menu_options(int in_game);
// Closing the options, full or in game and by any key, saves the settings, so that a crash later
// in the session keeps what the player chose there.
void menu_close_options();
// One frame of the key redefinition (from the full or the in-game options).
void menu_redefine_keys();
// Sound off frees every effect before the device; sound on loads the fixed sounds and songs.
void menu_switch_sound();
