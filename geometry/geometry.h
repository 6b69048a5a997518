// The public face of the geometry library: what the effect compiler, the engine, the table data
// and scene, the game, the writers, the demo data, the benchmarks and the fuzzers call of it.
// Nothing here draws; it links only the platform layer's numeric helpers. Everything else of the
// library is under geometry/internal/, for the library and its tests only.
//
// Sections:
//   Vectors and planes
//   Matrices
//   Lists: the shape, its node kinds and generic operations, and the int, quad and outline lists
//   Meshes: the record, construction and the built-in shapes
//   Placing meshes: transforms, centring and the current mesh
//   Normals
//   Merging and extracting meshes
//   Clipping to a rectangle
//   Triangulating outlines
//   Outlines inside outlines
//   Shadow volumes of projected shadows
//   The library's state
#pragma once

#include <cstdint>

// ---- Vectors and planes -------------------------------------------------------------------------
// Points, directions and planes, in single precision. Every operation may write into one of its
// own inputs: results are formed before they are stored.

struct Vector3 {
  float x, y, z;
};

// Signed distance of (x, y, z) is a*x + b*y + c*z + d; normalised when (a, b, c) has length 1.
struct PlaneEquation {
  float a, b, c, d;
};

struct Matrix4x4;

// The engine-wide up axis, (0, -1, 0) at start-up; the game swaps it around some drawing passes.
extern Vector3 vec_world_up;

// Sine and cosine of an angle in degrees: double-precision runtime call, rounded to float.
float vec_sin_degrees(float degrees);
float vec_cos_degrees(float degrees);

// out = p x M with p a row vector (x, y, z, 1): the fourth row of M is the translation.
void vec_transform_point(Vector3& out, const Vector3& p, const Matrix4x4& m);
// Unit length in place; a zero (or NaN-length) vector is left as it is.
void vec_normalize(Vector3& v);
float vec_length(const Vector3& v);
// A unit vector at right angles to the direction, chosen against the fixed axis (0, -1, 0);
// with a non-zero flag the vector at right angles to both of them instead.
void vec_perpendicular(float x, float y, float z, int flag, Vector3& out);

// Inline because the triangulator's predicates call them in their innermost loops.
inline Vector3 vec_minus(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 vec_cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec_dot3(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// ---- Matrices -----------------------------------------------------------------------------------
// 4 x 4 matrices of the engine: sixteen floats row by row, element (r, c) at 4*r + c, points as
// row vectors (p' = p x M) with the translation in the fourth row, angles in degrees.
// Every transform post-multiplies (m = m x X, so X applies after what m held), except
// mat_look_at, which overwrites m.

struct Matrix4x4 {
  float m[16];
};

// The identity, as a start value for a global matrix (mat_identity sets one at run time).
constexpr Matrix4x4 MAT_IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

void mat_identity(Matrix4x4& m);
void mat_set(Matrix4x4& m, float m00, float m01, float m02, float m03, float m10, float m11,
             float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
             float m32, float m33);
// out = a x b; out must be neither a nor b.
void mat_multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// m = m x R: rotation about the axis (taken as given, not normalised) by the angle.
void mat_rotate_axis(Matrix4x4& m, float x, float y, float z, float degrees);
// m = m x E: rotations by -ax about x, then -ay about y, then -az about z (fixed axes).
void mat_rotate_euler(Matrix4x4& m, float ax, float ay, float az);
void mat_translate(Matrix4x4& m, float x, float y, float z);
void mat_scale(Matrix4x4& m, float sx, float sy, float sz);
// m = m x O: local x to the side axis, local y to the direction, local z to the up axis, origin
// to the position; the up axis comes from vec_world_up.
void mat_orient(Matrix4x4& m, float px, float py, float pz, float dx, float dy, float dz);
// m = T(-eye) x B(direction) x E(0, 0, roll + 90), discarding what m held.
void mat_look_at(Matrix4x4& m, float ex, float ey, float ez, float dx, float dy, float dz,
                 float roll);
// Projection from the light onto the plane (w = 1 point light, w = 0 direction); the plane is
// used as given. Dividing a transformed point by its w puts it on the plane.
void mat_planar_shadow(Matrix4x4& out, float lx, float ly, float lz, float lw, float a, float b,
                       float c, float d);

// ---- Lists --------------------------------------------------------------------------------------
// The one doubly linked list shape: int lists, shadow planes, outlines and segment lists here, the
// engine's options, textures and primitive groups over the same generic operations. Each node kind
// stores its payload first, then its next and prev links; the header keeps a count, a cursor for
// insertion and a cached (index, node) pair so that walking consecutive indices costs one step per
// lookup.
// Invariants: head and tail are null exactly when count is 0; every structural change drops
// the cached index to -1. Game thread only, no locks.

template <typename Node>
struct ListHeader {
  Node* head = nullptr;
  Node* tail = nullptr;
  Node* cursor = nullptr;  // read only after list_seek_int or list_insert_int_after_cursor
  int32_t count = 0;
  int32_t cached_index = -1;  // -1: nothing cached
  Node* cached_node = nullptr;
};

// Node kinds.

struct IntNode {
  int32_t value;
  IntNode* next;
  IntNode* prev;
};
using IntList = ListHeader<IntNode>;

// Four 32-bit values: a plane (the projected shadow) or a rectangle (a texture's dirty areas).
// Each user reads back the member it wrote.
struct QuadNode {
  union {
    float plane[4];
    int32_t rect[4];
  };
  QuadNode* next;
  QuadNode* prev;
};

// One outline of a set: an embedded int list, then four words (a hole keeps its bridge, outer
// position and hole position, in the first two).
struct IntListNode {
  IntList list;
  int32_t words[4];
  IntListNode* next;
  IntListNode* prev;
};

// Generic operations, for these node kinds and for those of other modules.

template <typename Header>
void list_drop_cache(Header& list) {
  if constexpr (requires { list.cached_index; }) list.cached_index = -1;
}

template <typename Header>
void list_init(Header& list) {
  list.head = nullptr;
  list.tail = nullptr;
  list.count = 0;
  if constexpr (requires { list.cached_node; }) list.cached_node = nullptr;
  if constexpr (requires { list.cursor; }) list.cursor = nullptr;
  list_drop_cache(list);
}

// Links an allocated node after the tail and returns it.
template <typename Header, typename Node>
Node* list_link_tail(Header& list, Node* node) {
  list_drop_cache(list);
  node->next = nullptr;
  node->prev = list.tail;
  if (list.tail != nullptr) {
    list.tail->next = node;
  } else {
    list.head = node;
  }
  list.tail = node;
  ++list.count;
  return node;
}

// Links an allocated node just before `before` (the head when `before` is the head).
template <typename Header, typename Node>
Node* list_link_before(Header& list, Node* before, Node* node) {
  list_drop_cache(list);
  node->next = before;
  node->prev = before->prev;
  if (before->prev != nullptr) {
    before->prev->next = node;
  } else {
    list.head = node;
  }
  before->prev = node;
  ++list.count;
  return node;
}

// Takes a node out of the list without freeing it.
template <typename Header, typename Node>
void list_unlink(Header& list, Node* node) {
  list_drop_cache(list);
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    list.head = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    list.tail = node->prev;
  }
  --list.count;
  if (list.count <= 0) {
    list.count = 0;
    list.head = nullptr;
    list.tail = nullptr;
  }
}

// A new zero-filled node of the header's kind at the tail.
template <typename Node>
Node* list_append_node(ListHeader<Node>& list) {
  return list_link_tail(list, new Node{});
}

// The index lookup with the cached node: walks from the head when nothing is cached, else from
// the cached node backward or forward. A walk stops at the head or the tail, and the cache
// records the index of the node actually reached, so a lookup outside 0 to count - 1 yields
// the nearest end without leaving a wrong index in the cache.
template <typename Node>
Node* list_node_at(ListHeader<Node>& list, int32_t index) {
  if (list.count <= 0 || list.head == nullptr) {
    list.cached_index = -1;
    return nullptr;
  }
  Node* node;
  int32_t at;
  if (list.cached_index < 0 || list.cached_node == nullptr) {
    node = list.head;
    at = 0;
  } else {
    node = list.cached_node;
    at = list.cached_index;
  }
  while (at > index && node->prev != nullptr) {
    node = node->prev;
    --at;
  }
  while (at < index && node->next != nullptr) {
    node = node->next;
    ++at;
  }
  list.cached_index = at;
  list.cached_node = node;
  return node;
}

// Frees every node; the header ends empty (the cursor and cached node are left to be ignored).
template <typename Header>
void list_free_nodes(Header& list) {
  auto* node = list.head;
  while (node != nullptr) {
    auto* next = node->next;
    delete node;
    node = next;
  }
  list.head = nullptr;
  list.tail = nullptr;
  list.count = 0;
  list_drop_cache(list);
}

// Operations of these node kinds.

IntNode* list_append_int(IntList& list, int32_t value);
void list_clear_ints(IntList& list);
void list_destroy_int_list(IntList& list);

QuadNode* list_append_quad(ListHeader<QuadNode>& list, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1);
void list_clear_quads(ListHeader<QuadNode>& list);

IntListNode* list_append_int_list(ListHeader<IntListNode>& list);
void list_clear_int_lists(ListHeader<IntListNode>& list);

// ---- Meshes -------------------------------------------------------------------------------------
// The editable triangle mesh of the geometry layer: a record with a vertex array and a face
// array that callers fill field by field, with construction, allocation, face linking, deep
// copy and destruction. A mesh owns its arrays and its two children; the record itself
// belongs to its creator. Copies of a record by value share its arrays: destroy only one.
// Face indices lie in 0 to vertex_count - 1; corner pointers are valid after mesh_link_faces.

constexpr uint32_t MESH_FLAG_PLACEMENT_MATRICES = 0x200;  // shadows use the two matrices
constexpr int MESH_NAME_SIZE = 128;

struct MeshVertex {
  Vector3 position;
  Vector3 work_position;
  Vector3 transformed_position;
  Vector3 normal;
  Vector3 transformed_normal;
  float uv0[2];
  float uv1[2];
  float colour[4];  // r, g, b, a from 0 to 1
  float blend_weights[4];
  uint8_t blend_indices[4];
  int32_t mark;       // work mark of normals, group extraction and the render-buffer builder
  int32_t weld_flag;  // only flagged vertices take part in welded normals
  int16_t group_mark;
  float work_value;
};

struct MeshFace {
  int32_t indices[3];
  MeshVertex* corners[3];
  Vector3 normal;
  Vector3 transformed_normal;
  float corner_uv[3][2];
  float colour[4];
  int16_t group;
  uint8_t face_byte;
  int16_t texture;
  int16_t second_texture;
  int32_t atlas_entry;
  int32_t second_atlas_entry;
  uint8_t key_byte;
  int16_t face_short;
};

struct MeshObject {
  char name[MESH_NAME_SIZE];
  uint32_t flags;
  int32_t vertex_count;
  int32_t face_count;
  Vector3 position;
  Vector3 rotation;  // degrees about x, y and z, applied as mat_rotate_euler
  MeshVertex* vertices;
  MeshFace* faces;
  Matrix4x4 position_matrix;
  Matrix4x4 normal_matrix;
  MeshObject* children[2];
};

// Empty state: no arrays, zero counts, flags 0, identity matrices; the name is left alone.
void mesh_construct(MeshObject& mesh);
// A mesh as mesh_construct leaves one, with an empty name: a start value for a global mesh.
constexpr MeshObject MESH_EMPTY = {{},           0, 0, 0, {}, {}, nullptr, nullptr, MAT_IDENTITY,
                                   MAT_IDENTITY, {}};
// New zeroed arrays of the given lengths; arrays already held are not freed (a record copied by
// value may share them).
void mesh_allocate(MeshObject& mesh, int32_t vertex_count, int32_t face_count);
void mesh_allocate_with_material(MeshObject& mesh, int32_t vertex_count, int32_t face_count,
                                 int16_t texture);
MeshObject& mesh_link_faces(MeshObject& mesh);
// A new heap mesh with copies of the name, arrays, position and rotation; flags, placement
// matrices and children are not copied.
MeshObject* mesh_clone(const MeshObject& source);
// Frees the arrays and the children (recursively); the record stays reusable.
void mesh_destroy(MeshObject& mesh);
// Copies a name into the 128-byte field, cut to fit.
void mesh_set_name(MeshObject& mesh, const char* name);

// Built-in shapes: a box and a hexagonal prism centred on the origin, and the two-triangle
// quad both are made of. Each builder fills a constructed mesh that holds no arrays, names it
// "OBJ", links its faces and computes its normals; every face ends with group 0, texture 0
// and no atlas entries.

// 8 vertices, 12 faces.
void mesh_make_box(MeshObject& mesh, float sx, float sy, float sz);
// Six-sided prism along z: 30 vertices, 24 faces.
void mesh_make_hex_prism(MeshObject& mesh, float height, float radius);
// Faces (k0, k1, k2) and (k0, k2, k3) at face index and index + 1, group 0, corner
// coordinates spanning the unit square.
void mesh_set_quad(MeshObject& mesh, int32_t face_index, int32_t k0, int32_t k1, int32_t k2,
                   int32_t k3);

// ---- Placing meshes -----------------------------------------------------------------------------
// Vertices through matrices, a mesh's own position and rotation baked into its vertices, centring
// and the radius. The whole 4 x 4 matrix is applied, fourth row included, also to normals
// (callers pass normal matrices without translation); normals are not renormalised.

// The mesh worked on by the *_current operations; set and owned by the game.
extern MeshObject* mesh_current;

// Transformed position = position x P, transformed normals = normal x N (vertices and faces).
void mesh_transform_to_world(MeshObject& mesh, const Matrix4x4& position_matrix,
                             const Matrix4x4& normal_matrix);
// In place on mesh_current: positions by P, vertex and face normals by N.
void mesh_transform_current(Matrix4x4 position_matrix, Matrix4x4 normal_matrix);
// Positions by E(rotation) x T(position), normals by E(rotation); the fields keep their values.
void mesh_apply_placement(MeshObject& mesh);
// Centres mesh_current on the centre of the axis-aligned box of its positions.
void mesh_center_current_on_bounds();
// Centres the mesh on the average of its positions.
void mesh_center_on_centroid(MeshObject& mesh);
// Largest distance of a position of mesh_current from the origin (0 without vertices).
float mesh_current_radius();

// ---- Normals ------------------------------------------------------------------------------------
// Face and smooth vertex normals of a mesh. The plain variant accumulates the normals of the
// faces that use a vertex by index; the welded variant also those of faces with a corner at the
// same position, so vertices duplicated along texture seams shade smoothly across them.
// Each face adds one unit normal per corner, whatever its angle or area.

void mesh_compute_normals(MeshObject& mesh);
// Afterwards a vertex's mark counts the face normals added to it.
void mesh_compute_normals_welded(MeshObject& mesh);

// ---- Merging and extracting meshes --------------------------------------------------------------
// Whole-mesh copying: merging many meshes through a fixed-capacity accumulator, and extracting
// the faces of one group as a mesh of their own.

constexpr int32_t MESH_MERGE_MAX_VERTICES = 300000;
constexpr int32_t MESH_MERGE_MAX_FACES = 100000;

// Allocated once at full capacity (about 52 MB) so that adding never reallocates.
struct MeshMergeBuffer {
  int32_t vertex_count;
  int32_t face_count;
  MeshVertex* vertices;  // MESH_MERGE_MAX_VERTICES records
  MeshFace* faces;       // MESH_MERGE_MAX_FACES records
};

void mesh_merge_init(MeshMergeBuffer& buffer);
// Appends the mesh's vertices and faces (face indices offset by the vertices already held).
// A mesh that would pass the capacity is refused whole: false, with a diagnostic.
bool mesh_merge_add(MeshMergeBuffer& buffer, const MeshObject& mesh);
// The same from the transformed positions and normals (after mesh_transform_to_world).
bool mesh_merge_add_transformed(MeshMergeBuffer& buffer, const MeshObject& mesh);
// A new heap mesh of everything merged, faces linked, position and rotation zero.
MeshObject* mesh_merge_build(const MeshMergeBuffer& buffer);
// Constructs the given mesh and fills it with the merged data (fewer fields than the above).
void mesh_merge_build_in_place(MeshObject& mesh, const MeshMergeBuffer& buffer);
void mesh_merge_free(MeshMergeBuffer& buffer);

// A new heap mesh of the faces whose group equals `group` and of only the vertices they use.
// Leaves every source vertex's mark at 1 when a face of the group uses it, else 0.
MeshObject* mesh_extract_group(MeshObject& source, int16_t group);

// ---- Clipping to a rectangle --------------------------------------------------------------------
// Split faces get new vertices of their own, so neighbours along a cut do not share them; face
// normals are not computed.

// Keeps x0 <= x <= x1 and y0 <= y <= y1, gives every face the texture id and subtracts
// (du, dv) from its corner coordinates. `out` is overwritten, not freed.
MeshObject& mesh_clip_rect(MeshObject& out, const MeshObject& source, float x0, float y0, float x1,
                           float y1, int16_t texture, float du, float dv);

// ---- Triangulating outlines ---------------------------------------------------------------------
// Triangulation of planar outlines (int lists of indices into a MeshVertex array, closed
// implicitly). An outline is traversed so that N x (b - a) points away from its area at every
// edge a -> b; holes run the other way. Holes are joined into the outer outline through
// bridges, ears are clipped one at a time, and what remains when no ear can be clipped is
// fanned. Every triangle written has (P2 - P0) x (P1 - P0) along N when the outline is sound.
// Output arrays belong to the caller, sized for every outline vertex once and the outline's
// length - 2 triangles per outline after splicing.

// Three vertex indices, then fields of the caller's that the full ear clipper clears.
struct TriangleRecord {
  int32_t indices[3];
  int32_t words[2];
  int16_t short_value;
  uint8_t byte_value;
};

// Triangulates an outer outline and its holes (the outer one is the outline holding the longest
// edge); appends vertices and triangles to the outputs and empties the set. False when the
// closing fan holds a triangle facing against N.
bool tri_triangulate(const MeshVertex* vertices, ListHeader<IntListNode>& outlines, Vector3 normal,
                     MeshVertex* out_vertices, TriangleRecord* out_triangles, int32_t& vertex_count,
                     int32_t& triangle_count);
// Ear clipping on the caller's own vertex indices, at most 500 iterations; like the full clipper
// it never clips an ear holding another corner. Writes only the three indices of each record.
void tri_clip_ears_simple(const MeshVertex* vertices, IntList& outline, Vector3 normal,
                          TriangleRecord* triangles, int32_t& triangle_count);
// Removes coincident entries and corners that run straight on or fold back.
void tri_simplify_outline(IntList& outline, const MeshVertex* vertices);

// ---- Outlines inside outlines -------------------------------------------------------------------
// Closed planar outlines seen along an extrusion direction: the outline's edges, each extended
// along the direction into a plane, form a space-partitioning tree. An outline traversed so that
// direction x edge points away from its area encloses the points that end in an inside leaf. The
// 3D title uses it to find which glyph contours are holes of which others.

// True when no vertex of outline A lies inside outline B (true as well for an empty B).
bool bsp_test_outline_outside(IntList& a, IntList& b, const MeshVertex* vertices, float dx,
                              float dy, float dz);

// ---- Shadow volumes of projected shadows --------------------------------------------------------
// The clipping volume of a projected shadow: the three planes through a point light and the
// edges of one receiver triangle, as a small BSP tree, and the splitting of caster triangles by
// those planes so that the pieces inside the volume can be told from the rest by their centres.
// A point is inside the volume when it lies on no plane's positive side.

enum : int32_t {
  SHADOW_BSP_SPLIT = 1,
  SHADOW_BSP_OUTSIDE = 2,
  SHADOW_BSP_INSIDE = 3,
};

struct ShadowBspNode {
  ShadowBspNode* front;  // child on the positive side of the plane
  ShadowBspNode* back;
  PlaneEquation plane;  // split nodes only
  int32_t kind;
};

// One caster piece: three numbers into the work vertex array and pointers to those vertices.
struct ShadowTriangle {
  int32_t vertices[3];
  int16_t inside;  // 1 when the piece lies in the volume
  MeshVertex* corners[3];
};

// The working state of one shadow drawing. The work vertex array holds the caster's vertices
// first, then the vertices made by splitting; it never moves, so triangle corner pointers stay
// valid. Splitting stops making vertices or triangles at the capacities and sets limit_reached.
struct ShadowWorkspace {
  ShadowBspNode* root;  // the volume of the current receiver triangle; null between triangles
  int32_t work_vertex_count;
  MeshVertex* work_vertices;
  ListHeader<QuadNode> planes;  // distinct planes of the volume, in the order they split
  int32_t work_vertex_capacity;
  int32_t work_triangle_capacity;
  bool limit_reached;
};

// No tree, an empty plane list, no work arrays.
void lib3d_init_shadow_workspace(ShadowWorkspace& workspace);

// The volume of receiver face `face` (its vertices' transformed positions) seen from the light,
// into *root. A face whose indices lie outside the vertex array gets no tree.
void bsp_build_triangle_volume(ShadowBspNode** root, const MeshObject& receiver, int32_t face,
                               float lx, float ly, float lz);
// Appends the distinct planes of the subtree, visited in pre-order, normalised.
void bsp_collect_planes(ShadowWorkspace& workspace, const ShadowBspNode* node);
// Splits the triangles by the workspace's planes from number `plane` on; returns the new count.
// `tolerance_sign` sets on which side of each plane a vertex within 0.00001 of it counts.
int32_t bsp_split_triangles(ShadowWorkspace& workspace, int32_t plane, ShadowTriangle* triangles,
                            int32_t count, float tolerance_sign);
// True when the triangle's centre ends in an inside leaf.
bool bsp_triangle_in_volume(const ShadowBspNode* node, const ShadowTriangle& triangle);
void bsp_free_shadow_tree(ShadowBspNode* node);

// ---- The library's state ------------------------------------------------------------------------
// Puts the library's globals (the current mesh, the world's up direction) back to their start
// values.
void geometry_reset_state();
