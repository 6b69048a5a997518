// The editable triangle mesh of the geometry layer: a record with a vertex array and a face
// array that callers fill field by field, with construction, allocation, face linking, deep
// copy and destruction. A mesh owns its arrays and its two children; the record itself
// belongs to its creator. Copies of a record by value share its arrays: destroy only one.
// Face indices lie in 0 to vertex_count - 1; corner pointers are valid after mesh_link_faces.
#pragma once

#include <cstdint>

#include "geometry/matrix.h"
#include "geometry/vector.h"

constexpr uint32_t MESH_FLAG_PLACEMENT_MATRICES = 0x200;  // shadows use the two matrices
constexpr int MESH_NAME_SIZE = 128;

struct MeshVertex {
  Vector3 position;
  Vector3 work_position;
  Vector3 transformed_position;
  Vector3 normal;
  Vector3 transformed_normal;
  float uv0[2];
  float uv1[2];
  float colour[4];  // r, g, b, a from 0 to 1
  float blend_weights[4];
  uint8_t blend_indices[4];
  int32_t mark;       // work mark of normals, group extraction and the render-buffer builder
  int32_t weld_flag;  // only flagged vertices take part in welded normals
  int16_t group_mark;
  float work_value;
};

struct MeshFace {
  int32_t indices[3];
  MeshVertex* corners[3];
  Vector3 normal;
  Vector3 transformed_normal;
  float corner_uv[3][2];
  float colour[4];
  int16_t group;
  uint8_t face_byte;
  int16_t texture;
  int16_t second_texture;
  int32_t atlas_entry;
  int32_t second_atlas_entry;
  uint8_t key_byte;
  int16_t face_short;
};

struct MeshObject {
  char name[MESH_NAME_SIZE];
  uint32_t flags;
  int32_t vertex_count;
  int32_t face_count;
  Vector3 position;
  Vector3 rotation;  // degrees about x, y and z, applied as mat_rotate_euler
  MeshVertex* vertices;
  MeshFace* faces;
  Matrix4x4 position_matrix;
  Matrix4x4 normal_matrix;
  MeshObject* children[2];
};

// Empty state: no arrays, zero counts, flags 0, identity matrices; the name is left alone.
void mesh_construct(MeshObject& mesh);
// New zeroed arrays of the given lengths; arrays already held are not freed (a record copied by
// value may share them).
void mesh_allocate(MeshObject& mesh, int32_t vertex_count, int32_t face_count);
void mesh_allocate_with_material(MeshObject& mesh, int32_t vertex_count, int32_t face_count,
                                 int16_t texture);
MeshObject& mesh_link_faces(MeshObject& mesh);
// A new heap mesh with copies of the name, arrays, position and rotation; flags, placement
// matrices and children are not copied.
MeshObject* mesh_clone(const MeshObject& source);
// Frees the arrays and the children (recursively); the record stays reusable.
void mesh_destroy(MeshObject& mesh);
void mesh_reset_attributes(MeshObject& mesh);
// Copies a name into the 128-byte field, cut to fit.
void mesh_set_name(MeshObject& mesh, const char* name);
