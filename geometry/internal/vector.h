// The vector operations that only the geometry library uses, in the face's convention: every
// operation may write into one of its own inputs.
#pragma once

#include "geometry/geometry.h"

// A homogeneous point (light positions in shadow projection); nothing divides by w.
struct Vector4 {
  float x, y, z, w;
};

// Degrees to radians as the engine does it: single-precision pi, result rounded to float.
float vec_degrees_to_radians(float degrees);

float vec_dot(const Vector3& v, float x, float y, float z);
void vec_add(Vector3& out, const Vector3& src, float x, float y, float z);
void vec_sub(Vector3& out, const Vector3& src, float x, float y, float z);
void vec_scale(Vector3& out, float s, float x, float y, float z);
void vec_negate(Vector3& out, float x, float y, float z);
void vec_set_point(Vector4& out, float x, float y, float z);
// Divides a, b, c and d by the length of (a, b, c); a zero normal leaves the plane unchanged.
void vec_normalize_plane(PlaneEquation& plane);
float vec_plane_distance(const PlaneEquation& plane, float x, float y, float z);

inline Vector3 vec_make(float x, float y, float z) { return {x, y, z}; }
inline float vec_length_squared(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
