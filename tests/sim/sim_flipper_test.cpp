// The flippers' update: positions moved by their speeds and held to 0 to 2, and the flippers drawn
// into the collision map every third update, only while a ball is near them.
#include <vector>

#include "tests/sim/physics_fixture.h"

namespace {

class FlipperTest : public PhysicsTest {};

TEST_F(FlipperTest, FlipperPositionsMoveByTheirSpeedAndStopAtTheEnds) {
  struct Case {
    float position, speed, step, position_after, speed_after;
  };
  const Case cases[] = {{1.0f, 0.0f, 1, 1.0f, 0.0f},
                        {1.9f, 1.6f, 1, 2.0f, 0.0f},
                        {0.1f, -1.0f, 1, 0.0f, 0.0f},
                        {1.0f, 0.4f, 2, 1.2f, 0.4f},
                        {2.0f, 0.4f, 1, 2.0f, 0.0f}};
  for (const Case& c : cases) {
    sim_flipper_left_position = sim_flipper_right_position = c.position;
    sim_flipper_left_speed = sim_flipper_right_speed = c.speed;
    sim_flipper_step = c.step;
    const int counter = sim_substep_counter;
    sim_update_flippers_multiball(0);
    EXPECT_FLOAT_EQ(sim_flipper_left_position, c.position_after) << c.position << " " << c.speed;
    EXPECT_FLOAT_EQ(sim_flipper_right_position, c.position_after);
    EXPECT_FLOAT_EQ(sim_flipper_left_speed, c.speed_after);
    EXPECT_FLOAT_EQ(sim_flipper_right_speed, c.speed_after);
    EXPECT_EQ(sim_substep_counter, counter + 1);
  }
}

int count_code(const std::vector<uint8_t>& map, uint8_t code, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += map[size_t(y) * SIM_MAP_WIDTH + x] == code;
  return n;
}

TEST_F(FlipperTest, FlippersAreRedrawnEveryThirdUpdateAndOnlyNearABall) {
  sim_flipper_records[0].x = 200, sim_flipper_records[0].y = 950;
  sim_flipper_records[2].x = 300, sim_flipper_records[2].y = 400;
  sim_flipper3_side = SIM_SIDE_RIGHT;
  const BallRecord low = ball_at(300, 900, 0, 0), far = ball_at(300, 100, 0, 0);
  const BallRecord by_flipper3 = ball_at(300 - 140, 400 + 140, 0, 0);

  sim_update_flippers_main(&far);
  EXPECT_EQ(count_code(map, SIM_CODE_LEFT_FLIPPER, 0, 0, SIM_MAP_WIDTH, SIM_MAP_HEIGHT), 0);
  sim_substep_counter = 0;
  sim_update_flippers_main(&low);
  // Rest angle -30: the tip points down the table.
  EXPECT_GT(count_code(map, SIM_CODE_LEFT_FLIPPER, 240, 960, 280, 1000), 0);
  EXPECT_GT(count_code(map, SIM_CODE_FLIPPER3, 220, 380, 300, 440), 0);  // right outline
  EXPECT_EQ(sim_flipper_left_drawn, 0.0f);

  sim_flipper_left_position = 2.0f;  // +30: the tip points up the table
  sim_update_flippers_main(&low);    // counters 1 and 2 draw nothing
  sim_update_flippers_main(&low);
  EXPECT_EQ(count_code(map, SIM_CODE_LEFT_FLIPPER, 240, 900, 280, 940), 0);
  sim_update_flippers_main(&by_flipper3);  // counter 3, near extra flipper 3
  EXPECT_EQ(count_code(map, SIM_CODE_LEFT_FLIPPER, 240, 960, 280, 1000), 0);
  EXPECT_GT(count_code(map, SIM_CODE_LEFT_FLIPPER, 240, 900, 280, 940), 0);
  EXPECT_EQ(sim_flipper_left_drawn, 2.0f);
}

}  // namespace
