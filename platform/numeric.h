// Number conversions with a defined result for every input.
// Data files and scripts can hand the game NaN or values far outside int range; a plain cast of
// those is undefined behaviour in C++, so every float-to-int conversion goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero like a cast; NaN gives 0 and out-of-range values clamp to the int32 limits.
inline int32_t plat_float_to_int(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// 32-bit integer arithmetic that wraps as the original machine did, without signed overflow.
inline int32_t plat_wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t plat_wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t plat_wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
