// Lamp cutting and redraw on a generated layout: which lamps get pixels, which pixels a redraw
// changes, the frame update that defers targets, the glow map and the drop targets of the
// collision map.
#include "table/scene/internal/lamp_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/lib3d.h"
#include "sim/sim.h"
#include "table/data/internal/layout.h"
#include "table/data/table_data.h"
#include "table/scene/internal/lamp_layers.h"

namespace {

// Unlit layer: each pixel says where it is; lit layer: the same inverted. Alpha 7 marks the
// playfield's fourth bytes, which a redraw must leave alone.
void fill_layers(std::vector<uint8_t>* unlit, std::vector<uint8_t>* lit) {
  unlit->assign(LAMP_LAYER_BYTES, 0);
  lit->assign(LAMP_LAYER_BYTES, 0);
  for (int y = 0; y < LAMP_LAYER_HEIGHT; ++y)
    for (int x = 0; x < LAMP_LAYER_WIDTH; ++x) {
      uint8_t* u = &(*unlit)[(size_t(y) * LAMP_LAYER_WIDTH + x) * 4];
      uint8_t* l = &(*lit)[(size_t(y) * LAMP_LAYER_WIDTH + x) * 4];
      u[0] = uint8_t(x);
      u[1] = uint8_t(y);
      // Holds the high bits that the first two bytes lose, x in bits 0 and 1 and y from bit 2 up,
      // so no two pixels are alike. At x 300, y 600 the bytes are 44, 88 and 1 | 2 << 2 = 9.
      u[2] = uint8_t((x >> 8) | (y >> 8) << 2);
      u[3] = 7;
      // No byte equals its own inverse, so a pixel can never pass as lit and unlit at once.
      for (int c = 0; c < 3; ++c) l[c] = uint8_t(255 - u[c]);
      // Differs from the unlit layer's 7, so a redraw that copied the fourth byte as well would be
      // noticed.
      l[3] = 9;
    }
}

// The second corner is exclusive: width is x2 - x1 and height is y2 - y1. The remaining fields
// stay zero.
PlayfieldElement element(int x1, int y1, int x2, int y2, int angle = 0) {
  PlayfieldElement e = {};
  e.x1 = x1;
  e.y1 = y1;
  e.x2 = x2;
  e.y2 = y2;
  e.angle = angle;
  return e;
}

int glow_enabled = 0;
// Installed as the glow setting import, so a test can switch glow by changing the variable between
// two draws.
int32_t test_glow() { return glow_enabled; }

// Gives each test known layers, a black glow map, an empty collision map and zeroed records.
// Several globals point straight into the vectors here, so they are valid only as long as the
// fixture lives.
struct LampTest : ::testing::Test {
  std::vector<uint8_t> unlit, lit;
  std::vector<uint8_t> glow = std::vector<uint8_t>(LAMP_GLOW_BYTES, 0);
  std::vector<uint8_t> lights = std::vector<uint8_t>(LAMP_GLOW_BYTES, 0);
  std::vector<uint8_t> map = std::vector<uint8_t>(SIM_MAP_CELLS, 0);

  void SetUp() override {
    fill_layers(&unlit, &lit);
    // The layers must be allocated before the two copies below can write into them.
    lamp_allocate_layers();
    std::memcpy(lamp_unlit_layer, unlit.data(), LAMP_LAYER_BYTES);
    std::memcpy(lamp_lit_layer, lit.data(), LAMP_LAYER_BYTES);
    // Values run from 1 to 200 and never hit 0, so a glow byte copied from this picture always
    // differs from black.
    for (size_t i = 0; i < lights.size(); ++i) lights[i] = uint8_t(1 + i % 200);
    lamp_glow_map = glow.data();
    lamp_lights_picture = lights.data();
    sim_collision_map = map.data();
    // A zeroed rectangle has no width and is too narrow to be drawn, so only the elements a test
    // fills in become visible lamps.
    std::memset(sim_light_records, 0, sizeof sim_light_records);
    std::memset(sim_target_records, 0, sizeof sim_target_records);
    std::memset(sim_zone_records, 0, sizeof sim_zone_records);
    std::memset(rules_lights, 0, sizeof rules_lights);
    std::memset(rules_cibles, 0, sizeof rules_cibles);
    std::memset(table_layout_blocks, 0, sizeof table_layout_blocks);
    table_imports.glow_setting = test_glow;
    glow_enabled = 0;
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_OFF);
    lamp_target_changed = 0;
  }
  void TearDown() override {
    table_reset_state();
    // The map belongs to a vector that is destroyed with the fixture, so the global must not keep
    // pointing at it.
    sim_collision_map = nullptr;
    table_reset_imports();
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_OFF);
  }
  const uint8_t* playfield(int x, int y) {
    return lamp_playfield_pixels + (size_t(y) * LAMP_LAYER_WIDTH + x) * 4;
  }
  const uint8_t* layer(const std::vector<uint8_t>& l, int x, int y) {
    return &l[(size_t(y) * LAMP_LAYER_WIDTH + x) * 4];
  }
  // Compares three bytes only, because the fourth belongs to the playfield and differs between the
  // two layers.
  bool shows(const std::vector<uint8_t>& l, int x, int y) {
    return std::memcmp(playfield(x, y), layer(l, x, y), 3) == 0;
  }
  // Every pixel of the playfield that differs from the unlit layer.
  int changed_pixels() {
    // A full scan, so a test that expects an exact count also catches stray writes far from the
    // points it samples.
    int count = 0;
    for (int y = 0; y < LAMP_LAYER_HEIGHT; ++y)
      for (int x = 0; x < LAMP_LAYER_WIDTH; ++x) count += !shows(unlit, x, y);
    return count;
  }
  uint8_t cell(int x, int y) { return map[size_t(y) * SIM_MAP_WIDTH + x]; }
};

}  // namespace

TEST_F(LampTest, CutSizesAndClippingFollowTheRectangle) {
  struct Case {
    const char* what;
    int x1, y1, width, height, angle;
    int x, y, w, h;
    bool pixels;
  };
  // Each row gives the input rectangle, then the expected one. Sides of 6 to 499 are drawn, and
  // clipping at 576 by 1050 leaves 576 - 560 = 16 columns or 1050 - 1040 = 10 rows. The quarter
  // turn keeps the centre at 120, 105 and swaps the half sizes 20 and 5, which gives left 115, top
  // 85 and 10 by 40.
  const Case cases[] = {
      {"too narrow", 100, 100, 5, 40, 0, 100, 100, 5, 40, false},
      {"too wide", 20, 100, 500, 20, 0, 20, 100, 500, 20, false},
      {"smallest drawn", 100, 100, 6, 6, 0, 100, 100, 6, 6, true},
      {"largest drawn", 0, 0, 499, 499, 0, 0, 0, 499, 499, true},
      {"past the right edge", 560, 100, 40, 20, 0, 560, 100, 16, 20, true},
      {"past the bottom", 100, 1040, 20, 40, 0, 100, 1040, 20, 10, true},
      {"turned left of column 0", 0, 100, 20, 20, 45, 0, 0, 0, 0, false},
      {"wholly right of the playfield", 600, 100, 20, 20, 0, 576, 100, 0, 20, false},
      {"turned a quarter", 100, 100, 40, 10, 90, 115, 85, 10, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LampRecord* record = lamp_cut_record(c.x1, c.y1, c.width, c.height, c.angle, unlit.data(),
                                         lit.data(), LAMP_LAYER_WIDTH);
    // The position is compared only when some width is left.
    if (c.w > 0) {
      EXPECT_EQ(record->x, c.x);
      EXPECT_EQ(record->y, c.y);
    }
    EXPECT_EQ(record->width, c.w);
    EXPECT_EQ(record->height, c.h);
    EXPECT_EQ(record->unlit_pixels != nullptr, c.pixels);
    EXPECT_EQ(record->lit_pixels != nullptr, c.pixels);
    // A fresh record is tied to no object and starts unlit.
    EXPECT_EQ(record->object_index, -1);
    EXPECT_EQ(record->state, 0);
    if (c.pixels) {
      // The blocks hold the layers' R, G, B of the rectangle, row after row.
      const uint8_t* last = record->lit_pixels + (size_t(c.h) * c.w - 1) * 3;
      EXPECT_EQ(std::memcmp(last, layer(lit, c.x + c.w - 1, c.y + c.h - 1), 3), 0);
      EXPECT_EQ(std::memcmp(record->unlit_pixels, layer(unlit, c.x, c.y), 3), 0);
    }
    // Records without pixels hold null here, which free accepts.
    std::free(record->unlit_pixels);
    std::free(record->lit_pixels);
    delete record;
  }
}

TEST_F(LampTest, RedrawCopiesLitPixelsBelowTheTopRowOnly) {
  sim_light_records[5] = element(200, 300, 240, 320);
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);
  // Building the lamps also leaves the playfield equal to the unlit layer, the baseline for the
  // counts below.
  EXPECT_EQ(changed_pixels(), 0);
  lamp_draw(lamp_lights[5], 3);                                            // any state but 0 is lit
  for (int x = 200; x < 240; ++x) EXPECT_TRUE(shows(unlit, x, 300)) << x;  // the top row stays
  EXPECT_TRUE(shows(lit, 200, 301));
  EXPECT_TRUE(shows(lit, 239, 319));
  EXPECT_TRUE(shows(unlit, 240, 310));   // right of the rectangle
  EXPECT_TRUE(shows(unlit, 220, 320));   // below it
  EXPECT_EQ(playfield(210, 310)[3], 7);  // fourth bytes untouched
  // Of the 20 rows the top one is skipped, which leaves 40 * 19 = 760 pixels and nothing outside
  // the rectangle.
  EXPECT_EQ(changed_pixels(), 40 * 19);
  lamp_draw(lamp_lights[5], 0);
  EXPECT_EQ(changed_pixels(), 0);
}

TEST_F(LampTest, FrameUpdateRedrawsOnlyChangedLampsAndDefersTargetsWhileLightsChange) {
  sim_light_records[0] = element(10, 10, 30, 30);
  sim_light_records[1] = element(50, 10, 70, 30);
  sim_light_records[2] = element(90, 10, 110, 30);
  // Covers the same area as the layout block below: centre 100, 200 with half sizes 3 and 12 spans
  // 97 to 103 and 188 to 212. Target 0 and block 0 belong together by index.
  sim_target_records[0] = element(97, 188, 103, 212);
  table_layout_blocks[0] = {100, 200, 0, 6, 24, 0, TABLE_BLOCK_DROP_TARGET};
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);

  rules_lights[1] = 1;
  lamp_update_frame();
  EXPECT_TRUE(shows(lit, 60, 20));
  EXPECT_TRUE(shows(unlit, 20, 20));
  EXPECT_TRUE(shows(unlit, 100, 20));
  // Light 1 alone has changed, 20 columns by 19 rows.
  EXPECT_EQ(changed_pixels(), 20 * 19);

  // Two lights change with a target: the target keeps its picture and map cells this frame.
  rules_lights[0] = 1;
  rules_lights[2] = 1;
  rules_cibles[0] = 1;
  lamp_update_frame();
  EXPECT_TRUE(shows(lit, 20, 20));
  EXPECT_TRUE(shows(lit, 100, 20));
  EXPECT_TRUE(shows(unlit, 100, 200));
  EXPECT_EQ(cell(100, 200), 0);
  EXPECT_EQ(lamp_target_changed, 0);

  // A calm frame: the standing target shows lit and stops the ball.
  lamp_update_frame();
  // The rules values are the same as in the last call, so the deferred change must still have been
  // pending.
  EXPECT_TRUE(shows(lit, 100, 200));
  EXPECT_EQ(cell(100, 200), SIM_CODE_WALL);
  EXPECT_EQ(lamp_target_changed, 1);

  // Dropped: unlit again and the cells free.
  rules_cibles[0] = 0;
  lamp_update_frame();
  EXPECT_TRUE(shows(unlit, 100, 200));
  EXPECT_EQ(cell(100, 200), SIM_CODE_FREE);
}

TEST_F(LampTest, TargetObjectsFollowTheirTargetsEveryCalmFrame) {
  sim_target_records[3] = element(300, 300, 320, 320);
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);
  // Linked by hand, since cutting a record leaves the index at -1. The state then lands in slot 2,
  // the object's index, and not in slot 3, the target's number.
  lamp_targets[3]->object_index = 2;
  // The value 5 is expected unchanged in the object state, not reduced to 0 or 1.
  rules_cibles[3] = 5;
  lamp_update_frame();
  EXPECT_EQ(lamp_target_object_states[2], 5);
  EXPECT_EQ(lamp_target_changed, 1);
}

TEST_F(LampTest, DropTargetsInTheCollisionMap) {
  table_layout_blocks[0] = {100, 200, 0, 6, 24, 0, TABLE_BLOCK_DROP_TARGET};
  table_layout_blocks[1] = {300, 200, 0, 6, 24, 0, TABLE_BLOCK_ARCH};
  lamp_draw_target_in_map(0, 1);
  EXPECT_EQ(cell(100, 200), SIM_CODE_WALL);
  // Two cells left of the centre and ten above it, inside the half sizes 3 and 12. The next two
  // points lie 10 to the right and 20 below, both outside.
  EXPECT_EQ(cell(98, 190), SIM_CODE_WALL);
  EXPECT_EQ(cell(110, 200), SIM_CODE_FREE);
  EXPECT_EQ(cell(100, 220), SIM_CODE_FREE);
  lamp_draw_target_in_map(0, 0);
  EXPECT_EQ(cell(100, 200), SIM_CODE_FREE);
  // Not a drop target, or beyond the 20 blocks: nothing drawn.
  lamp_draw_target_in_map(1, 1);
  lamp_draw_target_in_map(20, 1);
  lamp_draw_target_in_map(63, 1);
  // Scans the whole map, so it also shows that dropping block 0 cleared each cell that raising it
  // had set.
  for (uint8_t c : map) ASSERT_EQ(c, 0);
}

TEST_F(LampTest, TargetsBeyondTheBlocksNeverTouchTheMap) {
  for (int j = 20; j < LAMP_TARGET_COUNT; ++j) sim_target_records[j] = element(200, 500, 220, 530);
  // Block 0 lies inside the rectangle shared by these targets, so a target number wrongly led back
  // to it would leave wall cells in the map.
  table_layout_blocks[0] = {210, 515, 0, 6, 24, 0, TABLE_BLOCK_DROP_TARGET};
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);
  for (int j = 20; j < LAMP_TARGET_COUNT; ++j) rules_cibles[j] = 1;
  lamp_update_frame();
  for (uint8_t c : map) ASSERT_EQ(c, 0);
}

TEST_F(LampTest, GlowMapLightsTheScaledLampOnlyWhileGlowIsKept) {
  sim_light_records[0] = element(288, 525, 318, 555);  // glow column 128, row 128
  lamp_build_all(lamp_unlit_layer, lamp_lit_layer, LAMP_LAYER_WIDTH);
  const std::vector<uint8_t> black(LAMP_GLOW_BYTES, 0);

  // Glow off, or render textures off: the glow map is never touched.
  for (int setting : {0, 1}) {
    glow_enabled = setting;
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context,
                    setting ? LIB3D_RENDER_TEXTURES_OFF : LIB3D_RENDER_TEXTURES_ONE);
    lamp_draw(lamp_lights[0], 1);
    EXPECT_EQ(glow, black);
  }
  // The lamp goes back to unlit while render textures are still off, so the draw below starts from
  // an unlit lamp and a black glow map.
  lamp_draw(lamp_lights[0], 0);

  glow_enabled = 1;
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context, LIB3D_RENDER_TEXTURES_ONE);
  // Top at the far end and bottom at 0 make an empty range, which the next draw widens to the rows
  // it covers.
  lamp_glow_dirty_top = LAMP_GLOW_SIZE;
  lamp_glow_dirty_bottom = 0;
  lamp_draw(lamp_lights[0], 1);
  const size_t inside = size_t(130) * LAMP_GLOW_ROW_BYTES + 130 * 3;
  EXPECT_EQ(std::memcmp(&glow[inside], &lights[inside], 3), 0);
  const size_t top_row = size_t(128) * LAMP_GLOW_ROW_BYTES + 130 * 3;  // never redrawn
  EXPECT_EQ(glow[top_row], 0);
  // The lamp's right edge scales to 318 * 128 / 288, about 141, so column 150 is outside it.
  const size_t outside = size_t(130) * LAMP_GLOW_ROW_BYTES + 150 * 3;
  EXPECT_EQ(glow[outside], 0);
  // The dirty range starts at the lamp's top row although that row is not drawn. Its end is 555 *
  // 128 / 525, about 135.
  EXPECT_EQ(lamp_glow_dirty_top, 128);
  EXPECT_EQ(lamp_glow_dirty_bottom, 135);
  lamp_draw(lamp_lights[0], 0);
  EXPECT_EQ(glow, black);
}

TEST_F(LampTest, ScanEdgeSplitsRisingAndFallingEdgesAndClipsRows) {
  // An empty range again, so that the first edge sets both ends.
  lamp_span_top = LAMP_SPAN_ROWS;
  lamp_span_bottom = 0;
  lamp_scan_edge(10, 0, 10, 4);  // falls: right table, rows 0 to 3
  lamp_scan_edge(2, 4, 2, 0);    // rises: left table
  EXPECT_EQ(lamp_span_top, 0);
  // The end row is not written to the tables, yet it counts in the range: rows 0 to 3 are filled
  // and the bottom is 4.
  EXPECT_EQ(lamp_span_bottom, 4);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(lamp_span_right[r], 10);
    EXPECT_EQ(lamp_span_left[r], 2);
  }
  // x advances before each row: a slope of 1 writes 1, 2, 3 from 0.
  lamp_scan_edge(0, 10, 3, 13);
  EXPECT_EQ(lamp_span_right[10], 1);
  EXPECT_EQ(lamp_span_right[12], 3);
  // Rows off the table are skipped with x still advancing; the range is clamped.
  lamp_span_right[0] = -99;
  lamp_scan_edge(0, -2, 4, 2);
  // The edge starts two rows above the table: x is 1 at row -2, 2 at row -1 and 3 at row 0. The
  // -99 put there beforehand rules out a leftover value.
  EXPECT_EQ(lamp_span_right[0], 3);
  EXPECT_EQ(lamp_span_top, 0);
  lamp_scan_edge(0, 1040, 0, 1060);
  // The edge runs on to 1060, past the last row, so the bottom stops at the highest valid index.
  EXPECT_EQ(lamp_span_bottom, LAMP_SPAN_ROWS - 1);
}
