// Outline BSP: building from segment lists, point classification and release.
#include "geometry/internal/bsp.h"

#include <cmath>

namespace {

// Normals are normalised before use, so this tolerance is a distance in the units of the vertices.
constexpr float ON_PLANE = 0.01f;

OutlineBspNode* bsp_new_leaf(uint8_t kind) {
  return new OutlineBspNode{kind, {0.0f, 0.0f, 0.0f}, 0.0f, nullptr, nullptr};
}

float bsp_distance(const OutlineBspNode& node, float x, float y, float z) {
  return node.normal.x * x + node.normal.y * y + node.normal.z * z + node.d;
}

// Sends one segment to the front list, the back list, or splits it between them.
void bsp_classify_segment(const OutlineBspNode& node, const SegmentNode& s,
                          ListHeader<SegmentNode>& front, ListHeader<SegmentNode>& back) {
  float ds = bsp_distance(node, s.x0, s.y0, s.z0);
  float de = bsp_distance(node, s.x1, s.y1, s.z1);
  bool start_front = ds > ON_PLANE, end_front = de > ON_PLANE;
  // A segment lying in the plane goes to the back too, as neither end is beyond the tolerance.
  if (!start_front && !end_front) {
    list_append_segment(back, s.x0, s.y0, s.z0, s.x1, s.y1, s.z1);
    return;
  }
  // One end at least is in front here, so two votes mean the other is in front or on the plane and
  // nothing needs cutting.
  int votes = int(start_front) + int(end_front) + int(std::fabs(ds) < ON_PLANE) +
              int(std::fabs(de) < ON_PLANE);
  if (votes >= 2) {
    list_append_segment(front, s.x0, s.y0, s.z0, s.x1, s.y1, s.z1);
    return;
  }
  // With ds = 3 and de = -1, t is 0.75, so the first three quarters go to the front list. Both
  // pieces keep the segment's direction, on which the side of their later normals depends.
  float t = -ds / (de - ds);
  float px = s.x0 + t * (s.x1 - s.x0), py = s.y0 + t * (s.y1 - s.y0), pz = s.z0 + t * (s.z1 - s.z0);
  ListHeader<SegmentNode>& first = start_front ? front : back;
  ListHeader<SegmentNode>& second = start_front ? back : front;
  list_append_segment(first, s.x0, s.y0, s.z0, px, py, pz);
  list_append_segment(second, px, py, pz, s.x1, s.y1, s.z1);
}

}  // namespace

void bsp_build_outline(IntList& outline, OutlineBsp& bsp, const MeshVertex* vertices, float dx,
                       float dy, float dz) {
  ListHeader<SegmentNode> segments;
  for (IntNode* node = outline.head; node != nullptr; node = node->next) {
    const IntNode* next = node->next != nullptr ? node->next : outline.head;
    const Vector3& s = vertices[node->value].position;
    const Vector3& e = vertices[next->value].position;
    list_append_segment(segments, s.x, s.y, s.z, e.x, e.y, e.z);
  }
  bsp.direction = {dx, dy, dz};
  bsp.root = bsp_build_outline_node(bsp, segments);
  list_clear_segments(segments);
}

// The first segment's plane splits the rest, and each side recurses. That segment is dropped and
// any other puts at most one piece on a side, so child lists are always shorter and the recursion
// ends.
OutlineBspNode* bsp_build_outline_node(OutlineBsp& bsp, ListHeader<SegmentNode>& segments) {
  const SegmentNode* first = segments.head;
  if (first == nullptr) return nullptr;
  Vector3 edge = {first->x1 - first->x0, first->y1 - first->y0, first->z1 - first->z0};
  // For direction (0, 1, 0) and an edge along +x the normal is (0, 0, -1), so larger z is behind
  // the plane, on the inner side.
  Vector3 normal = vec_cross(bsp.direction, edge);
  vec_normalize(normal);
  OutlineBspNode* node = bsp_new_leaf(BSP_NODE_SPLIT);
  node->normal = normal;
  node->d = -(normal.x * first->x0 + normal.y * first->y0 + normal.z * first->z0);

  ListHeader<SegmentNode> front, back;
  for (const SegmentNode* s = first->next; s != nullptr; s = s->next) {
    bsp_classify_segment(*node, *s, front, back);
  }
  node->front =
      front.count > 0 ? bsp_build_outline_node(bsp, front) : bsp_new_leaf(BSP_NODE_OUTSIDE);
  node->back = back.count > 0 ? bsp_build_outline_node(bsp, back) : bsp_new_leaf(BSP_NODE_INSIDE);
  list_clear_segments(front);
  list_clear_segments(back);
  return node;
}

bool bsp_point_inside(const OutlineBspNode* node, float x, float y, float z) {
  while (node != nullptr && node->kind == BSP_NODE_SPLIT) {
    // A distance of exactly 0 goes to the back; no tolerance applies here.
    node = bsp_distance(*node, x, y, z) > 0.0f ? node->front : node->back;
  }
  return node != nullptr && node->kind == BSP_NODE_INSIDE;
}

void bsp_free_outline(OutlineBspNode* node) {
  if (node == nullptr) return;
  bsp_free_outline(node->front);
  bsp_free_outline(node->back);
  delete node;
}

bool bsp_test_outline_outside(IntList& a, IntList& b, const MeshVertex* vertices, float dx,
                              float dy, float dz) {
  OutlineBsp bsp = {nullptr, {0.0f, 0.0f, 0.0f}};
  bsp_build_outline(b, bsp, vertices, dx, dy, dz);
  bool outside = true;
  // The walk uses A's own cursor and leaves it null, so a caller must not be iterating A with it.
  for (a.cursor = a.head; a.cursor != nullptr; a.cursor = a.cursor->next) {
    const Vector3& p = vertices[a.cursor->value].position;
    if (bsp_point_inside(bsp.root, p.x, p.y, p.z)) outside = false;
  }
  bsp_free_outline(bsp.root);
  return outside;
}
