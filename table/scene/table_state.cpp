// Every mutable global of the table scene, with its start value, and table_reset_state, which puts
// each back to it. The reset frees what the globals hold on the heap (meshes' arrays, lamp
// records, layers, masks, decoded pictures, the lens table); buffers, textures and sounds belong
// to the device and are released by table_unload and table_release_all, which run first: the
// reset only puts their records back.
#include <cstdlib>

#include "platform/library_state.h"
#include "table/scene/internal/lamp_layers.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/lamp_tiles.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_flippers.h"
#include "table/scene/internal/scene_glass.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_room.h"
#include "table/scene/internal/scene_shading.h"
#include "table/scene/internal/scene_textures.h"
#include "table/scene/internal/table_load.h"
#include "table/scene/internal/table_textures.h"
#include "table/scene/internal/table_tiles.h"
#include "table/scene/table.h"

// ---- The layer buffers (lamp_layers.h) ----------------------------------------------------------
VELLORAN_STATE(table) uint8_t* lamp_unlit_layer = nullptr;
VELLORAN_STATE(table) uint8_t* lamp_lit_layer = nullptr;
VELLORAN_STATE(table) uint8_t* lamp_ramp_layer = nullptr;
VELLORAN_STATE(table) uint8_t* lamp_playfield_pixels = nullptr;

// ---- The lamp records, the glow map and the span scan (table.h, lamp_records.h) -----------------
VELLORAN_STATE(table) LampRecord* lamp_lights[LAMP_LIGHT_COUNT];
VELLORAN_STATE(table) LampRecord* lamp_targets[LAMP_TARGET_COUNT];
VELLORAN_STATE(table) LampRecord* lamp_zones[LAMP_ZONE_COUNT];
// The loaded row's light maps, owned by the table data.
VELLORAN_STATE(table) uint8_t* lamp_glow_map = nullptr;
VELLORAN_STATE(table) uint8_t* lamp_lights_picture = nullptr;
VELLORAN_STATE(table) int32_t lamp_glow_dirty_top = LAMP_GLOW_SIZE;
VELLORAN_STATE(table) int32_t lamp_glow_dirty_bottom = 0;
VELLORAN_STATE(table) int32_t lamp_span_left[LAMP_SPAN_ROWS];
VELLORAN_STATE(table) int32_t lamp_span_right[LAMP_SPAN_ROWS];
VELLORAN_STATE(table) int32_t lamp_span_top = LAMP_SPAN_ROWS;
VELLORAN_STATE(table) int32_t lamp_span_bottom = 0;
VELLORAN_STATE(table) int32_t lamp_target_object_states[LAMP_TARGET_COUNT];
VELLORAN_STATE(table) int32_t lamp_target_object_count = 0;
VELLORAN_STATE(table) int32_t lamp_target_changed = 0;

// ---- The playfield tiles' scratch (lamp_tiles.h) ------------------------------------------------
VELLORAN_STATE(table) uint8_t lamp_rect_scratch[499 * 499 * 3];
VELLORAN_STATE(table) uint8_t lamp_tile_scratch[LAMP_TILE_SIZE * LAMP_TILE_SIZE * 3];

// ---- The play camera (table.h) ------------------------------------------------------------------
VELLORAN_STATE(table) SceneCameraInputs scene_camera_inputs = {0, 1, 600.0f, 0.2f, 0};
VELLORAN_STATE(table) Vector3 scene_camera_eye = {0.0f, 0.0f, 0.0f};
VELLORAN_STATE(table) Vector3 scene_camera_target = {0.0f, 0.0f, 0.0f};
VELLORAN_STATE(table) Matrix4x4 scene_view_matrix = MAT_IDENTITY;
VELLORAN_STATE(table) float scene_camera_transition = 0.0f;

// ---- What the frame drivers set for drawing (table.h, scene_draw.h) -----------------------------
VELLORAN_STATE(table) Matrix4x4 scene_flipper_matrix = MAT_IDENTITY;
VELLORAN_STATE(table) int32_t scene_flipper_texture_slot = 64;
VELLORAN_STATE(table) float scene_ball_height = 0.0f;
VELLORAN_STATE(table) void (*scene_buffer_draw_hook)(const RenderBuffer& buffer) = nullptr;

// ---- The flipper shadow (scene_flippers.h) ------------------------------------------------------
VELLORAN_STATE(table) float scene_flipper_shadow_alpha = 0.5f;
VELLORAN_STATE(table) MeshObject* scene_flipper_shadow_mesh = nullptr;

// ---- The glass and the display panel (scene_glass.h) --------------------------------------------
VELLORAN_STATE(table) RenderBuffer scene_panel_buffer;
VELLORAN_STATE(table) RenderBuffer scene_glass_buffer;
VELLORAN_STATE(table) int32_t scene_quads_built = 0;

// ---- The global meshes and buffers (table.h, scene_objects.h) -----------------------------------
// The buffers start as their records' member initialisers make them; the meshes need their
// identity placement matrices, which table_construct_meshes gives them at start-up.
VELLORAN_STATE(table) MeshObject table_object_meshes[TABLE_SLOT_COUNT * TABLE_OBJECTS_PER_TABLE];
VELLORAN_STATE(table)
RenderBuffer table_tile_buffers[TABLE_SLOT_COUNT][TABLE_TILE_GROUP_SETS][TABLE_OBJECTS_PER_TABLE];
VELLORAN_STATE(table) RenderBuffer table_ramp_buffers[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) RenderBuffer table_object_buffers[TABLE_SLOT_COUNT * TABLE_OBJECTS_PER_TABLE];
VELLORAN_STATE(table) RenderBuffer table_bumper_buffers[TABLE_SLOT_COUNT * TABLE_BUMPERS_PER_TABLE];
VELLORAN_STATE(table)
RenderBuffer table_bumper_rim_buffers[TABLE_SLOT_COUNT * TABLE_BUMPERS_PER_TABLE];
VELLORAN_STATE(table) RenderBuffer table_glow_buffers[TABLE_SLOT_COUNT];

VELLORAN_STATE(table) MeshObject scene_ball_mesh;
VELLORAN_STATE(table) MeshObject scene_square_mesh;
VELLORAN_STATE(table) MeshObject scene_dome_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper1_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper2_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper3_right_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper4_right_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper3_left_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper4_left_mesh;
VELLORAN_STATE(table) MeshObject scene_flipper_holders[SCENE_FLIPPER_MESH_COUNT];
VELLORAN_STATE(table) MeshObject scene_bitonio_mesh;
VELLORAN_STATE(table) MeshObject scene_rubber_meshes[SCENE_RUBBER_WALL_COUNT];
VELLORAN_STATE(table) MeshObject scene_stepped_cylinder_mesh;
VELLORAN_STATE(table) MeshObject scene_base_box_mesh;
VELLORAN_STATE(table) MeshObject scene_table_box_mesh;
VELLORAN_STATE(table) MeshObject scene_table_box_pieces[SCENE_TABLE_BOX_PIECES];
VELLORAN_STATE(table) MeshObject scene_shadow_caster_mesh;
VELLORAN_STATE(table) MeshObject scene_shadow_receiver_mesh;
VELLORAN_STATE(table) MeshObject scene_room_shiny_mesh;

VELLORAN_STATE(table) RenderBuffer scene_dome_buffers[SCENE_DOME_BUFFER_COUNT];
VELLORAN_STATE(table) RenderBuffer scene_ball_buffer;
VELLORAN_STATE(table) RenderBuffer scene_flipper_buffers[SCENE_FLIPPER_MESH_COUNT];
VELLORAN_STATE(table) RenderBuffer scene_backbox_buffer;
VELLORAN_STATE(table) RenderBuffer scene_table_box_piece_buffers[SCENE_TABLE_BOX_PIECES];
VELLORAN_STATE(table) RenderBuffer scene_table_box_buffer;

// ---- The room (scene_room.h) --------------------------------------------------------------------
VELLORAN_STATE(table) MeshObject* scene_room_mesh = nullptr;
VELLORAN_STATE(table) RenderBuffer* scene_room_buffer = nullptr;
VELLORAN_STATE(table) MeshObject* scene_room_proj_mesh = nullptr;

// ---- The light and the table's colour (scene_shading.h) -----------------------------------------
VELLORAN_STATE(table) float scene_table_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
VELLORAN_STATE(table) float scene_light_x = 0.0f;
VELLORAN_STATE(table) float scene_light_y = 0.0f;

// ---- The computed textures (table.h, scene_textures.h) ------------------------------------------
VELLORAN_STATE(table) uint8_t* scene_environment_pixels = nullptr;
VELLORAN_STATE(table) SceneLensCell* scene_lens_table = nullptr;

// ---- The table in play (table.h, table_load.h) --------------------------------------------------
VELLORAN_STATE(table) int32_t table_loaded_row = -1;
VELLORAN_STATE(table) int32_t table_previous_row = -1;
VELLORAN_STATE(table) uint8_t table_parts_built = 0;
VELLORAN_STATE(table) int32_t table_zone_posts[4];
VELLORAN_STATE(table) float table_segment_angles[TABLE_SEGMENT_COUNT];
VELLORAN_STATE(table) int32_t scene_shadow_prepared = 0;

// ---- The sound effects (table.h) ----------------------------------------------------------------
VELLORAN_STATE(table) SoundEffect* table_sound_loterie[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_cible[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_jinglerampe1[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_jinglerampe2[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_jingleperdu[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_jingleextraball[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_passagecave[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_passageflip[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) SoundEffect* table_sound_special[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) int32_t table_sounds_loaded = -1;

// ---- The table's pictures (table_textures.h) ----------------------------------------------------
VELLORAN_STATE(table) int32_t table_textures_loaded = -1;

// ---- Every table's geometry (table.h, table_tiles.h) --------------------------------------------
VELLORAN_STATE(table) char table_layout_paths[TABLE_SLOT_COUNT][TABLE_NAME_SIZE];
VELLORAN_STATE(table) char table_config_paths[TABLE_SLOT_COUNT][TABLE_NAME_SIZE];
VELLORAN_STATE(table) uint8_t* table_height_masks[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) uint8_t* table_geometry_masks[TABLE_SLOT_COUNT];
VELLORAN_STATE(table) int32_t table_geometry_built = 0;

// ---- State private to one file (declared where it is used) --------------------------------------
VELLORAN_STATE(table) ImageRecord table_checked_mask;        // table_load.cpp
VELLORAN_STATE(table) TablePictures table_checked_pictures;  // table_load.cpp
VELLORAN_STATE(table) ImageRecord table_checked_layers[3];   // table_load.cpp
VELLORAN_STATE(table) uint8_t* table_retired_height_mask;    // table_tiles.cpp
// table_textures.cpp
VELLORAN_STATE(table) uint8_t table_tile_buffer[TABLE_TILE_EDGE * TABLE_TILE_EDGE * 4];
VELLORAN_STATE(table) uint8_t scene_reflection_block[SCENE_LENS_CELLS * 3];  // scene_textures.cpp

namespace {

// Every global mesh record, in the order of the definitions above.
void table_for_each_mesh(void (*visit)(MeshObject& mesh)) {
  for (MeshObject& mesh : table_object_meshes) visit(mesh);
  MeshObject* singles[] = {
      &scene_ball_mesh,           &scene_square_mesh,        &scene_dome_mesh,
      &scene_flipper1_mesh,       &scene_flipper2_mesh,      &scene_flipper3_right_mesh,
      &scene_flipper4_right_mesh, &scene_flipper3_left_mesh, &scene_flipper4_left_mesh};
  for (MeshObject* mesh : singles) visit(*mesh);
  for (MeshObject& mesh : scene_flipper_holders) visit(mesh);
  visit(scene_bitonio_mesh);
  for (MeshObject& mesh : scene_rubber_meshes) visit(mesh);
  visit(scene_stepped_cylinder_mesh);
  visit(scene_base_box_mesh);
  visit(scene_table_box_mesh);
  for (MeshObject& mesh : scene_table_box_pieces) visit(mesh);
  visit(scene_shadow_caster_mesh);
  visit(scene_shadow_receiver_mesh);
  visit(scene_room_shiny_mesh);
}

// The meshes' identity placement matrices, before the start values are copied.
void table_construct_meshes() { table_for_each_mesh(mesh_construct); }

}  // namespace

VELLORAN_STATE_START(table, table_construct_meshes);

void table_reset_state() {
  lamp_free_layers();
  lamp_free_all();
  scene_free_flipper_shadow();
  table_for_each_mesh(mesh_destroy);
  scene_delete_mesh(scene_room_mesh);
  scene_delete_mesh(scene_room_proj_mesh);
  std::free(scene_environment_pixels);
  scene_free_lens_table();
  for (int row = 0; row < TABLE_SLOT_COUNT; ++row) {
    std::free(table_height_masks[row]);
    std::free(table_geometry_masks[row]);
  }
  table_free_retired_masks();
  std::free(table_checked_mask.pixels);
  table_free_pictures(table_checked_pictures);
  for (ImageRecord& layer : table_checked_layers) std::free(layer.pixels);
  table_state_start.restore_all();
}
