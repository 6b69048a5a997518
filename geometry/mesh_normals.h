// Face and smooth vertex normals of a mesh. The plain variant accumulates the normals of the
// faces that use a vertex by index; the welded variant also those of faces with a corner at the
// same position, so vertices duplicated along texture seams shade smoothly across them.
// Each face adds one unit normal per corner, whatever its angle or area.
#pragma once

#include "geometry/mesh.h"

// Stores the face normal and adds it to its three vertices; false for a degenerate face, whose
// normal is (0, 0, 0).
bool mesh_add_face_normal(MeshFace& face, MeshObject& mesh);
void mesh_compute_normals(MeshObject& mesh);
// Adds the face normal to every flagged vertex lying within 0.00001 of one of its corners.
void mesh_add_face_normal_welded(MeshObject& mesh, MeshFace& face);
// Afterwards a vertex's mark counts the face normals added to it.
void mesh_compute_normals_welded(MeshObject& mesh);
