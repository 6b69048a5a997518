// Mesh records: construction, allocation, linking, copy and release.
#include "geometry/internal/mesh.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

void mesh_construct(MeshObject& mesh) {
  mesh.flags = 0;
  mesh.vertex_count = 0;
  mesh.face_count = 0;
  mesh.position = {0.0f, 0.0f, 0.0f};
  mesh.rotation = {0.0f, 0.0f, 0.0f};
  mesh.vertices = nullptr;
  mesh.faces = nullptr;
  mat_identity(mesh.position_matrix);
  mat_identity(mesh.normal_matrix);
  mesh.children[0] = nullptr;
  mesh.children[1] = nullptr;
}

namespace {

// A zeroed array of count records (at least one, so that an empty array is still a distinct
// block). From calloc rather than a value-initialised new[]: a large block comes straight from
// fresh zero pages, so a table-sized mesh is not written over with zeros before its builder
// writes it; a failure throws as new[] did.
template <typename Record>
Record* mesh_zeroed_array(int32_t count) {
  static_assert(std::is_trivial_v<Record>, "a zeroed block must be a valid record");
  void* block = std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(Record));
  if (!block) throw std::bad_alloc();
  return static_cast<Record*>(block);
}

}  // namespace

void mesh_allocate(MeshObject& mesh, int32_t vertex_count, int32_t face_count) {
  if (vertex_count < 0) vertex_count = 0;
  if (face_count < 0) face_count = 0;
  mesh.vertices = mesh_zeroed_array<MeshVertex>(vertex_count);
  mesh.faces = mesh_zeroed_array<MeshFace>(face_count);
  mesh.vertex_count = vertex_count;
  mesh.face_count = face_count;
}

void mesh_allocate_with_material(MeshObject& mesh, int32_t vertex_count, int32_t face_count,
                                 int16_t texture) {
  mesh_allocate(mesh, vertex_count, face_count);
  if (texture == 0) return;  // already zero
  for (int32_t f = 0; f < mesh.face_count; ++f) mesh.faces[f].texture = texture;
}

MeshObject& mesh_link_faces(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    for (int k = 0; k < 3; ++k) face.corners[k] = &mesh.vertices[face.indices[k]];
  }
  return mesh;
}

MeshObject* mesh_clone(const MeshObject& source) {
  MeshObject* clone = new MeshObject{};
  mesh_construct(*clone);
  std::memcpy(clone->name, source.name, sizeof clone->name);
  mesh_allocate(*clone, source.vertex_count, source.face_count);
  if (source.vertex_count > 0) {
    std::memcpy(clone->vertices, source.vertices, sizeof(MeshVertex) * source.vertex_count);
  }
  if (source.face_count > 0) {
    std::memcpy(clone->faces, source.faces, sizeof(MeshFace) * source.face_count);
  }
  mesh_link_faces(*clone);
  clone->position = source.position;
  clone->rotation = source.rotation;
  return clone;
}

void mesh_destroy(MeshObject& mesh) {
  for (MeshObject*& child : mesh.children) {
    if (child == nullptr) continue;
    mesh_destroy(*child);
    delete child;
    child = nullptr;
  }
  std::free(mesh.vertices);
  std::free(mesh.faces);
  mesh.vertex_count = 0;
  mesh.face_count = 0;
  mesh.vertices = nullptr;
  mesh.faces = nullptr;
}

void mesh_reset_attributes(MeshObject& mesh) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) mesh.vertices[v].mark = 0;
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    face.group = 0;
    face.texture = 0;
    face.second_texture = 0;
    face.atlas_entry = 0;
    face.second_atlas_entry = 0;
    face.key_byte = 0;
    face.face_short = 0;
  }
}

void mesh_set_name(MeshObject& mesh, const char* name) {
  std::strncpy(mesh.name, name, sizeof mesh.name - 1);
  mesh.name[sizeof mesh.name - 1] = '\0';
}
