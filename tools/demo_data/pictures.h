// The generator's pictures: RGBA canvases drawn with a few plain operations and written as PNG
// with the project's own writer. Noise comes from a fixed hash, so the bytes never vary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoColour {
  float r, g, b;  // 0 to 255
};

struct DemoCanvas {
  int width;
  int height;
  std::vector<uint8_t> pixels;  // RGBA, rows top to bottom
};

DemoCanvas demo_canvas(int width, int height, DemoColour fill);
void demo_set_pixel(DemoCanvas* canvas, int x, int y, DemoColour colour);
DemoColour demo_get_pixel(const DemoCanvas& canvas, int x, int y);
// Mixes `colour` into the pixel by `amount` (0 keeps it, 1 replaces it).
void demo_blend_pixel(DemoCanvas* canvas, int x, int y, DemoColour colour, float amount);
void demo_fill_rect(DemoCanvas* canvas, int x0, int y0, int x1, int y1, DemoColour colour);
// A filled polygon (even-odd rule, pixel centres), mixed in by `amount`.
void demo_fill_polygon(DemoCanvas* canvas, const std::vector<float>& xs,
                       const std::vector<float>& ys, DemoColour colour, float amount);
void demo_fill_circle(DemoCanvas* canvas, float cx, float cy, float radius, DemoColour colour,
                      float amount);

// A value from 0 to 1 that depends only on its arguments.
float demo_hash(int x, int y, int seed);
// Smooth value noise of the given cell size, 0 to 1.
float demo_noise(float x, float y, float cell, int seed);
DemoColour demo_scale(DemoColour colour, float factor);
DemoColour demo_mix(DemoColour a, DemoColour b, float t);

// Writes the canvas as <path>.png (folders made); false with a message when it fails.
bool demo_write_png(const std::string& path_without_extension, const DemoCanvas& canvas);
