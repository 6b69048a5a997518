// The computed textures: the shadow spot's alpha, the lens table's rim weights, the reflection's
// environment window and playfield rim with their clamping, and the bounded reflection slots.
#include "table/scene/internal/scene_textures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "null_device.h"
#include "table/scene/internal/lamp_layers.h"

namespace {

TEST(SceneTexturesTest, ShadowSpotFadesFromTheCentreToItsRadius) {
  std::vector<uint8_t> rgba(128 * 128 * 4, 77);
  scene_compute_shadow_pixels(rgba.data());
  auto alpha = [&](int column, int row) { return rgba[4 * (row * 128 + column) + 3]; };
  EXPECT_EQ(alpha(64, 64), 255);
  EXPECT_EQ(alpha(0, 64), 0);     // distance 64
  EXPECT_EQ(alpha(64, 127), 31);  // distance 63: 255 x sqrt(1 / 64) truncated
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(96, 64), 180);  // distance 32: 255 x sqrt(0.5)
  for (size_t i = 0; i < rgba.size(); i += 4) {
    ASSERT_EQ(rgba[i] | rgba[i + 1] | rgba[i + 2], 0);
  }
}

TEST(SceneTexturesTest, LensTableRimWeightsAndFaceOffsets) {
  std::vector<SceneLensCell> cells(SCENE_LENS_CELLS);
  scene_compute_lens_table(cells.data());
  auto cell = [&](int b, int c) { return cells[(c + 32) * 64 + (b + 32)]; };
  const struct {
    int b, c;
    int dx, dy, mask;
  } cases[] = {
      {0, 0, 0, 0, 0},           // the centre
      {28, 0, 64, 0, 48},        // the rim starts at d = 28
      {-32, -30, -19, -18, 24},  // d about 43.86; h = 64 (1 - (d - 28) / sqrt 2048)^2
      {-32, -32, -17, -17, 22},  // the first cell, d about 45.25, h about 24.5
      {7, 0, 35, 0, 0},          // face: 80 x 28 sqrt(7 / 28) / 32
      {0, -27, 0, -68, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b << ", " << c.c);
    EXPECT_EQ(cell(c.b, c.c).dx, c.dx);
    EXPECT_EQ(cell(c.b, c.c).dy, c.dy);
    EXPECT_EQ(cell(c.b, c.c).mask, c.mask);
  }
  for (const SceneLensCell& rim : cells) {
    if (rim.mask == 0) continue;
    EXPECT_GE(rim.mask, 1);
    EXPECT_LE(rim.mask, 48);
  }
}

struct ReflectionTest : ::testing::Test {
  std::vector<SceneLensCell> cells = std::vector<SceneLensCell>(SCENE_LENS_CELLS);
  std::vector<uint8_t> environment = std::vector<uint8_t>(256 * 256 * 4);
  std::vector<uint8_t> playfield = std::vector<uint8_t>(576 * 1050 * 4);
  std::vector<uint8_t> rgb = std::vector<uint8_t>(64 * 64 * 3);
  ReflectionTest() {
    scene_compute_lens_table(cells.data());
    // Each picture's pixels tell where they were read: the environment by (u, v), the
    // playfield by (x / 3, y / 5).
    for (int v = 0; v < 256; v++) {
      for (int u = 0; u < 256; u++) {
        uint8_t* p = &environment[4 * (v * 256 + u)];
        p[0] = static_cast<uint8_t>(u);
        p[1] = static_cast<uint8_t>(v);
        p[2] = 250;
      }
    }
    for (int y = 0; y < 1050; y++) {
      for (int x = 0; x < 576; x++) {
        uint8_t* p = &playfield[4 * (y * 576 + x)];
        p[0] = static_cast<uint8_t>(x / 3);
        p[1] = static_cast<uint8_t>(y / 5);
        p[2] = 201;
      }
    }
  }
  const uint8_t* texel(int column, int row) const { return &rgb[3 * (row * 64 + column)]; }
};

TEST_F(ReflectionTest, FaceMirrorsTheEnvironmentWindowOfTheBallsPosition) {
  scene_compute_ball_reflection(cells.data(), environment.data(), playfield.data(), 288, 525,
                                rgb.data());
  // The centre cell has the offsets (0, 0): the environment at (120, 120), brightened by 18
  // and capped.
  EXPECT_EQ(texel(32, 32)[0], 120 + 18);
  EXPECT_EQ(texel(32, 32)[1], 120 + 18);
  EXPECT_EQ(texel(32, 32)[2], 255);
  // Cell (b, c) = (7, 0) has dx 35.
  EXPECT_EQ(texel(39, 32)[0], 155 + 18);
  // A rim cell: the playfield pixel at the ball plus (dx, dy), halved.
  SceneLensCell rim = cells[32 * 64 + 60];  // (28, 0): dx 64
  ASSERT_NE(rim.mask, 0);
  EXPECT_EQ(texel(60, 32)[0], ((288 + 64) / 3) >> 1);
  EXPECT_EQ(texel(60, 32)[1], (525 / 5) >> 1);
  EXPECT_EQ(texel(60, 32)[2], 201 >> 1);
}

TEST_F(ReflectionTest, LookupsAreClampedToTheirPictures) {
  scene_compute_ball_reflection(cells.data(), environment.data(), playfield.data(), 0, 1049,
                                rgb.data());
  int left_rim = 0;
  for (int k = 0; k < SCENE_LENS_CELLS; k++) {
    const SceneLensCell& cell = cells[k];
    const uint8_t* out = &rgb[3 * k];
    if (cell.mask == 0) {
      // The window at (160, 81): no face offset reaches outside the picture here.
      EXPECT_EQ(out[0], 160 + cell.dx + 18) << k;
      EXPECT_EQ(out[1], 81 + cell.dy + 18) << k;
      continue;
    }
    if (cell.dx < 0) {
      left_rim++;
      EXPECT_EQ(out[0], 0) << k;  // column 0
    }
    if (cell.dy > 0) {
      EXPECT_EQ(out[1], (1049 / 5) >> 1) << k;  // row 1049
    }
  }
  EXPECT_GT(left_rim, 100);
  // Far past the picture's corner the environment lookups clamp to 255 and 0.
  scene_compute_ball_reflection(cells.data(), environment.data(), playfield.data(), -5000, 60000,
                                rgb.data());
  EXPECT_EQ(texel(32, 32)[0], 255);
  EXPECT_EQ(texel(32, 32)[1], 0 + 18);
}

TEST(SceneTexturesTest, BallTextureSlotsAreBoundedToTheFiveThatExist) {
  const struct { int ball, slot; } cases[] = {{0, 900}, {4, 904}, {5, 904}, {15, 904}, {-1, 900}};
  for (const auto& c : cases) EXPECT_EQ(scene_ball_texture_slot(c.ball), c.slot) << c.ball;
}

}  // namespace

namespace {

// With a device: the slots the textures take, their sizes and flags, and the frame's rewrite. The
// reset frees the lens table and the pictures a test hands the scene.
struct SceneTextureSlotsTest : NullDeviceTest {
  void TearDown() override {
    table_reset_state();
    NullDeviceTest::TearDown();
  }
};

TEST_F(SceneTextureSlotsTest, ShadowSpotTakesSlot36WithItsAlpha) {
  scene_make_shadow_texture();
  TextureRecord* spot = record(LIB3D_SLOT_SHADOW_SPOT);
  ASSERT_NE(spot, nullptr);
  ASSERT_NE(spot->texture, nullptr);
  EXPECT_EQ(spot->width, 128);
  EXPECT_EQ(texel(*spot, 64, 64), 0xFF000000u);
  EXPECT_EQ(texel(*spot, 0, 0), 0u);
}

TEST_F(SceneTextureSlotsTest, LensTexturesAreBlackWithTheOptionsFlagsAndSize) {
  const struct {
    int x, y, d;
    int mip, clamp, size;
  } cases[] = {{1, 1, 256, 1, 1, 64}, {0, 0, 256, 0, 0, 64}, {1, 0, 32, 1, 0, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d * 100 + c.x * 10 + c.y);
    lib3d_option_ref(lib3d_context, "X") = c.x;
    lib3d_option_ref(lib3d_context, "Y") = c.y;
    lib3d_option_ref(lib3d_context, "D") = c.d;
    scene_make_lens_textures(2);
    ASSERT_NE(scene_lens_table, nullptr);
    EXPECT_EQ(scene_lens_table[32 * 64 + 60].mask, 48);
    for (int slot : {LIB3D_SLOT_BALL_REFLECTIONS + 2, LIB3D_SLOT_PLUNGER}) {
      TextureRecord* made = record(slot);
      ASSERT_NE(made, nullptr) << slot;
      EXPECT_EQ(made->width, c.size) << slot;
      EXPECT_EQ(made->mip, c.mip) << slot;
      EXPECT_EQ(made->clamp, c.clamp) << slot;
      EXPECT_EQ(texel(*made, 5, 7), 0u) << slot;
    }
    EXPECT_EQ(record(901), nullptr);
  }
}

TEST_F(SceneTextureSlotsTest, BallTextureIsRewrittenFromTheEnvironmentAndPlayfield) {
  // Nothing to read yet: the call leaves everything alone.
  scene_update_ball_texture(0, 288, 525);
  scene_environment_pixels = static_cast<uint8_t*>(std::malloc(256 * 256 * 4));
  std::memset(scene_environment_pixels, 100, 256 * 256 * 4);
  lamp_allocate_layers();
  std::memset(lamp_playfield_pixels, 60, LAMP_LAYER_BYTES);
  for (int ball = 0; ball < SCENE_BALL_TEXTURE_COUNT; ball++) scene_make_lens_textures(ball);
  // Multiball's eighth ball shares the last reflection slot.
  scene_update_ball_texture(7, 288, 525);
  TextureRecord* reflection = record(904);
  ASSERT_NE(reflection, nullptr);
  EXPECT_EQ(texel(*reflection, 32, 32) & 0xFFFFFF, 0x767676u);  // 100 + 18
  EXPECT_EQ(texel(*reflection, 60, 32) & 0xFFFFFF, 0x1E1E1Eu);  // 60 halved
  EXPECT_EQ(texel(*record(900), 32, 32) & 0xFFFFFF, 0u);
}

}  // namespace
