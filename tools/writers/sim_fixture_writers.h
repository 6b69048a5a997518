// Writers of the simulation's data files from a description in code: config.dat (playfield
// elements and guide paths) and the 8-bit grey collision-mask PNG. Tests use them for fixtures;
// the demo-data generator can link them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FixtureElement {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
  int32_t unused[3] = {0, 0, 0};
  int32_t angle = 0;
};

struct FixtureSegment {
  float x0, y0, x1, y1, slope;
};

struct ConfigDescription {
  FixtureElement flippers[4];
  FixtureElement zones[4];
  FixtureElement lock3, lock1, lock2;
  FixtureElement lights[128];
  FixtureElement targets[64];
  std::vector<FixtureSegment> paths[16];
};

// The file's bytes: elements, then each path's count and segments, all little-endian.
std::vector<uint8_t> fixture_config_bytes(const ConfigDescription& description);
bool fixture_write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// A path through the given points (x0, y0, x1, y1, ...), one segment between neighbours.
std::vector<FixtureSegment> fixture_polyline(std::initializer_list<float> points);

// An 8-bit grey PNG (colour type 0) of the given pixels, stored DEFLATE blocks.
std::vector<uint8_t> fixture_grey_png(const uint8_t* pixels, int width, int height);
