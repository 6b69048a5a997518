// The ear clippers' working ring: an outline's entries over flat arrays, the removal of clipped
// entries, and the clipping loop's predicates as scans over runs of slots.
//
// Each scan evaluates the list predicate's own float expressions on four slots at once, so its
// answers are those of the list predicate. A run is passed over only when its box shows that no
// slot in it can pass the predicate's float test: a float plane distance a x + b y + c z + d
// differs from its exact value by less than a few units in the last place of the terms' sizes
// (tri_box_plane bounds it generously), so, for instance, no corner whose float distance is
// above T1 lies in a box whose exact distances all stay below T1 - that bound.
#include "geometry/internal/tri_ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/internal/tri.h"
#include "geometry/internal/vector.h"

namespace {

// ---- Four lanes at a time -----------------------------------------------------------------------

// The compilers' portable vector types: each lane computes what the scalar expression computes,
// in the same order, so the answers match bit for bit.
constexpr int32_t LANES = 4;
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));  // -1 (true) or 0 per lane

// The scans' small helpers are always inlined: passed by value, four lanes cost a call each.
#define INLINE [[gnu::always_inline]] inline

INLINE Lanes tri_load(const float* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

INLINE Mask tri_load(const int32_t* values) {
  Mask lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

INLINE bool tri_any(Mask mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

// plane.a * x + plane.b * y + plane.c * z + plane.d, as vec_plane_distance adds it up.
INLINE Lanes tri_lanes_distance(const PlaneEquation& plane, Lanes x, Lanes y, Lanes z) {
  return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

INLINE Mask tri_strictly_opposite(Lanes a, Lanes b) {
  return ((a > 0.0f) & (b < 0.0f)) | ((a < 0.0f) & (b > 0.0f));
}

INLINE Lanes tri_select(Mask mask, Lanes when_set, Lanes otherwise) {
  return reinterpret_cast<Lanes>((mask & reinterpret_cast<Mask>(when_set)) |
                                 (~mask & reinterpret_cast<Mask>(otherwise)));
}

// vec_normalize per lane: a zero (or not a number) length leaves the lane as it is.
void tri_lanes_normalize(Lanes& x, Lanes& y, Lanes& z) {
  const Lanes squared = x * x + y * y + z * z;
  Lanes length;
  for (int32_t lane = 0; lane < LANES; ++lane) length[lane] = std::sqrt(squared[lane]);
  const Lanes inverse = 1.0f / length;
  const Mask scale = length > 0.0f;
  x = tri_select(scale, x * inverse, x);
  y = tri_select(scale, y * inverse, y);
  z = tri_select(scale, z * inverse, z);
}

// ---- Runs of slots and their boxes --------------------------------------------------------------

constexpr int32_t BLOCK = 16;  // slots in a run
constexpr int32_t GROUP = 8;   // runs in a group

constexpr SlotBox EMPTY_BOX = {{INFINITY, INFINITY, INFINITY},
                               {-INFINITY, -INFINITY, -INFINITY},
                               {0.0f, 0.0f, 0.0f},
                               {-1.0f, -1.0f, -1.0f}};

void tri_box_add(SlotBox& box, float x, float y, float z) {
  const float p[3] = {x, y, z};
  for (int32_t k = 0; k < 3; ++k) {
    box.low[k] = std::min(box.low[k], p[k]);
    box.high[k] = std::max(box.high[k], p[k]);
  }
}

void tri_box_add(SlotBox& box, const SlotBox& other) {
  for (int32_t k = 0; k < 3; ++k) {
    box.low[k] = std::min(box.low[k], other.low[k]);
    box.high[k] = std::max(box.high[k], other.high[k]);
  }
}

// Centre and half sizes from the bounds, the half sizes grown past the rounding of both.
void tri_box_settle(SlotBox& box, float scale) {
  if (!(box.low[0] <= box.high[0])) return;
  for (int32_t k = 0; k < 3; ++k) {
    box.center[k] = 0.5f * box.low[k] + 0.5f * box.high[k];
    box.half[k] = 0.5f * (box.high[k] - box.low[k]) + 1e-6f * scale;
  }
}

// A plane as the box tests read it: its coefficients' sizes, and the bound on the rounding of
// its float distances plus that of the box test's own float sum.
struct BoxPlane {
  PlaneEquation plane;
  float size[3];
  float error;
};

// Four roundings of terms no larger than the coefficients times the largest coordinate, and d,
// for the predicate's distance; about ten more for the box test (4e-6 against a float's 6e-8
// per rounding).
BoxPlane tri_box_plane(const EarRing& ring, const PlaneEquation& plane) {
  BoxPlane box_plane = {plane, {std::fabs(plane.a), std::fabs(plane.b), std::fabs(plane.c)}, 0.0f};
  const float terms =
      (box_plane.size[0] + box_plane.size[1] + box_plane.size[2]) * ring.scale + std::fabs(plane.d);
  box_plane.error = 4e-6f * terms + 1e-30f;
  return box_plane;
}

// The exact distances over the box lie within centre distance -+ reach (up to the bound); false
// for an empty box.
INLINE bool tri_box_range(const SlotBox& box, const BoxPlane& p, float& centre, float& reach) {
  if (!(box.half[0] >= 0.0f)) return false;
  centre =
      p.plane.a * box.center[0] + p.plane.b * box.center[1] + p.plane.c * box.center[2] + p.plane.d;
  reach = p.size[0] * box.half[0] + p.size[1] * box.half[1] + p.size[2] * box.half[2];
  return true;
}

// Calls scan(first slot of a run) for every run whose boxes skip() does not rule out, until one
// returns true.
template <typename Skip, typename Scan>
bool tri_ring_search(const EarRing& ring, const std::vector<SlotBox>& blocks,
                     const std::vector<SlotBox>& groups, Skip skip, Scan scan) {
  const int32_t block_count = static_cast<int32_t>(blocks.size());
  for (int32_t g = 0; g * GROUP < block_count; ++g) {
    if (ring.bounded && skip(groups[g])) continue;
    const int32_t end = std::min(block_count, (g + 1) * GROUP);
    for (int32_t b = g * GROUP; b < end; ++b) {
      if (ring.bounded && skip(blocks[b])) continue;
      if (scan(b * BLOCK)) return true;
    }
  }
  return false;
}

// ---- Filling and clipping -----------------------------------------------------------------------

int32_t tri_padded(int32_t count) { return (count + BLOCK - 1) / BLOCK * BLOCK; }

void tri_ring_resize(EarRing& ring, int32_t slots) {
  ring.node.assign(slots, nullptr);
  ring.index.assign(slots, -1);
  ring.next_index.assign(slots, -1);
  ring.x.assign(slots, 0.0f);
  ring.y.assign(slots, 0.0f);
  ring.z.assign(slots, 0.0f);
  ring.nx.assign(slots, 0.0f);
  ring.ny.assign(slots, 0.0f);
  ring.nz.assign(slots, 0.0f);
  ring.next.assign(slots, -1);
  ring.prev.assign(slots, -1);
  ring.live.assign(slots, 0);
}

void tri_ring_bound(EarRing& ring) {
  const int32_t blocks = static_cast<int32_t>(ring.live.size()) / BLOCK;
  const int32_t groups = (blocks + GROUP - 1) / GROUP;
  ring.corner_blocks.assign(blocks, EMPTY_BOX);
  ring.edge_blocks.assign(blocks, EMPTY_BOX);
  ring.corner_groups.assign(groups, EMPTY_BOX);
  ring.edge_groups.assign(groups, EMPTY_BOX);
  ring.bounded = true;
  ring.scale = 0.0f;
  for (int32_t k = 0; k < static_cast<int32_t>(ring.live.size()); ++k) {
    if (!ring.live[k]) continue;
    const float p[3] = {ring.x[k], ring.y[k], ring.z[k]};
    for (float value : p) {
      ring.bounded = ring.bounded && std::isfinite(value);
      ring.scale = std::max(ring.scale, std::fabs(value));
    }
    tri_box_add(ring.corner_blocks[k / BLOCK], ring.x[k], ring.y[k], ring.z[k]);
    tri_box_add(ring.edge_blocks[k / BLOCK], ring.x[k], ring.y[k], ring.z[k]);
    tri_box_add(ring.edge_blocks[k / BLOCK], ring.nx[k], ring.ny[k], ring.nz[k]);
  }
  // Far beyond a table's or a glyph's size the bounds are not worth their care.
  ring.bounded = ring.bounded && ring.scale < 1e30f;
  for (int32_t b = 0; b < blocks; ++b) {
    tri_box_add(ring.corner_groups[b / GROUP], ring.corner_blocks[b]);
    tri_box_add(ring.edge_groups[b / GROUP], ring.edge_blocks[b]);
  }
  for (auto* boxes :
       {&ring.corner_blocks, &ring.edge_blocks, &ring.corner_groups, &ring.edge_groups}) {
    for (SlotBox& box : *boxes) tri_box_settle(box, ring.scale);
  }
}

// Fills slots 0 .. count - 1 from nodes and positions in outline order, closed into a ring.
void tri_ring_fill(EarRing& ring, const std::vector<IntNode*>& nodes,
                   const std::vector<Vector3>& positions) {
  const int32_t n = static_cast<int32_t>(nodes.size());
  tri_ring_resize(ring, tri_padded(n));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t after = (k + 1) % n;
    ring.node[k] = nodes[k];
    ring.index[k] = nodes[k]->value;
    ring.next_index[k] = nodes[after]->value;
    ring.x[k] = positions[k].x;
    ring.y[k] = positions[k].y;
    ring.z[k] = positions[k].z;
    ring.nx[k] = positions[after].x;
    ring.ny[k] = positions[after].y;
    ring.nz[k] = positions[after].z;
    ring.next[k] = after;
    ring.prev[k] = (k + n - 1) % n;
    ring.live[k] = -1;
  }
  ring.count = n;
  ring.first = 0;
  tri_ring_bound(ring);
}

// Drops the dead slots: the live entries move down in outline order.
void tri_ring_compact(EarRing& ring) {
  std::vector<IntNode*> nodes;
  std::vector<Vector3> positions;
  nodes.reserve(ring.count);
  positions.reserve(ring.count);
  int32_t slot = ring.first;
  for (int32_t k = 0; k < ring.count; ++k, slot = ring.next[slot]) {
    nodes.push_back(ring.node[slot]);
    positions.push_back({ring.x[slot], ring.y[slot], ring.z[slot]});
  }
  tri_ring_fill(ring, nodes, positions);
}

}  // namespace

void tri_ring_build(EarRing& ring, IntList& outline, const MeshVertex* vertices, Vector3 normal) {
  std::vector<IntNode*> nodes;
  std::vector<Vector3> positions;
  nodes.reserve(outline.count);
  positions.reserve(outline.count);
  for (IntNode* node = outline.head; node != nullptr; node = node->next) {
    nodes.push_back(node);
    positions.push_back(vertices[node->value].position);
  }
  ring.outline = &outline;
  ring.normal = normal;
  tri_ring_fill(ring, nodes, positions);
}

int32_t tri_ring_remove(EarRing& ring, int32_t slot) {
  const int32_t before = ring.prev[slot], after = ring.next[slot];
  ring.next[before] = after;
  ring.prev[after] = before;
  ring.next_index[before] = ring.index[after];
  ring.nx[before] = ring.x[after];
  ring.ny[before] = ring.y[after];
  ring.nz[before] = ring.z[after];
  // The boxes only grow: the edge leaving `before` now reaches `after`.
  for (SlotBox* box :
       {&ring.edge_blocks[before / BLOCK], &ring.edge_groups[before / BLOCK / GROUP]}) {
    tri_box_add(*box, ring.x[after], ring.y[after], ring.z[after]);
    tri_box_settle(*box, ring.scale);
  }
  if (ring.first == slot) ring.first = after;
  ring.live[slot] = 0;
  list_unlink(*ring.outline, ring.node[slot]);
  delete ring.node[slot];
  ring.node[slot] = nullptr;
  --ring.count;
  if (ring.count <= 0 || 2 * ring.count >= static_cast<int32_t>(ring.live.size())) return before;
  // Half the slots are dead: renumber, and find the entry before the clipped one again.
  IntNode* kept = ring.node[before];
  tri_ring_compact(ring);
  for (int32_t k = 0; k < ring.count; ++k) {
    if (ring.node[k] == kept) return k;
  }
  return 0;
}

std::vector<int32_t> tri_ring_values(const EarRing& ring) {
  std::vector<int32_t> values;
  values.reserve(ring.count);
  int32_t slot = ring.first;
  for (int32_t k = 0; k < ring.count; ++k, slot = ring.next[slot]) {
    values.push_back(ring.index[slot]);
  }
  return values;
}

// ---- The predicates -----------------------------------------------------------------------------

bool tri_ring_any_beyond_plane(const EarRing& ring, int32_t excluded_a, int32_t excluded_b,
                               const PlaneEquation& plane) {
  // A corner whose float distance is above T1 has an exact one above T1 - error.
  const BoxPlane box_plane = tri_box_plane(ring, plane);
  const float floor = TRI_T1 - box_plane.error;
  auto skip = [&](const SlotBox& box) {
    float centre, reach;
    return !tri_box_range(box, box_plane, centre, reach) || centre + reach <= floor;
  };
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + BLOCK; k += LANES) {
      const Lanes distance = tri_lanes_distance(plane, tri_load(&ring.x[k]), tri_load(&ring.y[k]),
                                                tri_load(&ring.z[k]));
      const Mask index = tri_load(&ring.index[k]);
      const Mask hit = tri_load(&ring.live[k]) & (index != excluded_a) & (index != excluded_b) &
                       (distance > TRI_T1);
      if (tri_any(hit)) return true;
    }
    return false;
  };
  return tri_ring_search(ring, ring.corner_blocks, ring.corner_groups, skip, scan);
}

bool tri_ring_segment_crosses(const EarRing& ring, const MeshVertex* vertices, int32_t start,
                              int32_t end) {
  const Vector3 normal = ring.normal;
  const Vector3& p = vertices[start].position;
  const Vector3& q = vertices[end].position;
  Vector3 segment = vec_minus(q, p);
  if (!(vec_length(segment) > 0.0f)) return false;
  const PlaneEquation cut = tri_edge_plane(normal, segment, q);
  // The lenient test wants an edge's ends strictly on either side of the segment's plane, so
  // the edge reaches within the rounding of it.
  const BoxPlane box_plane = tri_box_plane(ring, cut);
  auto skip = [&](const SlotBox& box) {
    float centre, reach;
    return !tri_box_range(box, box_plane, centre, reach) ||
           std::fabs(centre) - reach > box_plane.error;
  };
  const float low = TRI_T2, high = 1.0f - TRI_T2;
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + BLOCK; k += LANES) {
      // The lenient test of tri_edge_crosses_segment on four edges V -> W at once.
      const Lanes vx = tri_load(&ring.x[k]), vy = tri_load(&ring.y[k]), vz = tri_load(&ring.z[k]);
      const Lanes wx = tri_load(&ring.nx[k]), wy = tri_load(&ring.ny[k]),
                  wz = tri_load(&ring.nz[k]);
      const Mask index = tri_load(&ring.index[k]), next_index = tri_load(&ring.next_index[k]);
      Mask hit = tri_load(&ring.live[k]) & (index != start) & (index != end) &
                 (next_index != start) & (next_index != end);
      const Lanes ex = wx - vx, ey = wy - vy, ez = wz - vz;
      hit &= ex * ex + ey * ey + ez * ez > TRI_T2 * TRI_T2;
      const Lanes dv = tri_lanes_distance(cut, vx, vy, vz),
                  dw = tri_lanes_distance(cut, wx, wy, wz);
      hit &= tri_strictly_opposite(dv, dw);
      if (!tri_any(hit)) continue;
      const Lanes t = -dv / (dw - dv);
      hit &= (t >= low) & (t <= high);
      if (!tri_any(hit)) continue;
      // The edge's own plane, normalise(N x edge) through W.
      Lanes sx = normal.y * ez - normal.z * ey, sy = normal.z * ex - normal.x * ez,
            sz = normal.x * ey - normal.y * ex;
      tri_lanes_normalize(sx, sy, sz);
      const Lanes sd = -(sx * wx + sy * wy + sz * wz);
      const Lanes dp = sx * p.x + sy * p.y + sz * p.z + sd,
                  dq = sx * q.x + sy * q.y + sz * q.z + sd;
      hit &= tri_strictly_opposite(dp, dq);
      const Lanes u = dp / (dp - dq);
      hit &= (u >= low) & (u <= high);
      if (tri_any(hit)) return true;
    }
    return false;
  };
  return tri_ring_search(ring, ring.edge_blocks, ring.edge_groups, skip, scan);
}

bool tri_ring_any_vertex_inside(const EarRing& ring, const MeshVertex* vertices, int32_t c,
                                int32_t a, int32_t b) {
  if (c == a || a == b || b == c) return false;
  const Vector3 corner[3] = {vertices[c].position, vertices[a].position, vertices[b].position};
  PlaneEquation sides[3];
  BoxPlane box_planes[3];
  for (int k = 0; k < 3; ++k) {
    Vector3 side = vec_minus(corner[(k + 1) % 3], corner[k]);
    if (!(vec_length(side) > TRI_T2)) return false;
    sides[k] = tri_edge_plane(ring.normal, side, corner[k]);
    box_planes[k] = tri_box_plane(ring, sides[k]);
  }
  // A corner whose float distances are all at most 0 has exact ones all within the rounding.
  auto skip = [&](const SlotBox& box) {
    for (const BoxPlane& box_plane : box_planes) {
      float centre, reach;
      if (!tri_box_range(box, box_plane, centre, reach) || centre - reach > box_plane.error) {
        return true;
      }
    }
    return false;
  };
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + BLOCK; k += LANES) {
      const Lanes x = tri_load(&ring.x[k]), y = tri_load(&ring.y[k]), z = tri_load(&ring.z[k]);
      const Mask index = tri_load(&ring.index[k]);
      const Mask inside = tri_load(&ring.live[k]) & (index != c) & (index != a) & (index != b) &
                          (tri_lanes_distance(sides[0], x, y, z) <= 0.0f) &
                          (tri_lanes_distance(sides[1], x, y, z) <= 0.0f) &
                          (tri_lanes_distance(sides[2], x, y, z) <= 0.0f);
      if (!tri_any(inside)) continue;
      // A vertex on one of the corners (the other end of a bridge) does not count.
      for (int32_t lane = 0; lane < LANES; ++lane) {
        if (!inside[lane]) continue;
        const Vector3 v = {ring.x[k + lane], ring.y[k + lane], ring.z[k + lane]};
        bool near_corner = false;
        for (const Vector3& point : corner) {
          near_corner = near_corner || !(vec_length_squared(vec_minus(v, point)) > TRI_T2 * TRI_T2);
        }
        if (!near_corner) return true;
      }
    }
    return false;
  };
  return tri_ring_search(ring, ring.corner_blocks, ring.corner_groups, skip, scan);
}
