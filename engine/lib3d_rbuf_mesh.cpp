// Fills render buffers from linked meshes: grouped by texture, blend class and mesh group, the
// whole mesh vertex for vertex, or one mesh group with its vertices renumbered. A mesh whose
// indices point outside it is refused before anything is written.
#include "engine/internal/lib3d_rbuf_mesh.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_imports.h"
#include "engine/lib3d_lists.h"
#include "geometry/geometry.h"

namespace {

// A buffer index per mesh vertex; -1 for a vertex the faces at hand do not use.
using VertexMap = std::vector<int32_t>;

// Face indices come from files and builders; one outside the vertex array would send every
// builder past its maps, so such a mesh is refused whole.
bool mesh_indices_valid(const MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    for (int32_t index : mesh.faces[f].indices) {
      if (index < 0 || index >= mesh.vertex_count) {
        lib3d_print("mesh \"%.*s\": face %d names vertex %d of %d; no render buffer made",
                    MESH_NAME_SIZE, mesh.name, f, index, mesh.vertex_count);
        return false;
      }
    }
  }
  return true;
}

int32_t builder_group(const MeshFace& face) {
  return std::clamp<int32_t>(face.group, 0, LIB3D_RBUF_MESH_GROUPS - 1);
}

// The grouping key: texture number above the key byte. The whole 16-bit texture number is kept
// (the texture manager has 2048 slots), and keys compare as texture first, then key byte.
uint32_t group_key(const MeshFace& face) {
  return static_cast<uint32_t>(static_cast<uint16_t>(face.texture)) << 16 | face.key_byte;
}

void write_vertex(RenderBuffer& buffer, int32_t at, const MeshVertex& vertex, bool vertex_uv) {
  if (buffer.flags & RB_FLAG_COLOURS) {
    lib3d_rbuf_set_colour_rgba(buffer, at, vertex.colour[0], vertex.colour[1], vertex.colour[2],
                               vertex.colour[3]);
  }
  if (buffer.flags & RB_FLAG_NORMALS) lib3d_rbuf_set_normal(buffer, at, vertex.normal);
  lib3d_rbuf_set_position(buffer, at, vertex.position);
  if (vertex_uv) lib3d_rbuf_set_uv_pair(buffer, at, vertex.uv0);
}

void lock_indices(RenderBuffer& buffer) {
  buffer.locked_indices = nullptr;
  void* memory = nullptr;
  if (buffer.index_buffer && buffer.index_buffer->Lock(0, 0, &memory, 0) == D3D_OK)
    buffer.locked_indices = static_cast<uint32_t*>(memory);
}

void write_index(RenderBuffer& buffer, int32_t at, int32_t value) {
  if (at < 0 || at >= buffer.index_capacity) return;
  if (buffer.locked_indices) buffer.locked_indices[at] = static_cast<uint32_t>(value);
  if (buffer.system_indices) buffer.system_indices[at] = static_cast<uint32_t>(value);
}

void unlock_vertices(RenderBuffer& buffer) {
  if (buffer.locked_vertices) buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.write_stream = -1;
}

void unlock_indices(RenderBuffer& buffer) {
  if (buffer.locked_indices) buffer.index_buffer->Unlock();
  buffer.locked_indices = nullptr;
}

bool corner_uv_wanted(uint32_t flags) {
  return (flags & RB_FLAG_UV) && !(flags & RB_FLAG_VERTEX_UV);
}

// Numbers the vertices used by the selected faces in mesh order, from `next` on; returns the
// number after the last one given.
template <typename Selected>
int32_t number_used_vertices(const MeshObject& mesh, Selected selected, VertexMap& map,
                             int32_t next) {
  map.assign(static_cast<size_t>(mesh.vertex_count), -1);
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    if (!selected(mesh.faces[f])) continue;
    for (int32_t index : mesh.faces[f].indices) map[static_cast<size_t>(index)] = 0;
  }
  for (int32_t& slot : map) {
    if (slot == 0) slot = next++;
  }
  return next;
}

// Writes the vertices a map gives, in mesh order, at their buffer indices.
void write_mapped_vertices(RenderBuffer& buffer, const MeshObject& mesh, const VertexMap& map,
                           bool vertex_uv) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    const int32_t at = map[static_cast<size_t>(v)];
    if (at >= 0) write_vertex(buffer, at, mesh.vertices[v], vertex_uv);
  }
}

// ---- Grouping by key ----------------------------------------------------------------------------

void collect_faces_by_key(const MeshObject& mesh, KeyedList& keys) {
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    KeyedPayload& payload = list_find_or_add_key(keys, group_key(mesh.faces[f]))->payload;
    const int32_t g = builder_group(mesh.faces[f]);
    if (!payload.group_faces[g]) {
      payload.group_faces[g] = static_cast<int32_t*>(
          std::malloc(static_cast<size_t>(mesh.face_count) * sizeof(int32_t)));
    }
    payload.group_faces[g][payload.group_counts[g]++] = f;
  }
}

void free_keyed_faces(KeyedList& keys) {
  for (KeyedNode* node = keys.head; node; node = node->next) {
    for (int32_t*& faces : node->payload.group_faces) {
      std::free(faces);
      faces = nullptr;
    }
  }
  list_free_nodes(keys);
}

// Writes the indices of one list of faces from face number `emitted` on and describes them as
// one primitive group.
DrawGroup emit_group(RenderBuffer& buffer, const MeshObject& mesh, const VertexMap& map,
                     const int32_t* faces, int32_t count, int32_t& emitted) {
  DrawGroup group = {};
  group.first_index = 3 * emitted;
  int32_t lowest = INT_MAX, highest = -1;
  for (int32_t i = 0; i < count; ++i, ++emitted) {
    const MeshFace& face = mesh.faces[faces[i]];
    for (int k = 0; k < 3; ++k) {
      const int32_t index = map[static_cast<size_t>(face.indices[k])];
      write_index(buffer, 3 * emitted + k, index);
      lowest = std::min(lowest, index);
      highest = std::max(highest, index);
    }
  }
  group.end_index = 3 * emitted;
  group.vertex_first = std::max(lowest - 1, 0);
  group.vertex_end = std::min(highest + 1, buffer.vertex_capacity);
  return group;
}

void emit_groups(RenderBuffer& buffer, const MeshObject& mesh, const std::vector<VertexMap>& maps,
                 const KeyedList& keys) {
  int32_t emitted = 0;
  for (const KeyedNode* node = keys.head; node; node = node->next) {
    for (size_t g = 0; g < maps.size(); ++g) {
      const int32_t count = node->payload.group_counts[g];
      if (count == 0) continue;
      DrawGroup group =
          emit_group(buffer, mesh, maps[g], node->payload.group_faces[g], count, emitted);
      group.textures = static_cast<int32_t>(node->key >> 16);  // second texture left 0
      group.blend = static_cast<int32_t>((node->key % 4) << 16);
      group.group = static_cast<int32_t>(g);
      list_append_draw_group(buffer.groups, group);
    }
  }
}

}  // namespace

RenderBuffer* lib3d_build_render_buffer(EngineContext& context, MeshObject& mesh, uint32_t flags) {
  if (mesh.face_count <= 0 || !mesh_indices_valid(mesh)) return nullptr;
  RenderBuffer* buffer = new RenderBuffer;
  lib3d_init_render_buffer(*buffer);
  buffer->context = &context;
  buffer->device = context.device;
  buffer->flags = flags;

  int32_t top_group = 0;
  for (int32_t f = 0; f < mesh.face_count; ++f)
    top_group = std::max(top_group, builder_group(mesh.faces[f]));
  // One numbering per group: a vertex that faces of several groups share is written once each.
  std::vector<VertexMap> maps(static_cast<size_t>(top_group) + 1);
  int32_t vertex_total = 0;
  for (int32_t g = 0; g <= top_group; ++g) {
    auto in_group = [g](const MeshFace& face) { return builder_group(face) == g; };
    vertex_total = number_used_vertices(mesh, in_group, maps[static_cast<size_t>(g)], vertex_total);
  }

  lib3d_rbuf_create(*buffer, vertex_total, 3 * mesh.face_count);
  lib3d_rbuf_lock(*buffer);
  for (const VertexMap& map : maps)
    write_mapped_vertices(*buffer, mesh, map, (flags & RB_FLAG_UV) != 0);
  unlock_vertices(*buffer);

  KeyedList keys;
  collect_faces_by_key(mesh, keys);
  lock_indices(*buffer);
  emit_groups(*buffer, mesh, maps, keys);
  unlock_indices(*buffer);
  free_keyed_faces(keys);
  buffer->grouped = 1;
  return buffer;
}

void lib3d_rbuf_from_mesh(RenderBuffer& buffer, uint32_t flags, MeshObject& mesh) {
  if (!mesh_indices_valid(mesh)) return;
  buffer.grouped = 0;
  buffer.flags = flags;
  lib3d_rbuf_create(buffer, mesh.vertex_count, 3 * mesh.face_count);
  lib3d_rbuf_lock(buffer);
  lock_indices(buffer);
  for (int32_t v = 0; v < mesh.vertex_count; ++v)
    write_vertex(buffer, v, mesh.vertices[v], (flags & RB_FLAG_VERTEX_UV) != 0);
  const bool corner_uv = corner_uv_wanted(flags);
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const MeshFace& face = mesh.faces[f];
    for (int k = 0; k < 3; ++k) {
      write_index(buffer, 3 * f + k, face.indices[k]);
      if (corner_uv) lib3d_rbuf_set_uv_pair(buffer, face.indices[k], face.corner_uv[k]);
    }
  }
  unlock_vertices(buffer);
  unlock_indices(buffer);
}

void lib3d_rbuf_from_mesh_shared(RenderBuffer& buffer, int32_t group, uint32_t flags,
                                 MeshObject& mesh) {
  if (!mesh_indices_valid(mesh)) return;
  auto selected = [group](const MeshFace& face) { return face.group == group; };
  const int32_t face_total = static_cast<int32_t>(
      std::count_if(mesh.faces, mesh.faces + std::max(mesh.face_count, 0), selected));
  VertexMap map;
  const int32_t vertex_total = number_used_vertices(mesh, selected, map, 0);
  if (face_total == 0 || vertex_total == 0) return;

  buffer.flags = flags;
  lib3d_rbuf_create(buffer, vertex_total, 3 * face_total);
  lib3d_rbuf_lock(buffer);
  lock_indices(buffer);
  write_mapped_vertices(buffer, mesh, map, (flags & RB_FLAG_VERTEX_UV) != 0);
  const bool corner_uv = corner_uv_wanted(flags);
  int32_t emitted = 0;
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const MeshFace& face = mesh.faces[f];
    if (!selected(face)) continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t at = map[static_cast<size_t>(face.indices[k])];
      write_index(buffer, 3 * emitted + k, at);
      if (corner_uv) lib3d_rbuf_set_uv_pair(buffer, at, face.corner_uv[k]);
    }
    ++emitted;
  }
  unlock_vertices(buffer);
  unlock_indices(buffer);
}
