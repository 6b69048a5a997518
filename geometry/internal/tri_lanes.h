// Four floats at a time for the triangulator's scans, in the compilers' portable vector types:
// each lane computes what the scalar expression computes, in the same order, so a scan answers
// bit for bit as the scalar predicate does.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/geometry.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

constexpr int32_t LANES = 4;
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));  // -1 (true) or 0 per lane

// Always inlined: passed by value, four lanes would cost a call each.
#define TRI_INLINE [[gnu::always_inline]] inline
#define TRI_LAMBDA_INLINE __attribute__((always_inline))

TRI_INLINE Lanes tri_load(const float* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

TRI_INLINE Mask tri_load(const int32_t* values) {
  Mask lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

// Whether any lane is set: one sign-bit gather where the processor has it.
TRI_INLINE bool tri_any(Mask mask) {
#if defined(__SSE__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// The set lanes as bits, lane 0 the lowest.
TRI_INLINE int32_t tri_bits(Mask mask) {
#if defined(__SSE__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
#else
  return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}

// plane.a * x + plane.b * y + plane.c * z + plane.d, as vec_plane_distance adds it up.
TRI_INLINE Lanes tri_lanes_distance(const PlaneEquation& plane, Lanes x, Lanes y, Lanes z) {
  return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

// (a > 0 and b < 0) or (a < 0 and b > 0). The processor's min and max give their second operand
// when either is not a number, and then one of the two tests fails, as both of these do.
TRI_INLINE Mask tri_strictly_opposite(Lanes a, Lanes b) {
#if defined(__SSE__)
  const Lanes low = _mm_min_ps(a, b), high = _mm_max_ps(a, b);
  return (low < 0.0f) & (high > 0.0f);
#else
  return ((a > 0.0f) & (b < 0.0f)) | ((a < 0.0f) & (b > 0.0f));
#endif
}

TRI_INLINE Lanes tri_select(Mask mask, Lanes when_set, Lanes otherwise) {
  return reinterpret_cast<Lanes>((mask & reinterpret_cast<Mask>(when_set)) |
                                 (~mask & reinterpret_cast<Mask>(otherwise)));
}

// vec_length, vec_normalize and vec_plane_distance for one point, the same sums in the same
// order, here so that the scans' set-up and the predicates inline them instead of calling out.
TRI_INLINE float tri_length(const Vector3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TRI_INLINE void tri_normalize(Vector3& v) {
  const float length = tri_length(v);
  if (!(length > 0.0f)) return;
  const float inverse = 1.0f / length;
  v.x *= inverse;
  v.y *= inverse;
  v.z *= inverse;
}

TRI_INLINE float tri_point_distance(const PlaneEquation& plane, const Vector3& v) {
  return plane.a * v.x + plane.b * v.y + plane.c * v.z + plane.d;
}

// vec_normalize per lane: a zero (or not a number) length leaves the lane as it is.
inline void tri_lanes_normalize(Lanes& x, Lanes& y, Lanes& z) {
  const Lanes squared = x * x + y * y + z * z;
  Lanes length;
  for (int32_t lane = 0; lane < LANES; ++lane) length[lane] = std::sqrt(squared[lane]);
  const Lanes inverse = 1.0f / length;
  const Mask scale = length > 0.0f;
  x = tri_select(scale, x * inverse, x);
  y = tri_select(scale, y * inverse, y);
  z = tri_select(scale, z * inverse, z);
}
