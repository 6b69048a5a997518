// A table's texture slots by catalogue row, the tiles cut from a larger picture, and loading and
// freeing the generated table's pictures.
#include "table/scene/internal/table_textures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The first two bytes hold x and y modulo 256, and the third tells which 256-pixel square the
// pixel lies in, as 1 + column + 4 * row. The 1 keeps that byte above zero, so a test can tell
// picture from black fill.
std::vector<uint8_t> playfield_pattern(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(1 + (x >> 8) + 4 * (y >> 8));
      p[3] = 3;  // the picture's alpha is not carried over
    }
  return pixels;
}

const uint8_t* tile_pixel(const std::vector<uint8_t>& tile, int x, int y) {
  return &tile[(size_t(y) * TABLE_TILE_EDGE + x) * 4];
}

}  // namespace

// The first slot moves by one per row, from 40 at row 0 to 42 at row 2, while the ninth moves by
// two, from 136 to 140.
TEST(TableTexturesTest, SlotsFollowTheCatalogueRow) {
  TableTextureSlot slots[TABLE_TEXTURE_COUNT];
  table_texture_slots(2, slots);
  const int expected[TABLE_TEXTURE_COUNT] = {42, 54, 66, 78, 90, 106, 107, 108, 140, 141};
  for (int k = 0; k < TABLE_TEXTURE_COUNT; ++k) EXPECT_EQ(slots[k].slot, expected[k]) << k;
  EXPECT_STREQ(slots[5].picture, "bordure");
  EXPECT_STREQ(slots[9].picture, "bords_bumper2");
  table_texture_slots(0, slots);
  EXPECT_EQ(slots[0].slot, 40);
  EXPECT_EQ(slots[8].slot, 136);
}

TEST(TableTexturesTest, EdgeTilesCopyWhatThePictureHasAndAreOpaqueBlackBeyond) {
  const std::vector<uint8_t> picture = playfield_pattern(576, 1050);
  std::vector<uint8_t> tile(size_t(TABLE_TILE_EDGE) * TABLE_TILE_EDGE * 4);
  // Third column: 64 columns of picture.
  table_fill_tile(tile.data(), picture.data(), 576, 1050, 512, 256);
  // This is picture column 512 + 63 = 575, the last one, and row 256 + 10 = 266; the casts wrap
  // them to 63 and 10 as the pattern does.
  EXPECT_EQ(tile_pixel(tile, 63, 10)[0], uint8_t(575));
  EXPECT_EQ(tile_pixel(tile, 63, 10)[1], uint8_t(266));
  EXPECT_EQ(tile_pixel(tile, 63, 10)[3], 255);
  for (int x : {64, 255}) {
    const uint8_t* p = tile_pixel(tile, x, 10);
    EXPECT_EQ(p[0] | p[1] | p[2], 0) << x;
    EXPECT_EQ(p[3], 255);
  }
  // Fifth row: 26 rows of picture.
  table_fill_tile(tile.data(), picture.data(), 576, 1050, 256, 1024);
  EXPECT_EQ(tile_pixel(tile, 5, 25)[1], uint8_t(1049));
  EXPECT_EQ(tile_pixel(tile, 5, 25)[2], uint8_t(1 + 1 + 4 * 4));
  // The buffer still held the previous tile, whose third byte here was 1 + 2 + 4 = 7, so zero
  // shows that the fill overwrites old pixels.
  EXPECT_EQ(tile_pixel(tile, 5, 26)[2], 0);
  EXPECT_EQ(tile_pixel(tile, 5, 26)[3], 255);
}
