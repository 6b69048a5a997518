// Vector and plane arithmetic of the geometry layer.
#include "geometry/internal/vector.h"

#include <cmath>

#include "geometry/internal/matrix.h"

namespace {
constexpr float PI_SINGLE = 3.1415927f;
// As the size of a cosine, this is an angle of about 0.26 degrees from the axis.
constexpr float PARALLEL_LIMIT = 0.99999f;
}  // namespace

// Folding the two constants into one factor could change the result's last bit.
float vec_degrees_to_radians(float degrees) { return degrees * PI_SINGLE / 180.0f; }

float vec_sin_degrees(float degrees) {
  return static_cast<float>(std::sin(static_cast<double>(vec_degrees_to_radians(degrees))));
}

float vec_cos_degrees(float degrees) {
  return static_cast<float>(std::cos(static_cast<double>(vec_degrees_to_radians(degrees))));
}

float vec_dot(const Vector3& v, float x, float y, float z) { return v.x * x + v.y * y + v.z * z; }

void vec_add(Vector3& out, const Vector3& src, float x, float y, float z) {
  out = {src.x + x, src.y + y, src.z + z};
}

void vec_sub(Vector3& out, const Vector3& src, float x, float y, float z) {
  out = {src.x - x, src.y - y, src.z - z};
}

void vec_scale(Vector3& out, float s, float x, float y, float z) { out = {s * x, s * y, s * z}; }

void vec_negate(Vector3& out, float x, float y, float z) { out = {-x, -y, -z}; }

void vec_set_point(Vector4& out, float x, float y, float z) { out = {x, y, z, 1.0f}; }

void vec_transform_point(Vector3& out, const Vector3& p, const Matrix4x4& m) {
  const float* e = m.m;
  Vector3 r;
  // The fourth column of the matrix is never read, so a projective matrix gets no divide by w.
  r.x = p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12];
  r.y = p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13];
  r.z = p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14];
  out = r;
}

void vec_normalize(Vector3& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated test so that a NaN length returns here too.
  if (!(len > 0.0f)) return;
  float inv = 1.0f / len;
  v.x *= inv;
  v.y *= inv;
  v.z *= inv;
}

void vec_normalize_plane(PlaneEquation& plane) {
  float len = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
  if (!(len > 0.0f)) return;
  // Dividing d as well keeps the same points on the plane: (0, 0, 2, -4) becomes (0, 0, 1, -2),
  // still z = 2.
  plane.a /= len;
  plane.b /= len;
  plane.c /= len;
  plane.d /= len;
}

float vec_plane_distance(const PlaneEquation& plane, float x, float y, float z) {
  return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

void vec_perpendicular(float x, float y, float z, int flag, Vector3& out) {
  Vector3 d = {x, y, z};
  vec_normalize(d);
  float s = -d.y;  // d . (0, -1, 0)
  Vector3 p;
  if (std::fabs(s) > PARALLEL_LIMIT) {
    // So close to the axis the projection below would nearly vanish and leave mostly rounding
    // error, so the x axis stands in.
    p = {s > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
  } else {
    // The axis less its part along d: d = (0.6, -0.8, 0) gives s = 0.8 and p = (-0.48, -0.36, 0),
    // which normalises to (-0.8, -0.6, 0).
    p = {-s * d.x, -1.0f - s * d.y, -s * d.z};
  }
  vec_normalize(p);
  if (flag == 0) {
    out = p;
    return;
  }
  // A zero direction makes this cross product zero, and it is returned as zero.
  Vector3 c = vec_cross(d, p);
  vec_normalize(c);
  out = c;
}

float vec_length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
