// The outline an ear clipper works on, held as a ring over flat arrays: the clipping loop's
// predicates scan its live entries four at a time, with no list walking and with the same float
// arithmetic as the list predicates of tri.cpp, so that both answer alike for every outline.
// Runs of consecutive slots, which lie close together along an outline, keep bounding boxes, so
// that a scan passes over the runs it provably finds nothing in.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/internal/tri_block.h"

// Bounding boxes of runs of slots, one lane per run: the low and high bounds per axis; a run
// with nothing left in it has its low bounds at infinity and its high ones at minus infinity.
struct RunBoxes {
  float *low[3], *high[3];
};

// The arrays live in one block of storage that the ring owns and points into, so it is neither
// copied nor moved.
struct EarRing {
  EarRing() = default;
  EarRing(const EarRing&) = delete;
  EarRing& operator=(const EarRing&) = delete;
  ~EarRing();

  IntList* outline = nullptr;  // the list it was made from; clipped entries leave it
  Vector3 normal = {};         // the outline is seen along it
  TriBlock storage;
  IntNode** node = nullptr;  // per slot: the list node of the entry
  // The clipped entries' nodes, out of the list and chained through their next links; they are
  // freed after the storage, so that the allocator does not sort them when the storage goes.
  IntNode* clipped = nullptr;
  int32_t* index = nullptr;  // per slot: the entry's vertex index (-1 on padding)
  int32_t* next_index = nullptr;
  float *x = nullptr, *y = nullptr, *z = nullptr;     // per slot: the entry's position
  float *nx = nullptr, *ny = nullptr, *nz = nullptr;  // per slot: the next live entry's position
  // Per slot, of the edge to the next live entry: normalise(N x edge) and its length.
  float *ux = nullptr, *uy = nullptr, *uz = nullptr, *length = nullptr;
  int32_t *next = nullptr, *prev = nullptr;
  int32_t* live = nullptr;  // -1 for a live entry, 0 for a clipped one or padding
  int32_t slots = 0;        // live entries, clipped ones and padding
  int32_t count = 0;        // live entries
  int32_t first = 0;        // the slot of the outline's position 0
  // The slot of the corner that last answered tri_ring_any_beyond_plane, or -1; asked first.
  mutable int32_t witness = -1;
  // Without finite coordinates (`bounded` false) no run is passed over.
  bool bounded = false;
  float scale = 0.0f;  // the largest coordinate's size
  // The axes the scans take plane distances over: with finite coordinates and the normal along
  // an axis, the two across it; else all three.
  int32_t dims = 3;
  int32_t axes[3] = {0, 1, 2};
  // Per run of slots [0] and per block of runs [1]: how many there are, their live entries and
  // the box of the edges leaving those (which holds the entries too).
  int32_t groups[2] = {0, 0};
  int32_t* live_in[2] = {nullptr, nullptr};
  RunBoxes edges[2] = {};
};

// Builds the ring of the outline's entries in list order, seen along the normal.
void tri_ring_build(EarRing& ring, IntList& outline, const MeshVertex* vertices, Vector3 normal);
// The closing segment of an ear, from the corner before it to the one after it: normalise(N x
// segment) and its length.
struct EarCut {
  Vector3 unit;
  float length;
};

// Clips the entry at the slot out of the ring and its list, the ear's closing segment becoming
// the edge that leaves the entry before it; returns that entry's slot.
int32_t tri_ring_remove(EarRing& ring, int32_t slot, const EarCut& closing);
// Frees the ring's storage, then the clipped entries' nodes.
void tri_ring_release(EarRing& ring);
// The vertex indices of the live entries in outline order.
std::vector<int32_t> tri_ring_values(const EarRing& ring);

// The list predicates of tri.h over the ring's live entries.
bool tri_ring_any_beyond_plane(const EarRing& ring, int32_t excluded_a, int32_t excluded_b,
                               const PlaneEquation& plane);
// The plane of the edge leaving the slot, tri_edge_plane(N, edge, its start).
inline PlaneEquation tri_ring_edge_plane(const EarRing& ring, int32_t slot) {
  const float a = ring.ux[slot], b = ring.uy[slot], c = ring.uz[slot];
  return {a, b, c, -(a * ring.x[slot] + b * ring.y[slot] + c * ring.z[slot])};
}
// Can the ear at the slot (c, a, b: the entries before it, at it and after it) be clipped as far
// as the outline goes: its closing segment c -> b crosses no edge (the lenient test of
// tri_segment_crosses_outline) and it holds no other corner (tri_any_vertex_inside_triangle)?
// Sets the closing segment, which tri_ring_remove takes.
bool tri_ring_ear_is_clear(const EarRing& ring, int32_t slot, EarCut& closing);
