// Loading one table for play and unloading it. A load first checks every file the table needs
// (its layout, element file, collision mask, playfield layers and pictures) and refuses the table
// with one diagnostic naming it and the file when one is missing or damaged; only then does it
// unload the table in play and load the new one, so a refused table leaves the game where it was.
// The procedural parts are built on the first load and kept until table_free_part_meshes.
#pragma once

#include <cstdint>

#include "table/data/table_data.h"

constexpr int TABLE_LENS_TEXTURE_COUNT = 5;

// The loaded table's catalogue row, -1 when none is loaded.
extern int32_t table_loaded_row;
// The row unloaded last, loaded again when the load that was meant to replace it is refused.
extern int32_t table_previous_row;

extern uint8_t table_parts_built;                        // the procedural parts exist
extern int32_t table_zone_posts[4];                      // per bumper zone: the post standing in it
extern float table_segment_angles[TABLE_SEGMENT_COUNT];  // the gates' swing, 0 at load
extern int32_t scene_shadow_prepared;  // the projected shadow is made once per load

// Loads table n (1-based, catalogue row n - 1), replacing the table in play. False, with one
// diagnostic, when the table is refused; the table in play (or, after a table_unload, the one
// unloaded) is then in play again.
bool table_load(int n);
// Frees what table_load made for the table in play; nothing when none is loaded.
void table_unload();

// Why row's files would refuse the table, or true when they are all usable.
bool table_check_files(int row);

// Each zone rectangle of the element file takes the index of the last zone post strictly inside
// it; a zone without one keeps its entry.
void table_index_zones();

// The procedural parts of the first load, and their release at exit.
void table_build_part_meshes();
void table_free_part_meshes();

// At exit, after table_unload: the room, every table's geometry, masks and light maps, the layer
// buffers and every texture.
void table_release_all();

// What the simulation asks of the catalogue through its imports (the game fills them): the table
// number of a 1-based catalogue row (0 outside the catalogue) and the row's 16 path-flag words
// (null outside it).
int32_t table_sim_number(int row);
const int32_t* table_sim_path_flags(int row);
