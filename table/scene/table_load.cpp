// Loading a table for play: the files checked first, then the table in play unloaded, then the
// elements, lamps, collision map, catalogue values, gates, rules, flippers, rubber walls, ball
// textures, best score and pictures, in that order (later steps read what earlier ones set).
#include "table/scene/internal/table_load.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/lib3d.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/numeric.h"
#include "sim/sim.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_layers.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/lamp_tiles.h"
#include "table/scene/internal/scene_flippers.h"
#include "table/scene/internal/scene_glass.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_parts.h"
#include "table/scene/internal/scene_room.h"
#include "table/scene/internal/scene_shading.h"
#include "table/scene/internal/scene_textures.h"
#include "table/scene/internal/table_textures.h"
#include "table/scene/internal/table_tiles.h"

// What the checks decoded, handed on to the load so that no picture is decoded twice: the
// collision mask for the collision map and the pictures for the textures (table_state.cpp).
extern ImageRecord table_checked_mask;
extern TablePictures table_checked_pictures;
// The playfield layers: the layer cache the lamps read, made from the picture where the check
// found no whole cache (null pixels where it did). Written only once every file passed, so a
// refused table leaves no cache behind.
extern ImageRecord table_checked_layers[3];

namespace {

constexpr int TABLE_PATH_SIZE = 1024;

const char* const TABLE_LAYERS[3] = {"eteint", "allume", "rampe"};

void table_free_checked() {
  std::free(table_checked_mask.pixels);
  table_checked_mask = {};
  table_free_pictures(table_checked_pictures);
  for (ImageRecord& layer : table_checked_layers) {
    std::free(layer.pixels);
    layer = {};
  }
}

// Writes the caches of the layers the check decoded (a layer whose cache cannot be written stays
// in memory for the lamps), and lets their pictures go.
void table_write_checked_layer_caches(int row) {
  for (int k = 0; k < 3; ++k) {
    ImageRecord& layer = table_checked_layers[k];
    if (layer.pixels) lamp_write_or_keep_layer(layer, TABLE_LAYERS[k], row);
    std::free(layer.pixels);
    layer = {};
  }
}

bool table_refuse(int row, const char* file, const char* reason) {
  table_print("table %d (%s) is refused: %s: %s", row + 1, table_names[row], file, reason);
  return false;
}

bool table_file_has_size(const char* path, long size) {
  FILE* file = plat_fopen(path, "rb");
  if (!file) return false;
  const bool fits = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == size;
  std::fclose(file);
  return fits;
}

// A layer is usable from a whole cache file, from the layer kept in memory where the cache could
// not be written, else from a picture the cache can be made from; that picture is kept in
// *picture for the cache.
const char* table_layer_problem(int row, const char* layer, char* picture_path,
                                ImageRecord* picture) {
  char cache[TABLE_PATH_SIZE];
  if (lamp_layer_cache_path(cache, sizeof cache, layer, row) &&
      table_file_has_size(cache, LAMP_LAYER_BYTES))
    return nullptr;
  if (lamp_kept_layer(layer, row)) return nullptr;
  table_decode_picture(picture, picture_path);
  if (!picture->pixels) return "the playfield picture is missing or cannot be read";
  if (picture->is_grey || picture->width != LAMP_LAYER_WIDTH ||
      picture->height != LAMP_LAYER_HEIGHT)
    return "the playfield picture is not 576 x 1050 in colour";
  return nullptr;
}

const char* table_mask_problem(const ImageRecord& mask) {
  if (!mask.pixels) return "the collision mask is missing or cannot be read";
  if (mask.width != SIM_MAP_WIDTH || mask.height != SIM_MAP_HEIGHT || !mask.is_grey)
    return "the collision mask is not a 576 x 1050 grey picture";
  return nullptr;
}

void table_clear_rule_arrays() {
  std::memset(rules_cibles, 0, sizeof rules_cibles);
  std::memset(rules_lights, 0, sizeof rules_lights);
  std::memset(rules_lightlocks, 0, sizeof rules_lightlocks);
}

void table_copy_record(const TableRecord& record) {
  table_translucent_ramps = record.translucent_ramps;
  sim_flipper3_side = record.flipper3_side;
  sim_flipper4_side = record.flipper4_side;
  sim_flipper_a_rest_angle = record.flipper_a_rest_angle;
  sim_flipper_a_swing_angle = record.flipper_a_swing_angle;
  sim_flipper_b_rest_angle = record.flipper_b_rest_angle;
  sim_flipper_b_swing_angle = record.flipper_b_swing_angle;
  sim_flipper_c_rest_angle = record.flipper_c_rest_angle;
  sim_flipper_c_swing_angle = record.flipper_c_swing_angle;
  sim_flipper_length = record.flipper_length;
  sim_flipper_width = record.flipper_width;
  sim_flipper_c_length = record.flipper_c_length;
  sim_flipper_c_width = record.flipper_c_width;
  sim_flipper_power = record.flipper_power;
  table_height_scale = table_height_factor = record.height_scale;
}

void table_place_at_flipper(MeshObject& mesh, int flipper) {
  const PlayfieldElement& e = sim_flipper_records[flipper];
  mesh.position = {float(e.x - TABLE_SCENE_X_OFFSET), float(e.y), 0.0f};
}

void table_place_flippers() {
  table_place_at_flipper(scene_flipper1_mesh, 0);
  table_place_at_flipper(scene_flipper2_mesh, 1);
  table_place_at_flipper(scene_flipper3_right_mesh, 2);
  table_place_at_flipper(scene_flipper3_left_mesh, 2);
  table_place_at_flipper(scene_flipper4_right_mesh, 3);
  table_place_at_flipper(scene_flipper4_left_mesh, 3);
}

void table_place_holders() {
  const int flipper_of_holder[SCENE_FLIPPER_MESH_COUNT] = {0, 1, 2, 2, 3, 3};
  for (int h = 0; h < SCENE_FLIPPER_MESH_COUNT; ++h)
    table_place_at_flipper(scene_flipper_holders[h], flipper_of_holder[h]);
}

void table_build_rubber_walls(const TableRecord& record) {
  scene_build_rubber_wall(1, scene_rubber_meshes[1], 3.0f);
  scene_build_rubber_wall(0, scene_rubber_meshes[0], 3.0f);
  if (record.rubber_wall_count == 4) {
    scene_build_rubber_wall(2, scene_rubber_meshes[2], 3.0f);
    scene_build_rubber_wall(3, scene_rubber_meshes[3], 3.0f);
  } else {
    scene_rubber_meshes[2].face_count = 0;
    scene_rubber_meshes[3].face_count = 0;
  }
}

void table_free_rubber_walls() {
  for (int k : {1, 0}) mesh_destroy(scene_rubber_meshes[k]);
  for (int k : {2, 3})
    if (scene_rubber_meshes[k].face_count > 0) mesh_destroy(scene_rubber_meshes[k]);
}

// Everything after the checks; nothing here can refuse the table.
void table_load_checked(int n) {
  const int row = n - 1;
  const TableRecord& record = table_records[row];
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_MIP_OFF);
  std::memset(table_segment_angles, 0, sizeof table_segment_angles);
  scene_shadow_prepared = 0;
  lamp_glow_map = table_light_maps[row].glow_map;
  if (lamp_glow_map) std::memset(lamp_glow_map, 0, LAMP_GLOW_BYTES);
  lamp_lights_picture = table_light_maps[row].lights_pixels;
  sim_init_direction_tables();
  sim_height_map = table_height_masks[row];
  table_free_retired_masks();  // the simulation now reads the new mask
  if (!table_parts_built) table_build_part_meshes();
  sim_load_table_config(table_config_paths[row], n);
  table_clear_rule_arrays();
  table_write_checked_layer_caches(row);
  lamp_load_layers(table_layout_paths[row], n);
  table_copy_record(record);
  char mask_path[TABLE_PATH_SIZE];
  std::snprintf(mask_path, sizeof mask_path, "data/tables/%s/gfx/mask", table_names[row]);
  sim_build_collision_map_from_image(table_checked_mask, table_geometry_masks[row], mask_path);
  std::free(table_checked_mask.pixels);
  table_checked_mask = {};
  table_read_layout_shapes(table_layout_paths[row]);
  table_build_segment_meshes(table_layout_paths[row]);
  table_index_zones();
  table_loaded_row = row;  // the lamps and rules below act on the table in play
  rules_reset_game(n);
  lamp_update_frame();
  sim_slope_gravity = float(sim_sin(0.2094393333) * sim_gravity * 0.05);
  sim_flipper_left_drawn = sim_flipper_right_drawn = -1.0f;
  sim_main_ball.x = sim_paths[0][0].x0;
  sim_main_ball.y = sim_paths[0][0].y0;
  table_place_flippers();
  scene_flipper_shadow_alpha = record.flipper_shadow_alpha;
  scene_light_x = record.light_x;
  scene_light_y = record.light_y;
  if (!table_parts_built) scene_build_flipper_shadow(1.0f, 1.0f);
  table_place_holders();
  table_build_rubber_walls(record);
  scene_stepped_cylinder_mesh.position.z = -15.0f;
  game_ball_lost_flag = 0;
  rules_lancer_balle = RULES_LAUNCH_SERVE;
  rules_balle_bloquee = 0;
  for (int ball = 0; ball < TABLE_LENS_TEXTURE_COUNT; ++ball) scene_make_lens_textures(ball);
  rules_best_high_score = table_best_score(n);
  table_parts_built = 1;
  table_load_textures_from(table_checked_pictures);
}

}  // namespace

int32_t table_sim_number(int row) {
  return row >= 1 && row <= table_count ? table_numbers[row - 1] : 0;
}

const int32_t* table_sim_path_flags(int row) {
  return row >= 1 && row <= table_count ? table_path_flags[row - 1] : nullptr;
}

bool table_check_files(int row) {
  table_free_checked();
  if (!table_height_masks[row] || !table_geometry_masks[row])
    return table_refuse(row, table_layout_paths[row], "its geometry was not built");
  if (const char* problem =
          table_layout_problem(table_layout_paths[row], table_records[row].rubber_wall_count))
    return table_refuse(row, table_layout_paths[row], problem);
  if (const char* problem = sim_table_config_problem(table_config_paths[row]))
    return table_refuse(row, table_config_paths[row], problem);
  char path[TABLE_PATH_SIZE];
  for (int k = 0; k < 3; ++k) {
    std::snprintf(path, sizeof path, "data/tables/%s/gfx/%s", table_names[row], TABLE_LAYERS[k]);
    if (const char* problem =
            table_layer_problem(row, TABLE_LAYERS[k], path, &table_checked_layers[k])) {
      table_free_checked();
      return table_refuse(row, path, problem);
    }
  }
  const int unreadable = table_decode_pictures(row, table_checked_pictures);
  if (unreadable >= 0) {
    table_free_checked();
    table_picture_path(path, sizeof path, row, table_picture_name(unreadable));
    return table_refuse(row, path, "the picture is missing or cannot be read");
  }
  std::snprintf(path, sizeof path, "data/tables/%s/gfx/mask", table_names[row]);
  table_decode_picture(&table_checked_mask, path);
  if (const char* problem = table_mask_problem(table_checked_mask)) {
    table_free_checked();
    return table_refuse(row, path, problem);
  }
  return true;
}

bool table_load(int n) {
  const int rows = table_count < TABLE_SLOT_COUNT ? table_count : TABLE_SLOT_COUNT;
  if (n < 1 || n > rows) {
    table_print("table %d is refused: the catalogue holds tables 1 to %d", n, rows);
  } else if (!table_in_catalogue(n)) {
    table_print("table %d is refused: no table has that number", n);
  } else if (table_check_files(n - 1)) {
    if (table_loaded_row >= 0) table_unload();
    table_load_checked(n);
    return true;
  }
  // The table that was in play before an unload comes back, its files having served before.
  const int previous = table_previous_row;
  if (table_loaded_row < 0 && previous >= 0 && previous != n - 1 && previous < rows) {
    table_previous_row = -1;
    if (table_check_files(previous)) table_load_checked(previous + 1);
  }
  return false;
}

void table_unload() {
  if (table_loaded_row < 0) return;
  if (table_textures_loaded != -1) table_free_textures();
  if (table_sounds_loaded != -1) table_free_sounds();
  table_free_segment_meshes();
  lamp_free_all();
  table_free_rubber_walls();
  for (int slot = LIB3D_SLOT_PLAYFIELD_TILES; slot <= LIB3D_SLOT_TILES_LAST; ++slot)
    lib3d_free_texture(slot);
  for (int slot : scene_ball_texture_slots) lib3d_free_texture(slot);
  scene_free_lens_table();
  lib3d_free_texture(LIB3D_SLOT_PLUNGER);
  table_previous_row = table_loaded_row;
  table_loaded_row = -1;
}

void table_index_zones() {
  for (int z = 0; z < 4; ++z) {
    const PlayfieldElement& zone = sim_zone_records[z];
    for (int p = 0; p < TABLE_POST_COUNT; ++p) {
      const int x = plat_float_to_int(table_zone_post_list[p].x);
      const int y = plat_float_to_int(table_zone_post_list[p].y);
      if (zone.x1 < x && x < zone.x2 && zone.y1 < y && y < zone.y2) table_zone_posts[z] = p;
    }
  }
}

void table_release_all() {
  lib3d_free_texture(LIB3D_SLOT_ENVIRONMENT);
  scene_free_room();
  // The glass quads are buffers of the device that is about to go: a later device (a test's
  // next game in the same process) builds its own.
  scene_free_playfield_quads();
  for (int row = 0; row < TABLE_SLOT_COUNT; ++row) {
    std::free(table_light_maps[row].lights_pixels);
    std::free(table_light_maps[row].glow_map);
    table_light_maps[row] = {};
    lamp_free_kept_layers(row);
  }
  lamp_glow_map = lamp_lights_picture = nullptr;
  sim_height_map = nullptr;
  table_free_checked();
  table_free_all_geometry();
  table_free_build_arrays();
  lamp_free_layers();
  lib3d_free_textures();
  table_loaded_row = table_previous_row = -1;
}
