// Built-in shapes: a box and a hexagonal prism centred on the origin, and the two-triangle
// quad both are made of. Each builder fills a constructed mesh that holds no arrays, names it
// "OBJ", links its faces and computes its normals; every face ends with group 0, texture 0
// and no atlas entries.
#pragma once

#include "geometry/mesh.h"

// 8 vertices, 12 faces.
void mesh_make_box(MeshObject& mesh, float sx, float sy, float sz);
// Six-sided prism along z: 30 vertices, 24 faces.
void mesh_make_hex_prism(MeshObject& mesh, float height, float radius);
// Faces (k0, k1, k2) and (k0, k2, k3) at face index and index + 1, group 0, corner
// coordinates spanning the unit square.
void mesh_set_quad(MeshObject& mesh, int32_t face_index, int32_t k0, int32_t k1, int32_t k2,
                   int32_t k3);
