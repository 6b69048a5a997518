// Loading one table for play and unloading it. A load first checks every file the table needs
// (its layout, element file, collision mask, playfield layers and pictures) and refuses the table
// with one diagnostic naming it and the file when one is missing or damaged; only then does it
// unload the table in play and load the new one, so a refused table leaves the game where it was.
// The procedural parts are built on the first load and kept until table_free_part_meshes.
#pragma once

#include <cstdint>

#include "table/scene/table.h"

constexpr int TABLE_LENS_TEXTURE_COUNT = 5;

// The row unloaded last, loaded again when the load that was meant to replace it is refused.
extern int32_t table_previous_row;

extern uint8_t table_parts_built;      // the procedural parts exist
extern int32_t table_zone_posts[4];    // per bumper zone: the post standing in it
extern int32_t scene_shadow_prepared;  // the projected shadow is made once per load

// Why row's files would refuse the table, or true when they are all usable.
bool table_check_files(int row);

// Each zone rectangle of the element file takes the index of the last zone post strictly inside
// it; a zone without one keeps its entry.
void table_index_zones();

// The procedural parts of the first load (released by table_free_part_meshes).
void table_build_part_meshes();
