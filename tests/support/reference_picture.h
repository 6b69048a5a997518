// A reference picture of a rendering test read back as RGBA bytes; empty when the file is missing
// or not a colour PNG.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/imaging.h"

struct Picture {
  std::vector<uint8_t> rgba;
  int32_t width = 0, height = 0;
};

inline Picture read_picture(const std::string& path) {
  ImageRecord record = {};
  img_read_png(path.c_str(), &record);
  Picture picture;
  if (record.pixels && !record.is_grey) {
    picture.width = record.width;
    picture.height = record.height;
    picture.rgba.assign(record.pixels,
                        record.pixels + static_cast<size_t>(record.width) * record.height * 4);
  }
  std::free(record.pixels);
  return picture;
}

// Pixels whose largest channel difference exceeds `tolerance`, over the pixels both pictures hold.
inline int32_t picture_pixels_apart(const Picture& a, const Picture& b, int tolerance) {
  int32_t apart = 0;
  for (size_t p = 0; p + 3 < a.rgba.size() && p + 3 < b.rgba.size(); p += 4) {
    int largest = 0;
    for (size_t k = 0; k < 3; ++k)
      largest = std::max(largest, std::abs(int(a.rgba[p + k]) - int(b.rgba[p + k])));
    apart += largest > tolerance;
  }
  return apart;
}
