// Table loading as the game asks for it.
#include "game/game_tables.h"

#include <cstdio>

#include "table/table.h"

bool game_table_load(int n) {
  std::fprintf(stderr, "velloran: table %d cannot be loaded: table loading is not built yet\n", n);
  return false;
}

void game_table_unload() {}

void game_tables_build_all() {}

void game_tables_release_all() {}

void game_tables_free_part_meshes() {}

void game_tables_render_preset() {}
