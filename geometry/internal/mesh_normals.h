// One face's share of the normals, as the face's whole-mesh calls add it.
#pragma once

#include "geometry/geometry.h"

// Stores the face normal and adds it to its three vertices; false for a degenerate face, whose
// normal is (0, 0, 0).
bool mesh_add_face_normal(MeshFace& face, MeshObject& mesh);
// Adds the face normal to every flagged vertex lying within 0.00001 of one of its corners.
void mesh_add_face_normal_welded(MeshObject& mesh, MeshFace& face);
