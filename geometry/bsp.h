// Point-in-outline tests for closed planar outlines seen along an extrusion direction: the
// outline's edges, each extended along the direction into a plane, form a space-partitioning
// tree. An outline traversed so that direction x edge points away from its area encloses
// the points that end in an inside leaf. The 3D title uses it to find which glyph contours
// are holes of which others.
#pragma once

#include <cstdint>

#include "geometry/list.h"
#include "geometry/mesh.h"

enum : uint8_t {
  BSP_NODE_SPLIT = 1,
  BSP_NODE_INSIDE = 2,
  BSP_NODE_OUTSIDE = 3,
};

struct OutlineBspNode {
  uint8_t kind;
  Vector3 normal;  // split nodes only
  float d;
  OutlineBspNode* front;
  OutlineBspNode* back;
};

struct OutlineBsp {
  OutlineBspNode* root;
  Vector3 direction;
};

// Builds the tree of the closed outline (vertex indices into `vertices`) as the bsp's root.
void bsp_build_outline(IntList& outline, OutlineBsp& bsp, const MeshVertex* vertices, float dx,
                       float dy, float dz);
// One subtree from a segment list, with the bsp's direction; null for an empty list.
OutlineBspNode* bsp_build_outline_node(OutlineBsp& bsp, ListHeader<SegmentNode>& segments);
// True when the point ends in an inside leaf; a null tree holds no point.
bool bsp_point_inside(const OutlineBspNode* node, float x, float y, float z);
void bsp_free_outline(OutlineBspNode* node);
// True when no vertex of outline A lies inside outline B (true as well for an empty B).
bool bsp_test_outline_outside(IntList& a, IntList& b, const MeshVertex* vertices, float dx,
                              float dy, float dz);
