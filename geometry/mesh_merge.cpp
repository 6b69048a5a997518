// Merge accumulator and group extraction. Each copy takes its own list of fields: the merge
// variants differ in what they carry, and what they do not carry stays unset.
#include "geometry/geometry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/diagnostics.h"

namespace {

// Gathers the vertices and faces of several meshes in one large buffer and builds a single mesh
// from them, or copies one group of faces out of a mesh. Data goes from mesh_merge_init through
// repeated adds to one of the build functions, which copy out of the buffer, so it can take more
// meshes afterwards and must be released separately. Faces refer to vertices by index throughout;
// the corner pointers are not copied, because they would point into the source's arrays, and are
// set by mesh_link_faces once the new arrays are filled.
void copy_vertex_attributes(MeshVertex& to, const MeshVertex& from) {
  std::memcpy(to.uv0, from.uv0, sizeof to.uv0);
  std::memcpy(to.uv1, from.uv1, sizeof to.uv1);
  std::memcpy(to.colour, from.colour, sizeof to.colour);
  std::memcpy(to.blend_weights, from.blend_weights, sizeof to.blend_weights);
  std::memcpy(to.blend_indices, from.blend_indices, sizeof to.blend_indices);
}

// Fields every face copy of the merge carries besides its indices and normal.
void copy_face_attributes(MeshFace& to, const MeshFace& from) {
  // face_short is left out here because the plain add does not carry it; callers that want it copy
  // it themselves.
  to.group = from.group;
  to.texture = from.texture;
  to.second_texture = from.second_texture;
  to.atlas_entry = from.atlas_entry;
  to.second_atlas_entry = from.second_atlas_entry;
  to.key_byte = from.key_byte;
  to.face_byte = from.face_byte;
  std::memcpy(to.colour, from.colour, sizeof to.colour);
  std::memcpy(to.corner_uv, from.corner_uv, sizeof to.corner_uv);
}

// Checks the room before anything is written. mesh_merge_init does not report a failed allocation,
// so it shows up here as a refusal of the mesh.
bool mesh_merge_fits(const MeshMergeBuffer& buffer, const MeshObject& mesh) {
  if (!buffer.vertices || !buffer.faces) {
    plat_printf("mesh merge: no memory for the merge buffer");
    return false;
  }
  // Subtracting from the capacity avoids a sum that could overflow. With 299990 vertices held
  // there is room for 10: a mesh of 10 passes, one of 11 is refused. Vertices and faces must both
  // fit.
  if (mesh.vertex_count <= MESH_MERGE_MAX_VERTICES - buffer.vertex_count &&
      mesh.face_count <= MESH_MERGE_MAX_FACES - buffer.face_count) {
    return true;
  }
  // The precision bounds the read to the 128-byte name field, since mesh_construct does not set
  // the name.
  plat_printf("mesh merge: \"%.127s\" (%d vertices, %d faces) does not fit", mesh.name,
              mesh.vertex_count, mesh.face_count);
  return false;
}

// With transformed set, the transformed positions and normals become the base ones of the merged
// mesh. Otherwise the base values are taken as they are, without applying the mesh's position or
// rotation.
bool mesh_merge_append(MeshMergeBuffer& buffer, const MeshObject& mesh, bool transformed) {
  if (!mesh_merge_fits(buffer, mesh)) return false;
  int32_t base = buffer.vertex_count;
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    const MeshVertex& from = mesh.vertices[v];
    MeshVertex& to = buffer.vertices[base + v];
    to.position = transformed ? from.transformed_position : from.position;
    to.normal = transformed ? from.transformed_normal : from.normal;
    copy_vertex_attributes(to, from);
  }
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const MeshFace& from = mesh.faces[f];
    MeshFace& to = buffer.faces[buffer.face_count + f];
    // With 100 vertices already held, a face 0, 1, 2 becomes 100, 101, 102.
    for (int k = 0; k < 3; ++k) to.indices[k] = from.indices[k] + base;
    to.normal = transformed ? from.transformed_normal : from.normal;
    copy_face_attributes(to, from);
    if (transformed) to.face_short = from.face_short;
  }
  // The counts advance after both loops, because the face loop still uses the old face count as
  // its write offset.
  buffer.vertex_count += mesh.vertex_count;
  buffer.face_count += mesh.face_count;
  return true;
}

}  // namespace

// Overwrites the pointers without freeing them, so a buffer that already holds arrays must go
// through mesh_merge_free first.
void mesh_merge_init(MeshMergeBuffer& buffer) {
  // calloc hands out fresh zeroed pages without writing them: only the records a merge fills
  // are ever touched, which keeps a merge of a few small meshes quick.
  buffer.vertices =
      static_cast<MeshVertex*>(std::calloc(MESH_MERGE_MAX_VERTICES, sizeof(MeshVertex)));
  buffer.faces = static_cast<MeshFace*>(std::calloc(MESH_MERGE_MAX_FACES, sizeof(MeshFace)));
  buffer.vertex_count = 0;
  buffer.face_count = 0;
}

bool mesh_merge_add(MeshMergeBuffer& buffer, const MeshObject& mesh) {
  return mesh_merge_append(buffer, mesh, false);
}

bool mesh_merge_add_transformed(MeshMergeBuffer& buffer, const MeshObject& mesh) {
  return mesh_merge_append(buffer, mesh, true);
}

// The caller owns the result and releases it with mesh_destroy followed by delete. An empty
// buffer, even one whose arrays are null, gives a mesh with zero counts, as neither loop runs.
MeshObject* mesh_merge_build(const MeshMergeBuffer& buffer) {
  MeshObject* mesh = new MeshObject{};
  mesh_construct(*mesh);
  mesh_allocate(*mesh, buffer.vertex_count, buffer.face_count);
  for (int32_t v = 0; v < buffer.vertex_count; ++v) {
    const MeshVertex& from = buffer.vertices[v];
    MeshVertex& to = mesh->vertices[v];
    to.position = from.position;
    to.normal = from.normal;
    copy_vertex_attributes(to, from);
  }
  for (int32_t f = 0; f < buffer.face_count; ++f) {
    const MeshFace& from = buffer.faces[f];
    MeshFace& to = mesh->faces[f];
    std::memcpy(to.indices, from.indices, sizeof to.indices);
    to.normal = from.normal;
    copy_face_attributes(to, from);
    to.face_short = from.face_short;
  }
  return &mesh_link_faces(*mesh);
}

// Arrays the mesh already holds are dropped, not freed, so destroy a used mesh before passing it
// in. The name is kept. Blend data, second texture, atlas entries, key_byte, face_byte and
// face_short stay zero.
void mesh_merge_build_in_place(MeshObject& mesh, const MeshMergeBuffer& buffer) {
  mesh_construct(mesh);
  mesh_allocate(mesh, buffer.vertex_count, buffer.face_count);
  for (int32_t v = 0; v < buffer.vertex_count; ++v) {
    const MeshVertex& from = buffer.vertices[v];
    MeshVertex& to = mesh.vertices[v];
    to.position = from.position;
    to.normal = from.normal;
    std::memcpy(to.uv0, from.uv0, sizeof to.uv0);
    std::memcpy(to.uv1, from.uv1, sizeof to.uv1);
    std::memcpy(to.colour, from.colour, sizeof to.colour);
  }
  for (int32_t f = 0; f < buffer.face_count; ++f) {
    const MeshFace& from = buffer.faces[f];
    MeshFace& to = mesh.faces[f];
    std::memcpy(to.indices, from.indices, sizeof to.indices);
    to.normal = from.normal;
    to.group = from.group;
    to.texture = from.texture;
    std::memcpy(to.colour, from.colour, sizeof to.colour);
    std::memcpy(to.corner_uv, from.corner_uv, sizeof to.corner_uv);
  }
  mesh_link_faces(mesh);
}

// Freeing a null pointer does nothing, so this also works after a failed allocation or a second
// call. Later adds are refused until mesh_merge_init runs again; meshes already built are
// unaffected.
void mesh_merge_free(MeshMergeBuffer& buffer) {
  std::free(buffer.vertices);
  std::free(buffer.faces);
  buffer.vertices = nullptr;
  buffer.faces = nullptr;
  buffer.vertex_count = 0;
  buffer.face_count = 0;
}

// Marks the vertices the group uses, numbers them, then copies. If a face 4, 1, 3 is the group's
// only one among five vertices, new_index is -1, 0, -1, 1, 2 and the face becomes 2, 0, 1. A group
// without faces gives a mesh with zero counts, not null.
MeshObject* mesh_extract_group(MeshObject& source, int16_t group) {
  MeshObject* mesh = new MeshObject{};
  mesh_construct(*mesh);
  std::memcpy(mesh->name, source.name, sizeof mesh->name);

  // The mark is shared with other work, such as the welded normals, which leave counts in it; a
  // leftover 1 would pull in an unused vertex.
  for (int32_t v = 0; v < source.vertex_count; ++v) source.vertices[v].mark = 0;
  int32_t face_count = 0;
  for (int32_t f = 0; f < source.face_count; ++f) {
    const MeshFace& face = source.faces[f];
    if (face.group != group) continue;
    for (int k = 0; k < 3; ++k) source.vertices[face.indices[k]].mark = 1;
    ++face_count;
  }
  int32_t* new_index = new int32_t[source.vertex_count > 0 ? source.vertex_count : 1];
  int32_t vertex_count = 0;
  for (int32_t v = 0; v < source.vertex_count; ++v) {
    // Vertices keep their source order, and one shared by several faces gets a single number.
    new_index[v] = source.vertices[v].mark == 1 ? vertex_count++ : -1;
  }

  mesh_allocate(*mesh, vertex_count, face_count);
  for (int32_t v = 0; v < source.vertex_count; ++v) {
    if (new_index[v] < 0) continue;
    const MeshVertex& from = source.vertices[v];
    MeshVertex& to = mesh->vertices[new_index[v]];
    to.position = from.position;
    to.normal = from.normal;
    copy_vertex_attributes(to, from);
  }
  int32_t written = 0;
  for (int32_t f = 0; f < source.face_count; ++f) {
    const MeshFace& from = source.faces[f];
    // The same test as in the counting loop, so written ends at face_count and stays inside the
    // array.
    if (from.group != group) continue;
    MeshFace& to = mesh->faces[written++];
    // Cannot be -1, since the first pass marked all three corners of each face in the group.
    for (int k = 0; k < 3; ++k) to.indices[k] = new_index[from.indices[k]];
    to.normal = from.normal;
    to.group = from.group;
    to.texture = from.texture;
    to.second_texture = from.second_texture;
    to.key_byte = from.key_byte;
    to.atlas_entry = from.atlas_entry;
    to.second_atlas_entry = from.second_atlas_entry;
    std::memcpy(to.colour, from.colour, sizeof to.colour);
    std::memcpy(to.corner_uv, from.corner_uv, sizeof to.corner_uv);
  }
  mesh_link_faces(*mesh);
  delete[] new_index;
  // The copied vertices are still in the source's local coordinates, so the piece needs the same
  // placement to stay where it was.
  mesh->position = source.position;
  mesh->rotation = source.rotation;
  return mesh;
}
