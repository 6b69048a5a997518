// Mesh placement, centring and measuring.
#include "geometry/internal/mesh_transform.h"

#include <cmath>

#include "geometry/internal/vector.h"

namespace {

// Coordinates are taken to lie within this range, as the bounds start from it.
constexpr float BOUNDS_LIMIT = 100000.0f;

// Subtracts the offset, so passing a mesh's centre moves that centre to the origin. Normals stay
// as they are, since a shift does not change directions.
void mesh_translate_positions(MeshObject& mesh, const Vector3& offset) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    Vector3& p = mesh.vertices[v].position;
    vec_sub(p, p, offset.x, offset.y, offset.z);
  }
}

void mesh_transform_in_place(MeshObject& mesh, const Matrix4x4& positions,
                             const Matrix4x4& normals) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    MeshVertex& vertex = mesh.vertices[v];
    // Source and destination are the same vector, so vec_transform_point must finish reading its
    // input before it overwrites it. The old values are lost, and repeated calls accumulate.
    vec_transform_point(vertex.position, vertex.position, positions);
    vec_transform_point(vertex.normal, vertex.normal, normals);
  }
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    vec_transform_point(mesh.faces[f].normal, mesh.faces[f].normal, normals);
  }
}

}  // namespace

// The source positions and normals stay untouched, so calling this again with new matrices starts
// from the same shape instead of compounding.
void mesh_transform_to_world(MeshObject& mesh, const Matrix4x4& position_matrix,
                             const Matrix4x4& normal_matrix) {
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    MeshVertex& vertex = mesh.vertices[v];
    vec_transform_point(vertex.transformed_position, vertex.position, position_matrix);
    vec_transform_point(vertex.transformed_normal, vertex.normal, normal_matrix);
  }
  for (int32_t f = 0; f < mesh.face_count; ++f) {
    MeshFace& face = mesh.faces[f];
    vec_transform_point(face.transformed_normal, face.normal, normal_matrix);
  }
}

void mesh_transform_current(Matrix4x4 position_matrix, Matrix4x4 normal_matrix) {
  if (mesh_current == nullptr) return;
  mesh_transform_in_place(*mesh_current, position_matrix, normal_matrix);
}

void mesh_apply_placement(MeshObject& mesh) {
  Matrix4x4 rotation;
  mat_identity(rotation);
  mat_rotate_euler(rotation, mesh.rotation.x, mesh.rotation.y, mesh.rotation.z);
  // Copied before the translation goes in, leaving rotation free of it for the normals. With no
  // rotation and position (5, 0, 0), a vertex at (1, 0, 0) moves to (6, 0, 0); a second call would
  // move it to (11, 0, 0).
  Matrix4x4 placement = rotation;
  mat_translate(placement, mesh.position.x, mesh.position.y, mesh.position.z);
  mesh_transform_in_place(mesh, placement, rotation);
}

void mesh_bounds_center(const MeshObject& mesh, Vector3& out) {
  // The box starts inside out so that the first vertex within range replaces both limits. With no
  // vertices the opposite limits cancel to 0 in the final average.
  Vector3 lo = {BOUNDS_LIMIT, BOUNDS_LIMIT, BOUNDS_LIMIT};
  Vector3 hi = {-BOUNDS_LIMIT, -BOUNDS_LIMIT, -BOUNDS_LIMIT};
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    const Vector3& p = mesh.vertices[v].position;
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  out = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
}

void mesh_center_current_on_bounds() {
  if (mesh_current == nullptr) return;
  Vector3 centre;
  mesh_bounds_center(*mesh_current, centre);
  mesh_translate_positions(*mesh_current, centre);
}

// Every vertex weighs the same, so duplicated ones pull the result: in the hexagonal prism the
// doubled column at x = radius moves it to x = 4 * radius / 30, while the bounds centre stays at
// about 0.
void mesh_centroid(Vector3& out, const MeshObject& mesh) {
  // Guards the division by the vertex count below.
  if (mesh.vertex_count <= 0) {
    out = {0.0f, 0.0f, 0.0f};
    return;
  }
  Vector3 sum = {0.0f, 0.0f, 0.0f};
  for (int32_t v = 0; v < mesh.vertex_count; ++v) {
    const Vector3& p = mesh.vertices[v].position;
    vec_add(sum, sum, p.x, p.y, p.z);
  }
  float count = static_cast<float>(mesh.vertex_count);
  out = {sum.x / count, sum.y / count, sum.z / count};
}

void mesh_center_on_centroid(MeshObject& mesh) {
  Vector3 centre;
  mesh_centroid(centre, mesh);
  mesh_translate_positions(mesh, centre);
}

// Measured from the origin rather than the mesh's own centre, so an off-centre mesh gives a larger
// value. Squared lengths are compared and only the largest is rooted: a farthest vertex at (3, 4,
// 0) gives 25, then 5.
float mesh_current_radius() {
  if (mesh_current == nullptr) return 0.0f;
  float largest = 0.0f;
  for (int32_t v = 0; v < mesh_current->vertex_count; ++v) {
    const Vector3& p = mesh_current->vertices[v].position;
    float squared = p.x * p.x + p.y * p.y + p.z * p.z;
    if (squared > largest) largest = squared;
  }
  return std::sqrt(largest);
}
