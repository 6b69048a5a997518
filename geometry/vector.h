// Points, directions and planes of the geometry layer, in single precision.
// Every operation may write into one of its own inputs: results are formed before they are stored.
#pragma once

struct Vector3 {
  float x, y, z;
};

// A homogeneous point (light positions in shadow projection); nothing divides by w.
struct Vector4 {
  float x, y, z, w;
};

// Signed distance of (x, y, z) is a*x + b*y + c*z + d; normalised when (a, b, c) has length 1.
struct PlaneEquation {
  float a, b, c, d;
};

struct Matrix4x4;

// The engine-wide up axis, (0, -1, 0) at start-up; the game swaps it around some drawing passes.
extern Vector3 vec_world_up;

// Degrees to radians as the engine does it: single-precision pi, result rounded to float.
float vec_degrees_to_radians(float degrees);
// Sine and cosine of an angle in degrees: double-precision runtime call, rounded to float.
float vec_sin_degrees(float degrees);
float vec_cos_degrees(float degrees);

float vec_dot(const Vector3& v, float x, float y, float z);
void vec_add(Vector3& out, const Vector3& src, float x, float y, float z);
void vec_sub(Vector3& out, const Vector3& src, float x, float y, float z);
void vec_scale(Vector3& out, float s, float x, float y, float z);
void vec_negate(Vector3& out, float x, float y, float z);
void vec_set_point(Vector4& out, float x, float y, float z);
// out = p x M with p a row vector (x, y, z, 1): the fourth row of M is the translation.
void vec_transform_point(Vector3& out, const Vector3& p, const Matrix4x4& m);
// Unit length in place; a zero (or NaN-length) vector is left as it is.
void vec_normalize(Vector3& v);
// Divides a, b, c and d by the length of (a, b, c); a zero normal leaves the plane unchanged.
void vec_normalize_plane(PlaneEquation& plane);
float vec_plane_distance(const PlaneEquation& plane, float x, float y, float z);
// A unit vector at right angles to the direction, chosen against the fixed axis (0, -1, 0);
// with a non-zero flag the vector at right angles to both of them instead.
void vec_perpendicular(float x, float y, float z, int flag, Vector3& out);

// Helpers in the same convention for the rest of the geometry layer, inline because the
// triangulator's predicates call them in their innermost loops.
inline Vector3 vec_make(float x, float y, float z) { return {x, y, z}; }
inline Vector3 vec_minus(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 vec_cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec_dot3(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float vec_length_squared(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float vec_length(const Vector3& v);
