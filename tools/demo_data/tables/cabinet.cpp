// The cabinet shared by every demo table.
#include <cmath>

#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

ModelCatalogue demo_default_catalogue() {
  ModelCatalogue c = {};
  // The two main flippers' tips stand about one and a half ball widths apart at rest: a drain
  // a ball passes only between missed shots.
  c.flipper_c_length = 10.0f;
  c.flipper_c_width = 3.5f;
  c.flipper_length = 7.0f;
  c.flipper_width = 3.5f;
  c.flipper_power = 1.0f;
  c.flipper3_side = "NON";
  c.flipper4_side = "NON";
  c.table_colour[0] = 0.55f;
  c.table_colour[1] = 0.45f;
  c.table_colour[2] = 0.35f;
  for (float* angles : {c.flipper_c_angles, c.flipper_a_angles, c.flipper_b_angles}) {
    angles[0] = 28.0f;
    angles[1] = 56.0f;
  }
  c.ramp_layer = 1;
  c.bumper_mode = 4;
  c.rubber_wall_count = 2;
  c.pushed_body_path = -1;
  c.light_x = 1.0f;
  c.light_y = 0.5f;
  c.flipper_shadow_alpha = 0.5f;
  c.height_scale = 1.4f;
  return c;
}

ModelElement demo_element(int x1, int y1, int x2, int y2, int x, int y) {
  return {x1, y1, x2, y2, x, y, 0};
}

// Solid fillets in the two far corners that turn the served ball into the playfield.
void demo_add_top_arches(TableModel* model) {
  std::vector<ModelVec> right = {{576, 0}};
  for (ModelVec p : model_arc(376, 200, 200, -90, 0, 8)) right.push_back(p);
  std::vector<ModelVec> left = {{0, 0}};
  for (ModelVec p : model_arc(200, 200, 200, 180, 270, 8)) left.push_back(p);
  for (const auto& corner : {right, left}) {
    ModelShape shape = model_polygon(TABLE_SHAPE_WALL_STYLE1, corner, TABLE_POINT_SMOOTH);
    // The box corner and the arc's two ends are corners of the outline.
    for (ModelPoint& point : shape.points) {
      bool on_box = point.x == 0 || point.x == 576 || point.y == 0;
      if (on_box) point.flags = 0;
    }
    model->shapes.push_back(shape);
  }
}

// The guide between the left outlane and inlane; its foot reaches over the flipper's pivot, where
// the flipper's flat shoulder would hold a ball rolling down the inlane. Its top is a point right
// under the jut's tip, 34 below it: any top holds a ball balanced on it (a sharp one sinks into
// the ball and holds it wider), but this close under the tip hardly a ball in play comes to lie
// on it, while a ball still passes over it sideways into the outlane. Four lower, a ball lay on
// it now and then; eight higher, balls wedged between it and the tip. Its right side slopes into
// the inlane.
ModelShape demo_inlane_guide() {
  ModelShape guide =
      model_band(TABLE_SHAPE_WALL_STYLE3, {{56, 766}, {56, 868}, {171, 946}}, 4, 0, 0);
  // The outline starts and ends at the band's two top corners; the point's two corners close it
  // between them: down the outlane side, then up to the point.
  guide.points.push_back({44, 762, 0});
  guide.points.push_back({44, 746, 0});
  return guide;
}

// The lower left corner (apron, inlane guide, slingshot) and its mirror, and above each outlane a
// jut of the side wall that turns a ball running down the side into the inlane: the outlane is
// open only through the narrow gap under the jut's tip, above the guide's pointed top.
void demo_add_lower_corners(TableModel* model) {
  ModelShape apron =
      model_polygon(TABLE_SHAPE_WALL_STYLE1, {{64, 872}, {158, 948}, {158, 1050}, {64, 1050}}, 0);
  ModelShape guide = demo_inlane_guide();
  ModelShape sling =
      model_polygon(TABLE_SHAPE_WALL_STYLE1, {{113, 794}, {150, 888}, {108, 860}, {108, 806}}, 0);
  for (const ModelShape& shape : {apron, guide, sling}) {
    model->shapes.push_back(shape);
    model->shapes.push_back(model_mirror(shape, DEMO_MIRROR_AXIS));
  }
  model->shapes.push_back(
      model_polygon(TABLE_SHAPE_WALL_STYLE1, {{0, 600}, {44, 712}, {0, 730}}, 0));
  // The right jut stands on the shooter lane's wall.
  model->shapes.push_back(
      model_polygon(TABLE_SHAPE_WALL_STYLE1, {{536, DEMO_LANE_TOP}, {484, 712}, {536, 730}}, 0));
  ModelRubberWall left = {{111, 130, 149}, {804, 845, 885}};
  ModelRubberWall right = left;
  for (float& x : right.x) x = 2 * DEMO_MIRROR_AXIS - x;
  model->rubber_walls = {left, right};
}

// The shooter lane: its wall up from the apron, closed at the top by a one-way gate that the
// served ball passes on its launch path and that turns any ball falling onto it from above back
// into the playfield. The lane is short, so that a short pull of the plunger still brings the
// ball over the gate; the launch path leaves it heading up and to the left, into the bumpers and
// the top of the playfield for a full pull, onto the upper playfield for a short one.
void demo_add_shooter_lane(TableModel* model) {
  model->shapes.push_back(
      model_polygon(TABLE_SHAPE_WALL_STYLE3,
                    {{528, DEMO_LANE_TOP}, {536, DEMO_LANE_TOP}, {536, 1040}, {528, 1040}}, 0));
  ModelSegment gate = {536, DEMO_LANE_TOP, 572, DEMO_LANE_TOP - 50, 1};
  gate.one_way = true;
  model->segments = {gate};
  model->paths.push_back(
      model_path({{556, 1000}, {556, DEMO_LANE_TOP + 40}, {522, DEMO_LANE_TOP - 30}}, 0.0f, 0));
}

// Drop targets come first among the blocks and the targets: target j drives block j.
void demo_count_drop_targets(TableModel* model) {
  int drop_targets = 0;
  for (const ModelBlock& block : model->blocks)
    drop_targets += block.type == TABLE_BLOCK_DROP_TARGET;
  model->catalogue.target_object_count = drop_targets;
}

}  // namespace

// The guides of the top lanes, at `guides` across the table: thin walls pointed at the top, so
// that a ball falling onto one goes into a lane on either side, each ending below in a peg.
void demo_add_top_lane_guides(TableModel* model, std::initializer_list<float> guides) {
  for (float x : guides) {
    model->shapes.push_back(
        model_polygon(TABLE_SHAPE_WALL_STYLE3,
                      {{x, 102}, {x + 3, 112}, {x + 3, 134}, {x - 3, 134}, {x - 3, 112}}, 0));
    model->pegs.push_back({x, 134, 3});
  }
}

TableModel demo_cabinet(const char* folder, const char* title, int number) {
  TableModel model = {};
  model.folder = folder;
  model.title = title;
  model.number = number;
  model.layout_version = 2;
  model.catalogue = demo_default_catalogue();

  demo_add_shooter_lane(&model);
  demo_add_top_arches(&model);
  demo_add_lower_corners(&model);
  demo_add_top_lane_guides(&model, {214, 264, 314});

  model.flippers[0] = demo_element(150, 930, 250, 1000, 168, 950);
  model.flippers[1] = demo_element(278, 930, 378, 1000, 360, 950);
  return model;
}

void demo_add_bumper(TableModel* model, float x, float y, float radius, int half_size) {
  int cx = static_cast<int>(x), cy = static_cast<int>(y);
  model->zones[model->posts.size()] =
      demo_element(cx - half_size, cy - half_size, cx + half_size, cy + half_size, cx, cy);
  model->posts.push_back({x, y, radius});
}

void demo_add_drop_target(TableModel* model, float x, float y, int degrees) {
  const float angle = float(degrees) * 3.14159265f / 180.0f;
  model->blocks.push_back({x, y, angle, 6.0f, 24.0f, TABLE_BLOCK_DROP_TARGET});
  int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  model->targets.push_back({cx - 6, cy - 14, cx + 6, cy + 14, cx, cy, degrees});
  demo_count_drop_targets(model);
}

void demo_add_drop_targets(TableModel* model, float x, float first_y, float step, int count,
                           int degrees) {
  const float angle = float(degrees) * 3.14159265f / 180.0f;
  for (int i = 0; i < count; i++)
    demo_add_drop_target(model, x + step * float(i) * std::sin(angle),
                         first_y + step * float(i) * std::cos(angle), degrees);
}
