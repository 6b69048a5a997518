// The table's fixed parts in the geometry builder's work arrays (table/data/internal/build.h): the
// round posts (bumpers) with their two face groups, the pegs, the three pegs of a bordered ramp,
// and the blocks (drop targets, arches, flat plates). A separate builder makes one small mesh per
// gate segment of the layout, kept in table_segment_meshes for the loaded table.
#pragma once

#include "geometry/geometry.h"
#include "table/data/internal/layout.h"
#include "table/data/table_data.h"

// Where the part being built starts in the vertex and texture-coordinate arrays; the quads of
// table_add_quad count from there.
extern int table_part_vertex_base;
extern int table_part_texcoord_base;

// Faces (d, c, a) and (c, b, a) of the current part, texture coordinates by the same numbers.
void table_add_quad(int a, int b, int c, int d);

void table_build_posts(int post);  // groups TABLE_GROUP_POST_TOP/SIDE + post, raw coordinates
void table_build_pegs(int peg);
void table_build_shape_pegs(float x, float y);  // group set by the caller
void table_build_block_type1(int block);        // drop target, tagged by the caller
void table_build_block_type2(int block);        // arch
void table_build_block_type3(int block);        // flat plate

// The posts, pegs and blocks of the layout read last, in build order: the step of a build that
// follows the shapes.
void table_build_fixed_parts();

// The gate of one segment into table_segment_meshes, at the current table_wall_height (-35 at
// table load), placed at the segment's midpoint; a segment of another type gets a mesh without
// faces.
void table_build_segment_mesh(int segment);
