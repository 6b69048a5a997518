// Table loading as the game asks for it.
#include "game/loop/game_tables.h"

#include "game/loop/game_leave.h"
#include "game/title/intro_title.h"
#include "table/scene/table.h"

bool game_table_load(int n) { return table_load(n); }

void game_table_unload() { table_unload(); }

int game_table_change(int n, int current) {
  // The load checks the table's files before it unloads the table in play, so a refused table
  // leaves that table loaded and untouched.
  if (game_table_load(n)) {
    game_clear_ball_state();
    return n;
  }
  return table_loaded_row >= 0 ? table_loaded_row + 1 : current;
}

void game_tables_build_all() {
  game_tables_render_preset();
  table_load_all_geometry();
  // The ball must not catch in one-cell gaps between the builder's wall spans.
  for (int row = 0; row < table_count && row < TABLE_SLOT_COUNT; ++row)
    table_height_masks[row] = table_close_mask_gaps(table_height_masks[row]);
}

// The title goes with the tables: its pictures live in the texture manager they release.
void game_tables_release_all() {
  intro_free_title();
  table_release_all();
}

void game_tables_free_part_meshes() { table_free_part_meshes(); }

void game_tables_render_preset() { scene_set_render_preset(); }
