// A small playable table for the physics soak test and benchmark: a closed box with two
// flippers, bumpers, slanted inlane walls, a one-way gate, a raised plateau, a high area under a
// ramp, a kicker floor that keeps the ball in play, a launch lane and two guide paths.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/sim_fixture_writers.h"

struct FixtureTable {
  std::vector<uint8_t> codes;    // collision map, 576 x 1050
  std::vector<uint8_t> heights;  // height mask, 576 x 1050
  ConfigDescription config;      // flipper pivots and guide paths
  int32_t path_flags[16] = {};   // catalogue word per guide path
  // Flipper geometry of the catalogue entry.
  float flipper_length = 9.0f, flipper_width = 3.5f, flipper_power = 1.0f;
  float flipper_rest = 30.0f, flipper_swing = 30.0f;
  float ball_x = 290.0f, ball_y = 200.0f;  // where a test drops the ball
};

constexpr int FIXTURE_MAP_WIDTH = 576;
constexpr int FIXTURE_MAP_HEIGHT = 1050;

FixtureTable fixture_soak_table();

// Painting helpers for tests that build their own maps (cells outside the map are skipped).
void fixture_fill_rect(std::vector<uint8_t>& cells, int x0, int y0, int x1, int y1, uint8_t value);
void fixture_fill_disc(std::vector<uint8_t>& cells, int cx, int cy, int radius, uint8_t value);
