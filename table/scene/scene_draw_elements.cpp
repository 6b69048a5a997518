// The textured CPU-drawn objects (plunger, shadow spots, flipper shadows) and the two objects
// drawn from render buffers with the device's transforms: the flippers and the ball.

#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"
#include "table/scene/internal/scene_flippers.h"
#include "table/scene/internal/scene_objects.h"
#include "table/scene/internal/scene_shading.h"
#include "table/scene/internal/scene_textures.h"

namespace {

// Starts from the identity because mat_translate works onto the matrix it is given.
Matrix4x4 translation(float x, float y, float z) {
  Matrix4x4 m;
  mat_identity(m);
  mat_translate(m, x, y, z);
  return m;
}

// Takes a copy of scene_flipper_matrix, so the scale stays intact for the next flipper. The order
// is scale, turn, move: the scale acts along the blade's own axes and the turn is about the
// flipper's origin, not the table's.
void draw_flipper(RenderBuffer& buffer, const MeshObject& mesh, float angle, int32_t slot) {
  scene_set_render_preset();
  Matrix4x4 world = scene_flipper_matrix;
  mat_rotate_euler(world, 0.0f, 0.0f, angle);
  mat_translate(world, mesh.position.x, mesh.position.y, mesh.position.z);
  lib3d_set_world(lib3d_context, world);
  lib3d_set_view(lib3d_context, scene_view_matrix);
  lib3d_set_state(LIB3D_STATE_LIGHTING, lib3d_context, LIB3D_ON);
  lib3d_set_state(LIB3D_STATE_SPECULAR, lib3d_context, LIB3D_OFF);
  lib3d_bind_texture(lib3d_context, slot);
  scene_draw_buffer(buffer);
  // The render preset doesn't touch lighting, so if it stayed on here it would carry over into the
  // draws that follow.
  lib3d_set_state(LIB3D_STATE_LIGHTING, lib3d_context, LIB3D_OFF);
}

// The shadow polygon's edges that face away from the light move along it; whether an edge faces
// away is decided on the polygon as placed, before any point moves.
void stretch_from_light(MeshObject& shadow, float side) {
  const int n = SCENE_FLIPPER_PROFILE_POINTS;
  bool moves[SCENE_FLIPPER_PROFILE_POINTS];
  // The sign test takes the cross product of edge and light; side flips it because the two hands
  // wind opposite ways. With side 1 and light (0, 10), the edge (7, 1.3) to (0, 2.5) gives -7 * 10
  // = -70 and moves, while (0, -2.5) to (7, -1.3) gives 70 and stays. Each flag moves only its
  // edge's start point.
  for (int i = 0; i < n; ++i) {
    const Vector3& a = shadow.vertices[i].position;
    const Vector3& b = shadow.vertices[(i + 1) % n].position;
    const float dx = b.x - a.x, dy = b.y - a.y;
    moves[i] = (-dy * scene_light_x + dx * scene_light_y) * side < 0.0f;
  }
  for (int i = 0; i < n; ++i) {
    if (!moves[i]) continue;
    shadow.vertices[i].position.x += scene_light_x;
    shadow.vertices[i].position.y += scene_light_y;
  }
}

}  // namespace

void scene_draw_shaded_mesh(MeshObject mesh) {
  if (mesh.face_count <= 0 || !mesh.faces) return;
  scene_transform_mesh(mesh, translation(mesh.position.x, mesh.position.y, mesh.position.z));
  for (int i = 0; i < mesh.vertex_count; ++i) {
    float* colour = mesh.vertices[i].colour;
    // A normal straight up, (0, 0, -1), gives about 0.577; full brightness needs a normal along
    // (1, 1, -1).
    const float s = scene_shade(mesh.vertices[i].normal);
    colour[0] = colour[1] = colour[2] = s;
    colour[3] = 1.0f;
  }
  scene_set_render_preset();
  // The vertices are already in view space, so the world and view transforms must be the identity,
  // which setting the projection ensures.
  lib3d_set_projection(lib3d_context);
  lib3d_bind_texture(lib3d_context, LIB3D_SLOT_PLUNGER);
  for (int f = 0; f < mesh.face_count; ++f) lib3d_draw_face_textured(mesh.faces[f]);
}

void scene_draw_blob_shadow(MeshObject mesh) {
  if (mesh.face_count <= 0 || !mesh.faces) return;
  scene_transform_mesh(mesh, translation(mesh.position.x, mesh.position.y, mesh.position.z));
  scene_set_render_preset();
  lib3d_set_projection(lib3d_context);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_MODULATE);
  // Must come after the preset, which turns blending off.
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ALPHA);
  lib3d_bind_texture(lib3d_context, LIB3D_SLOT_SHADOW_SPOT);
  for (int f = 0; f < mesh.face_count; ++f) lib3d_draw_face_flat(mesh.faces[f]);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
}

// mat_scale multiplies onto the matrix it is given: each set starts from the identity, or the
// scales of every set and frame before it pile up.
void scene_set_flipper_scale(float length, float width) {
  mat_identity(scene_flipper_matrix);
  // The z scale stays 1, so the flipper keeps its height. Flippers and their shadows both read
  // this matrix, so it has to be set before either is drawn.
  mat_scale(scene_flipper_matrix, length, width, 1.0f);
}

void scene_draw_element(RenderBuffer& buffer, const MeshObject& mesh, float angle) {
  draw_flipper(buffer, mesh, angle, scene_flipper_texture_slot);
}

void scene_draw_element_flat(RenderBuffer& buffer, const MeshObject& mesh, float angle) {
  draw_flipper(buffer, mesh, angle, LIB3D_SLOT_SILHOUETTE);
}

// One shared polygon serves all flippers: each call rebuilds its positions from the base shape
// that scene_build_flipper_shadow left in transformed_position. Running scene_transform_mesh on
// this mesh would overwrite that shape.
void scene_draw_flipper_shadow(MeshObject holder, float angle, float side) {
  MeshObject* shadow = scene_flipper_shadow_mesh;
  if (!shadow || shadow->vertex_count < SCENE_FLIPPER_PROFILE_POINTS || !shadow->faces) return;
  scene_set_render_preset();
  // The world matrix only moves the polygon, one unit above the holder since up is -z. The turn
  // goes into the points instead, so that the light's offset is added in the table's axes.
  lib3d_set_world(lib3d_context,
                  translation(holder.position.x, holder.position.y, holder.position.z - 1.0f));
  lib3d_set_view(lib3d_context, scene_view_matrix);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_OFF);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ALPHA);
  Matrix4x4 turn = scene_flipper_matrix;
  mat_rotate_euler(turn, 0.0f, 0.0f, angle);
  for (int i = 0; i < SCENE_FLIPPER_PROFILE_POINTS; ++i) {
    MeshVertex& vertex = shadow->vertices[i];
    Vector3 base = vertex.transformed_position;  // the polygon's base shape
    // The base shape points toward -x, as a right-hand flipper does; left-hand ones need it
    // mirrored.
    if (side > 0.0f) base.x = -base.x;
    vec_transform_point(vertex.position, base, turn);
  }
  stretch_from_light(*shadow, side);
  // Mirroring x reverses the winding of the faces, so the culled side has to change with it.
  lib3d_set_state(LIB3D_STATE_CULL, lib3d_context,
                  side > 0.0f ? LIB3D_CULL_CLOCKWISE : LIB3D_CULL_COUNTER_CLOCKWISE);
  for (int f = 0; f < shadow->face_count; ++f) lib3d_draw_face_world_coloured(shadow->faces[f]);
  lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, LIB3D_CULL_COUNTER_CLOCKWISE);
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
}

void scene_draw_ball(int ball) {
  MeshObject& mesh = scene_ball_mesh;
  // The sphere turns to face the camera, so its reflection always shows the same side.
  Vector3 facing = vec_minus(scene_camera_eye, scene_camera_target);
  vec_normalize(facing);
  // This up vector is shared, so it must be put back at the end; a return added in between would
  // leave it changed for later code.
  vec_world_up = {0.0f, -1.0f, 0.0f};
  Matrix4x4 world;
  mat_identity(world);
  mat_orient(world, 0.0f, 0.0f, 0.0f, facing.x, facing.y, facing.z);
  mat_translate(world, mesh.position.x, mesh.position.y, mesh.position.z);
  lib3d_rbuf_lock(scene_ball_buffer);
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const Vector3& n = mesh.vertices[i].normal;
    // Maps a unit normal's x and z from -1..1 to 1..0: (0, 1, 0) lands in the texture's middle and
    // (1, 0, 0) at (0, 0.5). Mesh and buffer must number their vertices alike.
    lib3d_rbuf_set_uv(scene_ball_buffer, i, 0.5f - 0.5f * n.x, 0.5f - 0.5f * n.z);
  }
  scene_unlock_vertices(scene_ball_buffer);
  scene_set_render_preset();
  // Setting the projection resets world and view, so it has to come before both.
  lib3d_set_projection(lib3d_context);
  lib3d_set_view(lib3d_context, scene_view_matrix);
  lib3d_set_world(lib3d_context, world);
  lib3d_bind_texture(lib3d_context, scene_ball_texture_slot(ball));
  scene_draw_buffer(scene_ball_buffer);
  vec_world_up = {0.0f, 0.0f, -1.0f};
}
