// The game's life after the window exists: start-up in a fixed order, asset loading, the main
// loop with its screen state machine (one iteration is one displayed frame), the shutdown in a
// fixed order, and the troubleshooting page when no graphics device can be made.
#pragma once

#include <cstdint>

#include "game/game.h"

extern int32_t game_quit;
extern int32_t game_abort_question;
extern int32_t game_reload_table;
extern int32_t game_options_open;
extern int32_t game_music_enabled;
extern float game_music_fade_step;
extern int32_t game_attract_frame_count;

// The parts of game_main between game_start_up and game_load_first_table, in their order (tests
// run them one by one).
// The logo intro from its set-up to its release.
void game_run_logo_intro();
// The start-up slides after the logo intro: every slide prepared and loaded, then the start-up
// pictures shown one after another.
void game_run_start_slides();

// The shutdown's release of the rules programs of the scripted tables the catalogue lists; a
// number without a program object has none to release.
void game_free_table_programs();

// What start-up made, released when no table can be played: the game then ends without its
// shutdown (no closing slide, and the high-score and settings files are not written again).
void game_release_unplayed_start();

// Writes troubleshooting.html naming the adapter and hands it to the desktop's opener.
void game_write_troubleshooting_page(const char* path, const char* adapter);
// Opens the closing page named by data/txt/html.ini, from inside the html folder.
void game_open_closing_page();

// Start-up and shutdown steps are reported here when set (tests check their order).
extern void (*game_trace)(const char* step);
