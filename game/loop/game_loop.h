// One iteration of the main loop: messages or the keyboard, audio keys, the table chosen for a
// new game, the background of the current screen, the screen itself, screenshots, the score
// display's upload, Present, and the rotation of tables behind the menus.
#pragma once

#include <cstdint>

#include "game/game.h"

// The four players' records as a game starts: first ball, no score, three balls, own names.
void game_reset_player_records();
// Each record named again with its own player's name (the language file's players 1 to 4).
void game_name_players();

// The state the main loop starts in: the main menu, with the first table chosen for a game.
void game_loop_enter_first_screen();
// The background and screen of the current state (step 7 to 9 of an iteration).
void game_loop_draw_screen();
// Loads the table after the one in play (after the last, table 1), passing over a table whose
// load is refused.
void game_rotate_table();
