// What the table scene needs of the game above it, handed in by the game when it starts (the
// table library never links upward). Tests install their own.
#pragma once

#include <cstdint>

struct TableImports {
  // The GLOW setting: the lamps keep their glow map only while it is not 0.
  int32_t (*glow_setting)();
  // The 0-based catalogue row chosen on the new-game screen (whose sounds a game start loads).
  int32_t (*table_choice)();
  // Clears the rules' light, target and lock-light arrays after each script is linked (the game
  // hands in the simulation's clearing); null does nothing.
  void (*clear_rule_arrays)();
  // One diagnostic line (a refused table, layout or mesh file), without its line end; null drops
  // it.
  void (*print)(const char* line);
  // The TEXTURING setting: the glass is drawn only while it is 1.
  int32_t (*texturing_setting)();
  // The DETAILS setting: the geometry builder samples finer while it is not 0.
  int32_t (*details_setting)();
  // The best high score of a table number (its high-score list's first entry), fetched when the
  // table is loaded; null reads 0.
  int32_t (*best_score)(int number);
  // Told the path of every table picture decoded (a watcher for tests); null tells nobody.
  void (*picture_decoded)(const char* path);
};

// Defaults: glow off, row 0 chosen, no rule-array clearing, diagnostics to the platform's sink,
// texturing off, details on, no high scores, no picture watcher.
extern TableImports table_imports;
void table_reset_imports();

int32_t table_glow_setting();
int32_t table_choice();
int32_t table_texturing_setting();
int32_t table_details_setting();
int32_t table_best_score(int number);
// Formats one diagnostic line and hands it to table_imports.print.
void table_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
