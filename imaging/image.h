// The decoded-picture record every picture reader fills, and loading a picture by its base name
// (".png", then ".jp2", then ".j2k"). A loader that finds or accepts nothing leaves the record
// exactly as it was handed in; callers set `pixels` to null first when they need to tell.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImageRecord {
  uint8_t* pixels;  // rows top to bottom; R, G, B, A per pixel, or 1 byte when is_grey; malloc'd,
                    // owned and freed (free) by the caller
  int32_t width;
  int32_t height;
  int32_t has_alpha;  // 1 when the source carried its own alpha channel
  int32_t is_grey;    // 1 for one-channel sources: pixels hold 1 byte per pixel
};

// Largest picture any reader accepts: each side, and the whole (a 16384 x 4096 RGBA picture is
// 256 MB). Larger headers are refused, so no size product can overflow.
constexpr int32_t IMG_MAX_SIDE = 16384;
constexpr int64_t IMG_MAX_PIXELS = int64_t{16384} * 4096;

constexpr int IMG_PATH_CAPACITY = 512;

// Fills `record` from the first of "<name>.png", "<name>.jp2" and "<name>.j2k" that opens, where
// <name> is `path` with its extension cut. Paths too long for the 512-byte name buffers are
// refused.
void img_load_image(ImageRecord* record, const char* path);

// True when a picture of this size may be allocated (positive sides within the limits).
bool img_size_is_acceptable(int64_t width, int64_t height);

// A 32-bit big-endian value, as the PNG and JPEG 2000 headers store their sizes.
inline uint32_t img_be32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// The whole file in a new malloc'd buffer (the caller frees it), its size in `size`; null when the
// file cannot be opened or read. Opens through the platform's path resolver.
uint8_t* img_read_file(const char* path, size_t* size);
