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
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "geometry/internal/tri.h"
#include "geometry/internal/tri_lanes.h"
#include "geometry/internal/vector.h"

namespace {

// ---- Runs of slots and their boxes --------------------------------------------------------------

// normalise(N x v), as tri_edge_plane works it out.
Vector3 tri_unit_across(const Vector3& normal, const Vector3& v) {
  Vector3 unit = vec_cross(normal, v);
  tri_normalize(unit);
  return unit;
}

// The plane of that unit normal through the point, as tri_edge_plane sets it.
TRI_INLINE PlaneEquation tri_plane_through(const Vector3& unit, const Vector3& through) {
  return {unit.x, unit.y, unit.z, -vec_dot3(unit, through)};
}

TRI_INLINE Vector3 tri_ring_position(const EarRing& ring, int32_t slot) {
  return {ring.x[slot], ring.y[slot], ring.z[slot]};
}

constexpr int32_t RUN = 8;  // slots in a run
// Runs in a block; the blocks are padded to whole lanes. The boxes of four blocks are tested at
// once, and those of four runs of a block that one may hold an answer.
constexpr int32_t BLOCK = LANES;
constexpr int32_t LEVELS = 2;  // runs, blocks
constexpr int32_t LEVEL_SLOTS[LEVELS] = {RUN, RUN* BLOCK};
// The run or block of a slot, by a shift rather than a division.
constexpr int32_t LEVEL_SHIFT[LEVELS] = {3, 5};
static_assert(LEVEL_SLOTS[0] == 1 << LEVEL_SHIFT[0] && LEVEL_SLOTS[1] == 1 << LEVEL_SHIFT[1]);

// The coordinates a plane's distance is taken over, in x, y, z order: all three, or, with the
// normal along an axis, the two across it. There the edge planes' coefficient on the normal's
// axis is a zero (N x edge has none along N, for finite edges), whose term adds nothing to a
// finite distance but the sign of a zero, which no test tells apart.
template <int D>
struct Axes {
  int32_t axis[D];
};

template <int D>
Axes<D> tri_axes(const EarRing& ring) {
  Axes<D> axes;
  for (int32_t i = 0; i < D; ++i) axes.axis[i] = ring.axes[i];
  return axes;
}

// A plane over four lanes: its coefficients on the axes and d.
template <int D>
struct LanePlane {
  Lanes coefficient[D];
  Lanes d;
};

template <int D>
LanePlane<D> tri_lane_plane(const Axes<D>& axes, const PlaneEquation& plane) {
  const float all[3] = {plane.a, plane.b, plane.c};
  LanePlane<D> lanes;
  for (int32_t i = 0; i < D; ++i) lanes.coefficient[i] = Lanes{} + all[axes.axis[i]];
  lanes.d = Lanes{} + plane.d;
  return lanes;
}

// Four points' coordinates on the axes.
template <int D>
struct LanePoint {
  Lanes at[D];
};

template <int D>
TRI_INLINE LanePoint<D> tri_lane_point(const float* const (&arrays)[3], const Axes<D>& axes,
                                       int32_t k) {
  LanePoint<D> point;
  for (int32_t i = 0; i < D; ++i) point.at[i] = tri_load(arrays[axes.axis[i]] + k);
  return point;
}

// a x + b y + c z + d, as vec_plane_distance adds it up, less the zero term.
template <int D>
TRI_INLINE Lanes tri_lanes_distance(const LanePlane<D>& plane, const LanePoint<D>& point) {
  Lanes sum = plane.coefficient[0] * point.at[0];
  for (int32_t i = 1; i < D; ++i) sum = sum + plane.coefficient[i] * point.at[i];
  return sum + plane.d;
}

// A plane as the box tests read it. Over a box, a plane's exact distance is least at the box's
// low bound on each axis where the coefficient is not negative and at its high bound elsewhere,
// and greatest at the other bounds; the box tests add up those coefficient times bound terms in
// float. `error` bounds the rounding of the predicate's float distance plus that of the box test's
// own sum and of its limits: a few roundings of terms no larger than the coefficients times the
// largest coordinate, d and the limits compared against, and the test allows far more (4e-6
// against a float's 6e-8 per rounding). d is left out of the sums and taken off the limits.
template <int D>
struct BoxPlane {
  LanePlane<D> plane;  // for the scans
  bool low_is_least[D];
  float d, error;
};

template <int D>
TRI_INLINE BoxPlane<D> tri_box_plane(const EarRing& ring, const Axes<D>& axes,
                                     const PlaneEquation& plane) {
  BoxPlane<D> box_plane;
  box_plane.plane = tri_lane_plane(axes, plane);
  const float all[3] = {plane.a, plane.b, plane.c};
  for (int32_t i = 0; i < D; ++i) box_plane.low_is_least[i] = all[axes.axis[i]] >= 0.0f;
  const float terms = (std::fabs(plane.a) + std::fabs(plane.b) + std::fabs(plane.c)) * ring.scale +
                      std::fabs(plane.d) + TRI_T1;
  box_plane.d = plane.d;
  box_plane.error = 4e-6f * terms + 1e-30f;
  return box_plane;
}

// Where the least (or greatest) distance of a plane over the boxes is read from: per level and
// axis, the bound array.
template <int D>
struct BoxExtreme {
  const float* bound[LEVELS][D];
};

template <int D>
TRI_INLINE BoxExtreme<D> tri_box_extreme(const EarRing& ring, const Axes<D>& axes,
                                         const BoxPlane<D>& p, bool least) {
  BoxExtreme<D> extreme;
  for (int32_t level = 0; level < LEVELS; ++level) {
    for (int32_t i = 0; i < D; ++i) {
      const RunBoxes& boxes = ring.edges[level];
      extreme.bound[level][i] =
          p.low_is_least[i] == least ? boxes.low[axes.axis[i]] : boxes.high[axes.axis[i]];
    }
  }
  return extreme;
}

// That distance less d over four boxes, in float.
template <int D>
TRI_INLINE Lanes tri_box_distance(const BoxExtreme<D>& extreme, const BoxPlane<D>& p, int32_t level,
                                  int32_t at) {
  Lanes sum = p.plane.coefficient[0] * tri_load(extreme.bound[level][0] + at);
  for (int32_t i = 1; i < D; ++i) {
    sum = sum + p.plane.coefficient[i] * tri_load(extreme.bound[level][i] + at);
  }
  return sum;
}

// Whether each of four boxes holds anything: an empty one has its low bounds above its high.
template <int D>
TRI_INLINE Mask tri_box_present(const RunBoxes& boxes, const Axes<D>& axes, int32_t at) {
  return tri_load(boxes.low[axes.axis[0]] + at) <= tri_load(boxes.high[axes.axis[0]] + at);
}

TRI_INLINE Lanes tri_lanes_abs(Lanes v) {
  const Mask magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  return reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & magnitude);
}

// Calls scan(first slot of a run) for every run that keep(level, first run or block of four)
// does not rule out, nor the run's block, until one returns true.
template <typename Keep, typename Scan>
bool tri_ring_search(const EarRing& ring, Keep keep, Scan scan) {
  // The level goes in as a constant, so that the keep test's array choices are made once.
  auto kept = [&](auto level, int32_t first) TRI_LAMBDA_INLINE {
    return tri_bits(ring.bounded ? keep(level, first) : tri_load(&ring.live_in[level][first]) > 0);
  };
  constexpr std::integral_constant<int32_t, 0> RUNS;
  constexpr std::integral_constant<int32_t, 1> BLOCKS;
  const int32_t blocks = ring.groups[1];
  for (int32_t block = 0; block < blocks; block += LANES) {
    for (int32_t block_bits = kept(BLOCKS, block); block_bits != 0; block_bits &= block_bits - 1) {
      const int32_t run = (block + __builtin_ctz(block_bits)) * BLOCK;
      for (int32_t run_bits = kept(RUNS, run); run_bits != 0; run_bits &= run_bits - 1) {
        if (scan((run + __builtin_ctz(run_bits)) * RUN)) return true;
      }
    }
  }
  return false;
}

// ---- Filling and clipping -----------------------------------------------------------------------

// Grows the box to hold the point on the axes the scans read.
TRI_INLINE void tri_boxes_grow(RunBoxes& boxes, int32_t run, const EarRing& ring, int32_t slot) {
  const float p[3] = {ring.x[slot], ring.y[slot], ring.z[slot]};
  for (int32_t i = 0; i < ring.dims; ++i) {
    const int32_t k = ring.axes[i];
    boxes.low[k][run] = std::min(boxes.low[k][run], p[k]);
    boxes.high[k][run] = std::max(boxes.high[k][run], p[k]);
  }
}

void tri_boxes_empty(RunBoxes& boxes, int32_t run) {
  for (int32_t k = 0; k < 3; ++k) {
    boxes.low[k][run] = INFINITY;
    boxes.high[k][run] = -INFINITY;
  }
}

// The boxes of every run and block of the ring just built, all of whose entries are live.
void tri_ring_bound(EarRing& ring, int32_t n) {
  // The largest coordinate's size and whether all are finite, four slots at a time (the padding
  // holds zeros).
  Lanes largest = {0.0f, 0.0f, 0.0f, 0.0f};
  Mask finite = {-1, -1, -1, -1};
  for (int32_t k = 0; k < ring.slots; k += LANES) {
    for (const float* values : {ring.x, ring.y, ring.z}) {
      const Lanes size = tri_lanes_abs(tri_load(&values[k]));
      finite &= size <= FLT_MAX;
      largest = tri_select(size > largest, size, largest);
    }
  }
  ring.bounded = tri_bits(finite) == 0xf;
  ring.scale = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
  // Far beyond a table's or a glyph's size the bounds are not worth their care.
  ring.bounded = ring.bounded && ring.scale < 1e30f;
  const float normal[3] = {ring.normal.x, ring.normal.y, ring.normal.z};
  int32_t across = 0, along = -1;
  for (int32_t k = 0; k < 3; ++k) {
    if (normal[k] == 0.0f) {
      ring.axes[across++] = k;
    } else if (std::isfinite(normal[k])) {
      along = k;
    }
  }
  ring.dims = ring.bounded && across == 2 && along >= 0 ? 2 : 3;
  if (ring.dims == 3) {
    for (int32_t k = 0; k < 3; ++k) ring.axes[k] = k;
  }
  const float* const at[3] = {ring.x, ring.y, ring.z};
  const float* const after[3] = {ring.nx, ring.ny, ring.nz};
  // The runs' boxes from their slots, the blocks' from their runs'.
  for (int32_t run = 0; run < ring.groups[0]; ++run) {
    const int32_t begin = run * RUN, end = std::min(n, begin + RUN);
    ring.live_in[0][run] = std::max(0, end - begin);
    if (end <= begin) continue;
    for (int32_t axis = 0; axis < 3; ++axis) {
      float low = at[axis][begin], high = low;
      for (int32_t k = begin; k < end; ++k) {
        low = std::min(low, std::min(at[axis][k], after[axis][k]));
        high = std::max(high, std::max(at[axis][k], after[axis][k]));
      }
      ring.edges[0].low[axis][run] = low;
      ring.edges[0].high[axis][run] = high;
    }
  }
  for (int32_t block = 0; block < ring.groups[1]; ++block) {
    ring.live_in[1][block] = 0;
    for (int32_t run = block * BLOCK; run < (block + 1) * BLOCK; ++run) {
      ring.live_in[1][block] += ring.live_in[0][run];
      for (int32_t axis = 0; axis < 3; ++axis) {
        RunBoxes* set = ring.edges;
        set[1].low[axis][block] = std::min(set[1].low[axis][block], set[0].low[axis][run]);
        set[1].high[axis][block] = std::max(set[1].high[axis][block], set[0].high[axis][run]);
      }
    }
  }
}

// Slots for the count, in blocks padded to whole lanes.
int32_t tri_padded(int32_t count) {
  const int32_t unit = RUN * BLOCK * LANES;
  return (count + unit - 1) / unit * unit;
}

}  // namespace

void tri_ring_build(EarRing& ring, IntList& outline, const MeshVertex* vertices, Vector3 normal) {
  const int32_t n = outline.count;
  const int32_t slots = tri_padded(n);
  ring.outline = &outline;
  ring.normal = normal;
  ring.slots = slots;
  ring.groups[0] = slots / LEVEL_SLOTS[0];
  ring.groups[1] = slots / LEVEL_SLOTS[1];
  // Per slot a node, ten float and five integer arrays; per run and per block a live count and
  // a box of two arrays per axis. The per-slot arrays are filled here only past the entries,
  // which the loops below write.
  const size_t slot_count = static_cast<size_t>(slots);
  tri_block_reset(ring.storage, tri_block_room<IntNode*>(slot_count) +
                                    15 * tri_block_room<float>(slot_count) +
                                    7 * tri_block_room<float>(ring.groups[0]) +
                                    7 * tri_block_room<float>(ring.groups[1]));
  ring.node = tri_block_take<IntNode*>(ring.storage, slot_count);
  auto take_floats = [&](int32_t size, float value, int32_t from = 0) {
    float* taken = tri_block_take<float>(ring.storage, size);
    std::fill(taken + from, taken + size, value);
    return taken;
  };
  auto take_ints = [&](int32_t size, int32_t value, int32_t from = 0) {
    int32_t* taken = tri_block_take<int32_t>(ring.storage, size);
    std::fill(taken + from, taken + size, value);
    return taken;
  };
  for (float** values : {&ring.x, &ring.y, &ring.z, &ring.nx, &ring.ny, &ring.nz}) {
    *values = take_floats(slots, 0.0f, n);
  }
  for (float** values : {&ring.ux, &ring.uy, &ring.uz, &ring.length}) {
    *values = take_floats(slots, 0.0f, slots);  // worked out for every slot
  }
  for (int32_t** values : {&ring.index, &ring.next_index, &ring.next, &ring.prev}) {
    *values = take_ints(slots, -1, n);
  }
  ring.live = take_ints(slots, 0, n);
  for (int32_t level = 0; level < LEVELS; ++level) {
    const int32_t groups = ring.groups[level];
    ring.live_in[level] = take_ints(groups, 0);
    RunBoxes& set = ring.edges[level];
    for (int32_t axis = 0; axis < 3; ++axis) {
      set.low[axis] = take_floats(groups, INFINITY);
      set.high[axis] = take_floats(groups, -INFINITY);
    }
  }
  std::fill(ring.node, ring.node + slots, nullptr);
  int32_t k = 0;
  for (IntNode* node = outline.head; node != nullptr; node = node->next, ++k) {
    const Vector3& p = vertices[node->value].position;
    ring.node[k] = node;
    ring.index[k] = node->value;
    ring.x[k] = p.x;
    ring.y[k] = p.y;
    ring.z[k] = p.z;
    ring.next[k] = k + 1 < n ? k + 1 : 0;
    ring.prev[k] = k > 0 ? k - 1 : n - 1;
    ring.live[k] = -1;
  }
  for (k = 0; k < n; ++k) {
    const int32_t after = ring.next[k];
    ring.next_index[k] = ring.index[after];
    ring.nx[k] = ring.x[after];
    ring.ny[k] = ring.y[after];
    ring.nz[k] = ring.z[after];
  }
  // The edges' units across them and lengths, four at a time, as tri_edge_plane and vec_length
  // work them out.
  const Vector3 normal_ = normal;
  for (k = 0; k < slots; k += LANES) {
    const Lanes ex = tri_load(&ring.nx[k]) - tri_load(&ring.x[k]),
                ey = tri_load(&ring.ny[k]) - tri_load(&ring.y[k]),
                ez = tri_load(&ring.nz[k]) - tri_load(&ring.z[k]);
    Lanes ux = normal_.y * ez - normal_.z * ey, uy = normal_.z * ex - normal_.x * ez,
          uz = normal_.x * ey - normal_.y * ex;
    tri_lanes_normalize(ux, uy, uz);
    const Lanes squared = ex * ex + ey * ey + ez * ez;
    Lanes length;
    for (int32_t lane = 0; lane < LANES; ++lane) length[lane] = std::sqrt(squared[lane]);
    std::memcpy(&ring.ux[k], &ux, sizeof ux);
    std::memcpy(&ring.uy[k], &uy, sizeof uy);
    std::memcpy(&ring.uz[k], &uz, sizeof uz);
    std::memcpy(&ring.length[k], &length, sizeof length);
  }
  ring.count = n;
  ring.first = 0;
  ring.witness = -1;
  tri_ring_bound(ring, n);
}

int32_t tri_ring_remove(EarRing& ring, int32_t slot, const EarCut& closing) {
  const int32_t before = ring.prev[slot], after = ring.next[slot];
  ring.ux[before] = closing.unit.x;
  ring.uy[before] = closing.unit.y;
  ring.uz[before] = closing.unit.z;
  ring.length[before] = closing.length;
  ring.next[before] = after;
  ring.prev[after] = before;
  ring.next_index[before] = ring.index[after];
  ring.nx[before] = ring.x[after];
  ring.ny[before] = ring.y[after];
  ring.nz[before] = ring.z[after];
  // The boxes only grow: the edge leaving `before` now reaches `after`.
  for (int32_t level = 0; level < LEVELS; ++level) {
    const int32_t at = before >> LEVEL_SHIFT[level];
    tri_boxes_grow(ring.edges[level], at, ring, after);
  }
  if (ring.first == slot) ring.first = after;
  ring.live[slot] = 0;
  for (int32_t level = 0; level < LEVELS; ++level) {
    const int32_t at = slot >> LEVEL_SHIFT[level];
    if (--ring.live_in[level][at] == 0) {
      tri_boxes_empty(ring.edges[level], at);
    }
  }
  IntNode* node = ring.node[slot];
  list_unlink(*ring.outline, node);
  node->next = ring.clipped;
  ring.clipped = node;
  ring.node[slot] = nullptr;
  --ring.count;
  return before;
}

void tri_ring_release(EarRing& ring) {
  ring.storage.bytes.reset();
  ring.storage.size = ring.storage.used = 0;
  while (ring.clipped != nullptr) {
    IntNode* next = ring.clipped->next;
    delete ring.clipped;
    ring.clipped = next;
  }
}

EarRing::~EarRing() { tri_ring_release(*this); }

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

namespace {

template <int D>
bool tri_beyond_plane(const EarRing& ring, int32_t excluded_a, int32_t excluded_b,
                      const PlaneEquation& plane) {
  // The corner that answered last time answers again more often than not.
  const int32_t last = ring.witness;
  if (last >= 0 && ring.live[last] && ring.index[last] != excluded_a &&
      ring.index[last] != excluded_b &&
      // vec_plane_distance's sum.
      plane.a * ring.x[last] + plane.b * ring.y[last] + plane.c * ring.z[last] + plane.d > TRI_T1) {
    return true;
  }
  const Axes<D> axes = tri_axes<D>(ring);
  const float* const at[3] = {ring.x, ring.y, ring.z};
  // A corner whose float distance is above T1 has an exact one above T1 - error.
  const BoxPlane<D> box_plane = tri_box_plane(ring, axes, plane);
  const float floor = (TRI_T1 - box_plane.error) - box_plane.d;
  const BoxExtreme<D> greatest = tri_box_extreme(ring, axes, box_plane, false);
  auto keep = [&](auto level, int32_t at) TRI_LAMBDA_INLINE {
    return tri_box_present(ring.edges[level], axes, at) &
           (tri_box_distance(greatest, box_plane, level, at) > floor);
  };
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + RUN; k += LANES) {
      Mask hit = tri_lanes_distance(box_plane.plane, tri_lane_point(at, axes, k)) > TRI_T1;
      if (!tri_any(hit)) continue;
      const Mask index = tri_load(&ring.index[k]);
      hit &= tri_load(&ring.live[k]) & (index != excluded_a) & (index != excluded_b);
      if (tri_any(hit)) {
        ring.witness = k + __builtin_ctz(tri_bits(hit));
        return true;
      }
    }
    return false;
  };
  return tri_ring_search(ring, keep, scan);
}

// The lenient crossing test of the edges V -> W of four slots against the segment P -> Q, past
// the test of their ends' distances dv, dw to the segment's plane: the edges must not touch the
// segment's ends, must be longer than T2, and cross it within T2 of neither end.
TRI_INLINE bool tri_lanes_cross(const EarRing& ring, int32_t k, int32_t start, int32_t end,
                                const Vector3& p, const Vector3& q, Mask hit, Lanes dv, Lanes dw) {
  const float low = TRI_T2, high = 1.0f - TRI_T2;
  const Lanes vx = tri_load(&ring.x[k]), vy = tri_load(&ring.y[k]), vz = tri_load(&ring.z[k]);
  const Lanes wx = tri_load(&ring.nx[k]), wy = tri_load(&ring.ny[k]), wz = tri_load(&ring.nz[k]);
  const Mask index = tri_load(&ring.index[k]), next_index = tri_load(&ring.next_index[k]);
  hit &= tri_load(&ring.live[k]) & (index != start) & (index != end) & (next_index != start) &
         (next_index != end);
  const Lanes ex = wx - vx, ey = wy - vy, ez = wz - vz;
  hit &= ex * ex + ey * ey + ez * ez > TRI_T2 * TRI_T2;
  const Lanes t = -dv / (dw - dv);
  hit &= (t >= low) & (t <= high);
  if (!tri_any(hit)) return false;
  // The edge's own plane, normalise(N x edge) (which the ring keeps) through W.
  const Lanes sx = tri_load(&ring.ux[k]), sy = tri_load(&ring.uy[k]), sz = tri_load(&ring.uz[k]);
  const Lanes sd = -(sx * wx + sy * wy + sz * wz);
  const Lanes dp = sx * p.x + sy * p.y + sz * p.z + sd, dq = sx * q.x + sy * q.y + sz * q.z + sd;
  hit &= tri_strictly_opposite(dp, dq);
  const Lanes u = dp / (dp - dq);
  hit &= (u >= low) & (u <= high);
  return tri_any(hit);
}

// Of four slots' corners that the float tests put inside the ear (c, a, b), is one a live
// corner other than the ear's own, and not on one of them (the other end of a bridge)?
TRI_INLINE bool tri_lanes_inside(const EarRing& ring, int32_t k, int32_t c, int32_t a, int32_t b,
                                 const Vector3 (&corner)[3], Mask inside) {
  const Mask index = tri_load(&ring.index[k]);
  inside &= tri_load(&ring.live[k]) & (index != c) & (index != a) & (index != b);
  for (int32_t lane = 0; lane < LANES; ++lane) {
    if (!inside[lane]) continue;
    const Vector3 v = {ring.x[k + lane], ring.y[k + lane], ring.z[k + lane]};
    bool near_corner = false;
    for (const Vector3& point : corner) {
      near_corner = near_corner || !(vec_length_squared(vec_minus(v, point)) > TRI_T2 * TRI_T2);
    }
    if (!near_corner) return true;
  }
  return false;
}

// Both tests of a clip in one pass. The ear's third side, from b back to c, has exactly the
// negated plane of the closing segment's plane (normalise(N x (b - c)) through b), so its
// distances are the negated distances to that plane: a corner is inside when its distances to
// the first two sides are at most 0 and to the segment's plane at least 0.
template <int D>
bool tri_ear_is_clear(const EarRing& ring, int32_t slot, EarCut& closing) {
  const Axes<D> axes = tri_axes<D>(ring);
  const float* const at[3] = {ring.x, ring.y, ring.z};
  const float* const after[3] = {ring.nx, ring.ny, ring.nz};
  const int32_t before = ring.prev[slot], beyond = ring.next[slot];
  const int32_t c = ring.index[before], a = ring.index[slot], b = ring.index[beyond];
  const Vector3 corner[3] = {tri_ring_position(ring, before), tri_ring_position(ring, slot),
                             tri_ring_position(ring, beyond)};
  const Vector3 &p = corner[0], &q = corner[2];
  const Vector3 segment = vec_minus(q, p);
  closing = {tri_unit_across(ring.normal, segment), tri_length(segment)};
  const float length = closing.length;
  // No segment, no crossing; and no third side longer than T2, so no corner inside.
  if (!(length > 0.0f)) return true;
  const PlaneEquation cut = tri_plane_through(closing.unit, q);
  const BoxPlane<D> cut_box = tri_box_plane(ring, axes, cut);
  // The ear's first two sides are the edges leaving c and a.
  const bool holds = c != a && a != b && b != c && ring.length[before] > TRI_T2 &&
                     ring.length[slot] > TRI_T2 && length > TRI_T2;
  const PlaneEquation sides[2] = {tri_ring_edge_plane(ring, before),
                                  tri_ring_edge_plane(ring, slot)};
  const BoxPlane<D> side_box[2] = {tri_box_plane(ring, axes, sides[0]),
                                   tri_box_plane(ring, axes, sides[1])};
  const Mask testing_inside = Mask{} + (holds ? -1 : 0);
  // A run is passed over when its box, which holds its edges, keeps to one side of the segment's
  // plane beyond the rounding (no edge crosses) and lies beyond the rounding outside one side of
  // the ear (no corner is inside).
  const float cut_floor = cut_box.error - cut_box.d, cut_ceiling = -cut_box.error - cut_box.d;
  const float side_floor[2] = {side_box[0].error - side_box[0].d,
                               side_box[1].error - side_box[1].d};
  const BoxExtreme<D> cut_least = tri_box_extreme(ring, axes, cut_box, true),
                      cut_greatest = tri_box_extreme(ring, axes, cut_box, false),
                      side_least[2] = {tri_box_extreme(ring, axes, side_box[0], true),
                                       tri_box_extreme(ring, axes, side_box[1], true)};
  auto keep = [&](auto level, int32_t at) TRI_LAMBDA_INLINE {
    const Mask present = tri_box_present(ring.edges[level], axes, at);
    const Mask above = tri_box_distance(cut_least, cut_box, level, at) > cut_floor;
    const Mask below = tri_box_distance(cut_greatest, cut_box, level, at) < cut_ceiling;
    const Mask crossing = present & ~above & ~below;
    // The third side's distances are the negated distances to the segment's plane.
    const Mask inside = testing_inside & present & ~below &
                        ~(tri_box_distance(side_least[0], side_box[0], level, at) > side_floor[0]) &
                        ~(tri_box_distance(side_least[1], side_box[1], level, at) > side_floor[1]);
    return crossing | inside;
  };
  auto scan = [&](int32_t base) {
    for (int32_t k = base; k < base + RUN; k += LANES) {
      const LanePoint<D> v = tri_lane_point(at, axes, k);
      const Lanes dv = tri_lanes_distance(cut_box.plane, v);
      const Lanes dw = tri_lanes_distance(cut_box.plane, tri_lane_point(after, axes, k));
      const Mask crossing = tri_strictly_opposite(dv, dw);
      if (tri_any(crossing) && tri_lanes_cross(ring, k, c, b, p, q, crossing, dv, dw)) return true;
      const Mask inside = testing_inside & (dv >= 0.0f) &
                          (tri_lanes_distance(side_box[0].plane, v) <= 0.0f) &
                          (tri_lanes_distance(side_box[1].plane, v) <= 0.0f);
      if (tri_any(inside) && tri_lanes_inside(ring, k, c, a, b, corner, inside)) return true;
    }
    return false;
  };
  return !tri_ring_search(ring, keep, scan);
}

}  // namespace

bool tri_ring_any_beyond_plane(const EarRing& ring, int32_t excluded_a, int32_t excluded_b,
                               const PlaneEquation& plane) {
  return ring.dims == 2 ? tri_beyond_plane<2>(ring, excluded_a, excluded_b, plane)
                        : tri_beyond_plane<3>(ring, excluded_a, excluded_b, plane);
}

bool tri_ring_ear_is_clear(const EarRing& ring, int32_t slot, EarCut& closing) {
  return ring.dims == 2 ? tri_ear_is_clear<2>(ring, slot, closing)
                        : tri_ear_is_clear<3>(ring, slot, closing);
}
