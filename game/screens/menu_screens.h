// The menu screens, one frame each: drawn over the background of their state, reading
// game_key_state and changing the state, the settings or the game. The main menu, the new-game
// menu, the quit confirmation, the abort question over a paused game, the key help and the text
// page; the options and the key redefinition are in menu_options.h, the game-over screen in
// gameover_screen.h.
#pragma once

#include <cstdint>

#include "game/game.h"

extern int32_t menu_main_fresh;       // -1: the next main-menu frame selects the first item
extern int32_t menu_waiting_for_key;  // 1 while the key redefinition waits for a key

void menu_main();
void menu_new_game();
void menu_confirm_quit();
// The answers of the abort question.
constexpr int MENU_ABORT_UNDECIDED = 0;
constexpr int MENU_ABORT_YES = 1;
constexpr int MENU_ABORT_NO = 2;
// One frame of the abort question: its answer once chosen, MENU_ABORT_UNDECIDED until then.
int menu_confirm_abort_game();
void menu_key_help();
void menu_text_page();
