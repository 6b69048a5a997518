// Building the collision map: every mask and geometry value in every cell position, PNG masks,
// refused masks, octagons and flippers, and shapes and edges past the map kept inside it.
#include <cstdlib>

#include "imaging/imaging.h"
#include "tests/sim/sim_fixture.h"

namespace {

ImageRecord grey_picture(std::vector<uint8_t>& pixels) {
  return ImageRecord{pixels.data(), SIM_MAP_WIDTH, SIM_MAP_HEIGHT, 0, 1};
}

// First and one-past-last filled column of a row, or (0, 0) when the row is empty.
std::pair<int, int> row_span(const std::vector<uint8_t>& map, int y, uint8_t code) {
  int first = -1, last = -1;
  for (int x = 0; x < SIM_MAP_WIDTH; ++x)
    if (map[size_t(y) * SIM_MAP_WIDTH + x] == code) {
      if (first < 0) first = x;
      last = x + 1;
    }
  return first < 0 ? std::pair{0, 0} : std::pair{first, last};
}

}  // namespace

TEST_F(SimTest, MaskValuesGiveCodesAndGeometryWallsWin) {
  const uint8_t values[] = {0, 1, 2, 3, 4, 5, 6, 255};
  const uint8_t codes[] = {0, 10, 1, 4, 11, 0, 0, 0};
  std::vector<uint8_t> pixels(SIM_MAP_CELLS, 0), geometry(SIM_MAP_CELLS, 0);
  for (int i = 0; i < 8; ++i) pixels[i] = values[i];
  pixels[100] = 3, geometry[100] = 255;  // bumper under a raised wall
  pixels[101] = 2, geometry[101] = 255;
  geometry[102] = 255;
  ASSERT_TRUE(sim_build_collision_map_from_image(grey_picture(pixels), geometry.data(), "test"));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(map[i], codes[i]) << int(values[i]);
  EXPECT_EQ(map[100], 1);
  EXPECT_EQ(map[101], 1);
  EXPECT_EQ(map[102], 1);
}

// Every mask value and every geometry value in every cell position of a word: the whole-map
// passes work on several cells at once and must treat each cell alone.
TEST_F(SimTest, EveryValueInEveryCellPositionGivesItsCode) {
  std::vector<uint8_t> pixels(SIM_MAP_CELLS), geometry(SIM_MAP_CELLS);
  for (int i = 0; i < SIM_MAP_CELLS; ++i) {
    pixels[i] = static_cast<uint8_t>(i + i / 256);
    geometry[i] = static_cast<uint8_t>(i * 13 + i / 256);
  }
  ASSERT_TRUE(sim_build_collision_map_from_image(grey_picture(pixels), geometry.data(), "test"));
  int mismatches = 0;
  for (int i = 0; i < SIM_MAP_CELLS; ++i) {
    const uint8_t expected =
        geometry[i] == 255 ? uint8_t{SIM_CODE_WALL} : sim_code_of_mask_value(pixels[i]);
    if (map[i] != expected && ++mismatches <= 5)
      ADD_FAILURE() << "cell " << i << ": value " << int(pixels[i]) << ", geometry "
                    << int(geometry[i]) << " gave " << int(map[i]);
  }
  EXPECT_EQ(mismatches, 0);
  ASSERT_TRUE(sim_build_collision_map_from_image(grey_picture(pixels), nullptr, "test"));
  for (int i = 0; i < SIM_MAP_CELLS; ++i)
    if (map[i] != sim_code_of_mask_value(pixels[i])) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST_F(SimTest, PngMaskBuildsTheSameMapAsThePicture) {
  std::vector<uint8_t> pixels(SIM_MAP_CELLS);
  for (int i = 0; i < SIM_MAP_CELLS; ++i) pixels[i] = static_cast<uint8_t>((i * 7 + i / 576) % 6);
  ASSERT_TRUE(sim_build_collision_map_from_image(grey_picture(pixels), nullptr, "memory"));
  const std::vector<uint8_t> from_memory = map;
  std::fill(map.begin(), map.end(), 0xEE);
  ASSERT_TRUE(fixture_write_file(file("mask.png"),
                                 fixture_grey_png(pixels.data(), SIM_MAP_WIDTH, SIM_MAP_HEIGHT)));
  ASSERT_TRUE(sim_build_collision_map(file("mask").c_str(), nullptr));
  EXPECT_EQ(map, from_memory);
}

TEST_F(SimTest, MissingWrongSizeOrColourMaskIsRefused) {
  std::vector<uint8_t> geometry(SIM_MAP_CELLS, 0);
  geometry[5] = 255;
  std::fill(map.begin(), map.end(), 7);
  EXPECT_FALSE(sim_build_collision_map(file("absent").c_str(), geometry.data()));
  EXPECT_EQ(map[4], 0);
  EXPECT_EQ(map[5], 1);
  std::vector<uint8_t> small(100 * 100, 2);
  ASSERT_TRUE(fixture_write_file(file("small.png"), fixture_grey_png(small.data(), 100, 100)));
  EXPECT_FALSE(sim_build_collision_map(file("small").c_str(), geometry.data()));
  std::vector<uint8_t> rgba(SIM_MAP_CELLS * 4, 2);
  ImageRecord colour = {rgba.data(), SIM_MAP_WIDTH, SIM_MAP_HEIGHT, 1, 0};
  EXPECT_FALSE(sim_build_collision_map_from_image(colour, nullptr, "colour"));
  EXPECT_EQ(map[0], 0);
  ImageRecord empty = {};
  EXPECT_FALSE(sim_build_collision_map_from_image(empty, nullptr, "empty"));
}

TEST_F(SimTest, OctagonOfRadiusTenFillsRowsNinetyToOneHundredNine) {
  sim_draw_octagon(100, 100, 10.0f, 1);
  EXPECT_EQ(row_span(map, 89, 1), (std::pair{0, 0}));
  EXPECT_EQ(row_span(map, 110, 1), (std::pair{0, 0}));
  for (int y = 90; y <= 109; ++y) {
    const auto [left, right] = row_span(map, y, 1);
    EXPECT_GT(right, left) << y;
    EXPECT_GE(left, 90);
    EXPECT_LE(right, 110);
  }
  sim_draw_octagon(100, 100, 10.0f, 0);
  for (uint8_t c : map) ASSERT_EQ(c, 0);
}

TEST_F(SimTest, LeftAndRightFlippersMirrorAboutThePivotColumn) {
  std::vector<uint8_t> right_map(SIM_MAP_CELLS, 0);
  sim_draw_left_flipper(200, 500, 0, 9.0f, 3.5f, 2);
  sim_collision_map = right_map.data();
  sim_draw_right_flipper(200, 500, 0, 9.0f, 3.5f, 3);
  int rows = 0;
  for (int y = 480; y < 520; ++y) {
    const auto [ll, lr] = row_span(map, y, 2);
    const auto [rl, rr] = row_span(right_map, y, 3);
    if (lr == 0 && rr == 0) continue;
    ++rows;
    EXPECT_NEAR(200 - ll, rr - 200, 2) << y;
    EXPECT_NEAR(lr - 200, 200 - rl, 2) << y;
  }
  EXPECT_GT(rows, 10);
  EXPECT_GT(row_span(map, 500, 2).second, 270);  // points along +x from the pivot
  // A positive angle turns the tip up the table.
  std::fill(map.begin(), map.end(), 0);
  sim_collision_map = map.data();
  sim_draw_left_flipper(200, 500, 30, 9.0f, 3.5f, 2);
  EXPECT_GT(row_span(map, 470, 2).second, 240);
  EXPECT_EQ(row_span(map, 530, 2).second, 0);
}

TEST_F(SimTest, ShapesPastTheColumnsAndRowsStayInsideTheMap) {
  // Canary bytes around a map of its own.
  std::vector<uint8_t> guarded(SIM_MAP_CELLS + 2 * 4096, 0xAB);
  sim_collision_map = guarded.data() + 4096;
  std::fill(sim_collision_map, sim_collision_map + SIM_MAP_CELLS, 0);
  sim_draw_octagon(-20, 5, 30.0f, 1);
  sim_draw_octagon(600, 1045, 30.0f, 1);
  sim_draw_octagon(1000000, -1000000, 50.0f, 1);
  sim_draw_left_flipper(570, 300, 45, 40.0f, 10.0f, 2);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(guarded[i], 0xAB) << i;
    ASSERT_EQ(guarded[4096 + SIM_MAP_CELLS + i], 0xAB) << i;
  }
  // The octagon at x -20 fills only the start of its rows, none of the row before.
  EXPECT_EQ(sim_collision_map[5 * SIM_MAP_WIDTH], 1);
  EXPECT_EQ(sim_collision_map[5 * SIM_MAP_WIDTH - 1], 0);
  EXPECT_EQ(sim_collision_map[1045 * SIM_MAP_WIDTH + 575], 1);
  sim_collision_map = map.data();
}

// Edges from the ends of the integer range, as a damaged flipper length or block gives them:
// only the rows on the map are walked, and the differences of the ends are taken in 64 bits.
TEST_F(SimTest, EdgesFromTheEndsOfTheIntegerRangeWriteTheirRowsOnTheMap) {
  struct Case {
    const char* name;
    int xa, ya, xb, yb;
    std::vector<std::pair<int, int>> rows;  // row, x written there or `unwritten`
  };
  const int low = INT32_MIN, high = INT32_MAX, unwritten = 123456;
  const std::vector<Case> cases = {
      {"from far above", 100, low + 5, 100, 20, {{0, 100}, {10, 100}, {19, 100}, {20, unwritten}}},
      {"across the whole range", 7, low, 7, high, {{0, 7}, {500, 7}, {1049, 7}}},
      {"up from far below", 300, high, 300, 1040, {{1039, unwritten}, {1040, 300}, {1049, 300}}},
      {"across all of x in two rows", low, 0, high, 2, {{0, -1}, {1, high}, {2, unwritten}}},
      {"back across all of x", high, 0, low, 2, {{0, -1}, {1, low}, {2, unwritten}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(sim_edge_left, sim_edge_left + SIM_MAP_HEIGHT, unwritten);
    std::fill(sim_edge_right, sim_edge_right + SIM_MAP_HEIGHT, unwritten);
    sim_reset_spans();
    sim_scan_edge(c.xa, c.ya, c.xb, c.yb);
    const int32_t* edge = c.ya < c.yb ? sim_edge_right : sim_edge_left;
    for (const auto& [row, x] : c.rows) EXPECT_EQ(edge[row], x) << "row " << row;
  }
}

TEST_F(SimTest, ProbeDirectionsAreTheSixtyFourAngles) {
  EXPECT_FLOAT_EQ(sim_probe_sin[0], 0.0f);
  EXPECT_FLOAT_EQ(sim_probe_cos[0], 1.0f);
  EXPECT_NEAR(sim_probe_sin[16], 1.0f, 1e-6);
  EXPECT_NEAR(sim_probe_cos[32], -1.0f, 1e-6);
}
