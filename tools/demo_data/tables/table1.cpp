// Table 1, "Lighthouse Run": two orbit ramps, an island in the middle, four bumpers and a bank
// of three drop targets; laid out for the built-in rules of table 1.
#include "table/table.h"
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
  TableModel model = demo_cabinet("lighthouse", "Lighthouse Run", 1);
  model.catalogue.table_colour[0] = 0.30f;
  model.catalogue.table_colour[1] = 0.42f;
  model.catalogue.table_colour[2] = 0.62f;

  for (const auto& centre : {LEFT_RAMP, RIGHT_RAMP}) {
    model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, centre, 20, RAMP_SIDE, RAMP_END));
    model.paths.push_back(model_path(centre, 0.0f, 1));
  }
  model.shapes.push_back(
      model_polygon(TABLE_SHAPE_RAISED, model_arc(264, 560, 40, 0, 330, 11), TABLE_POINT_SMOOTH));

  demo_add_bumper(&model, 204, 320, 22, 40);
  demo_add_bumper(&model, 324, 320, 22, 40);
  demo_add_bumper(&model, 264, 250, 22, 40);
  demo_add_bumper(&model, 264, 400, 22, 40);
  demo_add_drop_targets(&model, 120, 420, 30, 3);
  model.blocks.push_back({264, 150, 0.0f, 60.0f, 10.0f, TABLE_BLOCK_ARCH});
  return model;
}
