// Table 3, "Deep Mine": a version-1 layout (18 shapes, 8 pegs) with a long left ramp, a shaft
// plate and the ramp layer off.
#include "table/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

const std::vector<ModelVec> SHAFT_RAMP = {{100, 660}, {76, 540},  {70, 420},
                                          {96, 300},  {160, 230}, {240, 210}};

}  // namespace

TableModel demo_table3() {
  TableModel model = demo_cabinet("mine", "Deep Mine", 3);
  model.layout_version = 1;
  model.catalogue.ramp_layer = 0;
  model.catalogue.table_colour[0] = 0.45f;
  model.catalogue.table_colour[1] = 0.38f;
  model.catalogue.table_colour[2] = 0.28f;
  model.catalogue.height_scale = 1.2f;

  model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, SHAFT_RAMP, 22, TABLE_POINT_SMOOTH,
                                    TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING));
  model.paths.push_back(model_path(SHAFT_RAMP, 0.0f, 1));

  demo_add_bumper(&model, 300, 300, 22, 40);
  demo_add_bumper(&model, 400, 300, 22, 40);
  demo_add_bumper(&model, 350, 390, 22, 40);
  demo_add_bumper(&model, 250, 400, 22, 40);
  demo_add_drop_targets(&model, 430, 560, 30, 3);
  model.blocks.push_back({264, 620, 0.3f, 70.0f, 40.0f, TABLE_BLOCK_PLATE});
  model.pegs.push_back({170, 700, 5});
  model.pegs.push_back({360, 700, 5});
  return model;
}
