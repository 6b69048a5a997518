// Building every table's tiles, buffers and masks, and freeing them again.
#include "table/scene/internal/table_tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/lib3d.h"
#include "geometry/geometry.h"
#include "sim/sim.h"
#include "table/data/table_data.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_shading.h"
#include "table/scene/internal/table_effects.h"
#include "table/scene/internal/table_load.h"

// Indexed by the TABLE_TILE_SET_ constants, so the order here must follow theirs; table_build_tile
// looks up the chrome and peg groups this way.
const int table_tile_set_groups[6] = {TABLE_GROUP_SURFACE, TABLE_GROUP_UNTEXTURED,
                                      TABLE_GROUP_FLOOR,   TABLE_GROUP_RAMP,
                                      TABLE_GROUP_CHROME,  TABLE_GROUP_PEG};

// The height mask the simulation reads that a rebuild replaced: the ball rolls on it until the
// next table_load points the simulation at its row's new mask. The wall mask is read only while
// a table loads, so a rebuild frees it at once (table_state.cpp).
extern uint8_t* table_retired_height_mask;

namespace {

// The layout path is kept because table_restore_loaded_values reads the loaded table's file again
// after a rebuild.
void table_write_paths(int row) {
  std::snprintf(table_layout_paths[row], TABLE_NAME_SIZE, "data/tables/%s/gfx/table.dat",
                table_names[row]);
  std::snprintf(table_config_paths[row], TABLE_NAME_SIZE, "data/tables/%s/gfx/config.dat",
                table_names[row]);
}

// Whichever mask the simulation reads is kept, not the loaded row's: after a second rebuild the
// row's mask is the first rebuild's, which nothing reads, while the simulation still reads the
// retired one.
void table_replace_masks(int row, uint8_t* height_mask, uint8_t* wall_mask) {
  uint8_t* replaced = table_height_masks[row];
  // The null test keeps a row without a mask from matching a simulation that has none either,
  // which would replace the retired mask with null.
  if (replaced && replaced == sim_height_map) {
    // The simulation reads the mask being replaced, so the one retired earlier has no reader left
    // and can go.
    std::free(table_retired_height_mask);
    table_retired_height_mask = replaced;
  } else {
    std::free(replaced);
  }
  std::free(table_geometry_masks[row]);
  // The row owns both new masks from here on, null ones included.
  table_height_masks[row] = height_mask;
  table_geometry_masks[row] = wall_mask;
}

// Height grows towards negative z: a vertex at -0.5 counts as table level and loses its flag, one
// at -35 keeps it.
void table_set_tag_free_feet(MeshObject& tile) {
  // Vertices at table level keep still when a drop target is lowered.
  for (int v = 0; v < tile.vertex_count; ++v)
    if (tile.vertices[v].position.z > -1.0f) tile.vertices[v].weld_flag = 0;
}

// One clipped mesh feeds several buffers in turn, recoloured between them, so the order of the
// calls decides which colours each buffer gets: shaded, then white, then grey.
void table_build_tile(int row, int column, int tile_row, MeshObject& shaded) {
  // Tiles are numbered down each column: column 1, tile row 2 is TABLE_TILE_ROWS + 2.
  const int k = TABLE_TILE_ROWS * column + tile_row;
  const float x0 = float(TABLE_TILE_UNITS * column - TABLE_SCENE_X_OFFSET);
  const float y0 = float(TABLE_TILE_UNITS * tile_row);
  MeshObject& tile = table_object_meshes[table_tile_index(row, k)];
  mesh_destroy(tile);
  // The rectangle spans 256.1 units, so a vertex at exactly x0 + 256 lies inside it. The tag is k
  // + 1, which keeps every tile's tag apart from the 0 that table_set_tag_free_feet writes.
  mesh_clip_rect(tile, shaded, x0, y0, x0 + 256.1f, y0 + 256.1f, int16_t(k + 1), float(column),
                 float(tile_row));
  mesh_link_faces(tile);
  table_set_tag_free_feet(tile);
  // The row's sets are addressed as one flat run, where s * TABLE_OBJECTS_PER_TABLE + k is the
  // same element as [s][k].
  RenderBuffer* sets = &table_tile_buffers[row][0][0];
  auto set = [&](int s) -> RenderBuffer& { return sets[s * TABLE_OBJECTS_PER_TABLE + k]; };
  // Must come before the mesh is whitened: this buffer alone takes the light shading that the tile
  // inherited from the whole table.
  lib3d_rbuf_from_mesh_shared(set(TABLE_TILE_SET_UNTEXTURED), TABLE_GROUP_UNTEXTURED,
                              TABLE_FLAGS_COLOURED, tile);
  scene_set_vertex_colours_white(tile);
  lib3d_rbuf_from_mesh_shared(table_object_buffers[table_tile_index(row, k)],
                              TABLE_GROUP_DROP_TARGET, TABLE_FLAGS_TEXTURED, tile);
  lib3d_rbuf_from_mesh_shared(set(TABLE_TILE_SET_SURFACE), TABLE_GROUP_SURFACE,
                              TABLE_FLAGS_TEXTURED, tile);
  scene_set_vertex_colours_grey(tile);
  lib3d_rbuf_from_mesh_shared(set(TABLE_TILE_SET_FLOOR), TABLE_GROUP_FLOOR, TABLE_FLAGS_TEXTURED,
                              tile);
  for (int s : {TABLE_TILE_SET_CHROME, TABLE_TILE_SET_PEG}) {
    lib3d_rbuf_from_mesh_shared(set(s), table_tile_set_groups[s], TABLE_FLAGS_REFLECTING, tile);
    table_compile_effect(set(s), table_chrome_effect);  // only a set with faces gets one
  }
  // For any other ramp_layer the set's buffer is left as it was, which after table_free_tiles
  // means empty.
  if (table_records[row].ramp_layer == 1)
    lib3d_rbuf_from_mesh_shared(set(TABLE_TILE_SET_RAMP), TABLE_GROUP_RAMP, TABLE_FLAGS_TEXTURED,
                                tile);
}

// Chrome, translucent, peg and post faces do not glow. The post ranges end at 13 and 23, so a
// group of 14 is no longer a post top.
bool table_group_glows(int group) {
  return !(group == TABLE_GROUP_CHROME || group == TABLE_GROUP_TRANSLUCENT ||
           group == TABLE_GROUP_PEG || (group >= TABLE_GROUP_POST_TOP && group < 14) ||
           (group >= TABLE_GROUP_POST_SIDE && group < 24));
}

// The whole table as one texture for the glow-source pass: group 0 every face that glows.
void table_build_glow_buffer(int row, MeshObject& mesh) {
  scene_set_vertex_colours_white(mesh);
  for (int f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    // This overwrites the face groups for good, so no other buffer can be picked out of the mesh
    // by group afterwards.
    face.group = table_group_glows(face.group) ? 0 : 1;
    for (int c = 0; c < 3; ++c) {
      // A vertex shared by several faces ends up with the corner coordinates of the last one
      // visited.
      MeshVertex& vertex = mesh.vertices[face.indices[c]];
      vertex.uv0[0] = face.corner_uv[c][0];
      vertex.uv0[1] = face.corner_uv[c][1];
    }
  }
  for (int v = 0; v < mesh.vertex_count; ++v) {
    MeshVertex& vertex = mesh.vertices[v];
    // Coordinates counted in 256-pixel tiles become fractions of a 576 x 1050 picture: a u of
    // 1.125 is 288 pixels, which gives 0.5.
    vertex.uv0[0] = vertex.uv0[0] * 256.0f / 576.0f;
    vertex.uv0[1] = vertex.uv0[1] * 256.0f / 1050.0f;
    for (float& channel : vertex.colour) channel = 1.0f;
  }
  lib3d_rbuf_from_mesh_shared(table_glow_buffers[row], 0, TABLE_FLAGS_GLOW, mesh);
}

// The builder's globals hold the table built last; a loaded table gets its own back.
void table_restore_loaded_values() {
  if (table_loaded_row < 0) return;
  const TableRecord& record = table_records[table_loaded_row];
  table_read_layout(table_layout_paths[table_loaded_row]);
  table_translucent_ramps = record.translucent_ramps;
  table_height_scale = table_height_factor = record.height_scale;
  // The record's own signs come back here; table_build_tiles leaves the light negated.
  scene_light_x = record.light_x;
  scene_light_y = record.light_y;
  for (int c = 0; c < 3; ++c) scene_table_colour[c] = record.table_colour[c];
  scene_table_colour[3] = 1.0f;
}

}  // namespace

// Builds the row's buffers, tile meshes and masks from its layout. Returns false with no buffer
// built when the geometry fails, though the masks have been replaced by then.
bool table_build_tiles(int row, const char* layout_path) {
  const TableRecord& record = table_records[row];
  MeshObject mesh;
  mesh_construct(mesh);
  table_translucent_ramps = record.translucent_ramps;
  for (int c = 0; c < 3; ++c) scene_table_colour[c] = record.table_colour[c];
  scene_table_colour[3] = 1.0f;
  table_height_factor = table_height_scale = record.height_scale;
  // The wall height is -40 just while the geometry is built and goes to -35 straight after,
  // whether or not that succeeded.
  table_wall_height = -40.0f;
  uint8_t* height_mask = nullptr;
  uint8_t* wall_mask = nullptr;
  const bool built = table_build_geometry(layout_path, mesh, &height_mask, &wall_mask);
  table_wall_height = -35.0f;
  // Done before the result is checked, so the masks the builder handed out have an owner on the
  // failure path too.
  table_replace_masks(row, height_mask, wall_mask);
  if (!built) {
    mesh_destroy(mesh);
    return false;
  }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
  // The bumper buffers are taken while the mesh is white; the shading further down would otherwise
  // be baked into them.
  scene_set_vertex_colours_white(mesh);
  for (int b = 0; b < TABLE_BUMPERS_PER_TABLE; ++b) {
    const int i = TABLE_BUMPERS_PER_TABLE * row + b;
    lib3d_rbuf_from_mesh_shared(table_bumper_buffers[i], TABLE_GROUP_POST_TOP + b,
                                TABLE_FLAGS_TEXTURED, mesh);
    lib3d_rbuf_from_mesh_shared(table_bumper_rim_buffers[i], TABLE_GROUP_POST_SIDE + b,
                                TABLE_FLAGS_TEXTURED, mesh);
  }
  // The light is negated for the shading pass, which has to run before the tiles are clipped
  // because they inherit its colours.
  scene_light_x = -record.light_x;
  scene_light_y = -record.light_y;
  scene_shade_vertex_colours(mesh);
  if (table_translucent_ramps == 1) {
    lib3d_rbuf_from_mesh_shared(table_ramp_buffers[row], TABLE_GROUP_TRANSLUCENT,
                                TABLE_FLAGS_REFLECTING, mesh);
    table_compile_effect(table_ramp_buffers[row], table_translucent_effect);
  }
  for (int column = 0; column < TABLE_TILE_COLUMNS; ++column)
    for (int tile_row = 0; tile_row < TABLE_TILE_ROWS; ++tile_row)
      table_build_tile(row, column, tile_row, mesh);
  // Comes last because it rewrites the mesh's groups, colours and texture coordinates.
  table_build_glow_buffer(row, mesh);
  mesh_destroy(mesh);
  return true;
}

// Initialising again after the destroy leaves an empty buffer that can be released once more or
// filled by the next build.
void table_release_buffer(RenderBuffer& buffer) {
  lib3d_rbuf_destroy(buffer);
  lib3d_init_render_buffer(buffer);
}

// The row's masks are not freed here, since the simulation may still be reading the height mask;
// table_replace_masks deals with them.
void table_free_tiles(int row) {
  table_release_buffer(table_glow_buffers[row]);
  table_release_buffer(table_ramp_buffers[row]);
  for (int b = 0; b < TABLE_BUMPERS_PER_TABLE; ++b) {
    table_release_buffer(table_bumper_buffers[TABLE_BUMPERS_PER_TABLE * row + b]);
    table_release_buffer(table_bumper_rim_buffers[TABLE_BUMPERS_PER_TABLE * row + b]);
  }
  for (int k = 0; k < TABLE_OBJECTS_PER_TABLE; ++k) {
    for (int s = 0; s < TABLE_TILE_GROUP_SETS; ++s)
      table_release_buffer(table_tile_buffers[row][s][k]);
    mesh_destroy(table_object_meshes[table_tile_index(row, k)]);
    table_release_buffer(table_object_buffers[table_tile_index(row, k)]);
  }
}

void table_load_all_geometry() {
  const int rows = table_count < TABLE_SLOT_COUNT ? table_count : TABLE_SLOT_COUNT;
  // A number no table has leaves its row without paths or geometry.
  for (int row = 0; row < rows; ++row)
    if (table_in_catalogue(row + 1)) table_write_paths(row);
  // Set before any table is built, because the splines choose their samples per segment by it.
  table_detail = table_details_setting() != 0 ? 1 : 0;
  // Covers every slot, not just the current rows, so a table that has left the catalogue does not
  // keep its buffers.
  if (table_geometry_built == 1)
    for (int row = 0; row < TABLE_SLOT_COUNT; ++row) table_free_tiles(row);
  // A table that fails to build is passed over, and the others are still built.
  for (int row = 0; row < rows; ++row)
    if (table_in_catalogue(row + 1)) table_build_tiles(row, table_layout_paths[row]);
  table_geometry_built = 1;
  table_restore_loaded_values();
}

// Takes ownership of mask and returns the one to use: a new mask with the old one freed, or the
// same pointer when it is null or memory runs out.
uint8_t* table_close_mask_gaps(uint8_t* mask) {
  constexpr int w = TABLE_PLAYFIELD_WIDTH;
  constexpr int h = TABLE_PLAYFIELD_HEIGHT;
  uint8_t* closed = static_cast<uint8_t*>(std::calloc(TABLE_MASK_BYTES, 1));
  if (!closed || !mask) {
    std::free(closed);
    return mask;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* cell = mask + y * w + x;
      uint8_t value = *cell;
      // Border cells are copied as they are, since they lack a neighbour on one side. The left and
      // right pair is tried before the one above and below.
      if (value == 0 && x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2) {
        if (cell[-1] != 0 && cell[1] != 0)
          value = cell[-1];
        else if (cell[-w] != 0 && cell[w] != 0)
          value = cell[-w];
      }
      // Writing to a second mask keeps a filled cell from feeding the next: 5 0 7 in a row becomes
      // 5 5 7, while 5 0 0 7 stays open unless the cells above and below close it.
      closed[y * w + x] = value;
    }
  std::free(mask);
  return closed;
}

void table_free_retired_masks() {
  std::free(table_retired_height_mask);
  table_retired_height_mask = nullptr;
}

// The simulation must be done with its height mask before this runs, as the retired one goes too.
// Clearing the built mark makes the next load skip its freeing pass.
void table_free_all_geometry() {
  for (int row = 0; row < TABLE_SLOT_COUNT; ++row) {
    table_free_tiles(row);
    std::free(table_height_masks[row]);
    std::free(table_geometry_masks[row]);
    table_height_masks[row] = table_geometry_masks[row] = nullptr;
  }
  table_free_retired_masks();
  table_geometry_built = 0;
}
