// The lamps, lanes, standing targets and locks the tables' rules look for, and the free-spot
// search that sets the rest of a table's lamps out as an insert field.
#include <algorithm>
#include <cmath>

#include "table/scene/table.h"
#include "tools/demo_data/model_shapes.h"
#include "tools/demo_data/tables/demo_tables.h"

namespace {

constexpr int INSERT_SIZE = 18;
constexpr int BODY_RADIUS = 13;  // the ball's, as the collision probes see it
constexpr float INSERT_SPACING = 30.0f;
constexpr int FIELD_LEFT = 70, FIELD_RIGHT = 460, FIELD_TOP = 170, FIELD_BOTTOM = 880;
constexpr int FIELD_STEP = 15;
constexpr int FAN_STEP = 30;

bool demo_element_set(const ModelElement& e) { return e.x2 > e.x1 && e.y2 > e.y1; }

bool demo_inside_outline(const ModelShape& shape, float x, float y) {
  bool inside = false;
  const size_t n = shape.points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const ModelPoint& a = shape.points[i];
    const ModelPoint& b = shape.points[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool demo_near(float x, float y, float px, float py, float distance) {
  return std::hypot(x - px, y - py) < distance;
}

bool demo_element_near(const ModelElement& e, float x, float y, float distance) {
  return demo_element_set(e) && demo_near(x, y, float(e.x), float(e.y), distance);
}

// A spot where an insert shows whole on the open playfield.
bool demo_spot_free(const TableModel& model, float x, float y) {
  const float reach = INSERT_SIZE * 0.5f + 8.0f;
  for (const ModelShape& shape : model.shapes)
    for (float dx : {-reach, 0.0f, reach})
      for (float dy : {-reach, 0.0f, reach})
        if (demo_inside_outline(shape, x + dx, y + dy)) return false;
  for (const ModelCircle& post : model.posts)
    if (demo_near(x, y, post.x, post.y, post.radius + 26)) return false;
  for (const ModelCircle& peg : model.pegs)
    if (demo_near(x, y, peg.x, peg.y, peg.radius + 16)) return false;
  for (const ModelBlock& block : model.blocks)
    if (demo_near(x, y, block.x, block.y, 0.5f * std::max(block.width, block.length) + 14))
      return false;
  for (const ModelElement& e : model.targets)
    if (demo_element_near(e, x, y, 26)) return false;
  for (const ModelElement& e : model.locks)
    if (demo_element_near(e, x, y, 26)) return false;
  for (const ModelElement& e : model.lights)
    if (demo_element_near(e, x, y, INSERT_SPACING)) return false;
  for (const ModelElement& e : model.flippers)
    if (demo_element_set(e) && x > e.x1 - 10 && x < e.x2 + 10 && y > e.y1 - 10 && y < e.y2 + 10)
      return false;
  return true;
}

}  // namespace

void demo_set_path(TableModel* model, int index, const ModelPath& path) {
  if (int(model->paths.size()) <= index) model->paths.resize(size_t(index) + 1, ModelPath{{}, 0});
  model->paths[size_t(index)] = path;
}

void demo_add_lane_sensor(TableModel* model, int index, float x, float bottom, float top) {
  std::vector<ModelVec> points;
  for (int i = 0; i <= 4; ++i) points.push_back({x, bottom + (top - bottom) * float(i) / 4});
  demo_set_path(model, index, model_path(points, 0.0f, 0));
}

void demo_add_standup(TableModel* model, int x, int y) {
  model->targets.push_back({x - 9, y - 9, x + 9, y + 9, x, y, 0});
}

void demo_add_body_track(TableModel* model, int path, int x, int head, int foot) {
  // A walled slot a little wider than the body, closed at the foot by a wall thin enough for a
  // ball below it to push the body through it, and capped at the head so the body comes back.
  constexpr int INNER = 17, WALL = 2;
  const float left = float(x - INNER - WALL), right = float(x + INNER + WALL);
  model->shapes.push_back(model_band(TABLE_SHAPE_WALL_STYLE0,
                                     {{left, float(head)},
                                      {left, float(foot + WALL)},
                                      {right, float(foot + WALL)},
                                      {right, float(head)}},
                                     WALL, 0, 0));
  // The cap's top is a roof, so that a ball coming down onto the track rolls off it.
  constexpr float ROOF = 18;
  model->shapes.push_back(model_polygon(TABLE_SHAPE_WALL_STYLE0,
                                        {{left - WALL, float(head - 2 * WALL)},
                                         {float(x), float(head - 2 * WALL) - ROOF},
                                         {right + WALL, float(head - 2 * WALL)},
                                         {right + WALL, float(head)},
                                         {left - WALL, float(head)}},
                                        0));
  // The body rests on the foot; the target waits where it stops against the cap.
  demo_add_lane_sensor(model, path, float(x), float(foot - BODY_RADIUS), float(head + BODY_RADIUS));
  model->catalogue.pushed_body_path = path;
  demo_add_standup(model, x, head + BODY_RADIUS);
}

void demo_set_light(TableModel* model, int index, int x, int y, int width, int height) {
  if (int(model->lights.size()) <= index) model->lights.resize(size_t(index) + 1, ModelElement{});
  model->lights[size_t(index)] = {
      x - width / 2, y - height / 2, x + (width + 1) / 2, y + (height + 1) / 2, x, y, 0};
}

void demo_set_lock(TableModel* model, int slot, int x, int y, int vx, int vy) {
  // The release direction is the second corner of the rectangle, seen from the centre.
  model->locks[slot] = {
      std::min(x - 10, x + vx - 10), std::min(y - 10, y + vy - 10), x + vx, y + vy, x, y, 0};
}

void demo_fill_lights(TableModel* model, int first, int last, float apex_y) {
  int index = first;
  auto skip_placed = [&] {
    while (index <= last && index < int(model->lights.size()) &&
           demo_element_set(model->lights[size_t(index)]))
      ++index;
  };
  auto place = [&](int x, int y) {
    if (index > last || !demo_spot_free(*model, float(x), float(y))) return;
    demo_set_light(model, index, x, y, INSERT_SIZE, INSERT_SIZE);
    ++index;
    skip_placed();
  };
  skip_placed();
  // First a fan of inserts that widens from below the apex towards the flippers, as printed
  // playfields lead the eye up the middle; then any free spot of the playfield.
  for (int row = 0; row < 12 && index <= last; ++row) {
    const int y = int(apex_y) + FAN_STEP * row;
    const int half = int(0.8f * FAN_STEP * row) / FAN_STEP;
    for (int c = -half; c <= half; ++c) place(int(DEMO_MIRROR_AXIS) + FAN_STEP * c, y);
  }
  for (int y = FIELD_TOP; y <= FIELD_BOTTOM && index <= last; y += FIELD_STEP)
    for (int x = FIELD_LEFT; x <= FIELD_RIGHT && index <= last; x += FIELD_STEP) place(x, y);
}
