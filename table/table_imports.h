// What the table scene needs of the game above it, handed in by the game when it starts (the
// table library never links upward). Tests install their own.
#pragma once

#include <cstdint>

struct TableImports {
  // The GLOW setting: the lamps keep their glow map only while it is not 0.
  int32_t (*glow_setting)();
  // The 0-based catalogue row chosen on the new-game screen (whose sounds a game start loads).
  int32_t (*table_choice)();
};

// Defaults: glow off, row 0 chosen.
extern TableImports table_imports;
void table_reset_imports();

int32_t table_glow_setting();
int32_t table_choice();
