// The loaded table's draw, tile by tile from the far end, then bumpers, room and its shadow,
// cabinet and gates; the object meshes with their drop targets raised or lowered; and the
// translucent ramps in two blended passes. A table number outside the catalogue draws nothing.
#include "table/scene/internal/scene_table_draw.h"

#include <initializer_list>

#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"

#include "sim/sim.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_records.h"
#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_room.h"
#include "table/scene/internal/table_load.h"

namespace {

// Draws a loaded table in two stages: the opaque scene first, then the translucent ramps over it.
// Both start from the same camera, depth and world setup, and then change texture, stage and
// effect settings from one buffer to the next. Much of that state outlives the function that sets
// it, so the order of calls matters and several helpers put back what they changed. Tables and
// tiles are numbered from 1 for texture slots and from 0 for arrays. Object meshes are brought up
// to date with the drop-target states just before they are drawn.
constexpr int GROUP_DROP_TARGET = 3;
constexpr float TARGET_STANDING_Z = -28.0f;

struct RoomLight {
  float x, y, z;
  float r, g, b;
};
constexpr RoomLight ROOM_LIGHTS[3] = {
    {0.0f, 1000.0f, -1000.0f, 1.0f, 0.7f, 1.0f},
    {1500.0f, -350.0f, -1500.0f, 1.0f, 1.0f, 1.0f},
    {2000.0f, 2000.0f, -1000.0f, 0.7f, 0.7f, 1.0f},
};

Matrix4x4 identity() {
  Matrix4x4 m;
  mat_identity(m);
  return m;
}

Matrix4x4 translation(float x, float y, float z) {
  Matrix4x4 m = identity();
  mat_translate(m, x, y, z);
  return m;
}

void start_table_pass() {
  lib3d_set_projection(lib3d_context);
  lib3d_set_view(lib3d_context, scene_view_matrix);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  // Clears whatever world matrix the previous draw left, since the tiles are stored in scene
  // coordinates.
  lib3d_set_world(lib3d_context, identity());
}

void draw_textured(RenderBuffer& buffer, int32_t stage0, int32_t slot) {
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, stage0);
  lib3d_bind_texture(lib3d_context, slot);
  scene_draw_buffer(buffer);
}

void draw_tile(const TableRecord& record, int row, int s) {
  // s runs from 1, so tile 15 uses buffer 14 and the fifteenth slot of each tile block, while the
  // object mesh at the end binds slot s itself.
  RenderBuffer(&sets)[TABLE_TILE_GROUP_SETS][TABLE_OBJECTS_PER_TABLE] = table_tile_buffers[row];
  draw_textured(sets[0][s - 1], LIB3D_STAGE_TEXTURE, LIB3D_SLOT_RAMP_TILES + s - 1);
  draw_textured(sets[1][s - 1], LIB3D_STAGE_OFF, LIB3D_SLOT_PLAYFIELD_TILES + s - 1);
  draw_textured(sets[2][s - 1], LIB3D_STAGE_TEXTURE, LIB3D_SLOT_PLAYFIELD_TILES + s - 1);
  if (record.ramp_layer == 1)
    draw_textured(sets[3][s - 1], LIB3D_STAGE_TEXTURE, LIB3D_SLOT_RAMP_TILES + s - 1);
  // The parameters live in the buffer's effect, so each set receives its own just before its draw.
  // Sets 4 and 5 share the chrome texture and differ only in tint, 0.65 against 1.
  scene_set_effect_parameters(sets[4][s - 1], 0.65f, 0.65f, 0.65f, LIB3D_SLOT_ROOM_CHROME);
  scene_draw_buffer(sets[4][s - 1]);
  scene_set_effect_parameters(sets[5][s - 1], 1.0f, 1.0f, 1.0f, LIB3D_SLOT_ROOM_CHROME);
  scene_draw_buffer(sets[5][s - 1]);
  // Stage and texture are set again for the object mesh, because the sets before it used other
  // ones.
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_TEXTURE);
  lib3d_bind_texture(lib3d_context, s);
  scene_draw_object_mesh(row, s - 1);
}

// A table with three bumpers leaves its fourth post to the tiles' own geometry.
void draw_bumpers(const TableRecord& record, int row, int t) {
  const int zones = record.bumper_mode == 4 ? 4 : 3;
  // The first pass draws the bumpers and the second their rims, so no rim is drawn before the last
  // bumper.
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < zones; ++k) {
      const int post = table_zone_posts[k];
      // A zone without a valid post is skipped, which keeps the buffer index inside this table's
      // share of the array.
      if (post < 0 || post >= TABLE_BUMPERS_PER_TABLE) continue;
      const bool lit = game_bumper_delays[k] != 0;
      const int index = TABLE_BUMPERS_PER_TABLE * row + post;
      if (pass == 0) {
        // Table 1 uses slot 40 unlit and 52 lit. The rims have two slots per table: 136 unlit and
        // 137 lit for table 1, 138 and 139 for table 2.
        lib3d_bind_texture(lib3d_context, lit ? 51 + t : 39 + t);
        scene_draw_buffer(table_bumper_buffers[index]);
      } else {
        lib3d_bind_texture(lib3d_context, lit ? 135 + 2 * t : 134 + 2 * t);
        scene_draw_buffer(table_bumper_rim_buffers[index]);
      }
    }
  }
}

void draw_room() {
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_TEXTURE);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_MODULATE);
  // Lighting is on for the room alone and goes off again at the end, so the shadow and cabinet are
  // drawn unlit.
  lib3d_set_state(LIB3D_STATE_LIGHTING, lib3d_context, LIB3D_ON);
  lib3d_set_state(LIB3D_STATE_SPECULAR, lib3d_context, LIB3D_ON);
  lib3d_set_ambient(lib3d_context, 0.15f, 0.15f, 0.2f);
  for (int i = 0; i < 3; ++i) {
    const RoomLight& l = ROOM_LIGHTS[i];
    lib3d_set_point_light(lib3d_context, i, l.x, l.y, l.z, l.r, l.g, l.b, 0.0f, 10000.0f);
  }
  for (int i = 0; i < 3; ++i) lib3d_enable_light(i);
  if (scene_room_buffer) scene_draw_buffer(*scene_room_buffer);
  lib3d_set_state(LIB3D_STATE_LIGHTING, lib3d_context, LIB3D_OFF);
}

// The room's shadow is worked out once per table load and then drawn as a buffer, slightly
// raised and depth-biased so that it never fights the floor.
void draw_room_shadow() {
  lib3d_bind_texture(lib3d_context, LIB3D_SLOT_ROOM_FLOOR);
  if (scene_shadow_prepared == 0) {
    lib3d_set_state(LIB3D_STATE_SHADOWS, lib3d_context, LIB3D_SHADOWS_OFF);
    // Caster and receiver already have the room's placement in their vertices, so any placement of
    // their own would shift the shadow.
    for (MeshObject* mesh : {&scene_shadow_caster_mesh, &scene_shadow_receiver_mesh}) {
      mesh->flags = 0;
      mesh->position = {0.0f, 0.0f, 0.0f};
      mesh->rotation = {0.0f, 0.0f, 0.0f};
    }
    lib3d_draw_projected_shadow(scene_shadow_caster_mesh, scene_shadow_receiver_mesh,
                                lib3d_context);
    lib3d_set_state(LIB3D_STATE_SHADOWS, lib3d_context, LIB3D_SHADOWS_ON);
    scene_shadow_prepared = 1;
  }
  lib3d_set_world(lib3d_context, translation(0.0f, 0.0f, -10.0f));
  lib3d_set_state(LIB3D_STATE_DEPTH_BIAS, lib3d_context, 8);
  if (RenderBuffer* shadow = lib3d_shadow_buffer()) scene_draw_buffer(*shadow);
  // The bias is renderer state, so without this reset the cabinet and later draws would inherit
  // it.
  lib3d_set_state(LIB3D_STATE_DEPTH_BIAS, lib3d_context, 0);
}

void draw_cabinet(int t) {
  // The shadow draw leaves the world moved by -10 in z; the cabinet needs it back at the origin.
  lib3d_set_world(lib3d_context, identity());
  lib3d_bind_texture(lib3d_context, 87 + t);
  scene_draw_buffer(scene_backbox_buffer);
  scene_set_render_preset();
  for (int i = 0; i < SCENE_TABLE_BOX_PIECES; ++i) {
    // Each table has a run of three slots: table 1's pieces start at 100 and table 2's at 103.
    lib3d_bind_texture(lib3d_context, 97 + 3 * t + i);
    scene_draw_buffer(scene_table_box_piece_buffers[i]);
  }
  lib3d_bind_texture(lib3d_context, 75 + t);
  scene_draw_buffer(scene_table_box_buffer);
}

bool valid_table(int t) { return t >= 1 && t <= TABLE_SLOT_COUNT && t <= table_count; }

// The drop targets' tops go up or down with their states, in the mesh and in its buffer.
void raise_targets(MeshObject& mesh, RenderBuffer& buffer) {
  lib3d_rbuf_lock(buffer);
  // The marks are stored in the mesh and survive from one frame to the next, so they are cleared
  // before the targets' corners are marked again.
  for (int i = 0; i < mesh.vertex_count; ++i) mesh.vertices[i].mark = 0;
  for (int f = 0; f < mesh.face_count; ++f)
    if (mesh.faces[f].group == GROUP_DROP_TARGET)
      for (int32_t corner : mesh.faces[f].indices)
        if (corner >= 0 && corner < mesh.vertex_count) mesh.vertices[corner].mark = 1;
  // The n-th marked vertex of the mesh is vertex n of its buffer; only the targets' tops are
  // tagged, so only they move.
  int n = 0;
  for (int i = 0; i < mesh.vertex_count; ++i) {
    MeshVertex& vertex = mesh.vertices[i];
    if (!vertex.mark) continue;
    const int32_t tag = vertex.weld_flag;
    // Tags count from 1 and states from 0. A nonzero state puts the vertex at z -28, up from the
    // playfield, and 0 lowers it to z 0.
    if (tag > 0 && tag <= LAMP_TARGET_COUNT) {
      vertex.position.z = lamp_target_object_states[tag - 1] != 0 ? TARGET_STANDING_Z : 0.0f;
      lib3d_rbuf_set_position(buffer, n, vertex.position);
    }
    // Counts untagged marked vertices too. If vertices 2, 5 and 9 are marked they are buffer
    // vertices 0, 1 and 2, and skipping one would move the wrong vertex.
    ++n;
  }
  scene_unlock_vertices(buffer);
}

}  // namespace

void scene_set_effect_parameters(RenderBuffer& buffer, float r, float g, float b, int32_t slot) {
  // Buffers without an effect are passed over, so callers need not test for one. The values stay
  // in the effect until the next call for it.
  if (!buffer.effect || !lib3d_has_device()) return;
  lib3d_rbuf_set_effect_world_viewproj(lib3d_context, buffer);
  const D3DXVECTOR4 colour = {r, g, b, 0.0f};
  const D3DXVECTOR4 alpha = {1.0f, 1.0f, 1.0f, 0.0f};
  buffer.effect->SetVector("color", &colour);
  buffer.effect->SetVector("alpha", &alpha);
  lib3d_rbuf_set_effect_texture(buffer, slot, "tex");
}

void scene_draw_table(int t) {
  if (!valid_table(t)) return;
  const int row = t - 1;
  const TableRecord& record = table_records[row];
  start_table_pass();
  // Columns go from the last to the first: tiles 11 to 15, then 6 to 10, then 1 to 5.
  for (int tx = 2; tx >= 0; --tx)
    for (int ty = 0; ty < 5; ++ty) draw_tile(record, row, 1 + 5 * tx + ty);
  draw_bumpers(record, row, t);
  draw_room();
  draw_room_shadow();
  draw_cabinet(t);
  scene_set_render_preset();
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_MODULATE);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_OFF);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  for (int k = 0; k < TABLE_SEGMENT_COUNT; ++k)
    if (table_segment_meshes[k].face_count > 0)
      scene_draw_animated_object(table_segment_meshes[k], -table_segment_angles[k]);
}

void scene_draw_object_mesh(int row, int tile) {
  if (row < 0 || row >= TABLE_SLOT_COUNT || tile < 0 || tile >= TABLE_OBJECTS_PER_TABLE) return;
  const int index = TABLE_OBJECTS_PER_TABLE * row + tile;
  RenderBuffer& buffer = table_object_buffers[index];
  MeshObject& mesh = table_object_meshes[index];
  if (buffer.vertex_count <= 0) return;
  // The targets are moved before the buffer is drawn, so a hit shows in the same frame. A mesh
  // without vertices skips this and its buffer is drawn as it stands.
  if (mesh.vertices) raise_targets(mesh, buffer);
  lib3d_set_world(lib3d_context, translation(mesh.position.x, mesh.position.y, mesh.position.z));
  scene_draw_buffer(buffer);
}

void scene_draw_overlay(int t) {
  if (!valid_table(t)) return;
  const TableRecord& record = table_records[t - 1];
  if (record.translucent_ramps == 0) return;
  RenderBuffer& ramps = table_ramp_buffers[t - 1];
  // The overlay sets up camera and depth for itself and does not depend on what was drawn last.
  start_table_pass();
  // Both passes draw the same buffer: first the chrome texture in the table's ramp tint, then the
  // environment texture in plain white. The parameters must change between the two draws, since
  // they share one effect.
  scene_set_effect_parameters(ramps, record.ramp_tint[0], record.ramp_tint[1], record.ramp_tint[2],
                              LIB3D_SLOT_ROOM_CHROME);
  scene_draw_buffer(ramps);
  scene_set_effect_parameters(ramps, 1.0f, 1.0f, 1.0f, LIB3D_SLOT_ENVIRONMENT);
  scene_draw_buffer(ramps);
}
