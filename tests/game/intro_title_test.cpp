// The main menu's 3D title, built from the demo outline font and two small generated pictures
// and drawn headless over a plain background, compared with tests/game/data/title_menu.png
// within a tolerance. Set VELLORAN_WRITE_REFERENCE=1 to write the reference afresh.
//
// What the reference shows (320 x 180, looked at by eye when it was made): "Velloran" in solid
// letters across the middle of the frame over the dark blue background, tilted by the first
// wobble step; the letter faces carry the gold gradient picture, the bevelled walls and rim the
// sphere-mapped blue-white chrome, and faint additive light shafts fan out from the letters'
// silhouette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "game/game.h"
#include "game/title/intro_title.h"
#include "game_fixture.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "platform/diagnostics_capture.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/reference_picture.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t WIDTH = 320, HEIGHT = 180;
constexpr int TOLERANCE = 24;        // per channel
constexpr double MOST_APART = 0.02;  // share of pixels allowed beyond the tolerance
constexpr D3DCOLOR BACKGROUND = 0xFF101830;

// A square picture whose pixel (x, y) is colour(x, y), written as data/logo/<name>.png.
template <typename Colour>
void write_picture(const std::string& name, int32_t edge, Colour colour) {
  ImageRecord picture = {};
  picture.width = picture.height = edge;
  picture.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(edge) * edge * 4));
  for (int32_t y = 0; y < edge; ++y)
    for (int32_t x = 0; x < edge; ++x) colour(x, y, picture.pixels + (y * edge + x) * 4);
  img_write_png(("data/logo/" + name + ".png").c_str(), &picture);
  std::free(picture.pixels);
}

void write_title_pictures() {
  fs::create_directories("data/logo");
  write_picture("velloran", 64, [](int32_t, int32_t y, uint8_t* p) {
    p[0] = 255, p[1] = static_cast<uint8_t>(120 + 2 * y), p[2] = 40, p[3] = 255;
  });
  // Bright in the middle, deep blue at the rim: what a chrome ball reflects.
  write_picture("chrome", 64, [](int32_t x, int32_t y, uint8_t* p) {
    const int dx = x - 32, dy = y - 32;
    const int light = std::max(0, 255 - (dx * dx + dy * dy) / 4);
    p[0] = static_cast<uint8_t>(light * 3 / 4), p[1] = static_cast<uint8_t>(light * 7 / 8);
    p[2] = static_cast<uint8_t>(std::min(255, 80 + light)), p[3] = 255;
  });
}

int32_t pixels_apart(const Picture& a, const Picture& b) {
  int32_t apart = 0;
  for (size_t p = 0; p + 3 < a.rgba.size() && p + 3 < b.rgba.size(); p += 4) {
    int largest = 0;
    for (size_t k = 0; k < 3; ++k)
      largest = std::max(largest, std::abs(a.rgba[p + k] - b.rgba[p + k]));
    if (largest > TOLERANCE) ++apart;
  }
  return apart;
}

class TitleDrawTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    test_engine_rebuild(D3D9_BACKEND_HEADLESS_GL, WIDTH, HEIGHT);
    ASSERT_EQ(lib3d_create_device(lib3d_context), 1) << "no headless OpenGL context";
    lib3d_option_ref(lib3d_context, "W") = 1;
  }
  void TearDown() override {
    intro_free_title();
    lib3d_shutdown(lib3d_context);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
    GameFolderTest::TearDown();
  }

  static void link_font() {
    fs::create_directories("data/logo");
    fs::create_symlink(fs::path(VELLORAN_BUILD_DIR) / "data/logo/zav.fnt", "data/logo/zav.fnt");
  }

  // One main-menu frame of the title over the plain background, read back.
  Picture draw_frame(bool title) {
    EngineContext& c = lib3d_context;
    EXPECT_TRUE(lib3d_begin_frame(c));
    lib3d_device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
    if (title) intro_draw_title();
    lib3d_end_frame(c);
    const std::string prefix = folder + "/frame";
    lib3d_save_screenshot(c, prefix.c_str());
    Picture frame = read_picture(prefix + "0000.png");
    fs::remove(prefix + "0000.png");
    return frame;
  }

  static int32_t differing(const Picture& a, const Picture& b) {
    int32_t count = 0;
    for (size_t p = 0; p < a.rgba.size() && p < b.rgba.size(); p += 4)
      count += a.rgba[p] != b.rgba[p] || a.rgba[p + 1] != b.rgba[p + 1] ||
               a.rgba[p + 2] != b.rgba[p + 2];
    return count;
  }
};

}  // namespace

TEST_F(TitleDrawTest, TheTitleOnTheMainMenuMatchesItsReference) {
  link_font();
  write_title_pictures();
  intro_build_title();
  ASSERT_NE(mesh_current, nullptr);
  EXPECT_GT(intro_title_buffers[0].index_count, 0) << "letter faces";
  EXPECT_GT(intro_title_buffers[1].index_count, 0) << "chrome walls";
  EXPECT_NE(intro_title_buffers[1].effect, nullptr);
  EXPECT_NE(intro_title_buffers[2].effect, nullptr) << "light shafts";
  EXPECT_GT(intro_title_radius, 1.0f);

  const Picture background = draw_frame(false);
  const Picture frame = draw_frame(true);
  ASSERT_EQ(frame.width, WIDTH);
  ASSERT_EQ(frame.height, HEIGHT);
  EXPECT_FLOAT_EQ(intro_title_clock, 0.01f);
  // Whatever the rasteriser: the letters cover a good part of the frame, and the top corners
  // stay background.
  EXPECT_GT(differing(frame, background), WIDTH * HEIGHT / 10);
  for (int32_t x : {0, WIDTH - 1})
    EXPECT_EQ(frame.rgba[static_cast<size_t>(x) * 4 + 2], background.rgba[x * 4 + 2]) << x;

  const std::string reference =
      std::string(VELLORAN_SOURCE_DIR) + "/tests/game/data/title_menu.png";
  if (std::getenv("VELLORAN_WRITE_REFERENCE")) {
    fs::create_directories(fs::path(reference).parent_path());
    ImageRecord record = {};
    record.width = frame.width, record.height = frame.height;
    record.pixels = const_cast<uint8_t*>(frame.rgba.data());
    img_write_png(reference.c_str(), &record);
    return;
  }
  const Picture expected = read_picture(reference);
  ASSERT_EQ(expected.width, WIDTH) << reference;
  EXPECT_LE(pixels_apart(frame, expected), MOST_APART * WIDTH * HEIGHT);
}

TEST_F(TitleDrawTest, TheTitleWobblesOneStepPerFrameAndIsReleasedOnce) {
  link_font();
  write_title_pictures();
  intro_build_title();
  ASSERT_NE(mesh_current, nullptr);
  const Picture first = draw_frame(true);
  for (int k = 0; k < 40; ++k) intro_draw_title();
  const Picture later = draw_frame(true);
  EXPECT_NEAR(intro_title_clock, 0.42f, 1e-4f);
  EXPECT_GT(differing(first, later), 100) << "the letters have turned";

  ASSERT_NE(lib3d_texture(TITLE_TEXTURE_SLOT), nullptr);
  intro_free_title();
  EXPECT_EQ(mesh_current, nullptr);
  EXPECT_EQ(lib3d_texture(TITLE_TEXTURE_SLOT), nullptr);
  EXPECT_EQ(lib3d_texture(TITLE_CHROME_SLOT), nullptr);
  intro_free_title();  // nothing left to release
  const Picture after = draw_frame(true);
  const Picture background = draw_frame(false);
  EXPECT_EQ(differing(after, background), 0) << "no title is drawn once released";
}

TEST_F(TitleDrawTest, WithoutTheTitleFontTheMenuHasNoTitleAndSaysSoOnce) {
  write_title_pictures();
  plat_diagnostics_capture_start();
  intro_build_title();
  const std::string said = plat_diagnostics_capture_take();
  EXPECT_EQ(count_lines(said), 1) << said;
  EXPECT_NE(said.find("zav.fnt"), std::string::npos) << said;
  EXPECT_EQ(mesh_current, nullptr);
  const Picture frame = draw_frame(true);
  const Picture background = draw_frame(false);
  EXPECT_EQ(differing(frame, background), 0);
  EXPECT_FLOAT_EQ(intro_title_clock, 0.0f);
  intro_free_title();
}
