// Polygon triangulation: hole bridging and splicing, ear clipping with and without an index
// map, outline simplification and the geometric predicates they share.
//
// Sections: helpers; edge planes and crossings; predicates; outline editing; ear clipping; hole
// bridging and the driver.
#include "geometry/internal/tri.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "geometry/internal/list.h"
#include "geometry/internal/tri_block.h"
#include "geometry/internal/tri_lanes.h"
#include "geometry/internal/tri_ring.h"
#include "geometry/internal/vector.h"

namespace {

// ---- Helpers ------------------------------------------------------------------------------------

constexpr float TINY_HOLE_EDGE = 0.01f;
constexpr float SPIKE_COSINE = 0.999f;
constexpr float NO_BRIDGE = 10000000.0f;
constexpr int BRIDGE_SCAN_ROUNDS = 8;  // shortest-candidate scans before the rest are sorted
constexpr int32_t SIMPLE_CLIP_ITERATIONS = 500;

const Vector3& tri_position(const MeshVertex* vertices, int32_t index) {
  return vertices[index].position;
}

float tri_distance(const Vector3& a, const Vector3& b) { return tri_length(vec_minus(a, b)); }

// Within T2 of each other (compared squared: the predicates test this in their inner loops).
bool tri_near(const Vector3& a, const Vector3& b) {
  return vec_length_squared(vec_minus(a, b)) < TRI_T2 * TRI_T2;
}

Vector3 tri_unit(Vector3 v) {
  tri_normalize(v);
  return v;
}

// The entry at a position of the outline, positions wrapping around its length.
int32_t tri_entry(IntList& outline, int32_t position) {
  int32_t n = outline.count;
  position %= n;
  if (position < 0) position += n;
  return list_int_at(outline, position)->value;
}

std::vector<int32_t> tri_values(const IntList& outline) {
  std::vector<int32_t> values;
  values.reserve(outline.count);
  for (const IntNode* node = outline.head; node != nullptr; node = node->next) {
    values.push_back(node->value);
  }
  return values;
}

float tri_plane_distance(const PlaneEquation& plane, const Vector3& v) {
  return tri_point_distance(plane, v);
}

// The corner folds back on itself: its two edges leave in nearly the same direction.
bool tri_is_spike(const MeshVertex* vertices, int32_t index, int32_t previous, int32_t next) {
  const Vector3& v = tri_position(vertices, index);
  Vector3 to_previous = tri_unit(vec_minus(tri_position(vertices, previous), v));
  Vector3 to_next = tri_unit(vec_minus(tri_position(vertices, next), v));
  return vec_dot3(to_previous, to_next) > SPIKE_COSINE;
}

bool tri_strictly_opposite(float a, float b) {
  return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f);
}

}  // namespace

// ---- Edge planes and crossings ------------------------------------------------------------------

PlaneEquation tri_edge_plane(const Vector3& normal, const Vector3& edge, const Vector3& through) {
  Vector3 p = tri_unit(vec_cross(normal, edge));
  return {p.x, p.y, p.z, -vec_dot3(p, through)};
}

bool tri_edge_crosses_segment(const Vector3& p, const Vector3& q, const PlaneEquation& cut,
                              const Vector3& normal, const Vector3& v, const Vector3& w,
                              bool strict) {
  Vector3 segment = vec_minus(q, p), edge = vec_minus(w, v);
  if (strict) {
    // |cos| >= 1 - T2 between the edge and the segment, compared squared.
    float along_dot = vec_dot3(edge, segment);
    float limit = (1.0f - TRI_T2) * (1.0f - TRI_T2);
    if (along_dot * along_dot >= limit * vec_length_squared(edge) * vec_length_squared(segment)) {
      // Nearly parallel: does the edge's line pass Q, seen along the segment?
      float along = vec_dot3(segment, vec_minus(q, v)) / along_dot;
      Vector3 x = {v.x + along * edge.x, v.y + along * edge.y, v.z + along * edge.z};
      return tri_near(x, q);
    }
  }
  float dv = tri_plane_distance(cut, v), dw = tri_plane_distance(cut, w);
  if (dw == dv) return false;
  if (!strict && !tri_strictly_opposite(dv, dw)) return false;
  float t = -dv / (dw - dv);
  float t_low = strict ? -TRI_T1 : TRI_T2, t_high = strict ? 1.0f + TRI_T1 : 1.0f - TRI_T2;
  if (!(t >= t_low && t <= t_high)) return false;
  PlaneEquation side = tri_edge_plane(normal, edge, w);
  float dp = tri_plane_distance(side, p), dq = tri_plane_distance(side, q);
  if (dp == dq) return false;
  if (!strict && !tri_strictly_opposite(dp, dq)) return false;
  float u = dp / (dp - dq);
  return u >= t_low && u <= t_high;
}

// ---- Predicates ---------------------------------------------------------------------------------

bool tri_any_vertex_beyond_plane(IntList& outline, int32_t excluded_a, int32_t excluded_b,
                                 const MeshVertex* vertices, float a, float b, float c, float d) {
  const PlaneEquation plane = {a, b, c, d};
  for (outline.cursor = outline.head; outline.cursor != nullptr;
       outline.cursor = outline.cursor->next) {
    int32_t index = outline.cursor->value;
    if (index == excluded_a || index == excluded_b) continue;
    if (tri_plane_distance(plane, tri_position(vertices, index)) > TRI_T1) return true;
  }
  return false;
}

bool tri_segment_crosses_outline(IntList& outline, const MeshVertex* vertices, Vector3 normal,
                                 int32_t start, int32_t end, bool strict) {
  const Vector3& p = tri_position(vertices, start);
  const Vector3& q = tri_position(vertices, end);
  Vector3 segment = vec_minus(q, p);
  if (!(tri_length(segment) > 0.0f)) return false;
  PlaneEquation cut = tri_edge_plane(normal, segment, q);
  for (outline.cursor = outline.head; outline.cursor != nullptr;
       outline.cursor = outline.cursor->next) {
    const IntNode* next = outline.cursor->next != nullptr ? outline.cursor->next : outline.head;
    int32_t iv = outline.cursor->value, iw = next->value;
    if (iv == start || iv == end || iw == start || iw == end) continue;
    const Vector3& v = tri_position(vertices, iv);
    const Vector3& w = tri_position(vertices, iw);
    if (!(vec_length_squared(vec_minus(w, v)) > TRI_T2 * TRI_T2)) continue;
    if (tri_edge_crosses_segment(p, q, cut, normal, v, w, strict)) return true;
  }
  return false;
}

bool tri_any_vertex_inside_triangle(const MeshVertex* vertices, IntList& outline, Vector3 normal,
                                    int32_t c, int32_t a, int32_t b) {
  if (c == a || a == b || b == c) return false;
  const Vector3 corner[3] = {tri_position(vertices, c), tri_position(vertices, a),
                             tri_position(vertices, b)};
  PlaneEquation sides[3];
  for (int k = 0; k < 3; ++k) {
    Vector3 side = vec_minus(corner[(k + 1) % 3], corner[k]);
    if (!(tri_length(side) > TRI_T2)) return false;
    sides[k] = tri_edge_plane(normal, side, corner[k]);
  }
  for (outline.cursor = outline.head; outline.cursor != nullptr;
       outline.cursor = outline.cursor->next) {
    int32_t index = outline.cursor->value;
    if (index == c || index == a || index == b) continue;
    const Vector3& v = tri_position(vertices, index);
    bool inside = true;
    for (const PlaneEquation& side : sides) inside = inside && tri_plane_distance(side, v) <= 0.0f;
    if (!inside) continue;
    bool near_corner = false;
    for (const Vector3& k : corner) {
      near_corner = near_corner || !(vec_length_squared(vec_minus(v, k)) > TRI_T2 * TRI_T2);
    }
    if (!near_corner) return true;
  }
  return false;
}

int32_t tri_count_near_vertices(int32_t index, const MeshVertex* vertices, IntList& outline) {
  const Vector3& p = tri_position(vertices, index);
  int32_t count = 0;
  for (outline.cursor = outline.head; outline.cursor != nullptr;
       outline.cursor = outline.cursor->next) {
    if (tri_near(tri_position(vertices, outline.cursor->value), p)) {
      count += outline.cursor == outline.head ? 2 : 1;
    }
  }
  return count;
}

bool tri_is_degenerate_corner(int32_t index, const MeshVertex* vertices, IntList& outline,
                              int32_t previous, int32_t next) {
  return tri_count_near_vertices(index, vertices, outline) >= 2 ||
         tri_is_spike(vertices, index, previous, next);
}

// ---- Outline editing ----------------------------------------------------------------------------

void tri_splice_hole(int32_t i, IntList& hole, IntList& outer, int32_t j) {
  std::vector<int32_t> h = tri_values(hole);
  int32_t m = static_cast<int32_t>(h.size());
  if (m == 0 || outer.count == 0 || i < 0 || i >= outer.count || j < 0 || j >= m) return;
  int32_t bridge_end = list_int_at(outer, i)->value;
  list_seek_int(outer, i);
  for (int32_t k = j; k < m; ++k) list_insert_int_after_cursor(outer, h[k]);
  for (int32_t k = 0; k <= j; ++k) list_insert_int_after_cursor(outer, h[k]);
  list_insert_int_after_cursor(outer, bridge_end);
}

void tri_simplify_outline(IntList& outline, const MeshVertex* vertices) {
  int32_t i = 0;
  while (outline.count > 0 && i < outline.count) {
    const Vector3& previous = tri_position(vertices, tri_entry(outline, i - 1));
    const Vector3& current = tri_position(vertices, tri_entry(outline, i));
    const Vector3& next = tri_position(vertices, tri_entry(outline, i + 1));
    float g = tri_distance(previous, current), m = tri_distance(next, current);
    bool remove = m < TRI_T2;
    if (!remove) {
      float c =
          vec_dot3(tri_unit(vec_minus(next, current)), tri_unit(vec_minus(previous, current)));
      remove = std::fabs(c) > 1.0f - 0.00001f / (g + m);  // straight on or folded back
    }
    if (remove) {
      list_remove_int_at(outline, i);
    } else {
      ++i;
    }
  }
}

// ---- Ear clipping -------------------------------------------------------------------------------

namespace {

// Is the corner at the slot (a, between c before it and b after it) an ear to clip? It must turn
// the outline's way, its closing segment c to b may cross no edge, and it may hold no other
// corner: the segment can cross nothing and still cut a pocket of the outline off, which
// clipping would cover twice. The corner's turn, which costs nothing, is asked first. `edge` is
// the plane of the edge a -> b.
bool tri_is_ear(const EarRing& ring, int32_t slot, const PlaneEquation& edge, EarCut& closing) {
  const int32_t before = ring.prev[slot];
  const Vector3 c = {ring.x[before], ring.y[before], ring.z[before]};
  if (!(tri_plane_distance(edge, c) <= 0.0f)) return false;
  return tri_ring_ear_is_clear(ring, slot, closing);
}

// Runs the clipping loop over the outline's ring; `emit` receives (c, a, b) vertex indices for
// every ear. Clipped entries leave the outline.
template <typename Emit>
void tri_run_ear_loop(EarRing& ring, bool simple, Emit emit) {
  int32_t i = ring.first, tries = ring.count, iterations = 0;  // i: the slot of the position
  bool retry = false;
  while (simple ? (tries > 0 && iterations < SIMPLE_CLIP_ITERATIONS)
                : (tries > 1 && iterations < 2 * ring.count)) {
    ++iterations;
    if (ring.count < 3) break;
    const int32_t a = ring.index[i], b = ring.next_index[i];
    const PlaneEquation edge = tri_ring_edge_plane(ring, i);
    if (!retry && !tri_ring_any_beyond_plane(ring, a, b, edge)) {
      --tries;
      i = ring.next[i];
      continue;
    }
    EarCut closing;
    if (tri_is_ear(ring, i, edge, closing)) {
      emit(ring.index[ring.prev[i]], a, b);
      i = tri_ring_remove(ring, i, closing);
      tries = ring.count;
      retry = false;
      if (!simple) iterations = 0;
    } else {
      tries = ring.count;
      retry = true;
      i = ring.next[i];
    }
  }
}

void tri_write_triangle(TriangleRecord& record, int32_t c, int32_t a, int32_t b) {
  record = {{c, a, b}, {0, 0}, 0, 0};
}

}  // namespace

bool tri_clip_ears(IntList& outline, const MeshVertex* vertices, Vector3 normal,
                   MeshVertex* out_vertices, TriangleRecord* out_triangles, int32_t& vertex_count,
                   int32_t& triangle_count) {
  if (outline.count < 3) return true;
  int32_t largest = 0;
  for (const IntNode* node = outline.head; node != nullptr; node = node->next) {
    if (node->value > largest) largest = node->value;
  }
  std::vector<int32_t> map(static_cast<size_t>(largest) + 1, -1);
  for (const IntNode* node = outline.head; node != nullptr; node = node->next) {
    if (node->value < 0 || map[node->value] >= 0) continue;
    const MeshVertex& from = vertices[node->value];
    MeshVertex& to = out_vertices[vertex_count];
    to.position = from.position;
    to.transformed_position = from.transformed_position;
    to.normal = from.normal;
    to.uv0[0] = from.uv0[0];
    to.uv0[1] = from.uv0[1];
    to.uv1[0] = from.uv1[0];
    to.uv1[1] = from.uv1[1];
    map[node->value] = vertex_count++;
  }

  EarRing ring;
  tri_ring_build(ring, outline, vertices, normal);
  tri_run_ear_loop(ring, false, [&](int32_t c, int32_t a, int32_t b) {
    tri_write_triangle(out_triangles[triangle_count++], map[c], map[a], map[b]);
  });

  bool ok = true;
  std::vector<int32_t> rest = tri_ring_values(ring);
  tri_ring_release(ring);
  for (size_t j = 1; j + 1 < rest.size(); ++j) {
    const Vector3& p0 = tri_position(vertices, rest[0]);
    Vector3 v = vec_cross(vec_minus(tri_position(vertices, rest[j + 1]), p0),
                          vec_minus(tri_position(vertices, rest[j]), p0));
    if (tri_length(v) > TRI_T2 && vec_dot3(v, normal) < 0.0f) ok = false;
    tri_write_triangle(out_triangles[triangle_count++], map[rest[0]], map[rest[j]],
                       map[rest[j + 1]]);
  }
  return ok;
}

void tri_clip_ears_simple(const MeshVertex* vertices, IntList& outline, Vector3 normal,
                          TriangleRecord* triangles, int32_t& triangle_count) {
  if (outline.count < 3) return;
  auto emit = [&](int32_t c, int32_t a, int32_t b) {
    TriangleRecord& record = triangles[triangle_count++];
    record.indices[0] = c;
    record.indices[1] = a;
    record.indices[2] = b;
  };
  EarRing ring;
  tri_ring_build(ring, outline, vertices, normal);
  tri_run_ear_loop(ring, true, emit);
  std::vector<int32_t> rest = tri_ring_values(ring);
  tri_ring_release(ring);
  for (size_t j = 1; j + 1 < rest.size(); ++j) emit(rest[0], rest[j], rest[j + 1]);
}

// ---- Hole bridging and the driver ---------------------------------------------------------------

namespace {

struct Bridge {
  int32_t outer_position;
  int32_t hole_position;
};

// The longest of the edges' lengths: the root of the largest sum of squares, as the square root
// only grows with its argument.
float tri_longest_edge(const IntList& outline, const MeshVertex* vertices) {
  float largest = 0.0f;
  for (const IntNode* node = outline.head; node != nullptr; node = node->next) {
    const IntNode* next = node->next != nullptr ? node->next : outline.head;
    const float squared = vec_length_squared(
        vec_minus(tri_position(vertices, node->value), tri_position(vertices, next->value)));
    if (squared > largest) largest = squared;
  }
  return std::sqrt(largest);
}

// An outline's entries as flat arrays in list order, each with the entry after it (the last
// with the first); padded to whole lanes with entries that are never near nor crossed.
struct FlatOutline {
  int32_t count = 0;
  size_t size = 0;  // entries and padding
  TriBlock storage;
  float *x, *y, *z, *nx, *ny, *nz;
  int32_t *index, *next_index;
};

void tri_flatten(const IntList& outline, const MeshVertex* vertices, FlatOutline& flat) {
  const int32_t n = outline.count;
  const size_t size = (static_cast<size_t>(n) + LANES - 1) / LANES * LANES;
  flat.count = n;
  flat.size = size;
  tri_block_reset(flat.storage,
                  6 * tri_block_room<float>(size) + 2 * tri_block_room<int32_t>(size));
  float* const arrays[6] = {flat.x = tri_block_take<float>(flat.storage, size),
                            flat.y = tri_block_take<float>(flat.storage, size),
                            flat.z = tri_block_take<float>(flat.storage, size),
                            flat.nx = tri_block_take<float>(flat.storage, size),
                            flat.ny = tri_block_take<float>(flat.storage, size),
                            flat.nz = tri_block_take<float>(flat.storage, size)};
  flat.index = tri_block_take<int32_t>(flat.storage, size);
  flat.next_index = tri_block_take<int32_t>(flat.storage, size);
  for (size_t k = n; k < size; ++k) {
    for (float* values : arrays) values[k] = NAN;
    flat.index[k] = flat.next_index[k] = -1;
  }
  int32_t k = 0;
  for (const IntNode* node = outline.head; node != nullptr; node = node->next, ++k) {
    const Vector3& p = tri_position(vertices, node->value);
    flat.index[k] = node->value;
    flat.x[k] = p.x;
    flat.y[k] = p.y;
    flat.z[k] = p.z;
  }
  for (k = 0; k < n; ++k) {
    const int32_t after = k + 1 < n ? k + 1 : 0;
    flat.next_index[k] = flat.index[after];
    flat.nx[k] = flat.x[after];
    flat.ny[k] = flat.y[after];
    flat.nz[k] = flat.z[after];
  }
}

// Whether every entry of the flat outline lies at the finite height z.
bool tri_flat_constant_z(const FlatOutline& flat, float z) {
  if (!std::isfinite(z)) return false;
  for (int32_t k = 0; k < flat.count; ++k) {
    if (flat.z[k] != z) return false;
  }
  return true;
}

// tri_count_near_vertices over the flat outline, four entries at a time.
int32_t tri_flat_near_count(const FlatOutline& flat, const Vector3& p) {
  if (flat.count == 0) return 0;
  Mask counted = {0, 0, 0, 0};
  const float limit = TRI_T2 * TRI_T2;
  for (size_t k = 0; k < flat.size; k += LANES) {
    const Lanes dx = tri_load(&flat.x[k]) - p.x, dy = tri_load(&flat.y[k]) - p.y,
                dz = tri_load(&flat.z[k]) - p.z;
    counted -= dx * dx + dy * dy + dz * dz < limit;  // a set lane is -1
  }
  const int32_t first = tri_near({flat.x[0], flat.y[0], flat.z[0]}, p) ? 1 : 0;
  return counted[0] + counted[1] + counted[2] + counted[3] + first;
}

// tri_segment_crosses_outline over the flat outline: the edges' float tests that the crossing
// test must pass are taken four at a time, and only the edges that pass them are tested whole.
bool tri_flat_segment_crosses(const FlatOutline& flat, const MeshVertex* vertices, Vector3 normal,
                              int32_t start, int32_t end, bool strict) {
  const Vector3& p = tri_position(vertices, start);
  const Vector3& q = tri_position(vertices, end);
  const Vector3 segment = vec_minus(q, p);
  if (!(tri_length(segment) > 0.0f)) return false;
  const PlaneEquation cut = tri_edge_plane(normal, segment, q);
  const float limit = (1.0f - TRI_T2) * (1.0f - TRI_T2);
  const float segment_squared = vec_length_squared(segment);
  const float t_low = strict ? -TRI_T1 : TRI_T2, t_high = strict ? 1.0f + TRI_T1 : 1.0f - TRI_T2;
  for (size_t k = 0; k < flat.size; k += LANES) {
    const Lanes vx = tri_load(&flat.x[k]), vy = tri_load(&flat.y[k]), vz = tri_load(&flat.z[k]);
    const Lanes wx = tri_load(&flat.nx[k]), wy = tri_load(&flat.ny[k]), wz = tri_load(&flat.nz[k]);
    const Lanes ex = wx - vx, ey = wy - vy, ez = wz - vz;
    const Lanes edge_squared = ex * ex + ey * ey + ez * ez;
    const Lanes dv = tri_lanes_distance(cut, vx, vy, vz), dw = tri_lanes_distance(cut, wx, wy, wz);
    const Lanes t = -dv / (dw - dv);
    Mask passes = (dw != dv) & (t >= t_low) & (t <= t_high);
    if (strict) {
      // Or nearly parallel to the segment, which the whole test settles apart.
      const Lanes along_dot = ex * segment.x + ey * segment.y + ez * segment.z;
      passes |= along_dot * along_dot >= limit * edge_squared * segment_squared;
    } else {
      passes &= ::tri_strictly_opposite(dv, dw);
    }
    passes &= edge_squared > TRI_T2 * TRI_T2;
    for (int32_t bits = tri_bits(passes); bits != 0; bits &= bits - 1) {
      const size_t e = k + __builtin_ctz(bits);
      const int32_t iv = flat.index[e], iw = flat.next_index[e];
      if (iv == start || iv == end || iw == start || iw == end) continue;
      if (tri_edge_crosses_segment(p, q, cut, normal, tri_position(vertices, iv),
                                   tri_position(vertices, iw), strict)) {
        return true;
      }
    }
  }
  return false;
}

// The shortest admissible bridge from the work outline to the hole, or false. A bridge joins
// two corners that are not degenerate (two or more near entries in either outline, or a spike)
// and crosses no outline. Of the candidates of equal length the first in the scan order (outer
// positions, then hole positions) wins, as a scan that keeps only a strictly shorter one finds
// it. So the candidates are tried shortest first, in that order, and the first admissible one
// is the bridge: the shortest is found on the squared lengths, and the candidates whose rounded
// square root equals its length are its equals. Leaving the degenerate corners' candidates in
// changes neither the order nor the lengths of the others, so a corner is only asked whether it
// is degenerate when one of its candidates comes up.
bool tri_find_bridge(IntList& work, IntList& hole, ListHeader<IntListNode>& holes,
                     const MeshVertex* vertices, Vector3 normal, bool strict, Bridge& best) {
  FlatOutline flat[2];  // the work outline, the hole
  tri_flatten(work, vertices, flat[0]);
  tri_flatten(hole, vertices, flat[1]);
  const int32_t n = flat[0].count, m = flat[1].count;
  if (n == 0 || m == 0) return false;
  std::vector<int8_t> usable[2] = {std::vector<int8_t>(n, -1), std::vector<int8_t>(m, -1)};
  auto is_usable = [&](int32_t o, int32_t k) {
    if (usable[o][k] < 0) {
      const int32_t count = flat[o].count;
      const int32_t index = flat[o].index[k];
      const Vector3& p = tri_position(vertices, index);
      usable[o][k] = tri_flat_near_count(flat[0], p) <= 1 && tri_flat_near_count(flat[1], p) <= 1 &&
                     !tri_is_spike(vertices, index, flat[o].index[(k + count - 1) % count],
                                   flat[o].next_index[k]);
    }
    return usable[o][k] == 1;
  };
  // The outlines a bridge may not cross, flattened when first asked (the hole among them is flat
  // already).
  std::vector<FlatOutline> others;
  std::vector<const FlatOutline*> outlines;
  bool flattened = false;
  auto crosses = [&](int32_t from, int32_t to) {
    if (!flattened) {
      others.reserve(holes.count);
      for (IntListNode* node = holes.head; node != nullptr; node = node->next) {
        if (&node->list == &hole) {
          outlines.push_back(&flat[1]);
          continue;
        }
        others.emplace_back();
        tri_flatten(node->list, vertices, others.back());
        outlines.push_back(&others.back());
      }
      outlines.push_back(&flat[0]);
      flattened = true;
    }
    for (const FlatOutline* other : outlines) {
      if (tri_flat_segment_crosses(*other, vertices, normal, from, to, strict)) return true;
    }
    return false;
  };
  // Squared lengths, a column per hole entry over the work outline's entries (padded to whole
  // lanes, whose sums are not numbers), and each row's least; a tried candidate is set to
  // infinity. With the outlines all in one plane across an axis, that axis' differences are
  // zeros, which add nothing to the sums, and are left out.
  const size_t rows = flat[0].size;
  TriBlock table;
  tri_block_reset(table, tri_block_room<float>(rows * m) + tri_block_room<float>(rows));
  float* const squared = tri_block_take<float>(table, rows * m);
  float* const row_least = tri_block_take<float>(table, rows);
  const bool flat_z =
      tri_flat_constant_z(flat[0], flat[1].z[0]) && tri_flat_constant_z(flat[1], flat[1].z[0]);
  for (size_t r = 0; r < rows; r += LANES) {
    const Lanes least = {INFINITY, INFINITY, INFINITY, INFINITY};
    std::memcpy(&row_least[r], &least, sizeof least);
  }
  for (int32_t c = 0; c < m; ++c) {
    const Vector3 to = {flat[1].x[c], flat[1].y[c], flat[1].z[c]};
    float* const column = &squared[c * rows];
    for (size_t r = 0; r < rows; r += LANES) {
      // vec_length's sum of squares of outer entry - hole entry, before its root, four at a
      // time.
      const Lanes dx = tri_load(&flat[0].x[r]) - to.x, dy = tri_load(&flat[0].y[r]) - to.y;
      Lanes sum = dx * dx + dy * dy;
      if (!flat_z) {
        const Lanes dz = tri_load(&flat[0].z[r]) - to.z;
        sum = sum + dz * dz;
      }
      std::memcpy(&column[r], &sum, sizeof sum);
      const Lanes least = tri_load(&row_least[r]);
      const Lanes kept = tri_select(sum < least, sum, least);
      std::memcpy(&row_least[r], &kept, sizeof kept);
    }
  }
  auto admissible = [&](int32_t i, int32_t j) {
    if (!is_usable(1, j) || !is_usable(0, i)) return false;
    if (crosses(flat[0].index[i], flat[1].index[j])) return false;
    best = {i, j};
    return true;
  };
  // The shortest untried candidates, a few times over: the first is nearly always the bridge.
  for (int round = 0; round < BRIDGE_SCAN_ROUNDS; ++round) {
    float shortest = INFINITY;
    for (int32_t r = 0; r < n; ++r) shortest = std::min(shortest, row_least[r]);
    if (!(shortest < INFINITY)) return false;
    const float length = std::sqrt(shortest);
    if (!(length < NO_BRIDGE)) return false;
    // Only a square within a few units in the last place of the shortest can round to its length.
    const float equal_bound = shortest * (1.0f + 1e-5f);
    for (int32_t r = 0; r < n; ++r) {
      if (!(row_least[r] <= equal_bound)) continue;
      float least = INFINITY;
      for (int32_t c = 0; c < m; ++c) {
        float& value = squared[c * rows + r];
        if (value <= equal_bound && std::sqrt(value) == length) {
          value = INFINITY;
          if (admissible(r, c)) return true;
        }
        if (value < least) least = value;
      }
      row_least[r] = least;
    }
  }
  // Many candidates cross: the rest in order once.
  std::vector<std::pair<float, size_t>> rest;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < m; ++c) {
      const float length = std::sqrt(squared[c * rows + r]);
      if (length < NO_BRIDGE) rest.push_back({length, static_cast<size_t>(r) * m + c});
    }
  }
  std::sort(rest.begin(), rest.end());
  for (const auto& candidate : rest) {
    if (admissible(static_cast<int32_t>(candidate.second / m),
                   static_cast<int32_t>(candidate.second % m))) {
      return true;
    }
  }
  return false;
}

void tri_remove_hole(ListHeader<IntListNode>& holes, IntListNode* hole) {
  list_clear_ints(hole->list);
  list_unlink(holes, hole);
  delete hole;
}

// Moves the outline holding the longest edge (the earlier one on a tie) into `work`.
void tri_take_outer_outline(ListHeader<IntListNode>& outlines, const MeshVertex* vertices,
                            IntList& work) {
  IntListNode* outer = outlines.head;
  float longest = -1.0f;
  for (IntListNode* node = outlines.head; node != nullptr; node = node->next) {
    float length = tri_longest_edge(node->list, vertices);
    if (length > longest) {
      longest = length;
      outer = node;
    }
  }
  // Its nodes move over as they are.
  work = outer->list;
  outer->list = IntList{};
  tri_remove_hole(outlines, outer);
}

// tri_splice_hole for a hole that is dropped right after: its nodes move into the outer outline
// instead of copies of them, the same entries in the same order, and only the two entries that
// appear twice are new.
void tri_move_hole_in(int32_t i, IntList& hole, IntList& outer, int32_t j) {
  const int32_t m = hole.count;
  if (m == 0 || outer.count == 0 || i < 0 || i >= outer.count || j < 0 || j >= m) return;
  IntNode* cursor = list_int_at(outer, i);
  const int32_t bridge_end = cursor->value;
  IntNode* node = list_int_at(hole, j);
  const int32_t bridged = node->value;
  for (int32_t k = 0; k < m; ++k) {  // hole[j] to its end, then its start up to hole[j - 1]
    IntNode* after = node->next != nullptr ? node->next : hole.head;
    list_unlink(hole, node);
    if (cursor == outer.tail) {
      list_link_tail(outer, node);
    } else {
      list_link_before(outer, cursor->next, node);
    }
    cursor = node;
    node = after;
  }
  outer.cursor = cursor;
  list_insert_int_after_cursor(outer, bridged);
  list_insert_int_after_cursor(outer, bridge_end);
  list_init(hole);
}

void tri_splice_holes(ListHeader<IntListNode>& holes, IntList& work, const MeshVertex* vertices,
                      Vector3 normal) {
  for (IntListNode* node = holes.head; node != nullptr;) {
    IntListNode* next = node->next;
    if (!(tri_longest_edge(node->list, vertices) > TINY_HOLE_EDGE)) tri_remove_hole(holes, node);
    node = next;
  }
  int32_t passes = 0;
  IntListNode* hole = holes.head;
  while (holes.count > 0 && passes < 2 * holes.count) {
    if (hole == nullptr) hole = holes.head;
    Bridge bridge = {0, 0};
    bool found = tri_find_bridge(work, hole->list, holes, vertices, normal, true, bridge) ||
                 tri_find_bridge(work, hole->list, holes, vertices, normal, false, bridge);
    IntListNode* next = hole->next;
    if (found) {
      hole->words[0] = bridge.outer_position;
      hole->words[1] = bridge.hole_position;
      tri_move_hole_in(bridge.outer_position, hole->list, work, bridge.hole_position);
      tri_remove_hole(holes, hole);
      passes = 0;
    } else {
      ++passes;
    }
    hole = next;
  }
}

}  // namespace

bool tri_triangulate(const MeshVertex* vertices, ListHeader<IntListNode>& outlines, Vector3 normal,
                     MeshVertex* out_vertices, TriangleRecord* out_triangles, int32_t& vertex_count,
                     int32_t& triangle_count) {
  bool ok = true;
  if (outlines.count == 1) {
    ok = tri_clip_ears(outlines.head->list, vertices, normal, out_vertices, out_triangles,
                       vertex_count, triangle_count);
  } else if (outlines.count > 1) {
    IntList work;
    tri_take_outer_outline(outlines, vertices, work);
    tri_splice_holes(outlines, work, vertices, normal);
    ok = tri_clip_ears(work, vertices, normal, out_vertices, out_triangles, vertex_count,
                       triangle_count);
    list_clear_ints(work);
  }
  list_clear_int_lists(outlines);
  return ok;
}
