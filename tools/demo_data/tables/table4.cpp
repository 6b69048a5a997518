// Table 4, "Clockwork": the scripted table, with a third flipper on the right, a centre ramp,
// a raised gear deck, a flat plate and a gate across the left outlane. Its rules: a bank of drop
// targets lights the lock, the lock holds a ball behind its lamp, the three top lanes start the
// multiball once a ball is held, the ramp and the bumpers score, messages tell each step.
#include <string>

#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

const std::vector<ModelVec> CENTRE_RAMP = {{240, 700}, {230, 600}, {220, 480},
                                           {236, 360}, {280, 290}, {340, 260}};

constexpr int LOCK_LIGHT = 20;
constexpr int FIRST_LANE = 3;
constexpr int LANE_COUNT = 3;

// What each feature pays: a minute of flipping scores of the same order as on the three built-in
// tables, whose single targets pay tens of thousands and whose banks and ramps a few hundred
// thousand. The bumpers pay little, as a bumper can score with no flipper pressed.
constexpr int TARGET_SCORE = 50000;
constexpr int BANK_SCORE = 200000;
constexpr int LOCK_SCORE = 150000;
constexpr int LANE_SCORE = 50000;
constexpr int LANES_SCORE = 200000;
constexpr int MULTIBALL_SCORE = 500000;
constexpr int RAMP_SCORE = 200000;
constexpr int BUMPER_SCORE = 5000;

std::string demo_if(const std::string& condition, const std::string& body) {
  return "if(" + condition + ")\n{\n" + body + "}\n";
}

// The score added, and the message that shows it.
std::string demo_award(int value, const char* message) {
  const std::string v = std::to_string(value);
  return "INCSCORE+=" + v + ";\nMSG(0," + v + ",\"" + message + "\");\n";
}

// The rules in the game's rules language. Upper-case names only, one statement a line,
// explicit comparisons, a function's brace on its own line: the language classifies lines by
// the words they contain.
std::string demo_clockwork_rules(const TableModel& model) {
  const int targets = model.catalogue.target_object_count;
  const std::string lock = std::to_string(LOCK_LIGHT);
  std::string rules = "PROG\n{\nint HIT;\nint DOWN;\nint LANES;\nint READY;\nvoid OPEN()\n{\n";
  for (int j = 0; j < targets; j++) rules += "CIBLES[" + std::to_string(j) + "]=1;\n";
  rules += "NBREDEBILLESENJEU=1;\nDOWN=0;\nLANES=0;\nREADY=0;\n}\nvoid LOOP()\n{\n";
  // Drop targets: each scores; the whole bank down lights the lock and stands up again.
  for (int j = 0; j < targets; j++) {
    rules += "HIT=TESTE_CIBLES(" + std::to_string(j) + ",BALLE.x,BALLE.y);\n";
    rules += demo_if("HIT==1", "DOWN=DOWN+1;\n" + demo_award(TARGET_SCORE, "TARGET"));
  }
  std::string stand_up;
  for (int j = 0; j < targets; j++) stand_up += "CIBLES[" + std::to_string(j) + "]=1;\n";
  rules += demo_if("DOWN==" + std::to_string(targets),
                   "DOWN=0;\nREADY=1;\n" + demo_award(BANK_SCORE, "LOCK IS LIT") + stand_up);
  // The lit lock holds the ball behind its lamp and serves a new one. SET_LOCK_LIGHT takes the
  // light only when it is free, neither waiting after it let a ball go nor holding one, and then
  // lights its lamp: the lamp, put out just before, tells whether the ball was captured. A ball
  // the light refused rolls on, and the lock stays lit for the next.
  rules += demo_if("READY==1", "HIT=TESTE_LOCK_LIGHT(" + lock + ",BALLE.x,BALLE.y);\n");
  rules += demo_if("READY==0", "HIT=0;\n");
  rules += demo_if("HIT==1", "LIGHTS[" + lock + "]=0;\nSET_LOCK_LIGHT(" + lock + ");\nHIT=LIGHTS[" +
                                 lock + "];\n");
  rules += demo_if("HIT==1", "READY=0;\nNBREDEBILLESCAPTUREES=NBREDEBILLESCAPTUREES+1;\n" +
                                 demo_award(LOCK_SCORE, "BALL LOCKED") + "LANCER_BALLE=1;\n");
  rules += demo_if("READY==1", "LIGHTS[" + lock + "]=CLIGNO;\n");
  // The top lanes: all three lit start the multiball while a ball is held, else pay a bonus.
  for (int k = 0; k < LANE_COUNT; k++) {
    rules += "HIT=TESTE_LIGHTS(" + std::to_string(FIRST_LANE + k) + ",BALLE.x,BALLE.y);\n";
    rules += demo_if("HIT==1", "INCSCORE+=" + std::to_string(LANE_SCORE) + ";\nLANES=LANES+1;\n");
  }
  std::string lanes_out;
  for (int k = 0; k < LANE_COUNT; k++)
    lanes_out += "LIGHTS[" + std::to_string(FIRST_LANE + k) + "]=0;\n";
  rules += demo_if("LANES==" + std::to_string(LANE_COUNT) + "&&NBREDEBILLESCAPTUREES>0",
                   "LANCER_MULTIBILLES=1;\n" + demo_award(MULTIBALL_SCORE, "MULTIBALL"));
  rules += demo_if("LANES==" + std::to_string(LANE_COUNT),
                   "LANES=0;\nINCSCORE+=" + std::to_string(LANES_SCORE) + ";\n" + lanes_out);
  rules += demo_if("RAMPE==2", demo_award(RAMP_SCORE, "RAMP"));
  rules += demo_if("COLLISIONBUMPER==1", "INCSCORE+=" + std::to_string(BUMPER_SCORE) + ";\n");
  rules += "LIGHTS[0]=CLIGNO;\nLIGHTS[1]=CLIGNO2;\n}\n}\n";
  return rules;
}

}  // namespace

TableModel demo_table4() {
  TableModel model = demo_cabinet("clockwork", "CLOCKWORK", 4);
  model.catalogue.flipper3_side = "DROITE";
  model.catalogue.table_colour[0] = 0.60f;
  model.catalogue.table_colour[1] = 0.52f;
  model.catalogue.table_colour[2] = 0.30f;
  model.flippers[2] = {430, 320, 510, 380, 500, 340, 0};
  // The third flipper's mount closes the gap between its pivot and the side wall; its top slopes
  // down to the flipper and reaches over the flipper's flat shoulder at the pivot, so that a ball
  // coming down the side rolls onto the flipper rather than stopping on the shoulder.
  model.shapes.push_back(
      model_polygon(TABLE_SHAPE_WALL_STYLE1, {{490, 334}, {572, 292}, {572, 364}, {506, 364}}, 0));

  model.shapes.push_back(model_band(TABLE_SHAPE_RAMP, CENTRE_RAMP, 20, TABLE_POINT_SMOOTH,
                                    TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING));
  demo_set_path(&model, 1, model_path(CENTRE_RAMP, 0.0f, 1));
  model.shapes.push_back(
      model_polygon(TABLE_SHAPE_RAISED, model_arc(420, 240, 36, 0, 315, 7), TABLE_POINT_SMOOTH));

  demo_add_bumper(&model, 120, 330, 22, 40);
  demo_add_bumper(&model, 200, 300, 22, 40);
  demo_add_bumper(&model, 160, 400, 22, 40);
  demo_add_bumper(&model, 330, 420, 22, 40);
  demo_add_drop_targets(&model, 440, 400, 30, 3, 0);
  model.blocks.push_back({120, 560, 0.2f, 50.0f, 30.0f, TABLE_BLOCK_PLATE});
  model.segments.push_back({6, 790, 54, 790, 1});  // a gate across the left outlane

  demo_set_light(&model, 0, 264, 900, 22, 22);
  demo_set_light(&model, 1, 264, 868, 16, 16);
  for (int k = 0; k < LANE_COUNT; ++k)
    demo_set_light(&model, FIRST_LANE + k, 239 + 50 * k, 150, 14, 24);
  demo_set_light(&model, LOCK_LIGHT, 300, 560, 22, 22);
  demo_fill_lights(&model, 6, 19, 650);
  model.rules = demo_clockwork_rules(model);
  return model;
}
