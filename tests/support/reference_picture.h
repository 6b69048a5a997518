// A reference picture of a rendering test read back as RGBA bytes; empty when the file is missing
// or not a colour PNG.
#pragma once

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
