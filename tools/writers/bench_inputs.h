// The inputs of the inflate and PNG benchmarks, shared with the tests that pin what our decoders
// make of them: 8 MB of mixed text and binary for the inflater, and a 576 x 1050 RGBA playfield
// for the PNG reader. Both are made from fixed seeds, so every run sees the same bytes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_inputs {

constexpr size_t MIXED_SIZE = size_t{8} << 20;
constexpr int PLAYFIELD_WIDTH = 576;
constexpr int PLAYFIELD_HEIGHT = 1050;

inline uint32_t next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Alternating stretches of text (words of a 400-word vocabulary, numbers, CR LF lines),
// little-endian tables of slowly changing values, RGBA pixels with gradients and noise, and
// incompressible bytes.
inline std::vector<uint8_t> mixed_input(size_t size) {
  uint32_t seed = 2024;
  std::vector<std::string> vocabulary;
  for (int w = 0; w < 400; ++w) {
    std::string word;
    for (uint32_t n = 2 + next_random(seed) % 9; n > 0; --n)
      word += static_cast<char>('a' + next_random(seed) % 26);
    vocabulary.push_back(word);
  }
  std::vector<uint8_t> out;
  out.reserve(size + 70000);
  while (out.size() < size) {
    const uint32_t kind = next_random(seed) % 8;
    const size_t end = out.size() + 4096 + next_random(seed) % 65536;
    if (kind < 4) {
      while (out.size() < end) {
        std::string piece = vocabulary[next_random(seed) % vocabulary.size()];
        const uint32_t r = next_random(seed) % 16;
        if (r == 0) piece = std::to_string(next_random(seed) % 100000);
        piece += r == 1 ? ";\r\n" : r == 2 ? " = " : " ";
        out.insert(out.end(), piece.begin(), piece.end());
      }
    } else if (kind < 6) {
      int32_t value = 0;
      while (out.size() < end) {
        value += static_cast<int32_t>(next_random(seed) % 65) - 32;
        for (int b = 0; b < 4; ++b)
          out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b)));
      }
    } else if (kind == 6) {
      for (size_t i = 0; out.size() < end; ++i) {
        const uint32_t noise = next_random(seed) % 8;
        out.push_back(static_cast<uint8_t>(i / 7 + noise));
        out.push_back(static_cast<uint8_t>(i / 13 + noise));
        out.push_back(static_cast<uint8_t>(200 - i / 29 + noise));
        out.push_back(255);
      }
    } else {
      for (size_t i = 0; i < 4096; ++i) out.push_back(static_cast<uint8_t>(next_random(seed)));
    }
  }
  out.resize(size);
  return out;
}

inline uint8_t clamp_byte(double value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A playfield: a vertical colour gradient, lit discs (lamps and bumpers), lanes, sensor noise and
// transparent rails at the sides; RGBA rows top to bottom.
inline std::vector<uint8_t> playfield_picture() {
  constexpr int WIDTH = PLAYFIELD_WIDTH, HEIGHT = PLAYFIELD_HEIGHT;
  std::vector<uint8_t> pixels(size_t(WIDTH) * HEIGHT * 4);
  uint32_t seed = 576;
  struct Disc {
    double x, y, radius, r, g, b;
  };
  std::vector<Disc> discs;
  for (int i = 0; i < 40; ++i)
    discs.push_back({double(next_random(seed) % WIDTH), double(next_random(seed) % HEIGHT),
                     8.0 + next_random(seed) % 40, double(next_random(seed) % 256),
                     double(next_random(seed) % 256), double(next_random(seed) % 256)});
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      double r = 30 + 120.0 * y / HEIGHT, g = 20 + 60.0 * x / WIDTH,
             b = 90 + 80 * std::sin(y * 0.01);
      for (const Disc& d : discs) {
        const double distance = std::hypot(x - d.x, y - d.y);
        if (distance < d.radius) {
          const double light = 1.0 - distance / d.radius;
          r = r * (1 - light) + d.r * light;
          g = g * (1 - light) + d.g * light;
          b = b * (1 - light) + d.b * light;
        }
      }
      if ((x / 48) % 4 == 0 && (x % 48) < 3) r = g = b = 220;  // lane guides
      const int noise = static_cast<int>(next_random(seed) % 9) - 4;
      uint8_t* p = &pixels[(size_t(y) * WIDTH + x) * 4];
      p[0] = clamp_byte(r + noise);
      p[1] = clamp_byte(g + noise);
      p[2] = clamp_byte(b + noise);
      p[3] = x < 20 || x >= WIDTH - 20 ? 0 : 255;
    }
  }
  return pixels;
}

}  // namespace bench_inputs
