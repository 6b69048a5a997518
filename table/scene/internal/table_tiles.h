// Every table's geometry, built once at start-up (and again when the options ask for it): the
// layout's mesh cut into 15 tiles of 256 x 256 playfield units, each with one render buffer per
// drawn face group, the drop targets, bumpers and rims, translucent ramps and the glow-source
// buffer over the whole table, with their effects, and the table's two playfield masks. A table
// whose layout is refused keeps no geometry and no masks, and cannot be loaded.
#pragma once

#include <cstdint>

#include "table/scene/table.h"

constexpr int TABLE_TILE_COLUMNS = 3;
constexpr int TABLE_TILE_ROWS = 5;
constexpr int TABLE_TILE_UNITS = 256;

// The six face groups with a buffer per tile, in the order of table_tile_buffers' sets.
constexpr int TABLE_TILE_SET_SURFACE = 0;     // group 0
constexpr int TABLE_TILE_SET_UNTEXTURED = 1;  // group 1
constexpr int TABLE_TILE_SET_FLOOR = 2;       // group 2
constexpr int TABLE_TILE_SET_RAMP = 3;        // group 5, only with the ramp layer
constexpr int TABLE_TILE_SET_CHROME = 4;      // group 666
constexpr int TABLE_TILE_SET_PEG = 5;         // group 667
extern const int table_tile_set_groups[6];

// Flags words of the buffers.
constexpr uint32_t TABLE_FLAGS_COLOURED = 3;     // colours, no texture
constexpr uint32_t TABLE_FLAGS_TEXTURED = 7;     // colours and face texture coordinates
constexpr uint32_t TABLE_FLAGS_REFLECTING = 13;  // normals and texture coordinates (effects)
constexpr uint32_t TABLE_FLAGS_GLOW = 0x87;      // colours and vertex texture coordinates

// Path of each row's element file, "data/tables/<folder>/gfx/config.dat" (the layout's is in the
// face).
extern char table_config_paths[TABLE_SLOT_COUNT][TABLE_NAME_SIZE];

// Each row's wall mask (576 x 1050), null while the row has no geometry.
extern uint8_t* table_geometry_masks[TABLE_SLOT_COUNT];

extern int32_t table_geometry_built;  // 1 once every row has been built

// Tile k of row i (k = 5 x column + row) is table_object_meshes[20 i + k].
inline int table_tile_index(int row, int tile) { return 20 * row + tile; }

// Builds one row from its layout; false (the row then has no geometry) when the layout is refused.
bool table_build_tiles(int row, const char* layout_path);

// Destroys a buffer and returns its record to the freshly initialised state, so that it is made
// again on whatever device is current then.
void table_release_buffer(RenderBuffer& buffer);

// Frees one row's tile meshes, buffers and effects (harmless for a row never built).
void table_free_tiles(int row);
// Frees every row's geometry and masks and the mask kept for the simulation.
void table_free_all_geometry();
// Frees the height mask a rebuild kept alive for the simulation (called by table_load once the
// simulation reads its new one).
void table_free_retired_masks();
