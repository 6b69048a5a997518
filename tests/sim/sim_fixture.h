// A fresh simulation for each test: every global at its start value, its own collision map and
// height map.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/internal/sim_config.h"
#include "sim/internal/sim_map.h"
#include "sim/sim.h"
#include "sim/sim_imports.h"
#include "tests/support/temp_folder.h"
#include "tools/writers/sim_fixture_writers.h"

class SimTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> map = std::vector<uint8_t>(SIM_MAP_CELLS, 0);
  std::vector<uint8_t> heights = std::vector<uint8_t>(SIM_MAP_CELLS, 0);
  TempFolder temp{"sim"};
  const std::filesystem::path folder = temp.path();

  void SetUp() override { restart_simulation(); }
  void TearDown() override { sim_reset_state(); }
  // Every global of the simulation at its start value again, on this fixture's maps.
  void restart_simulation() {
    sim_reset_state();
    sim_collision_map = map.data();
    sim_height_map = heights.data();
    sim_init_direction_tables();
  }
  std::string file(const char* name) const { return (folder / name).string(); }
  uint8_t cell(int x, int y) const { return map[size_t(y) * SIM_MAP_WIDTH + x]; }
};
