// Table 1, "Lighthouse Run": two orbit ramps, an island in the middle, four bumpers, a bank of
// three drop targets on the left and one of four on the right, three single drop targets before
// the island, a standing target low on the left and one up beside the bumpers, the lock beside the
// island, four top lanes, passage sensors in the inlanes, the outlanes and up the middle; laid out
// for the built-in rules of table 1.
#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

constexpr int RAMP_SIDE = TABLE_POINT_SMOOTH;
constexpr int RAMP_END = TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING;

const std::vector<ModelVec> LEFT_RAMP = {{96, 640},  {70, 520},  {64, 400}, {80, 300},
                                         {130, 220}, {200, 180}, {250, 170}};
const std::vector<ModelVec> RIGHT_RAMP = {{432, 640}, {458, 520}, {464, 400},
                                          {448, 300}, {398, 220}, {340, 190}};

}  // namespace

TableModel demo_table1() {
  TableModel model = demo_cabinet("lighthouse", "LIGHTHOUSE RUN", 1);
  model.catalogue.table_colour[0] = 0.30f;
  model.catalogue.table_colour[1] = 0.42f;
  model.catalogue.table_colour[2] = 0.62f;

  // Ramp 1 (left) doubles its score, ramp 2 (right) climbs the multiplier ladder.
  model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, LEFT_RAMP, 20, RAMP_SIDE, RAMP_END));
  demo_set_path(&model, 1, model_path(LEFT_RAMP, 0.0f, 1));
  model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, RIGHT_RAMP, 20, RAMP_SIDE, RAMP_END));
  demo_set_path(&model, 2, model_path(RIGHT_RAMP, 0.0f, 1));
  model.shapes.push_back(
      model_polygon(TABLE_SHAPE_RAISED, model_arc(264, 560, 40, 0, 330, 11), TABLE_POINT_SMOOTH));

  // The sensors: up the middle to the extra ball (3), behind the top lanes (4), the inlanes
  // (5 left, 7 right) down, the outlanes (6 left, 8 right) either way.
  demo_add_lane_sensor(&model, 3, 264, 700, 620);
  demo_add_lane_sensor(&model, 4, 264, 230, 170);
  demo_add_lane_sensor(&model, 5, 84, 860, 770);
  demo_add_lane_sensor(&model, 6, 30, 900, 760);
  demo_add_lane_sensor(&model, 7, 444, 860, 770);
  demo_add_lane_sensor(&model, 8, 498, 900, 760);

  demo_add_bumper(&model, 204, 320, 22, 40);
  demo_add_bumper(&model, 324, 320, 22, 40);
  demo_add_bumper(&model, 264, 250, 22, 40);
  demo_add_bumper(&model, 264, 400, 22, 40);

  // Targets 0-9 are drop targets (their objects 0-9), 10 and 11 stand.
  demo_add_drop_targets(&model, 120, 420, 30, 3);
  demo_add_drop_target_across(&model, 180, 470);
  demo_add_drop_target_across(&model, 226, 470);
  demo_add_drop_target_across(&model, 302, 470);
  demo_add_drop_targets(&model, 392, 400, 30, 4);
  demo_add_standup(&model, 150, 660);
  // Target 11 pays a quarter of a million the first time: it stands up beside the bumpers, inside
  // the left ramp's curve, a shot to aim at and away from the way a ball comes down to the
  // flippers, where every ball would pass by it.
  demo_add_standup(&model, 150, 290);
  model.blocks.push_back({264, 150, 0.0f, 60.0f, 10.0f, TABLE_BLOCK_ARCH});

  demo_set_lock(&model, 1, 170, 560, 6, 10);
  // The top lanes between the three pegs earn the shoot-again; lamp 9 shows the locked ball,
  // lamp 45 the shoot-again between the flippers.
  for (int lane = 0; lane < 4; ++lane)
    demo_set_light(&model, 3 + lane, 189 + 50 * lane, 150, 14, 24);
  demo_set_light(&model, 9, 170, 596, 18, 18);
  demo_set_light(&model, 45, 264, 900, 22, 22);
  demo_set_light(&model, 18, 264, 868, 16, 16);
  for (int k = 0; k < 3; ++k) demo_set_light(&model, 24 + k, 142, 420 + 30 * k, 10, 18);
  for (int k = 0; k < 4; ++k) demo_set_light(&model, 19 + k, 370, 400 + 30 * k, 10, 18);
  demo_set_light(&model, 42, 30, 720, 16, 16);
  demo_set_light(&model, 43, 498, 720, 16, 16);
  demo_fill_lights(&model, 7, 49, 616);
  return model;
}
