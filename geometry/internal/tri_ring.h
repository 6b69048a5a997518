// The outline an ear clipper works on, held as a ring over flat arrays: the clipping loop's
// predicates scan its live entries four at a time, with no list walking and with the same float
// arithmetic as the list predicates of tri.cpp, so that both answer alike for every outline.
// Runs of consecutive slots, which lie close together along an outline, keep bounding boxes, so
// that a scan passes over the runs it provably finds nothing in.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/geometry.h"

// Bounding boxes of the runs, one lane per run: the centre and half size per axis, the half
// sizes grown a little past the rounding of both; a run with nothing left in it has a negative
// half size. The low and high bounds are kept to grow a box by.
struct RunBoxes {
  std::vector<float> centre[3], half[3], low[3], high[3];
};

struct EarRing {
  IntList* outline = nullptr;  // the list it was made from; clipped entries leave it
  Vector3 normal = {};         // the outline is seen along it
  std::vector<IntNode*> node;  // per slot: the list node of the entry
  std::vector<int32_t> index;  // per slot: the entry's vertex index (-1 on padding)
  std::vector<int32_t> next_index;
  std::vector<float> x, y, z;     // per slot: the entry's position
  std::vector<float> nx, ny, nz;  // per slot: the next live entry's position
  std::vector<int32_t> next, prev;
  std::vector<int32_t> live;  // -1 for a live entry, 0 for a clipped one or padding
  int32_t count = 0;          // live entries
  int32_t first = 0;          // the slot of the outline's position 0
  // Without finite coordinates (`bounded` false) no run is passed over.
  bool bounded = false;
  float scale = 0.0f;             // the largest coordinate's size
  std::vector<int32_t> run_live;  // per run: its live entries
  RunBoxes corners, edges;        // per run: its corners, and the edges leaving them
};

// Builds the ring of the outline's entries in list order, seen along the normal.
void tri_ring_build(EarRing& ring, IntList& outline, const MeshVertex* vertices, Vector3 normal);
// Clips the entry at the slot out of the ring and its list; returns the slot of the entry that
// came before it.
int32_t tri_ring_remove(EarRing& ring, int32_t slot);
// The vertex indices of the live entries in outline order.
std::vector<int32_t> tri_ring_values(const EarRing& ring);

// The list predicates of tri.h over the ring's live entries.
bool tri_ring_any_beyond_plane(const EarRing& ring, int32_t excluded_a, int32_t excluded_b,
                               const PlaneEquation& plane);
bool tri_ring_segment_crosses(const EarRing& ring, const MeshVertex* vertices, int32_t start,
                              int32_t end);  // the lenient test
bool tri_ring_any_vertex_inside(const EarRing& ring, const MeshVertex* vertices, int32_t c,
                                int32_t a, int32_t b);
