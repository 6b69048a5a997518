// The ear clippers' working ring: an outline's entries over flat arrays, the removal of clipped
// entries, and the clipping loop's predicates as scans over blocks of slots.
//
// Each scan evaluates the list predicate's own float expressions on four slots at once; the
// answers are therefore those of the list predicates.
#include "geometry/internal/tri_ring.h"

#include <cmath>
#include <cstring>

#include "geometry/internal/tri.h"
#include "geometry/internal/vector.h"

namespace {

// Four slots at a time, in the compilers' portable vector types: each lane computes what the
// scalar expression computes, in the same order, so the answers match bit for bit.
constexpr int32_t LANES = 4;
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));  // -1 (true) or 0 per lane

Lanes tri_load(const float* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

Mask tri_load(const int32_t* values) {
  Mask lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

bool tri_any(Mask mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

// plane.a * x + plane.b * y + plane.c * z + plane.d, as vec_plane_distance adds it up.
Lanes tri_lanes_distance(const PlaneEquation& plane, Lanes x, Lanes y, Lanes z) {
  return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

Mask tri_strictly_opposite(Lanes a, Lanes b) {
  return ((a > 0.0f) & (b < 0.0f)) | ((a < 0.0f) & (b > 0.0f));
}

Lanes tri_select(Mask mask, Lanes when_set, Lanes otherwise) {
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

int32_t tri_padded(int32_t count) { return (count + LANES - 1) / LANES * LANES; }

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

void tri_ring_build(EarRing& ring, IntList& outline, const MeshVertex* vertices) {
  std::vector<IntNode*> nodes;
  std::vector<Vector3> positions;
  nodes.reserve(outline.count);
  positions.reserve(outline.count);
  for (IntNode* node = outline.head; node != nullptr; node = node->next) {
    nodes.push_back(node);
    positions.push_back(vertices[node->value].position);
  }
  ring.outline = &outline;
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

bool tri_ring_any_beyond_plane(const EarRing& ring, int32_t excluded_a, int32_t excluded_b,
                               const PlaneEquation& plane) {
  const int32_t slots = static_cast<int32_t>(ring.live.size());
  for (int32_t k = 0; k < slots; k += LANES) {
    const Lanes distance =
        tri_lanes_distance(plane, tri_load(&ring.x[k]), tri_load(&ring.y[k]), tri_load(&ring.z[k]));
    const Mask index = tri_load(&ring.index[k]);
    const Mask hit = tri_load(&ring.live[k]) & (index != excluded_a) & (index != excluded_b) &
                     (distance > TRI_T1);
    if (tri_any(hit)) return true;
  }
  return false;
}

bool tri_ring_segment_crosses(const EarRing& ring, const MeshVertex* vertices, Vector3 normal,
                              int32_t start, int32_t end) {
  const Vector3& p = vertices[start].position;
  const Vector3& q = vertices[end].position;
  Vector3 segment = vec_minus(q, p);
  if (!(vec_length(segment) > 0.0f)) return false;
  const PlaneEquation cut = tri_edge_plane(normal, segment, q);
  const float low = TRI_T2, high = 1.0f - TRI_T2;
  const int32_t slots = static_cast<int32_t>(ring.live.size());
  for (int32_t k = 0; k < slots; k += LANES) {
    // The lenient test of tri_edge_crosses_segment on four edges V -> W at once.
    const Lanes vx = tri_load(&ring.x[k]), vy = tri_load(&ring.y[k]), vz = tri_load(&ring.z[k]);
    const Lanes wx = tri_load(&ring.nx[k]), wy = tri_load(&ring.ny[k]), wz = tri_load(&ring.nz[k]);
    const Mask index = tri_load(&ring.index[k]), next_index = tri_load(&ring.next_index[k]);
    Mask hit = tri_load(&ring.live[k]) & (index != start) & (index != end) & (next_index != start) &
               (next_index != end);
    const Lanes ex = wx - vx, ey = wy - vy, ez = wz - vz;
    hit &= ex * ex + ey * ey + ez * ez > TRI_T2 * TRI_T2;
    const Lanes dv = tri_lanes_distance(cut, vx, vy, vz), dw = tri_lanes_distance(cut, wx, wy, wz);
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
    const Lanes dp = sx * p.x + sy * p.y + sz * p.z + sd, dq = sx * q.x + sy * q.y + sz * q.z + sd;
    hit &= tri_strictly_opposite(dp, dq);
    const Lanes u = dp / (dp - dq);
    hit &= (u >= low) & (u <= high);
    if (tri_any(hit)) return true;
  }
  return false;
}

bool tri_ring_any_vertex_inside(const EarRing& ring, const MeshVertex* vertices, Vector3 normal,
                                int32_t c, int32_t a, int32_t b) {
  if (c == a || a == b || b == c) return false;
  const Vector3 corner[3] = {vertices[c].position, vertices[a].position, vertices[b].position};
  PlaneEquation sides[3];
  for (int k = 0; k < 3; ++k) {
    Vector3 side = vec_minus(corner[(k + 1) % 3], corner[k]);
    if (!(vec_length(side) > TRI_T2)) return false;
    sides[k] = tri_edge_plane(normal, side, corner[k]);
  }
  const int32_t slots = static_cast<int32_t>(ring.live.size());
  for (int32_t k = 0; k < slots; k += LANES) {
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
}
