// The table geometry builder: turns the layout read last into one mesh of the whole playfield
// and two 576 x 1050 masks (the ball's height on ramps and raised areas, and extra walls). The
// builders append to work arrays that grow to a fixed capacity; an append past it sets
// table_build_overflow, and the build is refused instead of writing past them.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"
#include "table/data/layout.h"

constexpr int TABLE_BUILD_CAPACITY = 40000;  // vertices, faces and texture coordinates each
constexpr int TABLE_OUTLINE_CAPACITY = 2048;
constexpr int TABLE_TRIANGLE_CAPACITY = 8192;
constexpr int TABLE_PLAYFIELD_WIDTH = 576;
constexpr int TABLE_PLAYFIELD_HEIGHT = 1050;
constexpr int TABLE_MASK_BYTES = TABLE_PLAYFIELD_WIDTH * TABLE_PLAYFIELD_HEIGHT;

// Face groups given while building that table_store_mesh maps to their final groups.
constexpr int TABLE_BUILD_GROUP_DROP_TARGET = 1;  // stored as TABLE_GROUP_DROP_TARGET
constexpr int TABLE_BUILD_GROUP_RAMP = 3;         // stored as TABLE_GROUP_RAMP

// Face groups of the stored mesh.
constexpr int TABLE_GROUP_SURFACE = 0;
constexpr int TABLE_GROUP_UNTEXTURED = 1;
constexpr int TABLE_GROUP_FLOOR = 2;
constexpr int TABLE_GROUP_DROP_TARGET = 3;
constexpr int TABLE_GROUP_RAMP = 5;
constexpr int TABLE_GROUP_BAND = 27;  // double-sided bands, stored with a shading mark
constexpr int TABLE_GROUP_CHROME = 666;
constexpr int TABLE_GROUP_PEG = 667;
constexpr int TABLE_GROUP_TRANSLUCENT = 888;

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
extern float table_wall_height;       // H: -40 during a build, -35 outside (set by the caller)
extern float table_height_factor;     // k
extern float table_height_scale;      // the table's height_scale
extern float table_softening_radius;  // R
extern int table_texcoord_mode;       // 1 tile units, 0 raw
extern int table_detail;              // 1 with DETAILS on
extern int table_object_tag;
extern float table_peg_drop;         // pegs stand at H - drop
extern int table_translucent_ramps;  // the table's translucent_ramps

// Appends; each returns the new entry's index (0 once the capacity has overflowed).
int table_add_vertex(float x, float y, float z);
int table_add_face(int a, int b, int c, int ta, int tb, int tc);
int table_add_texcoord(float a, float b);  // table fractions, through the mode
int table_add_position_texcoord(float x, float y);

void table_build_floor();

// Copies the work arrays into the mesh with the final face groups and the winding reversed.
void table_store_mesh(MeshObject& mesh);

// Frees the work arrays (at release of the tables); a later build grows them again.
void table_free_build_arrays();

// Builds the layout at layout_path into mesh and two new masks that the caller owns (and frees
// with std::free). False, with a diagnostic naming the layout, when the layout is refused or
// would overflow the work arrays; the mesh and masks are then left empty.
bool table_build_geometry(const char* layout_path, MeshObject& mesh, uint8_t** height_mask,
                          uint8_t** wall_mask);

// table_build_geometry's build, of the layout read last (table_read_layout) into mesh and two
// zeroed masks of TABLE_MASK_BYTES that the caller provides; layout_path only names the layout in
// diagnostics. False when the layout would overflow the work arrays or a mask row: the mesh is
// then left empty and the masks may hold part of the build.
bool table_build_layout_geometry(const char* layout_path, MeshObject& mesh, uint8_t* height_mask,
                                 uint8_t* wall_mask);
