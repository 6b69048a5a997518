// The table geometry builder: turns the layout read last into one mesh of the whole playfield
// and two 576 x 1050 masks (the ball's height on ramps and raised areas, and extra walls). The
// builders append to work arrays that grow to a fixed capacity; an append past it sets
// table_build_overflow, and the build is refused instead of writing past them.
#pragma once

#include "table/data/table_data.h"

#include <cstdint>

#include "geometry/geometry.h"

struct BuildVertex {
  float x;
  float y;
  float z;
  int32_t tag;  // drop targets: block index + 1
};

struct BuildFace {
  int32_t a, b, c;     // vertices
  int32_t ta, tb, tc;  // texture coordinates
  int32_t group;
};

struct BuildTexcoord {
  float u;
  float v;
};

// Work arrays, grown as a build needs and kept for the next (freed by table_free_build_arrays).
extern BuildVertex* table_build_vertices;
extern BuildFace* table_build_faces;
extern BuildTexcoord* table_build_texcoords;
extern int table_build_vertex_count;
extern int table_build_face_count;
extern int table_build_texcoord_count;
extern bool table_build_overflow;

// Builder state read by every builder function.
extern int table_build_group;
extern int table_wall_style;
extern float table_softening_radius;  // R
extern int table_texcoord_mode;       // 1 tile units, 0 raw
extern int table_object_tag;
extern float table_peg_drop;  // pegs stand at H - drop

// Appends; each returns the new entry's index (0 once the capacity has overflowed).
int table_add_vertex(float x, float y, float z);
int table_add_face(int a, int b, int c, int ta, int tb, int tc);
int table_add_texcoord(float a, float b);  // table fractions, through the mode
int table_add_position_texcoord(float x, float y);

void table_build_floor();

// Copies the work arrays into the mesh with the final face groups and the winding reversed.
void table_store_mesh(MeshObject& mesh);
