// The clipping volume of a projected shadow: the three planes through a point light and the
// edges of one receiver triangle, as a small BSP tree, and the splitting of caster triangles by
// those planes so that the pieces inside the volume can be told from the rest by their centres.
// A point is inside the volume when it lies on no plane's positive side.
#pragma once

#include <cstdint>

#include "geometry/list.h"
#include "geometry/mesh.h"

enum : int32_t {
  SHADOW_BSP_SPLIT = 1,
  SHADOW_BSP_OUTSIDE = 2,
  SHADOW_BSP_INSIDE = 3,
};

struct ShadowBspNode {
  ShadowBspNode* front;  // child on the positive side of the plane
  ShadowBspNode* back;
  PlaneEquation plane;  // split nodes only
  int32_t kind;
};

// One caster piece: three numbers into the work vertex array and pointers to those vertices.
struct ShadowTriangle {
  int32_t vertices[3];
  int16_t inside;  // 1 when the piece lies in the volume
  MeshVertex* corners[3];
};

// The working state of one shadow drawing. The work vertex array holds the caster's vertices
// first, then the vertices made by splitting; it never moves, so triangle corner pointers stay
// valid. Splitting stops making vertices or triangles at the capacities and sets limit_reached.
struct ShadowWorkspace {
  ShadowBspNode* root;  // the volume of the current receiver triangle; null between triangles
  int32_t work_vertex_count;
  MeshVertex* work_vertices;
  ListHeader<QuadNode> planes;  // distinct planes of the volume, in the order they split
  int32_t work_vertex_capacity;
  int32_t work_triangle_capacity;
  bool limit_reached;
};

// No tree, an empty plane list, no work arrays.
void lib3d_init_shadow_workspace(ShadowWorkspace& workspace);

// The volume of receiver face `face` (its vertices' transformed positions) seen from the light,
// into *root. A face whose indices lie outside the vertex array gets no tree.
void bsp_build_triangle_volume(ShadowBspNode** root, const MeshObject& receiver, int32_t face,
                               float lx, float ly, float lz);
// Appends the distinct planes of the subtree, visited in pre-order, normalised.
void bsp_collect_planes(ShadowWorkspace& workspace, const ShadowBspNode* node);
// Splits the triangles by the workspace's planes from number `plane` on; returns the new count.
// `tolerance_sign` sets on which side of each plane a vertex within 0.00001 of it counts.
int32_t bsp_split_triangles(ShadowWorkspace& workspace, int32_t plane, ShadowTriangle* triangles,
                            int32_t count, float tolerance_sign);
// True when the triangle's centre ends in an inside leaf.
bool bsp_triangle_in_volume(const ShadowBspNode* node, const ShadowTriangle& triangle);
void bsp_free_shadow_tree(ShadowBspNode* node);
