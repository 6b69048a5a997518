// The game's life after the window exists: start-up in a fixed order, asset loading, the main
// loop with its screen state machine (one iteration is one displayed frame), the shutdown in a
// fixed order, and the troubleshooting page when no graphics device can be made.
#pragma once

#include <cstdint>

extern int32_t game_loaded_table;  // 1-based number of the loaded table
extern int32_t game_quit;
extern int32_t game_abort_question;
extern int32_t game_reload_table;
extern int32_t game_table_choice;  // 0-based catalogue row chosen for the next game
extern int32_t game_options_open;
extern int32_t game_music_enabled;
extern float game_music_fade_step;
extern int32_t menu_cursor;
extern int32_t menu_game_over_phase;
extern int32_t game_attract_frame_count;
// Exit status of the program: non-zero when start-up failed (no device, no table).
extern int32_t game_exit_status;

void game_main();

// The parts of game_main, in their order (tests run them one by one).
// Start-up up to the device; false when the device could not be made (the troubleshooting page
// was written and handed to the desktop).
bool game_start_up();
// The logo intro from its set-up to its release.
void game_run_logo_intro();
// The start-up slides after the logo intro: every slide prepared and loaded, then the start-up
// pictures shown one after another.
void game_run_start_slides();
// Assets, the first table, the sounds and the timer: the main loop may start.
bool game_load_first_table();
void game_shut_down();

// Writes troubleshooting.html naming the adapter and hands it to the desktop's opener.
void game_write_troubleshooting_page(const char* path, const char* adapter);
// Opens the closing page named by data/txt/html.ini, from inside the html folder.
void game_open_closing_page();

// Start-up and shutdown steps are reported here when set (tests check their order).
extern void (*game_trace)(const char* step);
