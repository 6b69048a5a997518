// The table scene's fixed global meshes and render buffers. They exist for the whole run:
// constructed empty before the game starts (meshes in the order below, buffers as freshly
// initialised records), filled and emptied by the loaders, never destroyed at exit by a
// destructor: the shutdown functions release what they hold. An object that was never filled
// draws nothing and may be destroyed harmlessly.
#pragma once

#include "table/scene/table.h"

constexpr int TABLE_OBJECTS_PER_TABLE = 20;  // of which the 15 tiles use the first 15
constexpr int TABLE_TILE_COUNT = 15;
constexpr int TABLE_TILE_GROUP_SETS = 6;  // groups 0, 1, 2, 5, 666, 667 in that order
constexpr int TABLE_BUMPERS_PER_TABLE = 4;
constexpr int SCENE_TABLE_BOX_PIECES = 3;
constexpr int SCENE_DOME_BUFFER_COUNT = 2;

// Per-table geometry (catalogue row i), filled by the tile builder.
extern MeshObject table_object_meshes[TABLE_SLOT_COUNT * TABLE_OBJECTS_PER_TABLE];
extern RenderBuffer table_tile_buffers[TABLE_SLOT_COUNT][TABLE_TILE_GROUP_SETS]
                                      [TABLE_OBJECTS_PER_TABLE];
extern RenderBuffer table_ramp_buffers[TABLE_SLOT_COUNT];
extern RenderBuffer table_object_buffers[TABLE_SLOT_COUNT * TABLE_OBJECTS_PER_TABLE];
extern RenderBuffer table_bumper_buffers[TABLE_SLOT_COUNT * TABLE_BUMPERS_PER_TABLE];
extern RenderBuffer table_bumper_rim_buffers[TABLE_SLOT_COUNT * TABLE_BUMPERS_PER_TABLE];
extern RenderBuffer table_glow_buffers[TABLE_SLOT_COUNT];

// Procedural parts and the room's meshes (the ball, the square, the flippers with their holders,
// the prism, the rubber walls and the plunger are in the face).
extern MeshObject scene_dome_mesh;
extern MeshObject scene_base_box_mesh;
extern MeshObject scene_table_box_mesh;
extern MeshObject scene_table_box_pieces[SCENE_TABLE_BOX_PIECES];  // emptied after use
extern MeshObject scene_shadow_caster_mesh;
extern MeshObject scene_shadow_receiver_mesh;
extern MeshObject scene_room_shiny_mesh;

// The part buffers, filled on the first table load.
extern RenderBuffer scene_dome_buffers[SCENE_DOME_BUFFER_COUNT];
extern RenderBuffer scene_ball_buffer;
extern RenderBuffer scene_backbox_buffer;
extern RenderBuffer scene_table_box_piece_buffers[SCENE_TABLE_BOX_PIECES];
extern RenderBuffer scene_table_box_buffer;
