// Shadow-volume buffers built from a closed mesh: an edge table, optionally welded by position,
// and one degenerate quad per edge carrying the normals of the two faces that share it. A mesh
// with bad indices is refused.
#include "engine/internal/lib3d_shadow_volume.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/internal/lib3d_imports.h"
#include "geometry/geometry.h"

namespace {

constexpr float WELD_DISTANCE = 0.00001f;
// For unit normals this is an angle of about 2.6 degrees; faces that meet at less than that count
// as flat, and their shared edge gets no quad in the shadow volume.
constexpr float CREASE_COSINE = 0.999f;
constexpr uint32_t EDGE_QUAD_FLAGS =
    RB_FLAG_BASE | RB_FLAG_UV | RB_FLAG_NORMALS | RB_FLAG_VERTEX_UV;

// Must run before any other helper, since they index the vertex array with face corners unchecked.
// Both builders return on false before creating the buffer, so a refused mesh leaves it as it was.
bool indices_valid(const MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    for (int32_t index : mesh.faces[f].indices) {
      if (index < 0 || index >= mesh.vertex_count) {
        lib3d_print("mesh \"%.*s\": face %d names vertex %d of %d; no edge quads made",
                    MESH_NAME_SIZE, mesh.name, f, index, mesh.vertex_count);
        return false;
      }
    }
  }
  return true;
}

EdgeTable make_edge_table(const MeshObject& mesh) {
  // Three edges per face is the upper limit, reached when no edge is shared: a closed cube of 12
  // triangles reserves 36 records and has 18 distinct edges. The caller releases the records with
  // std::free, which accepts the null left by a mesh without faces.
  EdgeTable edges = {nullptr, 0, 3 * mesh.face_count};
  if (edges.capacity > 0)
    edges.records = static_cast<EdgeRecord*>(
        std::malloc(static_cast<size_t>(edges.capacity) * sizeof(EdgeRecord)));
  return edges;
}

void append_edge(EdgeTable& edges, int32_t a, int32_t b) {
  if (edges.count < edges.capacity) edges.records[edges.count++] = {a, b, 0};
}

int32_t representative(const int32_t* weld_map, int32_t v) { return weld_map ? weld_map[v] : v; }

// The first face with an edge from a vertex represented by `a` to one represented by `b`;
// without a weld map every vertex represents itself.
int32_t find_face(const MeshObject& mesh, int32_t a, int32_t b, const int32_t* weld_map) {
  // Direction matters: in a consistently wound mesh two neighbours run along their shared edge in
  // opposite directions, so asking for (a, b) and then (b, a) yields the two sides. With a weld
  // map, `a` and `b` must already be representatives, because only the face's corners are mapped
  // here.
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const int32_t* corner = mesh.faces[f].indices;
    for (int k = 0; k < 3; ++k) {
      if (representative(weld_map, corner[k]) == a &&
          representative(weld_map, corner[(k + 1) % 3]) == b)
        return f;
    }
  }
  return -1;
}

// Each vertex is represented by the last earlier vertex, itself a representative, that lies
// within the weld distance; otherwise by itself.
std::vector<int32_t> make_weld_map(const MeshObject& mesh) {
  std::vector<int32_t> map(static_cast<size_t>(mesh.vertex_count));
  for (int32_t i = 0; i < mesh.vertex_count; ++i) {
    map[i] = i;
    const Vector3& p = mesh.vertices[i].position;
    for (int32_t j = 0; j < i; ++j) {
      // Skipping vertices that were welded themselves keeps the map one step deep, so a single
      // lookup always gives the representative. With three vertices in a row 0.000008 apart, 1
      // maps to 0, but 2 is 0.000016 from 0 and may not join 1, so it stays on its own.
      if (map[j] != j) continue;
      if (vec_length(vec_minus(p, mesh.vertices[j].position)) < WELD_DISTANCE) map[i] = j;
    }
  }
  return map;
}

// A face's normal, or the other side's when an open edge has no face there.
Vector3 side_normal(const MeshObject& mesh, int32_t face, int32_t other) {
  if (face < 0) face = other;
  // Neither side has a face, so there is no direction to give. Edges taken from a face always have
  // at least one side.
  if (face < 0) return {0.0f, 0.0f, 0.0f};
  return mesh.faces[face].normal;
}

void write_quad(RenderBuffer& buffer, int32_t k, const MeshObject& mesh, const EdgeRecord& edge,
                const Vector3& n1, const Vector3& n2) {
  // The four corners lie on two positions, so the quad has no area until a vertex program moves
  // some of them. Corners 0 and 1 carry the first face's normal, 2 and 3 the second's. Texture u
  // is 0 at the edge's first end and 1 at its second, which the weighted shadow effects multiply
  // into the extrusion so that only the second end moves.
  const Vector3& first = mesh.vertices[edge.first].position;
  const Vector3& second = mesh.vertices[edge.second].position;
  struct Corner {
    const Vector3* position;
    const Vector3* normal;
    float u, v;
  } corners[4] = {
      {&first, &n1, 0, 0}, {&second, &n1, 1, 0}, {&second, &n2, 1, 1}, {&first, &n2, 0, 1}};
  for (int c = 0; c < 4; ++c) {
    lib3d_rbuf_set_position(buffer, 4 * k + c, *corners[c].position);
    lib3d_rbuf_set_normal(buffer, 4 * k + c, *corners[c].normal);
    lib3d_rbuf_set_uv(buffer, 4 * k + c, corners[c].u, corners[c].v);
  }
}

void write_quad_indices(RenderBuffer& buffer, int32_t quads) {
  void* memory = nullptr;
  buffer.locked_indices = nullptr;
  // When the lock fails the device copy is skipped, but the system copy below is still filled.
  if (buffer.index_buffer && buffer.index_buffer->Lock(0, 0, &memory, 0) == D3D_OK)
    buffer.locked_indices = static_cast<uint32_t*>(memory);
  // Two triangles sharing the diagonal from corner 0 to corner 2. Quad 2 starts at vertex 8 and
  // gets 8, 9, 10, 8, 10, 11.
  static const uint32_t pattern[6] = {0, 1, 2, 0, 2, 3};
  for (int32_t k = 0; k < quads; ++k) {
    for (int i = 0; i < 6; ++i) {
      const int32_t at = 6 * k + i;
      if (at >= buffer.index_capacity) break;
      const uint32_t value = 4 * static_cast<uint32_t>(k) + pattern[i];
      if (buffer.locked_indices) buffer.locked_indices[at] = value;
      if (buffer.system_indices) buffer.system_indices[at] = value;
    }
  }
  if (buffer.locked_indices) buffer.index_buffer->Unlock();
  buffer.locked_indices = nullptr;
}

void unlock_vertices(RenderBuffer& buffer) {
  if (buffer.locked_vertices) buffer.vertex_buffer->Unlock();
  buffer.locked_vertices = nullptr;
  buffer.write_stream = -1;
}

// Creates the buffer for the edges and fills the quads; face_of gives F1 and F2 of an edge.
template <typename FaceOf>
void build_quads(RenderBuffer& buffer, uint32_t flags, const MeshObject& mesh,
                 const EdgeTable& edges, FaceOf face_of) {
  buffer.flags = flags;
  // Each edge takes four vertices of its own and six indices, so 18 edges need 72 and 108.
  // Vertices can't be shared between quads because their normals and coordinates differ.
  lib3d_rbuf_create(buffer, 4 * edges.count, 6 * edges.count);
  buffer.grouped = 0;
  lib3d_rbuf_lock(buffer);
  for (int32_t k = 0; k < edges.count; ++k) {
    const EdgeRecord& edge = edges.records[k];
    int32_t f1, f2;
    face_of(edge, f1, f2);
    // The swapped arguments let each side fall back on the other, so an open edge gets the same
    // normal on both halves.
    write_quad(buffer, k, mesh, edge, side_normal(mesh, f1, f2), side_normal(mesh, f2, f1));
  }
  unlock_vertices(buffer);
  write_quad_indices(buffer, edges.count);
}

}  // namespace

int32_t lib3d_find_edge(const EdgeTable& edges, int32_t a, int32_t b) {
  for (int32_t i = 0; i < edges.count; ++i) {
    const EdgeRecord& e = edges.records[i];
    // Either direction matches, so the edge that two neighbours share is stored once.
    if ((e.first == a && e.second == b) || (e.first == b && e.second == a)) return i;
  }
  return -1;
}

int32_t lib3d_rbuf_find_edge_face(const MeshObject& mesh, int32_t a, int32_t b) {
  return find_face(mesh, a, b, nullptr);
}

int32_t lib3d_rbuf_find_welded_edge(const EdgeTable& edges, int32_t a, int32_t b,
                                    const int32_t* weld_map) {
  // A side with both ends on one vertex has no length and is never reported as present.
  if (a == b) return -1;
  const int32_t ra = weld_map[a], rb = weld_map[b];
  for (int32_t i = 0; i < edges.count; ++i) {
    // Comparing representatives makes edges along a seam, where vertices are duplicated at the
    // same position, count as one.
    const int32_t r1 = weld_map[edges.records[i].first], r2 = weld_map[edges.records[i].second];
    if ((r1 == ra && r2 == rb) || (r1 == rb && r2 == ra)) return i;
  }
  return -1;
}

bool lib3d_rbuf_is_crease(const MeshObject& mesh, int32_t a, int32_t b, const int32_t* weld_map) {
  const int32_t forward = find_face(mesh, a, b, weld_map);
  const int32_t backward = find_face(mesh, b, a, weld_map);
  // An open edge has no second face to compare with and is not a crease.
  if (forward < 0 || backward < 0) return false;
  // Two triangles of one flat cube side give 1 and are rejected; two sides at a right angle give 0
  // and are kept. The normals must have unit length for this to be a cosine.
  return vec_dot3(mesh.faces[forward].normal, mesh.faces[backward].normal) <= CREASE_COSINE;
}

void lib3d_rbuf_build_shadow_volume(MeshObject& mesh, RenderBuffer& buffer, uint32_t flags) {
  if (!indices_valid(mesh)) return;
  const std::vector<int32_t> map = make_weld_map(mesh);
  EdgeTable edges = make_edge_table(mesh);
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const int32_t* corner = mesh.faces[f].indices;
    for (int k = 0; k < 3; ++k) {
      const int32_t a = corner[k], b = corner[(k + 1) % 3];
      // The record keeps the mesh's own indices, which write_quad uses to read positions, while
      // the crease test needs representatives. The face lookups below map the stored indices again
      // for the same reason.
      if (lib3d_rbuf_find_welded_edge(edges, a, b, map.data()) < 0 &&
          lib3d_rbuf_is_crease(mesh, map[a], map[b], map.data()))
        append_edge(edges, a, b);
    }
  }
  build_quads(buffer, flags, mesh, edges, [&](const EdgeRecord& e, int32_t& f1, int32_t& f2) {
    f1 = find_face(mesh, map[e.first], map[e.second], map.data());
    f2 = find_face(mesh, map[e.second], map[e.first], map.data());
  });
  std::free(edges.records);
}

void lib3d_rbuf_build_edge_quads() {
  if (!intro_logo_mesh) {
    lib3d_print("edge quads: the logo mesh is not set; nothing built");
    return;
  }
  const MeshObject& mesh = *intro_logo_mesh;
  if (!indices_valid(mesh)) return;
  EdgeTable edges = make_edge_table(mesh);
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    const int32_t* corner = mesh.faces[f].indices;
    for (int k = 0; k < 3; ++k) {
      const int32_t a = corner[k], b = corner[(k + 1) % 3];
      // No welding and no crease test here: each distinct index pair gets a quad, including edges
      // inside flat areas, and vertices duplicated at a seam produce separate edges.
      if (lib3d_find_edge(edges, a, b) < 0) append_edge(edges, a, b);
    }
  }
  build_quads(intro_edge_buffer, EDGE_QUAD_FLAGS, mesh, edges,
              [&](const EdgeRecord& e, int32_t& f1, int32_t& f2) {
                f1 = lib3d_rbuf_find_edge_face(mesh, e.first, e.second);
                f2 = lib3d_rbuf_find_edge_face(mesh, e.second, e.first);
              });
  std::free(edges.records);
}
