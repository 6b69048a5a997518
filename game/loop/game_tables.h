// The game's calls into table loading: one table loaded for play at a time, every table's
// geometry built once at start-up, and everything released at exit.
#pragma once

#include "game/game.h"

// Puts table n in play in place of the table in play, and returns the number of the table in play
// afterwards: n, or when n is refused the table that stayed in play (`current` when none is). The
// main loop keeps this number for drawing, scoring and sound, so it never names a table whose load
// was refused. A table put in play serves a fresh ball.
int game_table_change(int n, int current);
// Every table's geometry and height mask (behind the loading screen).
void game_tables_build_all();
void game_tables_release_all();
void game_tables_free_part_meshes();
// The scene's render preset, from which every scene draw starts.
void game_tables_render_preset();
