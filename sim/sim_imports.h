// What the simulation needs of the table and game subsystems, handed to it by its callers when
// they start or load a table (the simulation never links upward). Tests install their own.
#pragma once

#include <cstdint>

struct SimImports {
  // Table number of a 1-based catalogue row; 0 when the row is unknown.
  int32_t (*table_number)(int row);
  // The 16 catalogue path-flag words of a row, or null for none.
  const int32_t* (*path_flags)(int row);
  // Redraws the changed lamps and drop targets (called at every ball end).
  void (*lamp_update_frame)();
  // The language text of an entry (the display shows entries 19, 20, 24 and 25); null or an
  // unknown entry reads as an empty text.
  const char* (*language_text)(int entry);
  // One diagnostic line (a refused file, a missing picture), without its line end; null drops it.
  void (*print)(const char* line);
};

// Defaults: row n holds table n, no path flags, no lamp update, empty language texts, diagnostics
// to the platform's sink.
extern SimImports sim_imports;
void sim_reset_imports();

int32_t sim_table_number(int row);
// The catalogue word of path k for a row (0 without flags).
int32_t sim_catalogue_path_flag(int row, int k);
// The language text of an entry, never null.
const char* sim_language_text(int entry);
// Formats one diagnostic line and hands it to sim_imports.print.
void sim_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
