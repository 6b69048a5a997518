// Table 2, "Comet Chase": a bordered ramp with chrome rails on the right, translucent ramps, a
// raised deck with a walled edge, banded and railed guides, an arch over the centre lane; laid
// out for the built-in rules of table 2: three top lanes start the bumper frenzy, a kickback in
// the left outlane, the lock beside the bumpers, the comet (the pushed body) running up its
// track to its target, drop targets and standing targets, passage sensors up the left orbit, up
// the right of the centre and in every inlane and outlane.
#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

const std::vector<ModelVec> COMET_RAMP = {{440, 650}, {466, 520}, {468, 400},
                                          {446, 300}, {392, 230}, {330, 200}};

}  // namespace

TableModel demo_table2() {
  TableModel model = demo_cabinet("comet", "COMET CHASE", 2);
  model.catalogue.table_colour[0] = 0.50f;
  model.catalogue.table_colour[1] = 0.30f;
  model.catalogue.table_colour[2] = 0.55f;
  model.catalogue.translucent_ramps = 1;
  model.catalogue.ramp_tint[0] = 0.6f;
  model.catalogue.ramp_tint[1] = 0.8f;
  model.catalogue.ramp_tint[2] = 1.0f;

  ModelShape bordered = model_band(TABLE_SHAPE_BORDERED_RAMP, COMET_RAMP, 20, TABLE_POINT_SMOOTH,
                                   TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING);
  bordered.border_pegs[0] = {420, 660, 0};
  bordered.border_pegs[1] = {462, 640, 0};
  bordered.border_pegs[2] = {320, 214, 0};
  model.shapes.push_back(bordered);
  demo_set_path(&model, 1, model_path(COMET_RAMP, 0.0f, 1));

  // A raised deck in the upper left whose lower edge, near the marked corner, is walled.
  ModelShape deck =
      model_polygon(TABLE_SHAPE_RAISED, {{90, 230}, {190, 210}, {200, 310}, {100, 330}}, 0);
  deck.points[0].flags = TABLE_POINT_SOFTENING;
  model.shapes.push_back(deck);
  model.shapes.push_back(
      model_band(TABLE_SHAPE_WALL_STYLE0, {{230, 520}, {264, 500}, {298, 520}}, 5, 0, 0));
  model.shapes.push_back(model_band(TABLE_SHAPE_WALL_STYLE2, {{200, 640}, {264, 610}, {328, 640}},
                                    5, TABLE_POINT_SMOOTH, 0));

  demo_add_bumper(&model, 230, 430, 22, 40);
  demo_add_bumper(&model, 330, 430, 22, 40);
  demo_add_bumper(&model, 280, 360, 22, 40);
  demo_add_bumper(&model, 380, 330, 22, 40);
  // The bank leans in toward the flippers and the two targets facing them are turned, each end
  // to end, so that a ball coming down onto a target rolls off its top.
  demo_add_drop_targets(&model, 115, 564, 30, 3, -30);
  demo_add_drop_target(&model, 180, 700, 120);
  demo_add_drop_target(&model, 348, 700, 60);
  demo_add_standup(&model, 226, 296);
  demo_add_standup(&model, 290, 284);
  demo_add_standup(&model, 350, 296);
  model.blocks.push_back({300, 760, 0.0f, 50.0f, 10.0f, TABLE_BLOCK_ARCH});

  // The sensors: up the left orbit (2), up right of the centre (3), the outlanes and inlanes
  // down (4 left outlane, 5 left inlane, 6 right inlane, 7 right outlane), down out of the
  // bumpers (8).
  demo_add_lane_sensor(&model, 2, 30, 560, 360);
  demo_add_lane_sensor(&model, 3, 390, 600, 520);
  demo_add_lane_sensor(&model, 4, 30, 900, 760);
  demo_add_lane_sensor(&model, 5, 84, 860, 770);
  demo_add_lane_sensor(&model, 6, 444, 860, 770);
  demo_add_lane_sensor(&model, 7, 498, 900, 760);
  demo_add_lane_sensor(&model, 8, 280, 480, 420);
  // The comet's track under the deck: the body rests at its foot, target 8 waits at its head,
  // and a ball coming up into the lock below it sends the comet up.
  demo_add_body_track(&model, 9, 150, 366, 456);

  demo_set_lock(&model, 0, 30, 930, 0, -19);  // the kickback
  demo_set_lock(&model, 1, 170, 490, 8, 8);
  for (int lane = 0; lane < 3; ++lane)
    demo_set_light(&model, 1 + lane, 239 + 50 * lane, 150, 14, 24);
  demo_fill_lights(&model, 4, 46, 664);
  return model;
}
