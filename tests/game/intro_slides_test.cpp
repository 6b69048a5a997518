// Picture slides on the headless device with a scripted clock: the tile grid and its slots for
// several screen sizes and block sizes, tile contents at the screen's edge, the fade sequence of
// timed slides with Escape, waiting slides held until a click or Enter, loading pictures and
// compositions, and the slide drawn onto the back buffer.
#include "game/slides/intro_slides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "game/frames/game_overlay.h"
#include "game/game.h"
#include "game/shell/win_main.h"
#include "game/slides/intro_slides.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "platform/diagnostics_capture.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<uint32_t> slept;
void record_sleep(uint32_t milliseconds) { slept.push_back(milliseconds); }

class SlideTest : public ::testing::Test {
 protected:
  void start(int32_t width, int32_t height) {
    test_engine_rebuild(D3D9_BACKEND_HEADLESS_GL, width, height);
    ASSERT_EQ(lib3d_create_device(c), 1) << "no headless OpenGL context";
    lib3d_option_ref(c, "W") = 1;  // 32-bit textures, so tiles read back exactly
    intro_slide_context = &c;
    intro_slide_first_slot = 300;
    intro_slide_last_slot = LIB3D_TEXTURE_SLOTS - 1;
    intro_slide_alpha = 1.0f;
    intro_slide_sleep = record_sleep;
    slept.clear();
    std::memset(game_key_state, 0, sizeof game_key_state);
    win_mouse_left = 0;
  }
  void TearDown() override {
    intro_free_slide(&slide);
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
    game_reset_state();
    comp_set_target_size(1280, 1024);
  }

  // A slide of the given size whose pixel (x, y) is (x, y, x + y) in 8 bits.
  void make_slide(int32_t width, int32_t height, uint8_t mode = SLIDE_MODE_TIMED,
                  float step = 0.01f) {
    intro_free_slide(&slide);
    slide = {};
    slide.width = width;
    slide.height = height;
    slide.mode = mode;
    slide.fade_step = step;
    slide.pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 4));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = slide.pixels + (size_t(y) * width + x) * 4;
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = 255;
      }
    }
  }

  std::set<int32_t> used_slots() const {
    std::set<int32_t> slots;
    for (int32_t s = 0; s < LIB3D_TEXTURE_SLOTS; ++s) {
      if (lib3d_texture(s)) slots.insert(s);
    }
    return slots;
  }

  // One frame between begin and end, as the game's slide loops run it.
  int32_t frame() {
    EXPECT_TRUE(lib3d_begin_frame(c));
    lib3d_clear(c);
    const int32_t finished = intro_draw_slide(&slide);
    lib3d_end_frame(c);
    return finished;
  }

  // The texel (x, y) of a tile as R, G, B.
  std::vector<int> texel(int32_t slot, int x, int y) {
    TextureRecord* record = lib3d_texture(slot);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(record->texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    record->texture->UnlockRect(0);
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
  }

  std::vector<int> screen(int x, int y) {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(lib3d_device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4;
    std::vector<int> rgb = {p[2], p[1], p[0]};
    back->UnlockRect();
    back->Release();
    return rgb;
  }

  EngineContext& c = lib3d_context;
  Slide slide = {};
};

TEST_F(SlideTest, TilesFillTheirGridOfSlotsAndAreReleasedWhenTheSlideEnds) {
  start(64, 64);
  struct Case {
    int32_t width, height, columns, rows, stride;
  } cases[] = {
      {1280, 1024, 6, 5, 16},
      {1920, 1080, 8, 5, 16},
      {512, 256, 3, 2, 16},    // exact multiples still get an empty column and row
      {4352, 300, 18, 2, 18},  // wider than 16 tiles: rows move apart, no slot is shared
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    make_slide(k.width, k.height, SLIDE_MODE_TIMED, 1.0f);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(intro_slide_columns, k.columns);
    EXPECT_EQ(intro_slide_rows, k.rows);
    std::set<int32_t> expected;
    for (int r = 0; r < k.rows; ++r)
      for (int col = 0; col < k.columns; ++col) expected.insert(300 + k.stride * r + col);
    EXPECT_EQ(used_slots(), expected);
    for (int32_t s : expected) {
      EXPECT_EQ(lib3d_texture(s)->width, 256);
      EXPECT_EQ(lib3d_texture(s)->clamp, 1);
      EXPECT_EQ(lib3d_texture(s)->mip, 0);
    }
    EXPECT_EQ(slide.tiles_uploaded, 1);
    EXPECT_EQ(frame(), 0);  // 1 to 2: the hold
    EXPECT_EQ(frame(), 1);
    EXPECT_TRUE(used_slots().empty());
    EXPECT_EQ(slide.tiles_uploaded, 0);
  }
}

TEST_F(SlideTest, EdgeTilesHoldTheScreenPictureThenTransparentBlack) {
  start(64, 64);
  make_slide(1920, 1080);
  frame();
  // Column 7 starts at x 1792 and uses 128 columns; row 4 starts at y 1024 and uses 56 rows.
  const int32_t corner = 300 + 16 * 4 + 7;
  EXPECT_EQ(texel(corner, 0, 0), (std::vector<int>{1792 & 255, 1024 & 255, (1792 + 1024) & 255}));
  EXPECT_EQ(texel(corner, 127, 55),
            (std::vector<int>{1919 & 255, 1079 & 255, (1919 + 1079) & 255}));
  EXPECT_EQ(texel(corner, 128, 10), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(texel(corner, 10, 56), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(texel(300 + 2, 5, 9), (std::vector<int>{(512 + 5) & 255, 9, (512 + 14) & 255}));
}

TEST_F(SlideTest, ATimedSlideFadesInHoldsAndFadesOutOverAboutThreeHundredFrames) {
  start(64, 64);
  make_slide(64, 64);
  int frames = 0, hold_frames = 0;
  while (frame() == 0 && frames < 1000) {
    ++frames;
    if (slide.fade_position >= 1.0f && slide.fade_position < 2.0f) ++hold_frames;
  }
  ++frames;
  EXPECT_NEAR(frames, 300, 1);
  EXPECT_NEAR(hold_frames, 100, 1);
  EXPECT_FLOAT_EQ(slide.fade_position, 3.0f);
  int long_pauses = 0;
  for (uint32_t ms : slept) EXPECT_EQ(ms, 5u);
  long_pauses = int(slept.size()) - frames;
  EXPECT_NEAR(long_pauses, 100, 1);  // the hold's frames sleep twice

  // Escape: mirrored to the same brightness while fading in, the fade-out started in the hold.
  struct Case {
    float before, after;
  } cases[] = {{0.39f, 2.6f}, {1.2f, 2.0f}, {2.5f, 2.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    slide.fade_position = k.before;
    game_key_state[DIK_ESCAPE] = 1;
    frame();
    EXPECT_NEAR(slide.fade_position, k.after, 1e-5);
    EXPECT_EQ(game_key_state[DIK_ESCAPE], 0);
  }
}

TEST_F(SlideTest, AWaitingSlideHoldsUntilAClickOrEnterAndIgnoresEscape) {
  start(64, 64);
  for (bool by_click : {true, false}) {
    SCOPED_TRACE(by_click);
    make_slide(64, 64, SLIDE_MODE_WAIT, 0.025f);
    game_key_state[DIK_ESCAPE] = 1;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(frame(), 0);
    EXPECT_GT(slide.fade_position, 1.5f);
    EXPECT_LT(slide.fade_position, 1.6f);
    EXPECT_EQ(win_mouse_left, -1);  // a held button is not read again as a new click
    EXPECT_EQ(game_key_state[DIK_ESCAPE], 1);
    if (by_click) {
      win_mouse_left = 1;
    } else {
      game_key_state[DIK_RETURN] = 1;
    }
    const float held = slide.fade_position;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(slide.key_done, 1);
    EXPECT_FLOAT_EQ(slide.fade_position, held);
    EXPECT_EQ(game_key_state[DIK_RETURN], 0);
    int frames = 0;
    while (frame() == 0 && frames < 1000) ++frames;
    EXPECT_NEAR(frames, 60, 2);  // from about 1.5 to 3 by 0.025
    // Rewound by its caller, the slide uploads its tiles again.
    slide.fade_position = 0;
    slide.key_done = 0;
    frame();
    EXPECT_EQ(slide.tiles_uploaded, 1);
    EXPECT_FALSE(used_slots().empty());
    game_key_state[DIK_ESCAPE] = 0;
  }
}

TEST_F(SlideTest, TheSlideIsDrawnWithItsBrightnessAndOpacity) {
  start(320, 200);
  make_slide(320, 200);
  for (int32_t i = 0; i < 320 * 200; ++i) std::memset(slide.pixels + 4 * i, 240, 3);
  slide.pixels[(100 * 320 + 300) * 4 + 0] = 40;  // one marked pixel in the second column of tiles
  struct Case {
    float position, alpha;
    int expected;
  } cases[] = {
      {1.5f, 1.0f, 240},   // full brightness and opacity
      {0.75f, 1.0f, 90},   // brightness 0.75, opacity 0.5 over black
      {2.5f, 1.0f, 120},   // fading out: brightness 0.5, opacity stays whole
      {1.5f, 0.85f, 204},  // the picture page's opacity
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.position);
    slide.fade_position = k.position;
    intro_slide_alpha = k.alpha;
    frame();
    const std::vector<int> pixel = screen(50, 50);
    for (int channel : pixel) EXPECT_NEAR(channel, k.expected, 3);
  }
  slide.fade_position = 1.5f;
  intro_slide_alpha = 1.0f;
  frame();
  // The marked texel shows in the second column of tiles (filtering may share it with its
  // neighbours).
  EXPECT_LT(screen(300, 100)[0], 200);
  EXPECT_NEAR(screen(300, 100)[1], 240, 3);
}

// A block of slots too small for the grid of 256-pixel tiles: the tiles grow until their grid
// fits, and the slide still covers the screen pixel for pixel; no slot past the block is touched.
TEST_F(SlideTest, ABlockTooSmallForTheGridTakesLargerTilesThatStillCoverTheScreen) {
  start(320, 200);
  struct Case {
    int32_t last_slot, tile;
    std::set<int32_t> slots;
  } cases[] = {
      {301, 256, {300, 301}},  // two columns of 256 fit
      {300, 512, {300}},       // one slot: one tile of 512
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.last_slot);
    intro_slide_last_slot = k.last_slot;
    make_slide(320, 200, SLIDE_MODE_TIMED, 0.01f);
    // A smooth ramp, so that filtering between neighbours changes no pixel by more than one.
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        uint8_t* p = slide.pixels + (size_t(y) * 320 + x) * 4;
        p[0] = uint8_t(x * 255 / 319), p[1] = uint8_t(y * 255 / 199), p[2] = 128;
      }
    slide.fade_position = 1.5f;
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(intro_slide_tile, k.tile);
    EXPECT_EQ(used_slots(), k.slots);
    for (int32_t s : k.slots) EXPECT_EQ(lib3d_texture(s)->width, k.tile);
    for (auto [x, y] : {std::pair{10, 20}, {300, 150}, {319, 199}, {255, 60}, {256, 61}}) {
      const std::vector<int> pixel = screen(x, y);
      EXPECT_NEAR(pixel[0], x * 255 / 319, 3) << x << ", " << y;
      EXPECT_NEAR(pixel[1], y * 255 / 199, 3) << x << ", " << y;
      EXPECT_NEAR(pixel[2], 128, 3) << x << ", " << y;
    }
    intro_free_slide(&slide);
    EXPECT_TRUE(used_slots().empty());
  }
}

class SlideLoadTest : public SlideTest {
 protected:
  void TearDown() override {
    SlideTest::TearDown();
    std::snprintf(comp_folder, sizeof comp_folder, ".");
  }
  TempFolder temp{"slides"};
  const std::filesystem::path folder = temp.path();
};

TEST_F(SlideLoadTest, PicturesAreResampledFromTheirDesignSizeAndCompositionsRenderedAtTheScreen) {
  start(640, 400);
  // A 1280 x 1024 picture whose pixel (x, y) holds x / 8 and y / 8.
  ImageRecord picture = {static_cast<uint8_t*>(std::malloc(1280 * 1024 * 4)), 1280, 1024, 0, 0};
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1280; ++x) {
      uint8_t* p = picture.pixels + (y * 1280 + x) * 4;
      p[0] = uint8_t(x / 8), p[1] = uint8_t(y / 8), p[2] = 77, p[3] = 255;
    }
  }
  const std::string base = (folder / "present").string();
  img_write_png((base + ".png").c_str(), &picture);
  std::free(picture.pixels);

  slide.type = SLIDE_TYPE_PICTURE;
  intro_load_slide(base.c_str(), &slide);
  ASSERT_NE(slide.pixels, nullptr);
  ASSERT_EQ(slide.width, 640);
  ASSERT_EQ(slide.height, 400);
  for (auto [x, y] : {std::pair{0, 0}, {639, 399}, {321, 200}, {17, 333}}) {
    const uint8_t* p = slide.pixels + (y * 640 + x) * 4;
    EXPECT_EQ(p[0], uint8_t(x * 1279 / 640 / 8)) << x;
    EXPECT_EQ(p[1], uint8_t(y * 1023 / 400 / 8)) << y;
    EXPECT_EQ(p[2], 77);
  }

  // A composition: a box of colour on the screen-sized target, alpha made opaque.
  const std::u16string script =
      u"\uFEFFCOMPOSITION { CARREDEGRADE=COULEUR(10,200,30) (0,0) (1280,1024) }";
  std::ofstream((folder / "page.txt").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(script.data()), std::streamsize(script.size() * 2));
  slide.type = SLIDE_TYPE_COMPOSITION;
  intro_load_slide((folder / "page.txt").c_str(), &slide);
  ASSERT_NE(slide.pixels, nullptr);
  EXPECT_EQ(comp_target_width, 640);
  const uint8_t* centre = slide.pixels + (200 * 640 + 320) * 4;
  EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{10, 200, 30, 255}));

  // What cannot be read gives a black, opaque slide and one diagnostic.
  for (uint8_t type : {SLIDE_TYPE_PICTURE, SLIDE_TYPE_COMPOSITION}) {
    slide.type = type;
    plat_diagnostics_capture_start();
    intro_load_slide((folder / "absent.txt").c_str(), &slide);
    EXPECT_NE(plat_diagnostics_capture_take().find("absent"), std::string::npos);
    ASSERT_NE(slide.pixels, nullptr);
    const uint8_t* p = slide.pixels + (100 * 640 + 100) * 4;
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 0, 255}));
  }
}

// The demo data's slides load as the game loads them: the start-up picture by its base name from
// present.txt, the picture page and the closing page as compositions from params.txt's folder.
TEST_F(SlideLoadTest, TheDemoDataSlidesLoadWithoutADiagnostic) {
  start(320, 256);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(VELLORAN_BUILD_DIR);
  std::snprintf(comp_folder, sizeof comp_folder, "data/compo");
  struct Case {
    uint8_t type;
    const char* name;
  } cases[] = {{SLIDE_TYPE_PICTURE, "data/slides/welcome"},
               {SLIDE_TYPE_COMPOSITION, "data/compo/page.txt"},
               {SLIDE_TYPE_COMPOSITION, "data/compo/closing.txt"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    slide.type = k.type;
    plat_diagnostics_capture_start();
    intro_load_slide(k.name, &slide);
    EXPECT_EQ(plat_diagnostics_capture_take(), "");
    ASSERT_NE(slide.pixels, nullptr);
    int lit = 0;
    for (int i = 0; i < 320 * 256; ++i) lit += slide.pixels[4 * i + 2] > 60;
    EXPECT_GT(lit, 320 * 256 / 4);  // mostly the blue of the clouds, not a black slide
  }
  std::filesystem::current_path(previous);
}

}  // namespace
