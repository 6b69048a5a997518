// The triangulator's steps and predicates behind the face's tri_triangulate, and its
// tolerances.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"

constexpr float TRI_T1 = 0.00001f;
constexpr float TRI_T2 = 0.001f;

// The plane through `through` whose normal is normalise(N x edge).
PlaneEquation tri_edge_plane(const Vector3& normal, const Vector3& edge, const Vector3& through);
// Does the edge V -> W cross the segment P -> Q (strict or lenient test)? `cut` is the segment's
// own plane, tri_edge_plane(N, Q - P, Q).
bool tri_edge_crosses_segment(const Vector3& p, const Vector3& q, const PlaneEquation& cut,
                              const Vector3& normal, const Vector3& v, const Vector3& w,
                              bool strict);

// Ear clipping with the outline's vertices copied into the outputs; clipped entries leave the
// outline. False on a wrongly oriented fan triangle.
bool tri_clip_ears(IntList& outline, const MeshVertex* vertices, Vector3 normal,
                   MeshVertex* out_vertices, TriangleRecord* out_triangles, int32_t& vertex_count,
                   int32_t& triangle_count);
// Joins the hole into the outer outline through the bridge outer[i] to hole[j]; both ends of the
// bridge appear twice afterwards.
void tri_splice_hole(int32_t i, IntList& hole, IntList& outer, int32_t j);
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
