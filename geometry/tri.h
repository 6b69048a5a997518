// Triangulation of planar outlines (int lists of indices into a MeshVertex array, closed
// implicitly). An outline is traversed so that N x (b - a) points away from its area at every
// edge a -> b; holes run the other way. Holes are joined into the outer outline through
// bridges, ears are clipped one at a time, and what remains when no ear can be clipped is
// fanned. Every triangle written has (P2 - P0) x (P1 - P0) along N when the outline is sound.
// Output arrays belong to the caller, sized for every outline vertex once and the outline's
// length - 2 triangles per outline after splicing.
#pragma once

#include <cstdint>

#include "geometry/list.h"
#include "geometry/mesh.h"

// Three vertex indices, then fields of the caller's that the full ear clipper clears.
struct TriangleRecord {
  int32_t indices[3];
  int32_t words[2];
  int16_t short_value;
  uint8_t byte_value;
};

constexpr float TRI_T1 = 0.00001f;
constexpr float TRI_T2 = 0.001f;

// Triangulates an outer outline and its holes (the outer one is the outline holding the longest
// edge); appends vertices and triangles to the outputs and empties the set. False when the
// closing fan holds a triangle facing against N.
bool tri_triangulate(const MeshVertex* vertices, ListHeader<IntListNode>& outlines, Vector3 normal,
                     MeshVertex* out_vertices, TriangleRecord* out_triangles, int32_t& vertex_count,
                     int32_t& triangle_count);
// Ear clipping with the outline's vertices copied into the outputs; clipped entries leave the
// outline. False on a wrongly oriented fan triangle.
bool tri_clip_ears(IntList& outline, const MeshVertex* vertices, Vector3 normal,
                   MeshVertex* out_vertices, TriangleRecord* out_triangles, int32_t& vertex_count,
                   int32_t& triangle_count);
// Ear clipping on the caller's own vertex indices, at most 500 iterations; writes only the three
// indices of each record.
void tri_clip_ears_simple(const MeshVertex* vertices, IntList& outline, Vector3 normal,
                          TriangleRecord* triangles, int32_t& triangle_count);
// Joins the hole into the outer outline through the bridge outer[i] to hole[j]; both ends of the
// bridge appear twice afterwards.
void tri_splice_hole(int32_t i, IntList& hole, IntList& outer, int32_t j);
// Removes coincident entries and corners that run straight on or fold back.
void tri_simplify_outline(IntList& outline, const MeshVertex* vertices);

bool tri_any_vertex_beyond_plane(IntList& outline, int32_t excluded_a, int32_t excluded_b,
                                 const MeshVertex* vertices, float a, float b, float c, float d);
bool tri_segment_crosses_outline(IntList& outline, const MeshVertex* vertices, Vector3 normal,
                                 int32_t start, int32_t end, bool strict);
bool tri_any_vertex_inside_triangle(const MeshVertex* vertices, IntList& outline, Vector3 normal,
                                    int32_t c, int32_t a, int32_t b);
// Entries within T2 of the vertex, the first entry counted twice as the closing point.
int32_t tri_count_near_vertices(int32_t index, const MeshVertex* vertices, IntList& outline);
bool tri_is_degenerate_corner(int32_t index, const MeshVertex* vertices, IntList& outline,
                              int32_t previous, int32_t next);
