// Shadow-volume geometry: render buffers holding, for chosen edges of a closed mesh, one
// degenerate quad each: four vertices on the edge's two ends, two with the normal of the face on
// one side and two with that of the face on the other. A vertex program pushes away from the
// light the vertices whose face turns away from it, which stretches the quads of silhouette edges
// into the sides of the volume. The texture u marks the vertices on the edge's second end.
//
// Quad k is buffer vertices 4k to 4k+3 (first end with face F1's normal, second with F1's,
// second with F2's, first with F2's; u, v = (0,0), (1,0), (1,1), (0,1)) and indices 6k to 6k+5
// (4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3). F1 runs along the edge from first to second in its winding,
// F2 from second to first. Face normals must have been computed.
#pragma once

#include <cstdint>

#include "engine/internal/lib3d_rbuf.h"
#include "engine/lib3d.h"

struct EdgeRecord {
  int32_t first, second;  // mesh vertex indices
  int32_t word;           // 0
};

// Room for three edges per face.
struct EdgeTable {
  EdgeRecord* records;
  int32_t count;
  int32_t capacity;
};

// Index of the first record holding (a, b) or (b, a); -1 when none.
int32_t lib3d_find_edge(const EdgeTable& edges, int32_t a, int32_t b);
// Index of the first face whose winding has a followed by b; -1 when none.
int32_t lib3d_rbuf_find_edge_face(const MeshObject& mesh, int32_t a, int32_t b);
// Index of the first record whose ends have the representatives of a and b, in either order;
// -1 when none or when a equals b.
int32_t lib3d_rbuf_find_welded_edge(const EdgeTable& edges, int32_t a, int32_t b,
                                    const int32_t* weld_map);
// True when a face runs from representative A to B and one from B to A (the first of each in
// face order) and their normals' dot product is at most 0.999.
bool lib3d_rbuf_is_crease(const MeshObject& mesh, int32_t a, int32_t b, const int32_t* weld_map);
