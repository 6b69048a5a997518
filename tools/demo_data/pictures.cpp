// The demo pictures' canvas and drawing operations: pixels, rectangles, polygons and discs with
// coverage blending, hashed noise and colour mixing, written as PNG. Everything is a fixed
// function of its arguments, so the same build writes the same bytes.
#include "tools/demo_data/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "imaging/imaging.h"

namespace {

// Clamps first, then adds a half so that the truncating cast rounds to nearest: 127.5 becomes 128,
// and 300 becomes 255.
uint8_t demo_channel(float value) {
  const float rounded = std::clamp(value, 0.0f, 255.0f) + 0.5f;
  return static_cast<uint8_t>(rounded >= 255.0f ? 255.0f : rounded);
}

}  // namespace

DemoCanvas demo_canvas(int width, int height, DemoColour fill) {
  DemoCanvas canvas = {width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) demo_set_pixel(&canvas, x, y, fill);
  return canvas;
}

// Points outside the canvas are dropped, so shapes may overhang its edges. Alpha is forced to 255,
// which keeps every drawn pixel opaque.
void demo_set_pixel(DemoCanvas* canvas, int x, int y, DemoColour colour) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return;
  uint8_t* p = &canvas->pixels[(size_t(y) * canvas->width + x) * 4];
  p[0] = demo_channel(colour.r);
  p[1] = demo_channel(colour.g);
  p[2] = demo_channel(colour.b);
  p[3] = 255;
}

// Unlike writes, reads outside the canvas take the nearest edge pixel. The canvas must hold at
// least one pixel, or the clamp ranges would be inverted.
DemoColour demo_get_pixel(const DemoCanvas& canvas, int x, int y) {
  x = std::clamp(x, 0, canvas.width - 1);
  y = std::clamp(y, 0, canvas.height - 1);
  const uint8_t* p = &canvas.pixels[(size_t(y) * canvas.width + x) * 4];
  return {float(p[0]), float(p[1]), float(p[2])};
}

void demo_blend_pixel(DemoCanvas* canvas, int x, int y, DemoColour colour, float amount) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return;
  demo_set_pixel(canvas, x, y, demo_mix(demo_get_pixel(*canvas, x, y), colour, amount));
}

// The right and bottom edges are excluded: x0 = 2 and x1 = 5 fill columns 2, 3 and 4. Reversed or
// empty ranges draw nothing.
void demo_fill_rect(DemoCanvas* canvas, int x0, int y0, int x1, int y1, DemoColour colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, canvas->height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, canvas->width); ++x)
      demo_set_pixel(canvas, x, y, colour);
}

// xs and ys are parallel lists of corners, and the last corner joins back to the first.
void demo_fill_polygon(DemoCanvas* canvas, const std::vector<float>& xs,
                       const std::vector<float>& ys, DemoColour colour, float amount) {
  const size_t n = xs.size();
  if (n < 3) return;
  const float top = *std::min_element(ys.begin(), ys.end());
  const float bottom = *std::max_element(ys.begin(), ys.end());
  std::vector<float> crossings;
  for (int y = std::max(0, int(std::floor(top))); y <= std::min(canvas->height - 1, int(bottom));
       ++y) {
    const float cy = float(y) + 0.5f;
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      const float ya = ys[i], yb = ys[j];
      // Each edge includes its upper end and excludes its lower one, so a corner exactly on the
      // sampling line is not counted twice where the outline passes through it. Horizontal edges
      // never match, which keeps yb - ya from being zero.
      if ((ya <= cy && yb > cy) || (yb <= cy && ya > cy))
        crossings.push_back(xs[i] + (cy - ya) * (xs[j] - xs[i]) / (yb - ya));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings pair up as entry and exit. A pixel is filled when its centre lies at or
    // after the entry and before the exit: 2.3 to 5.5 fills pixels 2, 3 and 4, so shapes sharing
    // an edge don't blend its pixels twice.
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
      for (int x = std::max(0, int(std::ceil(crossings[k] - 0.5f)));
           x < std::min(canvas->width, int(std::ceil(crossings[k + 1] - 0.5f))); ++x)
        demo_blend_pixel(canvas, x, y, colour, amount);
  }
}

void demo_fill_circle(DemoCanvas* canvas, float cx, float cy, float radius, DemoColour colour,
                      float amount) {
  // The extra pixel on each side makes up for int() truncating towards zero; the distance test
  // below decides what is filled.
  for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
    for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
      const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      if (dx * dx + dy * dy <= radius * radius) demo_blend_pixel(canvas, x, y, colour, amount);
    }
}

float demo_hash(int x, int y, int seed) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, and negative coordinates convert
  // to it predictably.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the result reaches both 0 and 1.
  return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float demo_noise(float x, float y, float cell, int seed) {
  const float fx = x / cell, fy = y / cell;
  // floor, not truncation, keeps cells even across zero: -0.5 falls in cell -1 with fraction 0.5.
  // cell must not be zero.
  const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  const float tx = fx - float(ix), ty = fy - float(iy);
  // The easing curve has zero slope at both ends, so neighbouring cells meet without a crease; a
  // fraction of 0.25 becomes about 0.156.
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = demo_hash(ix, iy, seed), b = demo_hash(ix + 1, iy, seed);
  const float c = demo_hash(ix, iy + 1, seed), d = demo_hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

DemoColour demo_scale(DemoColour colour, float factor) {
  return {colour.r * factor, colour.g * factor, colour.b * factor};
}

// t isn't clamped, and neither are the results here or in demo_scale; out-of-range channels are
// limited only when a pixel is stored.
DemoColour demo_mix(DemoColour a, DemoColour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

bool demo_write_png(const std::string& path_without_extension, const DemoCanvas& canvas) {
  const std::string path = path_without_extension + ".png";
  std::error_code failure;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failure);
  // The old file goes first, because success is judged below by the file's existence and a
  // leftover would pass for a new one. Errors from both filesystem calls are ignored for the same
  // reason: that check decides.
  std::filesystem::remove(path, failure);
  // The record points straight at the canvas's pixels, so the canvas must outlive the call; the
  // cast only drops const to fit the field.
  ImageRecord record = {const_cast<uint8_t*>(canvas.pixels.data()), canvas.width, canvas.height, 0,
                        0};
  img_write_png(path.c_str(), &record);
  const bool written = std::filesystem::exists(path);
  if (!written) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
  return written;
}
