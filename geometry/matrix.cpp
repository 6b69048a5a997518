// Matrix construction and post-multiplied transforms.
#include "geometry/internal/matrix.h"

#include <cmath>

namespace {

// Limits on the size of the cosine between the world up and the direction: about 0.8 degrees from
// parallel for the first and 0.26 for the second. Closer than that, the part of up across the
// direction is too short to give a reliable axis.
constexpr float ORIENT_PARALLEL_LIMIT = 0.9999f;
constexpr float LOOK_AT_PARALLEL_LIMIT = 0.99999f;

// m = m x x, through a temporary so that m is never read while it is written.
void mat_post_multiply(Matrix4x4& m, const Matrix4x4& x) {
  Matrix4x4 product;
  mat_multiply(product, m, x);
  m = product;
}

// The identity with its upper 3 x 3 block replaced by three rows.
Matrix4x4 mat_from_rows(const Vector3& r0, const Vector3& r1, const Vector3& r2) {
  Matrix4x4 x;
  mat_set(x, r0.x, r0.y, r0.z, 0.0f, r1.x, r1.y, r1.z, 0.0f, r2.x, r2.y, r2.z, 0.0f, 0.0f, 0.0f,
          0.0f, 1.0f);
  return x;
}

// Points are row vectors, so this turns about x, then y, then z. With az = 90 the first row is (0,
// -1, 0), taking x to -y, while mat_rotate_axis by 90 about z takes x to +y; angles do not carry
// over between the two without a sign change.
Matrix4x4 mat_euler_rotation(float ax, float ay, float az) {
  float cx = vec_cos_degrees(ax), sx = vec_sin_degrees(ax);
  float cy = vec_cos_degrees(ay), sy = vec_sin_degrees(ay);
  float cz = vec_cos_degrees(az), sz = vec_sin_degrees(az);
  return mat_from_rows({cy * cz, -cy * sz, sy},
                       {cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy},
                       {sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy});
}

}  // namespace

void mat_construct(Matrix4x4& m) { mat_identity(m); }

void mat_identity(Matrix4x4& m) {
  // Multiples of 5 (0, 5, 10, 15) are the diagonal.
  for (int i = 0; i < 16; ++i) m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void mat_set(Matrix4x4& m, float m00, float m01, float m02, float m03, float m10, float m11,
             float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
             float m32, float m33) {
  const float values[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                            m20, m21, m22, m23, m30, m31, m32, m33};
  for (int i = 0; i < 16; ++i) m.m[i] = values[i];
}

// Entries are stored row by row while the inputs are still being read, so `out` must be neither
// `a` nor `b`.
void mat_multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[4 * r + k] * b.m[4 * k + c];
      out.m[4 * r + c] = sum;
    }
  }
}

// The axis must have unit length, as it is not normalised here: (0, 0, 2) at 90 degrees would put
// 4 instead of 1 in m[10].
void mat_rotate_axis(Matrix4x4& m, float x, float y, float z, float degrees) {
  float c = vec_cos_degrees(degrees), s = vec_sin_degrees(degrees), k = 1.0f - c;
  Matrix4x4 r = mat_from_rows({c + k * x * x, k * x * y + s * z, k * x * z - s * y},
                              {k * x * y - s * z, c + k * y * y, k * y * z + s * x},
                              {k * x * z + s * y, k * y * z - s * x, c + k * z * z});
  mat_post_multiply(m, r);
}

void mat_rotate_euler(Matrix4x4& m, float ax, float ay, float az) {
  mat_post_multiply(m, mat_euler_rotation(ax, ay, az));
}

// Acts after whatever m already does: if m doubles, a translation of 1 along x takes x = 3 to 7.
void mat_translate(Matrix4x4& m, float x, float y, float z) {
  Matrix4x4 t;
  mat_identity(t);
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  mat_post_multiply(m, t);
}

// Also scales the translation m already holds: an m[12] of 5 becomes 10 with sx = 2.
void mat_scale(Matrix4x4& m, float sx, float sy, float sz) {
  Matrix4x4 s;
  mat_identity(s);
  s.m[0] = sx;
  s.m[5] = sy;
  s.m[10] = sz;
  mat_post_multiply(m, s);
}

void mat_orient(Matrix4x4& m, float px, float py, float pz, float dx, float dy, float dz) {
  Vector3 f = {dx, dy, dz};
  vec_normalize(f);
  Vector3 u = vec_world_up;
  float s = vec_dot3(u, f);
  if (std::fabs(s) > ORIENT_PARALLEL_LIMIT) {
    // Cycling the components gives an up that is not parallel: (0, -1, 0) becomes (0, 0, -1). The
    // dot product is taken again because the projection below subtracts it.
    u = {vec_world_up.z, vec_world_up.x, vec_world_up.y};
    s = vec_dot3(u, f);
  }
  u = {u.x - s * f.x, u.y - s * f.y, u.z - s * f.z};
  vec_normalize(u);
  Vector3 r = vec_cross(f, u);
  vec_normalize(r);
  // The rows are the images of the local axes: x goes to r, y to the direction and z to the
  // adjusted up.
  Matrix4x4 o = mat_from_rows(r, f, u);
  o.m[12] = px;
  o.m[13] = py;
  o.m[14] = pz;
  mat_post_multiply(m, o);
}

void mat_look_at(Matrix4x4& m, float ex, float ey, float ez, float dx, float dy, float dz,
                 float roll) {
  // Unlike the calls above, this one replaces m. Moving the eye to the origin comes first, so that
  // the basis and the roll turn about the eye.
  Matrix4x4 t;
  mat_identity(t);
  t.m[12] = -ex;
  t.m[13] = -ey;
  t.m[14] = -ez;
  Vector3 f = {dx, dy, dz};
  vec_normalize(f);
  Vector3 u = vec_world_up;
  float s = vec_dot3(u, f);
  if (std::fabs(s) > LOOK_AT_PARALLEL_LIMIT) {
    // The x axis already lies across the direction as long as vec_world_up stays off it, so no
    // projection is taken.
    u = {s > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f};
  } else {
    u = {u.x - s * f.x, u.y - s * f.y, u.z - s * f.z};
  }
  vec_normalize(u);
  Vector3 r = vec_cross(f, u);
  vec_normalize(r);
  // Columns u, r, f: a point relative to the eye maps to its components along them.
  Matrix4x4 basis = mat_from_rows({u.x, r.x, f.x}, {u.y, r.y, f.y}, {u.z, r.z, f.z});
  mat_multiply(m, t, basis);
  // The basis yields (u, r, f) components; at roll 0 the extra 90 degrees turn them into (r, -u,
  // f).
  mat_post_multiply(m, mat_euler_rotation(0.0f, 0.0f, roll + 90.0f));
}

void mat_planar_shadow(Matrix4x4& out, float lx, float ly, float lz, float lw, float a, float b,
                       float c, float d) {
  const float plane[4] = {a, b, c, d};
  const float light[4] = {lx, ly, lz, lw};
  float dot = a * lx + b * ly + c * lz + d * lw;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      // A row point p maps to dot * p - (p . plane) * light, which lies on the plane and on the
      // line through p and the light. For light (0, 10, 0, 1) and plane (0, 1, 0, 0), point (1, 5,
      // 0, 1) gives (10, 0, 0, 5), which is x = 2 after the division by w.
      out.m[4 * r + col] = (r == col ? dot : 0.0f) - plane[r] * light[col];
    }
  }
}
