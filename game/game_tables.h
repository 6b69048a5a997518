// The game's calls into table loading: one table loaded for play at a time, every table's
// geometry built once at start-up, and everything released at exit.
#pragma once

// Loads table number n (1-based); false, with a diagnostic, when it cannot be played.
bool game_table_load(int n);
void game_table_unload();
// Every table's geometry and height mask (behind the loading screen).
void game_tables_build_all();
void game_tables_release_all();
void game_tables_free_part_meshes();
// The scene's render preset, from which every scene draw starts.
void game_tables_render_preset();
