// Placing and measuring meshes: vertices through matrices, a mesh's own position and rotation
// baked into its vertices, centring on the bounding box or the centroid, and the radius.
// The whole 4 x 4 matrix is applied, fourth row included, also to normals (callers pass
// normal matrices without translation); normals are not renormalised.
#pragma once

#include "geometry/mesh.h"

// The mesh worked on by the *_current operations; set and owned by the game.
extern MeshObject* mesh_current;

// Transformed position = position x P, transformed normals = normal x N (vertices and faces).
void mesh_transform_to_world(MeshObject& mesh, const Matrix4x4& position_matrix,
                             const Matrix4x4& normal_matrix);
// In place on mesh_current: positions by P, vertex and face normals by N.
void mesh_transform_current(Matrix4x4 position_matrix, Matrix4x4 normal_matrix);
// Positions by E(rotation) x T(position), normals by E(rotation); the fields keep their values.
void mesh_apply_placement(MeshObject& mesh);
// Centre of the axis-aligned box of the positions; (0, 0, 0) for an empty mesh.
void mesh_bounds_center(const MeshObject& mesh, Vector3& out);
void mesh_center_current_on_bounds();
// Average of the positions; (0, 0, 0) for an empty mesh.
void mesh_centroid(Vector3& out, const MeshObject& mesh);
void mesh_center_on_centroid(MeshObject& mesh);
// Largest distance of a position of mesh_current from the origin (0 without vertices).
float mesh_current_radius();
