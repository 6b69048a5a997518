// data/logo/env, env1, env2, light and thunder: the logo intro's pictures. The three env pictures
// are sphere maps looked up with the tubes' normals (a sky, a dark horizon and a warm ground, in
// three tints, so the tubes read as polished metal); light tints the light shafts; thunder is the
// lightning's cross-section, a white core fading to transparent violet edges.
// data/logo/velloran and chrome: the main menu's 3D title. velloran is stretched over each
// letter's face (and tints the title's light shafts): polished gold, bright at the top, with a
// glint across it and fine brushed lines. chrome is the sphere map of the letters' bevelled walls
// and rim, a cool steel so the gold faces stand out from their edges.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo_data/data_files.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/shared_writers.h"
#include "tools/writers/png_writer.h"

namespace {

constexpr int LOGO_PICTURE_SIZE = 128;
// The title's pictures are made textures of this edge, so they are drawn at it.
constexpr int TITLE_PICTURE_SIZE = 256;

struct ChromeTint {
  DemoColour sky_top, sky_horizon, ground_horizon, ground_bottom;
};

DemoCanvas chrome_map(const ChromeTint& tint, int n) {
  DemoCanvas canvas = demo_canvas(n, n, {0, 0, 0});
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = (x + 0.5f) / n * 2.0f - 1.0f, v = (y + 0.5f) / n * 2.0f - 1.0f;
      const float r = std::fmin(1.0f, std::sqrt(u * u + v * v));
      DemoColour c =
          v < 0.0f ? demo_mix(tint.sky_horizon, tint.sky_top, std::fmin(1.0f, -v * 1.4f))
                   : demo_mix(tint.ground_horizon, tint.ground_bottom, std::fmin(1.0f, v * 1.6f));
      // A dark band at the horizon and a bright window high on one side: the reflections that
      // make a curved surface look polished.
      const float band = std::exp(-v * v * 260.0f);
      c = demo_mix(c, {10, 10, 16}, 0.8f * band);
      const float wx = u + 0.35f, wy = v + 0.45f;
      const float window = std::exp(-(wx * wx + wy * wy) * 18.0f);
      c = demo_mix(c, {255, 255, 255}, window);
      c = demo_scale(c, 1.0f - 0.35f * r * r * r * r);
      demo_set_pixel(&canvas, x, y, c);
    }
  }
  return canvas;
}

// Gold from a pale top to a deep amber foot, a soft glint a third of the way down and a thin
// bright line under it, with horizontal brush marks from the fixed noise.
DemoCanvas title_face_picture() {
  const int n = TITLE_PICTURE_SIZE;
  DemoCanvas canvas = demo_canvas(n, n, {0, 0, 0});
  const DemoColour top = {255, 244, 190}, middle = {250, 190, 60}, foot = {150, 70, 12};
  for (int y = 0; y < n; ++y) {
    const float v = (y + 0.5f) / n;
    DemoColour row =
        v < 0.5f ? demo_mix(top, middle, v * 2.0f) : demo_mix(middle, foot, (v - 0.5f) * 2.0f);
    const float glint = std::exp(-(v - 0.34f) * (v - 0.34f) * 120.0f);
    const float line = std::exp(-(v - 0.58f) * (v - 0.58f) * 4000.0f);
    row = demo_mix(row, {255, 255, 240}, std::fmin(1.0f, 0.7f * glint + 0.6f * line));
    for (int x = 0; x < n; ++x) {
      // Brush marks: long along x, fine across y.
      const float brush = demo_noise(float(x) * 0.05f, float(y), 1.0f, 31);
      demo_set_pixel(&canvas, x, y, demo_scale(row, 0.9f + 0.18f * brush));
    }
  }
  return canvas;
}

DemoCanvas light_picture() {
  const int n = LOGO_PICTURE_SIZE;
  DemoCanvas canvas = demo_canvas(n, n, {0, 0, 0});
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      const float glow = 0.55f + 0.45f * std::sin(3.14159265f * u) * (1.0f - 0.5f * v);
      demo_set_pixel(&canvas, x, y, demo_scale({190, 210, 255}, glow));
    }
  }
  return canvas;
}

std::vector<uint8_t> thunder_pixels() {
  const int n = LOGO_PICTURE_SIZE;
  std::vector<uint8_t> pixels(static_cast<size_t>(n) * n * 4);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float across = std::fabs((x + 0.5f) / n * 2.0f - 1.0f);
      const float core = std::exp(-across * across * 40.0f);
      const float halo = std::fmax(0.0f, 1.0f - across);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * n + x) * 4];
      p[0] = static_cast<uint8_t>(150 + 105 * core);
      p[1] = static_cast<uint8_t>(120 + 135 * core);
      p[2] = 255;
      p[3] = static_cast<uint8_t>(255.0f * std::fmin(1.0f, core + 0.5f * halo * halo));
    }
  }
  return pixels;
}

}  // namespace

bool demo_write_logo_pictures(const std::string& root) {
  const std::string logo = root + "/data/logo/";
  const ChromeTint silver = {{70, 110, 200}, {235, 240, 255}, {150, 120, 90}, {40, 30, 25}};
  const ChromeTint gold = {{160, 110, 40}, {255, 235, 170}, {140, 90, 30}, {40, 25, 10}};
  const ChromeTint violet = {{90, 60, 200}, {230, 210, 255}, {120, 80, 160}, {30, 15, 50}};
  const ChromeTint steel = {{40, 60, 110}, {220, 232, 250}, {90, 95, 110}, {15, 18, 28}};
  bool written = demo_write_png(logo + "env", chrome_map(silver, LOGO_PICTURE_SIZE));
  written = demo_write_png(logo + "env1", chrome_map(gold, LOGO_PICTURE_SIZE)) && written;
  written = demo_write_png(logo + "env2", chrome_map(violet, LOGO_PICTURE_SIZE)) && written;
  written = demo_write_png(logo + "velloran", title_face_picture()) && written;
  written = demo_write_png(logo + "chrome", chrome_map(steel, TITLE_PICTURE_SIZE)) && written;
  written = demo_write_png(logo + "light", light_picture()) && written;
  const std::vector<uint8_t> thunder = thunder_pixels();
  written = demo_write_bytes(logo + "thunder.png",
                             png_file_bytes(thunder.data(), LOGO_PICTURE_SIZE, LOGO_PICTURE_SIZE, 4,
                                            PNG_FIXED_CODES)) &&
            written;
  return written;
}
