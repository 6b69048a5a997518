// The slides' block of texture slots in the running game on the demo data (null device): clear of
// every slot the game and each table fill, at every screen size up to the window layer's largest,
// and the picture page on a tall screen leaving the game's own textures in place.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/lib3d.h"
#include "game/game.h"
#include "game/slides/game_slides.h"
#include "game/slides/intro_slides.h"
#include "game_fixture.h"
#include "platform/d3d9_hooks.h"
#include "platform/diagnostics_capture.h"
#include "platform/input_script.h"
#include "table/scene/table.h"
#include "tests/support/game_run.h"

namespace {

std::set<int32_t> used_slots() {
  std::set<int32_t> slots;
  for (int32_t s = 0; s < LIB3D_TEXTURE_SLOTS; ++s)
    if (lib3d_texture(s)) slots.insert(s);
  return slots;
}

class GameSlidesTest : public GameRunTest {};

// Every slot filled by the start-up, the assets and each demo table in turn (the per-table slots
// grow with the catalogue row and stay below 160 for the twelfth), against the tiles of screens
// from the usual to the largest the window layer allows (16384 a side).
TEST_F(GameSlidesTest, TheTileSlotsOfEveryScreenSizeStayClearOfTheGamesOwnSlots) {
  run(D3D9_BACKEND_NULL, 640, 512, [] {
    game_prepare_slides();
    std::set<int32_t> fixed = used_slots();
    for (int n = 2; n <= table_count; ++n) {
      game_table_unload();
      ASSERT_TRUE(game_table_load(n));
      const std::set<int32_t> more = used_slots();
      fixed.insert(more.begin(), more.end());
    }
    for (int32_t slot : {35, 36, 256, 400, 498, 499, 500, 501, 511, 1025, 1200})
      EXPECT_EQ(fixed.count(slot), 1u) << "slot " << slot << " is not filled";
    struct Case {
      int32_t width, height, tile;
    } cases[] = {{800, 600, 256},   {1920, 1080, 256}, {2560, 1600, 256},
                 {3840, 2160, 256}, {7680, 4320, 256}, {8192, 8192, 512},
                 {16384, 1, 256},   {1, 16384, 512},   {16384, 16384, 1024}};
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
      const IntroSlideGrid grid = intro_slide_grid(k.width, k.height);
      EXPECT_EQ(grid.tile, k.tile);
      std::set<int32_t> tiles;
      for (int32_t r = 0; r < grid.rows; ++r) {
        for (int32_t c = 0; c < grid.columns; ++c) {
          const int32_t slot = intro_slide_tile_slot(grid.columns, r, c);
          EXPECT_GE(slot, intro_slide_first_slot);
          EXPECT_LE(slot, intro_slide_last_slot);
          EXPECT_LT(slot, LIB3D_TEXTURE_SLOTS);
          EXPECT_EQ(fixed.count(slot), 0u) << "slot " << slot;
          tiles.insert(slot);
        }
      }
      EXPECT_EQ(tiles.size(), size_t(grid.rows) * grid.columns);  // no two tiles share a slot
    }
  });
}

// The picture page of a 2560 x 1600 desktop has seven rows of tiles: none of them may take the
// glow map's slot or another fixed slot, which would be empty after the page.
TEST_F(GameSlidesTest, ThePicturePageOnATallScreenLeavesTheGlowMapAndTheOtherTextures) {
  run(D3D9_BACKEND_NULL, 2560, 1600, [] {
    ASSERT_EQ(lib3d_screen_height(), 1600);
    game_prepare_slides();
    const std::set<int32_t> before = used_slots();
    ASSERT_EQ(before.count(400), 1u);
    const TextureRecord* glow_map = lib3d_texture(400);
    game_screen_state = SCREEN_PICTURE_PAGE;
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(iteration());
    EXPECT_TRUE(intro_picture_slide.tiles_uploaded);
    plat_script_key(DIK_RETURN, true);
    for (int i = 0; i < 200 && game_screen_state == SCREEN_PICTURE_PAGE; ++i)
      ASSERT_TRUE(iteration());
    plat_script_key(DIK_RETURN, false);
    EXPECT_EQ(game_screen_state, SCREEN_MAIN_MENU);
    EXPECT_EQ(lib3d_texture(400), glow_map);
    EXPECT_EQ(used_slots(), before);
  });
}

using DamagedParamsTest = GameFolderTest;

// A params.txt that ends before its slide names: it says so once, and each slide it leaves
// unnamed says which one stays black, instead of a reader refusing a file named "".
TEST_F(DamagedParamsTest, SlidesWithoutANameSaySoInsteadOfNamingAnEmptyFile) {
  write_file("data/txt/params.txt", "T r 14 g 9.81 f 0 w 0.25 fl 0.3 b 5 servers a b TAG\n");
  plat_diagnostics_capture_start();
  cfg_read_params();
  game_prepare_slides();
  const std::string diagnostics = plat_diagnostics_capture_take();
  EXPECT_EQ(diagnostics,
            "data/txt/params.txt: ends before its last value; the rest keep their values\n"
            "data/txt/params.txt names no picture page composition; the picture page stays "
            "black\n"
            "data/txt/params.txt names no closing slide composition; the closing slide stays "
            "black\n");
  EXPECT_EQ(diagnostics.find(": cannot be read"), std::string::npos);
  game_free_slides();
}

}  // namespace
