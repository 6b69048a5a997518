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
#include "geometry/internal/tri_lanes.h"
#include "geometry/internal/vector.h"

namespace {

// ---- Runs of slots and their boxes --------------------------------------------------------------

constexpr int32_t RUN = 8;  // slots in a run; the runs are padded to whole lanes

// A plane as the box tests read it: its coefficients' sizes, and the bound on the rounding of
// its float distances plus that of the box test's own float sum: four roundings of terms no
// larger than the coefficients times the largest coordinate, and d, for the predicate's
// distance, about ten more for the box test (4e-6 against a float's 6e-8 per rounding).
struct BoxPlane {
  PlaneEquation plane;
  float size[3];
  float error;
};

BoxPlane tri_box_plane(const EarRing& ring, const PlaneEquation& plane) {
  BoxPlane box_plane = {plane, {std::fabs(plane.a), std::fabs(plane.b), std::fabs(plane.c)}, 0.0f};
  const float terms =
      (box_plane.size[0] + box_plane.size[1] + box_plane.size[2]) * ring.scale + std::fabs(plane.d);
  box_plane.error = 4e-6f * terms + 1e-30f;
  return box_plane;
}

// Four runs' boxes against a plane: the exact distances over each box lie within centre -+
// reach, up to the bound.
struct LaneRange {
  Lanes centre, reach;
  Mask present;  // the run has a box
};

TRI_INLINE LaneRange tri_lane_range(const RunBoxes& boxes, int32_t run, const BoxPlane& p) {
  const Lanes cx = tri_load(&boxes.centre[0][run]), cy = tri_load(&boxes.centre[1][run]),
              cz = tri_load(&boxes.centre[2][run]);
  const Lanes hx = tri_load(&boxes.half[0][run]), hy = tri_load(&boxes.half[1][run]),
              hz = tri_load(&boxes.half[2][run]);
  return {tri_lanes_distance(p.plane, cx, cy, cz), p.size[0] * hx + p.size[1] * hy + p.size[2] * hz,
          hx >= 0.0f};
}

TRI_INLINE Lanes tri_lanes_abs(Lanes v) {
  const Mask magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  return reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & magnitude);
}

// Calls scan(first slot of a run) for every run that keep(run) does not rule out (four at a
// time), until one returns true.
template <typename Keep, typename Scan>
bool tri_ring_search(const EarRing& ring, Keep keep, Scan scan) {
  const int32_t runs = static_cast<int32_t>(ring.run_live.size());
  for (int32_t run = 0; run < runs; run += LANES) {
    const Mask candidates = ring.bounded ? keep(run) : tri_load(&ring.run_live[run]) > 0;
    if (!tri_any(candidates)) continue;
    for (int32_t lane = 0; lane < LANES; ++lane) {
      if (candidates[lane] && scan((run + lane) * RUN)) return true;
    }
  }
  return false;
}

// ---- Filling and clipping -----------------------------------------------------------------------

void tri_boxes_reset(RunBoxes& boxes, int32_t runs) {
  for (int32_t k = 0; k < 3; ++k) {
    boxes.centre[k].assign(runs, 0.0f);
    boxes.half[k].assign(runs, -1.0f);
    boxes.low[k].assign(runs, INFINITY);
    boxes.high[k].assign(runs, -INFINITY);
  }
}

void tri_boxes_add(RunBoxes& boxes, int32_t run, float x, float y, float z) {
  const float p[3] = {x, y, z};
  for (int32_t k = 0; k < 3; ++k) {
    boxes.low[k][run] = std::min(boxes.low[k][run], p[k]);
    boxes.high[k][run] = std::max(boxes.high[k][run], p[k]);
  }
}

// Centre and half sizes from the bounds, the half sizes grown past the rounding of both.
void tri_boxes_settle(RunBoxes& boxes, int32_t run, float scale) {
  if (!(boxes.low[0][run] <= boxes.high[0][run])) return;
  for (int32_t k = 0; k < 3; ++k) {
    const float low = boxes.low[k][run], high = boxes.high[k][run];
    boxes.centre[k][run] = 0.5f * low + 0.5f * high;
    boxes.half[k][run] = 0.5f * (high - low) + 1e-6f * scale;
  }
}

void tri_boxes_empty(RunBoxes& boxes, int32_t run) {
  for (int32_t k = 0; k < 3; ++k) boxes.half[k][run] = -1.0f;
}

void tri_ring_bound(EarRing& ring) {
  const int32_t slots = static_cast<int32_t>(ring.live.size());
  const int32_t runs = slots / RUN;
  tri_boxes_reset(ring.corners, runs);
  tri_boxes_reset(ring.edges, runs);
  ring.run_live.assign(runs, 0);
  ring.bounded = true;
  ring.scale = 0.0f;
  for (int32_t k = 0; k < slots; ++k) {
    if (!ring.live[k]) continue;
    for (float value : {ring.x[k], ring.y[k], ring.z[k]}) {
      ring.bounded = ring.bounded && std::isfinite(value);
      ring.scale = std::max(ring.scale, std::fabs(value));
    }
    ++ring.run_live[k / RUN];
    tri_boxes_add(ring.corners, k / RUN, ring.x[k], ring.y[k], ring.z[k]);
    tri_boxes_add(ring.edges, k / RUN, ring.x[k], ring.y[k], ring.z[k]);
    tri_boxes_add(ring.edges, k / RUN, ring.nx[k], ring.ny[k], ring.nz[k]);
  }
  // Far beyond a table's or a glyph's size the bounds are not worth their care.
  ring.bounded = ring.bounded && ring.scale < 1e30f;
  for (int32_t run = 0; run < runs; ++run) {
    tri_boxes_settle(ring.corners, run, ring.scale);
    tri_boxes_settle(ring.edges, run, ring.scale);
  }
}

// Slots for the count, in runs padded to whole lanes.
int32_t tri_padded(int32_t count) {
  const int32_t unit = RUN * LANES;
  return (count + unit - 1) / unit * unit;
}

}  // namespace

void tri_ring_build(EarRing& ring, IntList& outline, const MeshVertex* vertices, Vector3 normal) {
  const int32_t n = outline.count;
  const int32_t slots = tri_padded(n);
  ring.outline = &outline;
  ring.normal = normal;
  ring.node.assign(slots, nullptr);
  ring.index.assign(slots, -1);
  ring.next_index.assign(slots, -1);
  for (std::vector<float>* values : {&ring.x, &ring.y, &ring.z, &ring.nx, &ring.ny, &ring.nz}) {
    values->assign(slots, 0.0f);
  }
  ring.next.assign(slots, -1);
  ring.prev.assign(slots, -1);
  ring.live.assign(slots, 0);
  int32_t k = 0;
  for (IntNode* node = outline.head; node != nullptr; node = node->next, ++k) {
    const Vector3& p = vertices[node->value].position;
    ring.node[k] = node;
    ring.index[k] = node->value;
    ring.x[k] = p.x;
    ring.y[k] = p.y;
    ring.z[k] = p.z;
    ring.next[k] = (k + 1) % n;
    ring.prev[k] = (k + n - 1) % n;
    ring.live[k] = -1;
  }
  for (k = 0; k < n; ++k) {
    const int32_t after = ring.next[k];
    ring.next_index[k] = ring.index[after];
    ring.nx[k] = ring.x[after];
    ring.ny[k] = ring.y[after];
    ring.nz[k] = ring.z[after];
  }
  ring.count = n;
  ring.first = 0;
  tri_ring_bound(ring);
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
  tri_boxes_add(ring.edges, before / RUN, ring.x[after], ring.y[after], ring.z[after]);
  tri_boxes_settle(ring.edges, before / RUN, ring.scale);
  if (ring.first == slot) ring.first = after;
  ring.live[slot] = 0;
  if (--ring.run_live[slot / RUN] == 0) {
    tri_boxes_empty(ring.corners, slot / RUN);
    tri_boxes_empty(ring.edges, slot / RUN);
  }
  list_unlink(*ring.outline, ring.node[slot]);
  delete ring.node[slot];
  ring.node[slot] = nullptr;
  --ring.count;
  return before;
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
  auto keep = [&](int32_t run) {
    const LaneRange range = tri_lane_range(ring.corners, run, box_plane);
    return range.present & ~(range.centre + range.reach <= floor);
  };
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + RUN; k += LANES) {
      const Lanes distance = tri_lanes_distance(plane, tri_load(&ring.x[k]), tri_load(&ring.y[k]),
                                                tri_load(&ring.z[k]));
      Mask hit = distance > TRI_T1;
      if (!tri_any(hit)) continue;
      const Mask index = tri_load(&ring.index[k]);
      hit &= tri_load(&ring.live[k]) & (index != excluded_a) & (index != excluded_b);
      if (tri_any(hit)) return true;
    }
    return false;
  };
  return tri_ring_search(ring, keep, scan);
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
  auto keep = [&](int32_t run) {
    const LaneRange range = tri_lane_range(ring.edges, run, box_plane);
    return range.present & ~(tri_lanes_abs(range.centre) - range.reach > box_plane.error);
  };
  const float low = TRI_T2, high = 1.0f - TRI_T2;
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + RUN; k += LANES) {
      // The lenient test of tri_edge_crosses_segment on four edges V -> W at once, its most
      // telling condition first: the edge's ends on either side of the segment's plane.
      const Lanes vx = tri_load(&ring.x[k]), vy = tri_load(&ring.y[k]), vz = tri_load(&ring.z[k]);
      const Lanes wx = tri_load(&ring.nx[k]), wy = tri_load(&ring.ny[k]),
                  wz = tri_load(&ring.nz[k]);
      const Lanes dv = tri_lanes_distance(cut, vx, vy, vz),
                  dw = tri_lanes_distance(cut, wx, wy, wz);
      Mask hit = tri_strictly_opposite(dv, dw);
      if (!tri_any(hit)) continue;
      const Mask index = tri_load(&ring.index[k]), next_index = tri_load(&ring.next_index[k]);
      hit &= tri_load(&ring.live[k]) & (index != start) & (index != end) & (next_index != start) &
             (next_index != end);
      const Lanes ex = wx - vx, ey = wy - vy, ez = wz - vz;
      hit &= ex * ex + ey * ey + ez * ez > TRI_T2 * TRI_T2;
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
  return tri_ring_search(ring, keep, scan);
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
  auto keep = [&](int32_t run) {
    Mask kept = tri_load(&ring.corners.half[0][run]) >= 0.0f;
    for (const BoxPlane& box_plane : box_planes) {
      const LaneRange range = tri_lane_range(ring.corners, run, box_plane);
      kept &= ~(range.centre - range.reach > box_plane.error);
    }
    return kept;
  };
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + RUN; k += LANES) {
      const Lanes x = tri_load(&ring.x[k]), y = tri_load(&ring.y[k]), z = tri_load(&ring.z[k]);
      Mask inside = (tri_lanes_distance(sides[0], x, y, z) <= 0.0f) &
                    (tri_lanes_distance(sides[1], x, y, z) <= 0.0f) &
                    (tri_lanes_distance(sides[2], x, y, z) <= 0.0f);
      if (!tri_any(inside)) continue;
      const Mask index = tri_load(&ring.index[k]);
      inside &= tri_load(&ring.live[k]) & (index != c) & (index != a) & (index != b);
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
  return tri_ring_search(ring, keep, scan);
}
