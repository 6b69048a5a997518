// The picture readers' own limits and helpers. The decoded-picture record and loading by base
// name are in the face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/imaging.h"

// Largest picture any reader accepts: each side, and the whole (a 16384 x 4096 RGBA picture is
// 256 MB). Larger headers are refused, so no size product can overflow.
constexpr int32_t IMG_MAX_SIDE = 16384;
constexpr int64_t IMG_MAX_PIXELS = int64_t{16384} * 4096;

constexpr int IMG_PATH_CAPACITY = 512;

// True when a picture of this size may be allocated (positive sides within the limits).
bool img_size_is_acceptable(int64_t width, int64_t height);

// A 32-bit big-endian value, as the PNG and JPEG 2000 headers store their sizes.
inline uint32_t img_be32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}
