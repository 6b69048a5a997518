// The outline tree behind the face's bsp_test_outline_outside: the outline's edges, each extended
// along the extrusion direction into a plane, form a space-partitioning tree, and a point inside
// the outline ends in an inside leaf.
#pragma once

#include <cstdint>

#include "geometry/geometry.h"
#include "geometry/internal/list.h"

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
