// Whole-mesh copying: merging many meshes through a fixed-capacity accumulator, and extracting
// the faces of one group as a mesh of their own.
#pragma once

#include "geometry/mesh.h"

constexpr int32_t MESH_MERGE_MAX_VERTICES = 300000;
constexpr int32_t MESH_MERGE_MAX_FACES = 100000;

// Allocated once at full capacity (about 52 MB) so that adding never reallocates.
struct MeshMergeBuffer {
  int32_t vertex_count;
  int32_t face_count;
  MeshVertex* vertices;  // MESH_MERGE_MAX_VERTICES records
  MeshFace* faces;       // MESH_MERGE_MAX_FACES records
};

void mesh_merge_init(MeshMergeBuffer& buffer);
// Appends the mesh's vertices and faces (face indices offset by the vertices already held).
// A mesh that would pass the capacity is refused whole: false, with a diagnostic.
bool mesh_merge_add(MeshMergeBuffer& buffer, const MeshObject& mesh);
// The same from the transformed positions and normals (after mesh_transform_to_world).
bool mesh_merge_add_transformed(MeshMergeBuffer& buffer, const MeshObject& mesh);
// A new heap mesh of everything merged, faces linked, position and rotation zero.
MeshObject* mesh_merge_build(const MeshMergeBuffer& buffer);
// Constructs the given mesh and fills it with the merged data (fewer fields than the above).
void mesh_merge_build_in_place(MeshObject& mesh, const MeshMergeBuffer& buffer);
void mesh_merge_free(MeshMergeBuffer& buffer);

// A new heap mesh of the faces whose group equals `group` and of only the vertices they use.
// Leaves every source vertex's mark at 1 when a face of the group uses it, else 0.
MeshObject* mesh_extract_group(MeshObject& source, int16_t group);
