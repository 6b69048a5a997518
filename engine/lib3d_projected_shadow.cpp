// Builds and draws the projected shadow of a caster mesh on receiver meshes: the caster's
// triangles are clipped to each receiver triangle's light volume and projected onto its plane,
// grouped by receiver texture in the context's shadow buffer. Meshes with bad indices are refused.
#include "engine/internal/lib3d_projected_shadow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_draw.h"
#include "engine/internal/lib3d_imports.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_transform.h"
#include "engine/lib3d_lists.h"
#include "geometry/geometry.h"

namespace {

constexpr float THIRD = 0.33333334f;
constexpr int32_t SHADOW_LIGHT_SLOT = 1;

// The state of one shadow drawing.
struct ShadowCall {
  EngineContext& context;
  MeshObject& caster;
  MeshObject& receiver;
  RenderBuffer& buffer;
  Vector3 light;
  ShadowWorkspace workspace = {};
  ShadowTriangle* triangles = nullptr;
  std::vector<int32_t> map = {};      // work vertex number -> shadow buffer vertex
  int32_t caster_vertices = 0;        // caster vertices that the work array holds
  Vector3 caster_centre = {0, 0, 0};  // a sphere holding every caster vertex
  float caster_radius = 0.0f;
  int32_t vertices_written = 0;
  int32_t triangles_written = 0;
  bool cut = false;  // something was left out for lack of room
};

bool indices_valid(const MeshObject& mesh, const char* role) {
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    for (int32_t index : mesh.faces[f].indices) {
      if (index < 0 || index >= mesh.vertex_count) {
        lib3d_print(
            "projected shadow: %s mesh \"%.*s\": face %d names vertex %d of %d; no "
            "shadow drawn",
            role, MESH_NAME_SIZE, mesh.name, f, index, mesh.vertex_count);
        return false;
      }
    }
  }
  return true;
}

Vector3 transform_direction(const Vector3& v, const Matrix4x4& m) {
  const float* e = m.m;
  return {v.x * e[0] + v.y * e[4] + v.z * e[8], v.x * e[1] + v.y * e[5] + v.z * e[9],
          v.x * e[2] + v.y * e[6] + v.z * e[10]};
}

Vector3 face_centre(const MeshObject& mesh, const MeshFace& face) {
  const Vector3& a = mesh.vertices[face.indices[0]].transformed_position;
  const Vector3& b = mesh.vertices[face.indices[1]].transformed_position;
  const Vector3& c = mesh.vertices[face.indices[2]].transformed_position;
  return {(a.x + b.x + c.x) * THIRD, (a.y + b.y + c.y) * THIRD, (a.z + b.z + c.z) * THIRD};
}

// Rotation by the mesh's angles into `rotation`, followed by its translation into `placement`.
void euler_placement(const MeshObject& mesh, Matrix4x4& rotation, Matrix4x4& placement) {
  mat_identity(rotation);
  mat_rotate_euler(rotation, mesh.rotation.x, mesh.rotation.y, mesh.rotation.z);
  placement = rotation;
  mat_translate(placement, mesh.position.x, mesh.position.y, mesh.position.z);
}

void place_receiver(MeshObject& receiver) {
  Matrix4x4 rotation, placement;
  euler_placement(receiver, rotation, placement);
  for (int32_t v = 0; v < receiver.vertex_count; ++v) {
    MeshVertex& vertex = receiver.vertices[v];
    vec_transform_point(vertex.transformed_position, vertex.position, placement);
    vertex.transformed_normal = transform_direction(vertex.normal, rotation);
  }
  for (int32_t f = 0; f < receiver.face_count; ++f) {
    MeshFace& face = receiver.faces[f];
    face.transformed_normal = transform_direction(face.normal, rotation);
  }
}

// Places the caster and marks (group 1) the faces that look away from the light: only those
// cast the shadow.
void place_caster(MeshObject& caster, const Vector3& light) {
  Matrix4x4 rotation, placement;
  if (caster.flags & MESH_FLAG_PLACEMENT_MATRICES) {
    placement = caster.position_matrix;
    rotation = caster.normal_matrix;
  } else {
    euler_placement(caster, rotation, placement);
  }
  for (int32_t v = 0; v < caster.vertex_count; ++v) {
    MeshVertex& vertex = caster.vertices[v];
    vec_transform_point(vertex.transformed_position, vertex.position, placement);
  }
  for (int32_t f = 0; f < caster.face_count; ++f) {
    MeshFace& face = caster.faces[f];
    const Vector3 n = transform_direction(face.normal, rotation);
    face.group = vec_dot3(vec_minus(face_centre(caster, face), light), n) >= 0.0f ? 1 : 0;
  }
}

// Receiver faces by texture: groups in the order their texture first occurs, faces ascending.
void group_by_texture(const MeshObject& receiver, TextureGroupList& groups) {
  for (int32_t f = 0; f < receiver.face_count; ++f) {
    const int32_t texture = receiver.faces[f].texture;
    TextureGroupNode* node = groups.head;
    while (node && node->key != texture) node = node->next;
    if (!node) {
      list_append_texture_group(groups, texture);
      node = groups.tail;
    }
    list_append_int(node->faces, f);
  }
}

void lock_buffer(RenderBuffer& buffer) {
  lib3d_rbuf_lock(buffer);
  buffer.locked_indices = nullptr;
  void* memory = nullptr;
  if (buffer.index_buffer && buffer.index_buffer->Lock(0, 0, &memory, 0) == D3D_OK)
    buffer.locked_indices = static_cast<uint32_t*>(memory);
}

void unlock_buffer(RenderBuffer& buffer) {
  if (buffer.locked_vertices) buffer.vertex_buffer->Unlock();
  if (buffer.locked_indices) buffer.index_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.locked_indices = nullptr;
  buffer.write_stream = -1;
}

void write_index(RenderBuffer& buffer, int32_t at, int32_t value) {
  if (at < 0 || at >= buffer.index_capacity) return;
  if (buffer.locked_indices) buffer.locked_indices[at] = static_cast<uint32_t>(value);
  if (buffer.system_indices) buffer.system_indices[at] = static_cast<uint32_t>(value);
}

// A receiver plane: n . p + d, with J its value at the light.
struct ReceiverPlane {
  Vector3 n;
  float d;
  float j;
};

// Where the ray from the light through p meets the plane, as a multiple of (p - light).
float ray_parameter(const ReceiverPlane& plane, const Vector3& p) {
  return -plane.j / ((vec_dot3(plane.n, p) + plane.d) - plane.j);
}

// True when some caster vertex lies between the light and the plane: one pass that spares
// most receiver faces the tree.
bool caster_reaches_plane(const ShadowCall& call, const ReceiverPlane& plane) {
  for (int32_t v = 0; v < call.caster.vertex_count; ++v) {
    if (ray_parameter(plane, call.caster.vertices[v].transformed_position) > 1.0f) return true;
  }
  return false;
}

// The caster faces that look away from the light, as work triangles; their count.
int32_t collect_caster_triangles(ShadowCall& call) {
  ShadowWorkspace& w = call.workspace;
  int32_t count = 0;
  for (int32_t f = 0; f < call.caster.face_count; ++f) {
    const MeshFace& face = call.caster.faces[f];
    if (face.group != 1) continue;
    bool held = true;
    for (int32_t index : face.indices) held = held && index < call.caster_vertices;
    if (!held || count >= w.work_triangle_capacity) {
      call.cut = true;
      continue;
    }
    ShadowTriangle& t = call.triangles[count++];
    for (int k = 0; k < 3; ++k) {
      t.vertices[k] = face.indices[k];
      t.corners[k] = &w.work_vertices[face.indices[k]];
    }
    t.inside = 0;
  }
  return count;
}

// Marks the pieces inside the volume and their vertices; the number of inside pieces.
int32_t mark_inside(ShadowCall& call, int32_t count) {
  int32_t inside = 0;
  for (int32_t i = 0; i < count; ++i) {
    ShadowTriangle& t = call.triangles[i];
    t.inside = bsp_triangle_in_volume(call.workspace.root, t) ? 1 : 0;
    if (!t.inside) continue;
    ++inside;
    for (MeshVertex* corner : t.corners) corner->mark = 1;
  }
  return inside;
}

float ratio_or_zero(float numerator, float denominator) {
  return denominator != 0.0f ? numerator / denominator : 0.0f;
}

// Projects the marked work vertices onto the receiver face and writes them with the face's
// texture coordinates at the projected points.
void write_projected_vertices(ShadowCall& call, const MeshFace& face, const ReceiverPlane& plane) {
  const MeshVertex& v0 = call.receiver.vertices[face.indices[0]];
  const MeshVertex& v1 = call.receiver.vertices[face.indices[1]];
  const MeshVertex& v2 = call.receiver.vertices[face.indices[2]];
  const Vector3& c0 = v0.transformed_position;
  const Vector3& c1 = v1.transformed_position;
  const Vector3& c2 = v2.transformed_position;
  // A is at right angles to edge C0-C1 and B to edge C0-C2, so that B measures the way to C1
  // and A the way to C2.
  Vector3 a = vec_cross(vec_minus(c1, c0), plane.n);
  Vector3 b = vec_cross(vec_minus(c2, c0), plane.n);
  vec_normalize(a);
  vec_normalize(b);
  const float a0 = vec_dot3(a, c0), b0 = vec_dot3(b, c0);
  const float a_span = vec_dot3(a, c2) - a0, b_span = vec_dot3(b, c1) - b0;
  const float* uv0 = v0.uv0;
  const float* uv1 = v1.uv0;
  const float* uv2 = v2.uv0;
  const float* ambient = call.context.ambient;
  ShadowWorkspace& w = call.workspace;
  for (int32_t v = 0; v < w.work_vertex_count; ++v) {
    const MeshVertex& p = w.work_vertices[v];
    if (p.mark != 1) continue;
    const float tau = ray_parameter(plane, p.transformed_position);
    const Vector3 from_light = vec_minus(p.transformed_position, call.light);
    const Vector3 q = {call.light.x + tau * from_light.x, call.light.y + tau * from_light.y,
                       call.light.z + tau * from_light.z};
    const float s = ratio_or_zero(vec_dot3(b, q) - b0, b_span);
    const float r = ratio_or_zero(vec_dot3(a, q) - a0, a_span);
    const int32_t at = call.vertices_written++;
    lib3d_rbuf_set_position(call.buffer, at, q);
    lib3d_rbuf_set_uv(call.buffer, at, uv0[0] + s * (uv1[0] - uv0[0]) + r * (uv2[0] - uv0[0]),
                      uv0[1] + s * (uv1[1] - uv0[1]) + r * (uv2[1] - uv0[1]));
    lib3d_rbuf_set_colour(call.buffer, at, ambient[0], ambient[1], ambient[2]);
    call.map[static_cast<size_t>(v)] = at;
  }
}

// The inside pieces with their winding reversed: projected onto the plane from the light, the
// caster's far side faces the viewer the other way round.
void write_inside_triangles(ShadowCall& call, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const ShadowTriangle& t = call.triangles[i];
    if (!t.inside) continue;
    const int32_t at = 3 * call.triangles_written++;
    write_index(call.buffer, at, call.map[static_cast<size_t>(t.vertices[0])]);
    write_index(call.buffer, at + 1, call.map[static_cast<size_t>(t.vertices[2])]);
    write_index(call.buffer, at + 2, call.map[static_cast<size_t>(t.vertices[1])]);
  }
}

int32_t count_marked(const ShadowWorkspace& w) {
  int32_t marked = 0;
  for (int32_t v = 0; v < w.work_vertex_count; ++v) marked += w.work_vertices[v].mark == 1;
  return marked;
}

// The caster pieces that fall into the volume of one receiver face, once the tree is built.
void shadow_in_volume(ShadowCall& call, const MeshFace& face, const ReceiverPlane& plane) {
  ShadowWorkspace& w = call.workspace;
  int32_t count = collect_caster_triangles(call);
  if (count == 0) return;
  bsp_collect_planes(w, w.root);
  w.work_vertex_count = call.caster_vertices;
  count = bsp_split_triangles(w, 0, call.triangles, count, -1.0f);
  if (count == 0) return;
  const int32_t inside = mark_inside(call, count);
  if (inside == 0) return;
  // What does not fit the shadow buffer is left out whole, face by face.
  if (call.vertices_written + count_marked(w) > call.buffer.vertex_capacity ||
      3 * (static_cast<int64_t>(call.triangles_written) + inside) > call.buffer.index_capacity) {
    call.cut = true;
    return;
  }
  write_projected_vertices(call, face, plane);
  write_inside_triangles(call, count);
}

// True when the caster lies wholly on the outer side of one of the volume's planes. Every piece
// of it would then end outside the volume, so skipping the face changes nothing but the time
// spent on it; the margin keeps rounding from deciding a piece that touches the plane.
bool caster_outside_volume(const ShadowCall& call, const ShadowBspNode* node) {
  const float margin = 0.001f * (1.0f + call.caster_radius);
  for (; node && node->kind == SHADOW_BSP_SPLIT; node = node->back) {
    const PlaneEquation& p = node->plane;
    const Vector3& c = call.caster_centre;
    if (p.a * c.x + p.b * c.y + p.c * c.z + p.d > call.caster_radius + margin) return true;
  }
  return false;
}

void bound_caster(ShadowCall& call) {
  const MeshObject& caster = call.caster;
  Vector3 low = {0, 0, 0}, high = {0, 0, 0};
  for (int32_t v = 0; v < call.caster_vertices; ++v) {
    const Vector3& p = caster.vertices[v].transformed_position;
    if (v == 0) low = high = p;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  call.caster_centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  call.caster_radius = 0.0f;
  for (int32_t v = 0; v < call.caster_vertices; ++v) {
    const float d =
        vec_length(vec_minus(caster.vertices[v].transformed_position, call.caster_centre));
    call.caster_radius = std::max(call.caster_radius, d);
  }
}

void shadow_on_face(ShadowCall& call, int32_t f) {
  const MeshFace& face = call.receiver.faces[f];
  ReceiverPlane plane;
  plane.n = face.transformed_normal;
  plane.d = -vec_dot3(plane.n, call.receiver.vertices[face.indices[0]].transformed_position);
  plane.j = vec_dot3(plane.n, call.light) + plane.d;
  if (!caster_reaches_plane(call, plane)) return;
  if (vec_dot3(vec_minus(face_centre(call.receiver, face), call.light), plane.n) >= 0.0f) return;
  ShadowWorkspace& w = call.workspace;
  for (int32_t v = 0; v < call.caster_vertices; ++v) w.work_vertices[v].mark = 0;
  bsp_build_triangle_volume(&w.root, call.receiver, f, call.light.x, call.light.y, call.light.z);
  if (!caster_outside_volume(call, w.root)) shadow_in_volume(call, face, plane);
  list_clear_quads(w.planes);
  bsp_free_shadow_tree(w.root);
  w.root = nullptr;
}

void shadow_group(ShadowCall& call, const TextureGroupNode& group) {
  const int32_t first_triangle = call.triangles_written;
  for (const IntNode* node = group.faces.head; node; node = node->next)
    shadow_on_face(call, node->value);
  if (call.triangles_written == first_triangle) return;
  DrawGroup drawn = {};
  drawn.first_index = 3 * first_triangle;
  drawn.end_index = 3 * call.triangles_written;
  drawn.vertex_first = 0;
  drawn.vertex_end = -1;
  drawn.textures = static_cast<int32_t>(static_cast<uint16_t>(group.key));
  list_append_draw_group(call.buffer.groups, drawn);
}

bool make_work_arrays(ShadowCall& call) {
  ShadowWorkspace& w = call.workspace;
  // Zeroed, so every work vertex starts with group mark 0.
  w.work_vertices =
      static_cast<MeshVertex*>(std::calloc(LIB3D_SHADOW_WORK_VERTICES, sizeof(MeshVertex)));
  call.triangles = static_cast<ShadowTriangle*>(
      std::calloc(LIB3D_SHADOW_WORK_TRIANGLES, sizeof(ShadowTriangle)));
  if (!w.work_vertices || !call.triangles) return false;
  w.work_vertex_capacity = LIB3D_SHADOW_WORK_VERTICES;
  w.work_triangle_capacity = LIB3D_SHADOW_WORK_TRIANGLES;
  // One entry per work vertex, so a map lookup can never leave the table.
  call.map.assign(LIB3D_SHADOW_WORK_VERTICES, 0);
  call.caster_vertices = std::min(call.caster.vertex_count, LIB3D_SHADOW_WORK_VERTICES);
  if (call.caster_vertices < call.caster.vertex_count) call.cut = true;
  for (int32_t v = 0; v < call.caster_vertices; ++v) {
    w.work_vertices[v].position = call.caster.vertices[v].position;
    w.work_vertices[v].transformed_position = call.caster.vertices[v].transformed_position;
  }
  bound_caster(call);
  return true;
}

void free_work_arrays(ShadowCall& call) {
  std::free(call.workspace.work_vertices);
  std::free(call.triangles);
  call.workspace.work_vertices = nullptr;
  call.triangles = nullptr;
}

}  // namespace

void lib3d_draw_projected_shadow(MeshObject& caster, MeshObject& receiver, EngineContext& context) {
  RenderBuffer* buffer = context.shadow_buffer;
  if (!buffer) return;
  if (!indices_valid(caster, "caster") || !indices_valid(receiver, "receiver")) return;
  list_clear_draw_groups(buffer->groups);
  buffer->grouped = 0;
  const float* light = context.lights[SHADOW_LIGHT_SLOT].position;
  ShadowCall call{context, caster, receiver, *buffer, {light[0], light[1], light[2]}};
  lib3d_init_shadow_workspace(call.workspace);
  place_receiver(receiver);
  Matrix4x4 identity;
  mat_identity(identity);
  lib3d_set_world(context, identity);
  place_caster(caster, call.light);
  lib3d_set_state(LIB3D_STATE_BLEND, context, 0);
  lib3d_set_state(LIB3D_STATE_LIGHTING, context, 0);
  if (make_work_arrays(call)) {
    TextureGroupList groups;
    group_by_texture(receiver, groups);
    lock_buffer(*buffer);
    for (const TextureGroupNode* group = groups.head; group; group = group->next)
      shadow_group(call, *group);
    list_clear_texture_groups(groups);
    unlock_buffer(*buffer);
  }
  buffer->vertex_count = call.vertices_written;
  buffer->index_count = 3 * call.triangles_written;
  buffer->grouped = 1;
  if (call.cut || call.workspace.limit_reached) {
    lib3d_print(
        "projected shadow of \"%.*s\" on \"%.*s\": more than the work arrays (%d vertices, "
        "%d triangles) or the shadow buffer hold; the rest is left out",
        MESH_NAME_SIZE, caster.name, MESH_NAME_SIZE, receiver.name, LIB3D_SHADOW_WORK_VERTICES,
        LIB3D_SHADOW_WORK_TRIANGLES);
  }
  if (call.triangles_written > 0 && lib3d_option_switch_on(context, "E")) {
    context.current_render_buffer = buffer;
    lib3d_draw_render_buffer(context);
  }
  free_work_arrays(call);
}

RenderBuffer* lib3d_shadow_buffer() { return lib3d_context.shadow_buffer; }
