// Table 3, "Deep Mine": a version-1 layout (18 shapes, 8 pegs) with a long left ramp, a shaft
// plate and the ramp layer off; laid out for the built-in rules of table 3: a bank of three drop
// targets, standing targets, the mine cart (the pushed body) on its track to target 4, the lock,
// passage sensors up the right orbit, up the middle and in every inlane and outlane.
#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

const std::vector<ModelVec> SHAFT_RAMP = {{100, 660}, {76, 540},  {70, 420},
                                          {96, 300},  {160, 230}, {240, 210}};

}  // namespace

TableModel demo_table3() {
  TableModel model = demo_cabinet("mine", "DEEP MINE", 3);
  model.layout_version = 1;
  model.catalogue.ramp_layer = 0;
  model.catalogue.table_colour[0] = 0.45f;
  model.catalogue.table_colour[1] = 0.38f;
  model.catalogue.table_colour[2] = 0.28f;
  model.catalogue.height_scale = 1.2f;

  model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, SHAFT_RAMP, 22, TABLE_POINT_SMOOTH,
                                    TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING));
  demo_set_path(&model, 1, model_path(SHAFT_RAMP, 0.0f, 1));

  demo_add_bumper(&model, 300, 300, 22, 40);
  demo_add_bumper(&model, 400, 300, 22, 40);
  demo_add_bumper(&model, 350, 390, 22, 40);
  demo_add_bumper(&model, 250, 400, 22, 40);
  // The bank leans in toward the flippers, so that its top target has no flat top for a ball.
  demo_add_drop_targets(&model, 415, 564, 30, 3, 30);
  model.blocks.push_back({264, 620, 0.3f, 70.0f, 40.0f, TABLE_BLOCK_PLATE});
  demo_add_standup(&model, 200, 470);  // target 3
  // Target 4 at the head of the cart's track (8), beside the shaft ramp.
  demo_add_body_track(&model, 8, 130, 404, 494);
  demo_add_standup(&model, 330, 480);  // target 5

  // The sensors: up the right orbit (2), up the middle (3), the outlanes and inlanes down
  // (4 left outlane, 5 left inlane, 6 right inlane, 7 right outlane).
  demo_add_lane_sensor(&model, 2, 498, 640, 480);
  demo_add_lane_sensor(&model, 3, 264, 740, 660);
  demo_add_lane_sensor(&model, 4, 30, 900, 760);
  demo_add_lane_sensor(&model, 5, 84, 860, 770);
  demo_add_lane_sensor(&model, 6, 444, 860, 770);
  demo_add_lane_sensor(&model, 7, 498, 900, 760);

  demo_set_lock(&model, 1, 190, 330, 8, 8);
  demo_fill_lights(&model, 1, 37, 676);
  return model;
}
