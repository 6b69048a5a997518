// The measures behind the face's centring calls.
#pragma once

#include "geometry/geometry.h"

// Centre of the axis-aligned box of the positions; (0, 0, 0) for an empty mesh.
void mesh_bounds_center(const MeshObject& mesh, Vector3& out);
// Average of the positions; (0, 0, 0) for an empty mesh.
void mesh_centroid(Vector3& out, const MeshObject& mesh);
