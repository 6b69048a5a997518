// Procedural table parts built from constants: the plunger (a stepped cylinder), the table box
// with its rim, apron and inner walls, the small square under each ball's shadow spot, the
// backbox panel and the rubber walls, whose three points come from the layout read last. Each
// builder empties the mesh it is given, fills it (positions and corners, texture coordinates,
// colours and groups, then linked faces and normals) and returns it.
#pragma once

#include "geometry/geometry.h"

// Face groups of the table box: the rim and apron, and the four inner walls.
constexpr int SCENE_BOX_GROUP_RIM = 0;
constexpr int SCENE_BOX_GROUP_INNER = 1;

// A disc of radius a and thickness 5 with a rod of radius b up to h, along +y.
MeshObject& scene_build_stepped_cylinder(MeshObject& mesh, float a, float b, float h);
MeshObject& scene_build_table_box(MeshObject& mesh);
// Faces k and k + 1 of one inner wall take quarter band b (0 to 3) of the texture.
void scene_set_box_texcoords(MeshObject& mesh, int k, int band);
// A textured square of half-size h in the plane z = 0.
MeshObject& scene_build_square(MeshObject& mesh, float h);
// The backbox panel standing on the far rim, with a strip of its top.
MeshObject& scene_build_base_box(MeshObject& mesh);
// A band along rubber wall k (0 to 3) of the layout, 5 high and 2t wide, placed so that the
// layout's x becomes scene x.
MeshObject& scene_build_rubber_wall(int k, MeshObject& mesh, float t);

// Empties a mesh and allocates it with the given counts (shared by the part builders).
void scene_begin_mesh(MeshObject& mesh, int vertex_count, int face_count);
void scene_set_face(MeshFace& face, int a, int b, int c);
void scene_set_rgba(float* colour, float r, float g, float b, float a);
