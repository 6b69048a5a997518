#include "tools/writers/sim_fixture_writers.h"

#include <cstdio>
#include <cstring>

#include "imaging/imaging.h"

using Bytes = std::vector<uint8_t>;

static void put_le32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static void put_be32(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static void put_element(Bytes& out, const FixtureElement& e) {
  const int32_t words[10] = {e.x1, e.y1,        e.x2,        e.y2,        e.x,
                             e.y,  e.unused[0], e.unused[1], e.unused[2], e.angle};
  for (int32_t w : words) put_le32(out, static_cast<uint32_t>(w));
}

static void put_float(Bytes& out, float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  put_le32(out, w);
}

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
  return std::fclose(file) == 0 && ok;
}

std::vector<FixtureSegment> fixture_polyline(std::initializer_list<float> points) {
  std::vector<float> p(points);
  std::vector<FixtureSegment> path;
  for (size_t i = 0; i + 3 < p.size(); i += 2)
    path.push_back({p[i], p[i + 1], p[i + 2], p[i + 3], 0});
  return path;
}

static void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put_be32(out, ~img_crc32(typed.data(), typed.size()));
}

Bytes fixture_grey_png(const uint8_t* pixels, int width, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels + size_t(y) * width, pixels + size_t(y + 1) * width);
  }
  Bytes idat = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || raw.empty();) {
    const size_t len = raw.size() - at > 65535 ? 65535 : raw.size() - at;
    idat.push_back(at + len == raw.size() ? 1 : 0);
    idat.push_back(static_cast<uint8_t>(len));
    idat.push_back(static_cast<uint8_t>(len >> 8));
    idat.push_back(static_cast<uint8_t>(~len));
    idat.push_back(static_cast<uint8_t>(~len >> 8));
    idat.insert(idat.end(), raw.begin() + at, raw.begin() + at + len);
    at += len;
    if (raw.empty()) break;
  }
  put_be32(idat, img_adler32(raw.data(), raw.size()));
  Bytes ihdr;
  put_be32(ihdr, static_cast<uint32_t>(width));
  put_be32(ihdr, static_cast<uint32_t>(height));
  for (uint8_t b : {8, 0, 0, 0, 0}) ihdr.push_back(b);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", idat);
  put_chunk(out, "IEND", {});
  return out;
}
