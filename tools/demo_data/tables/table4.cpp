// Table 4, "Clockwork": the scripted table, with a third flipper on the right, a centre ramp,
// a raised gear deck, a flat plate and a gate across the left outlane.
#include <string>

#include "table/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

const std::vector<ModelVec> CENTRE_RAMP = {{240, 700}, {230, 600}, {220, 480},
                                           {236, 360}, {280, 290}, {340, 260}};

// The rules: the drop targets stand at every reset and score when hit, the centre ramp and the
// bumpers score, lamp 0 blinks. Upper-case names only, one statement a line, explicit
// comparisons: the rules language classifies lines by the words they contain.
std::string demo_clockwork_rules(const TableModel& model) {
  int targets = static_cast<int>(model.targets.size());
  std::string rules = "PROG\n{\nint HIT;\nvoid OPEN()\n{\n";
  for (int j = 0; j < targets; j++) rules += "CIBLES[" + std::to_string(j) + "]=1;\n";
  rules += "NBREDEBILLESENJEU=1;\n}\nvoid LOOP()\n{\n";
  for (int j = 0; j < targets; j++) {
    rules += "HIT=TESTE_CIBLES(" + std::to_string(j) + ",BALLE.x,BALLE.y);\n";
    rules += "if(HIT==1)\n{\nINCSCORE+=10000;\nMSG(0,10000,\"TARGET\");\n}\n";
  }
  rules += "if(RAMPE==2)\n{\nINCSCORE+=25000;\n}\n";
  rules += "if(COLLISIONBUMPER==1)\n{\nINCSCORE+=1000;\n}\n";
  rules += "LIGHTS[0]=CLIGNO;\n}\n}\n";
  return rules;
}

}  // namespace

TableModel demo_table4() {
  TableModel model = demo_cabinet("clockwork", "Clockwork", 4);
  model.catalogue.flipper3_side = "DROITE";
  model.catalogue.table_colour[0] = 0.60f;
  model.catalogue.table_colour[1] = 0.52f;
  model.catalogue.table_colour[2] = 0.30f;
  model.flippers[2] = {430, 560, 510, 620, 500, 580, 0};

  model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, CENTRE_RAMP, 20, TABLE_POINT_SMOOTH,
                                    TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING));
  model.paths.push_back(model_path(CENTRE_RAMP, 0.0f, 1));
  model.shapes.push_back(
      model_polygon(TABLE_SHAPE_RAISED, model_arc(420, 240, 36, 0, 315, 7), TABLE_POINT_SMOOTH));

  demo_add_bumper(&model, 120, 330, 22, 40);
  demo_add_bumper(&model, 200, 300, 22, 40);
  demo_add_bumper(&model, 160, 400, 22, 40);
  demo_add_bumper(&model, 330, 420, 22, 40);
  demo_add_drop_targets(&model, 440, 400, 30, 3);
  model.blocks.push_back({120, 560, 0.2f, 50.0f, 30.0f, TABLE_BLOCK_PLATE});
  model.segments.push_back({8, 720, 52, 720, 1});  // a gate across the left outlane
  model.rules = demo_clockwork_rules(model);
  return model;
}
