// Table 1, "Lighthouse Run": two orbit ramps, an island in the middle, four bumpers, a bank of
// three drop targets on the left and one of four on the right, three single drop targets before
// the island, a standing target low on the left and one up beside the bumpers, the lock beside the
// island, four top lanes, passage sensors in the inlanes, the outlanes, up the right orbit and
// behind the top lanes; laid out for the built-in rules of table 1.
#include <cmath>

#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

constexpr int RAMP_SIDE = TABLE_POINT_SMOOTH;
constexpr int RAMP_END = TABLE_POINT_SMOOTH | TABLE_POINT_SOFTENING;

// The two orbit ramps, mirror images, turn down at their far ends and drop the ball into the
// bumpers, between the top bumper and the one on that side, where it is thrown about. A ramp
// leaves every ball it carries the same way, so where it drops them decides where they all go:
// ends that faced each other across the top fed a ball leaving one ramp straight into the other;
// ends that dropped it onto the top bumper's flank had it kicked to the side wall, down that side
// into the lock or the inlane and from that flipper up the same ramp again, and a steady player's
// ball went round for many minutes.
const std::vector<ModelVec> LEFT_RAMP = {{96, 640},  {70, 520},  {64, 400}, {80, 300},
                                         {122, 228}, {170, 200}, {200, 240}};
const std::vector<ModelVec> RIGHT_RAMP = {{432, 640}, {458, 520}, {464, 400}, {448, 300},
                                          {406, 228}, {358, 200}, {328, 240}};

// The lock, and the way its scoop opens: to the left, toward the left ramp's foot, out of the
// way of both flippers' shots. A scoop facing the right flipper held the ball a quarter of the
// time in play and sent it back to that flipper each time, and games lasted two or three times as
// long as on the other tables.
constexpr ModelVec LOCK = {160, 620};
constexpr ModelVec LOCK_MOUTH = {-1.0f, 0.0f};

// The first target of each bank, and how far each bank leans from down the playfield.
constexpr ModelVec LEFT_BANK = {138, 420};
constexpr int LEFT_BANK_DEGREES = -30;
constexpr ModelVec RIGHT_BANK = {380, 398};
constexpr int RIGHT_BANK_DEGREES = 30;

// The lock at the back of a walled scoop whose mouth opens toward `mouth` (a unit direction):
// the rules take a ball anywhere within 30 of the lock, so in the open every ball that came by
// was held and a new one served, a free ball for nearly every ball played; in the scoop only a
// ball shot into its mouth is held. The scoop's back and sides keep any other ball away from the
// held ball, and the released ball leaves through the mouth; the scoop is shallow enough that a
// ball lying anywhere in it is within the lock's reach. The scoop opens sideways, and its
// side on top falls toward the mouth, so that a ball coming down onto the scoop rolls off it
// rather than lying on a flat top. The fall is steep: with a gentler one a ball now and then
// balanced on the top's back corner and lay there for as long as the game went on.
void demo_add_lock_scoop(TableModel* model, ModelVec lock, ModelVec mouth) {
  constexpr float HALF_OPENING = 19, BACK = 18, DEPTH = 40, WALL = 2, FALL = 28;
  const ModelVec across = {mouth.y, -mouth.x};
  const ModelVec back = {lock.x - BACK * mouth.x, lock.y - BACK * mouth.y};
  auto at = [&](float side, float along) {
    return ModelVec{back.x + side * across.x + along * mouth.x,
                    back.y + side * across.y + along * mouth.y};
  };
  model->shapes.push_back(model_band(TABLE_SHAPE_WALL_STYLE3,
                                     {at(HALF_OPENING, DEPTH), at(HALF_OPENING, 0),
                                      at(-HALF_OPENING - FALL, 0), at(-HALF_OPENING, DEPTH)},
                                     WALL, 0, 0));
  demo_set_lock(model, 1, int(lock.x), int(lock.y), int(std::lround(10 * mouth.x)),
                int(std::lround(10 * mouth.y)));
}

// Lamps `first_light` on beside the `count` targets from `first_target` on, `offset` across each
// target's face (positive: to its right), turned as the target is.
void demo_set_bank_lights(TableModel* model, int first_light, int first_target, int count,
                          float offset) {
  for (int k = 0; k < count; ++k) {
    const ModelElement& target = model->targets[size_t(first_target + k)];
    const float angle = float(target.angle) * 3.14159265f / 180.0f;
    const int x = int(std::lround(float(target.x) + offset * std::cos(angle)));
    const int y = int(std::lround(float(target.y) - offset * std::sin(angle)));
    demo_set_light(model, first_light + k, x, y, 10, 18);
    model->lights[size_t(first_light + k)].angle = target.angle;
  }
}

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

  // The sensors: up the right orbit to the extra ball (3), behind the top lanes (4), the inlanes
  // (5 left, 7 right) down, the outlanes (6 left, 8 right) either way. The extra ball takes three
  // passages in one ball: up the middle, where nearly every ball flipped goes, they came every
  // few seconds and a game never ended; the orbit outside the right ramp is a shot to aim for.
  demo_add_lane_sensor(&model, 3, 510, 500, 300);
  demo_add_lane_sensor(&model, 4, 264, 230, 170);
  demo_add_lane_sensor(&model, 5, 84, 860, 770);
  demo_add_lane_sensor(&model, 6, 30, 900, 760);
  demo_add_lane_sensor(&model, 7, 444, 860, 770);
  demo_add_lane_sensor(&model, 8, 498, 900, 760);

  demo_add_bumper(&model, 204, 320, 22, 40);
  demo_add_bumper(&model, 360, 292, 22, 40);
  demo_add_bumper(&model, 264, 250, 22, 40);
  demo_add_bumper(&model, 264, 400, 22, 40);

  // Targets 0-9 are drop targets (their objects 0-9), 10 and 11 stand. The two banks lean in
  // toward the flippers, and the three single targets before the island are turned from across
  // the playfield, each end to end with room for a ball between them: a ball coming down onto a
  // target rolls off its top.
  demo_add_drop_targets(&model, LEFT_BANK.x, LEFT_BANK.y, 30, 3, LEFT_BANK_DEGREES);
  demo_add_drop_target(&model, 176, 470, 120);
  demo_add_drop_target(&model, 238, 470, 60);
  demo_add_drop_target(&model, 302, 470, 60);
  demo_add_drop_targets(&model, RIGHT_BANK.x, RIGHT_BANK.y, 30, 4, RIGHT_BANK_DEGREES);
  demo_add_standup(&model, 150, 660);
  // Target 11 pays a quarter of a million the first time: it stands up beside the bumpers, inside
  // the left ramp's curve, a shot to aim at and away from the way a ball comes down to the
  // flippers, where every ball would pass by it.
  demo_add_standup(&model, 150, 290);
  model.blocks.push_back({264, 150, 0.0f, 60.0f, 10.0f, TABLE_BLOCK_ARCH});

  demo_add_lock_scoop(&model, LOCK, LOCK_MOUTH);
  // The shoot-again takes its four lamps lit on one ball: the two outer top lanes and the two
  // inlanes. Lamps in all four top lanes, which a ball thrown about by the bumpers ran through
  // every few seconds, earned one or two shoot-agains a game, and games lasted two or three times
  // as long as on the other tables. The top lanes' lamps stand in the lanes, between the guides,
  // so that a ball below the guides passing across the table lights none. Lamp 9 shows the
  // locked ball, lamp 45 the shoot-again between the flippers.
  demo_add_top_lane_guides(&model, {164, 364});
  demo_set_light(&model, 3, 189, 118, 14, 24);
  demo_set_light(&model, 4, 84, 840, 14, 14);
  demo_set_light(&model, 5, 444, 840, 14, 14);
  demo_set_light(&model, 6, 339, 118, 14, 24);
  demo_set_light(&model, 9, int(LOCK.x), int(LOCK.y), 18, 18);
  demo_set_light(&model, 45, 264, 900, 22, 22);
  demo_set_light(&model, 18, 264, 868, 16, 16);
  demo_set_bank_lights(&model, 24, 0, 3, 22);
  demo_set_bank_lights(&model, 19, 6, 4, -22);
  demo_set_light(&model, 42, 30, 720, 16, 16);
  demo_set_light(&model, 43, 498, 720, 16, 16);
  demo_fill_lights(&model, 7, 49, 616);
  return model;
}
