// Clipping a redrawn rectangle to the 256 x 256 playfield tiles it touches.
#include "table/scene/internal/lamp_tiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A width x height RGB block whose pixels say where they are.
std::vector<uint8_t> block(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 77;
    }
  return pixels;
}

}  // namespace

TEST(LampTilesTest, ClipKeepsInsidePartsAndCutsSpillingOnes) {
  struct Case {
    const char* what;
    int x, y, width, height;
    int cx, cy, cw, ch;
    int first_column, first_row;  // of the block, where the clipped part starts
  };
  const Case cases[] = {
      {"inside", 10, 20, 30, 40, 10, 20, 30, 40, 0, 0},
      {"touching the far corner", 226, 216, 30, 40, 226, 216, 30, 40, 0, 0},
      {"spilling right", 240, 20, 30, 10, 240, 20, 16, 10, 0, 0},
      {"spilling down", 20, 250, 10, 30, 20, 250, 10, 6, 0, 0},
      {"coming from the left tile", -16, 20, 30, 10, 0, 20, 14, 10, 16, 0},
      {"coming from above", 20, -5, 10, 30, 20, 0, 10, 25, 0, 5},
      {"from the diagonal tile", -16, -5, 30, 10, 0, 0, 14, 5, 16, 5},
      {"ending exactly at the tile edge", -30, 20, 30, 10, 0, 20, 0, 10, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> pixels = block(c.width, c.height);
    int x = c.x, y = c.y, w = c.width, h = c.height;
    const uint8_t* part = lamp_clip_to_tile(&x, &y, &w, &h, pixels.data());
    EXPECT_EQ(x, c.cx);
    EXPECT_EQ(y, c.cy);
    EXPECT_EQ(w, c.cw);
    EXPECT_EQ(h, c.ch);
    if (w > 0 && h > 0) {
      // The part is packed: its first and last pixels come from the right places.
      EXPECT_EQ(part[0], c.first_column);
      EXPECT_EQ(part[1], c.first_row);
      const uint8_t* last = part + (size_t(h) * w - 1) * 3;
      EXPECT_EQ(last[0], c.first_column + w - 1);
      EXPECT_EQ(last[1], c.first_row + h - 1);
    }
    if (c.cw == c.width && c.ch == c.height && c.x >= 0 && c.y >= 0) {
      EXPECT_EQ(part, pixels.data());  // passed on as it stands
    }
  }
}
