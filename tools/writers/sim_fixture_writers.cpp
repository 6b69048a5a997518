// config.dat bytes from a description (little-endian elements and guide paths), polylines for the
// paths, and the grey collision-mask PNG, for the simulation's fixtures.
#include "tools/writers/sim_fixture_writers.h"

#include <cstdio>
#include <cstring>

#include "tools/writers/png_writer.h"

using Bytes = std::vector<uint8_t>;

static void put_le32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Ten words, 40 bytes an element, listed one by one so that the file's order doesn't depend on the
// struct's layout.
static void put_element(Bytes& out, const FixtureElement& e) {
  const int32_t words[10] = {e.x1, e.y1,        e.x2,        e.y2,        e.x,
                             e.y,  e.unused[0], e.unused[1], e.unused[2], e.angle};
  for (int32_t w : words) put_le32(out, static_cast<uint32_t>(w));
}

// Copies the bit pattern rather than converting the value: 1.0f is written 00 00 80 3F.
static void put_float(Bytes& out, float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  put_le32(out, w);
}

// Nothing in the output tags an element, so position alone identifies it and this order must hold,
// lock3 before lock1 included. The 203 elements take 8120 bytes; sixteen empty paths add a zero
// count each, 8184 in all.
Bytes fixture_config_bytes(const ConfigDescription& d) {
  Bytes out;
  for (const auto& e : d.flippers) put_element(out, e);
  for (const auto& e : d.zones) put_element(out, e);
  put_element(out, d.lock3);
  put_element(out, d.lock1);
  put_element(out, d.lock2);
  for (const auto& e : d.lights) put_element(out, e);
  for (const auto& e : d.targets) put_element(out, e);
  for (const auto& path : d.paths) {
    put_le32(out, static_cast<uint32_t>(path.size()));
    for (const auto& s : path) {
      put_float(out, s.x0);
      put_float(out, s.y0);
      put_float(out, s.x1);
      put_float(out, s.y1);
      put_float(out, s.slope);
    }
  }
  return out;
}

bool fixture_write_file(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so the file is closed even after a short write, and a failed final flush
  // also returns false.
  return std::fclose(file) == 0 && ok;
}

// Steps one point at a time, so each end point starts the next segment: six numbers give two
// segments. Fewer than four give an empty path, and an odd last number is dropped. Slopes are left
// 0.
std::vector<FixtureSegment> fixture_polyline(std::initializer_list<float> points) {
  std::vector<float> p(points);
  std::vector<FixtureSegment> path;
  for (size_t i = 0; i + 3 < p.size(); i += 2)
    path.push_back({p[i], p[i + 1], p[i + 2], p[i + 3], 0});
  return path;
}

Bytes fixture_grey_png(const uint8_t* pixels, int width, int height) {
  return png_file_bytes(pixels, width, height, 1, PNG_STORED_BLOCKS);
}
