// The soak table described in code: its collision codes and heights drawn with rectangles, discs
// and thick lines (a dot outside the map is dropped), its two flippers and its guide paths.
#include "tools/writers/sim_fixture_table.h"

#include <cmath>

static void fixture_set(std::vector<uint8_t>& cells, int x, int y, uint8_t value) {
  if (x < 0 || x >= FIXTURE_MAP_WIDTH || y < 0 || y >= FIXTURE_MAP_HEIGHT) return;
  cells[size_t(y) * FIXTURE_MAP_WIDTH + x] = value;
}

void fixture_fill_rect(std::vector<uint8_t>& cells, int x0, int y0, int x1, int y1, uint8_t value) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) fixture_set(cells, x, y, value);
}

void fixture_fill_disc(std::vector<uint8_t>& cells, int cx, int cy, int radius, uint8_t value) {
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
        fixture_set(cells, x, y, value);
}

FixtureTable fixture_soak_table() {
  FixtureTable t;
  t.codes.assign(size_t(FIXTURE_MAP_WIDTH) * FIXTURE_MAP_HEIGHT, 0);
  t.heights.assign(t.codes.size(), 0);
  const uint8_t wall = 1, bumper = 4, one_way_right = 10;
  fixture_fill_rect(t.codes, 0, 0, FIXTURE_MAP_WIDTH, 8, wall);
  fixture_fill_rect(t.codes, 0, 0, 8, FIXTURE_MAP_HEIGHT, wall);
  fixture_fill_rect(t.codes, FIXTURE_MAP_WIDTH - 8, 0, FIXTURE_MAP_WIDTH, FIXTURE_MAP_HEIGHT, wall);
  fixture_fill_rect(t.codes, 0, 1030, FIXTURE_MAP_WIDTH, FIXTURE_MAP_HEIGHT, bumper);
  fixture_fill_disc(t.codes, 200, 350, 20, bumper);
  fixture_fill_disc(t.codes, 380, 350, 20, bumper);
  fixture_fill_disc(t.codes, 290, 480, 20, bumper);
  fixture_fill_rect(t.codes, 450, 200, 454, 400, one_way_right);
  // Inlane slopes lead to the flippers; beneath them the table is solid down to the floor.
  for (int x = 0; x <= 150; ++x)
    fixture_fill_rect(t.codes, x, 820 + x * 110 / 150, x + 1, 1030, wall);
  for (int x = 426; x < FIXTURE_MAP_WIDTH; ++x)
    fixture_fill_rect(t.codes, x, 930 - (x - 426) * 110 / 150, x + 1, 1030, wall);
  fixture_fill_rect(t.heights, 20, 100, 120, 250, 60);    // a low plateau the ball climbs
  fixture_fill_rect(t.heights, 300, 600, 400, 700, 150);  // high enough to roll under

  t.config.flippers[0].x = 160, t.config.flippers[0].y = 940;
  t.config.flippers[1].x = 416, t.config.flippers[1].y = 940;
  t.config.paths[0] = fixture_polyline({545, 800, 545, 500, 545, 100});
  t.config.paths[1] = fixture_polyline({290, 640, 290, 400, 250, 150});
  t.config.paths[2] = fixture_polyline({100, 600, 100, 300});
  t.path_flags[0] = 1;
  t.path_flags[1] = 1;
  return t;
}
