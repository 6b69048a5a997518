// The render preset and the CPU-shaded objects drawn with a colour per corner: rubber walls,
// the prism and the gates. Their vertices are placed in view space here, so the device draws
// them with identity world and view transforms (the projection resets both).
#include <algorithm>
#include <cmath>

#include "table/scene/internal/scene_camera.h"
#include "table/scene/internal/scene_draw.h"

namespace {

Vector3 turn(const Vector3& v, const Matrix4x4& rotation) {
  Vector3 out;
  vec_transform_point(out, v, rotation);  // the rotation has no translation
  return out;
}

void set_colour(float* colour, float r, float g, float b) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = 1.0f;
}

// Face by face: every corner of a face takes the face's colour shaded by the turned normal of
// the corner's vertex.
void draw_faces_shaded_by_vertex(MeshObject& mesh, const Matrix4x4& rotation) {
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_OFF);
  for (int f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    for (MeshVertex* corner : face.corners) {
      const float s = std::max(0.0f, scene_shade(turn(corner->normal, rotation)));
      set_colour(corner->colour, face.colour[0] * s, face.colour[1] * s, face.colour[2] * s);
    }
    lib3d_draw_face_coloured(face);
  }
}

void draw_rotated(MeshObject& mesh, const Matrix4x4& rotation) {
  if (mesh.face_count <= 0 || !mesh.faces) return;
  Matrix4x4 model = rotation;
  mat_translate(model, mesh.position.x, mesh.position.y, mesh.position.z);
  scene_transform_mesh(mesh, model);
  scene_set_render_preset();
  lib3d_set_projection(lib3d_context);
  draw_faces_shaded_by_vertex(mesh, rotation);
}

}  // namespace

void scene_set_render_preset() {
  lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_TEXTURE);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_MODULATE);
  lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
  lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, LIB3D_CULL_COUNTER_CLOCKWISE);
}

void scene_draw_buffer(RenderBuffer& buffer) {
  if (buffer.vertex_count <= 0) return;
  if (scene_buffer_draw_hook) scene_buffer_draw_hook(buffer);
  lib3d_draw_buffer(lib3d_context, buffer);
}

void scene_unlock_vertices(RenderBuffer& buffer) {
  if (buffer.locked_vertices && buffer.vertex_buffer) buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.write_stream = -1;
}

float scene_shade(const Vector3& normal) {
  return (normal.x + normal.y - normal.z) / std::sqrt(3.0f);
}

void scene_transform_mesh(MeshObject& mesh, const Matrix4x4& model) {
  Matrix4x4 to_view;
  mat_multiply(to_view, model, scene_view_matrix);
  for (int i = 0; i < mesh.vertex_count; ++i) {
    MeshVertex& vertex = mesh.vertices[i];
    vec_transform_point(vertex.transformed_position, vertex.position, to_view);
  }
}

void scene_draw_turned_mesh(MeshObject mesh, float angle) {
  scene_draw_oriented_mesh(mesh, 0.0f, 0.0f, angle);
}

void scene_draw_oriented_mesh(MeshObject mesh, float angle_x, float angle_y, float angle_z) {
  Matrix4x4 rotation;
  mat_identity(rotation);
  mat_rotate_euler(rotation, angle_x, angle_y, angle_z);
  draw_rotated(mesh, rotation);
}

void scene_draw_animated_object(MeshObject mesh, float angle) {
  if (mesh.face_count <= 0 || !mesh.faces || mesh.vertex_count < 2) return;
  Vector3 axis = vec_minus(mesh.vertices[1].position, mesh.vertices[0].position);
  vec_normalize(axis);
  Matrix4x4 rotation;
  mat_identity(rotation);
  mat_rotate_axis(rotation, axis.x, axis.y, axis.z, angle);
  Matrix4x4 model = rotation;
  mat_translate(model, mesh.position.x, mesh.position.y, mesh.position.z);
  scene_transform_mesh(mesh, model);
  scene_set_render_preset();
  lib3d_set_projection(lib3d_context);
  lib3d_set_state(LIB3D_STATE_STAGE0, lib3d_context, LIB3D_STAGE_OFF);
  for (int f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    // Lit from straight above, never darker than 0.3.
    const float c = std::min(1.0f, std::max(0.0f, -turn(face.normal, rotation).z) + 0.3f);
    for (MeshVertex* corner : face.corners) set_colour(corner->colour, c, c, c);
    lib3d_draw_face_coloured(face);
  }
}
