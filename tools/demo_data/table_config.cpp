// The simulation's files of a table, from its model: config.dat (flippers, zones, locks, lights,
// targets and the guide paths, one segment between neighbouring path points) and the 8-bit grey
// collision mask "mask.png" (walls 2 along the cabinet's sides, inside every wall outline and at
// the pegs, bumpers 3 at the posts; ramps and raised areas are left to the height mask the geometry
// builder makes).
#include <algorithm>
#include <cmath>

#include "table/scene/table.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/table_writers.h"
#include "tools/writers/sim_fixture_writers.h"

namespace {

constexpr int MASK_WIDTH = 576;
constexpr int MASK_HEIGHT = 1050;
constexpr float MASK_WALL = 2.0f;
constexpr float MASK_BUMPER = 3.0f;
constexpr int MASK_BORDER = 4;

FixtureElement demo_fixture_element(const ModelElement& e) {
  FixtureElement out;
  out.x1 = e.x1, out.y1 = e.y1, out.x2 = e.x2, out.y2 = e.y2, out.x = e.x, out.y = e.y;
  out.angle = e.angle;
  return out;
}

bool demo_is_wall(int type) {
  return type == TABLE_SHAPE_WALL_STYLE1 || type == TABLE_SHAPE_WALL_STYLE0 ||
         type == TABLE_SHAPE_WALL_STYLE2 || type == TABLE_SHAPE_WALL_STYLE3;
}

// A gate's flap as a thin wall along its segment.
void demo_fill_segment(DemoCanvas* canvas, const ModelSegment& gate, const DemoColour& colour) {
  constexpr float HALF_WIDTH = 3.0f;
  const float dx = gate.x2 - gate.x1, dy = gate.y2 - gate.y1;
  const float length = std::max(std::hypot(dx, dy), 1.0f);
  const float nx = -dy / length * HALF_WIDTH, ny = dx / length * HALF_WIDTH;
  demo_fill_polygon(canvas, {gate.x1 + nx, gate.x2 + nx, gate.x2 - nx, gate.x1 - nx},
                    {gate.y1 + ny, gate.y2 + ny, gate.y2 - ny, gate.y1 - ny}, colour, 1.0f);
}

}  // namespace

bool demo_write_config_dat(const TableModel& model, const std::string& table_folder) {
  ConfigDescription config;
  for (int i = 0; i < 4; ++i) {
    config.flippers[i] = demo_fixture_element(model.flippers[i]);
    config.zones[i] = demo_fixture_element(model.zones[i]);
  }
  config.lock3 = demo_fixture_element(model.locks[0]);
  config.lock1 = demo_fixture_element(model.locks[1]);
  config.lock2 = demo_fixture_element(model.locks[2]);
  for (size_t i = 0; i < model.lights.size() && i < 128; ++i)
    config.lights[i] = demo_fixture_element(model.lights[i]);
  for (size_t i = 0; i < model.targets.size() && i < 64; ++i)
    config.targets[i] = demo_fixture_element(model.targets[i]);
  for (size_t k = 0; k < model.paths.size() && k < 16; ++k) {
    const std::vector<ModelPathPoint>& points = model.paths[k].points;
    for (size_t j = 0; j + 1 < points.size(); ++j)
      config.paths[k].push_back(
          {points[j].x, points[j].y, points[j + 1].x, points[j + 1].y, points[j].slope});
  }
  return fixture_write_file(table_folder + "/gfx/config.dat", fixture_config_bytes(config));
}

bool demo_write_collision_mask(const TableModel& model, const std::string& table_folder) {
  DemoCanvas canvas = demo_canvas(MASK_WIDTH, MASK_HEIGHT, {0, 0, 0});
  const DemoColour wall = {MASK_WALL, MASK_WALL, MASK_WALL};
  const DemoColour bumper = {MASK_BUMPER, MASK_BUMPER, MASK_BUMPER};
  // The cabinet's sides and far end; the drain below the flippers stays open.
  demo_fill_rect(&canvas, 0, 0, MASK_WIDTH, MASK_BORDER, wall);
  demo_fill_rect(&canvas, 0, 0, MASK_BORDER, MASK_HEIGHT, wall);
  demo_fill_rect(&canvas, MASK_WIDTH - MASK_BORDER, 0, MASK_WIDTH, MASK_HEIGHT, wall);
  for (const ModelShape& shape : model.shapes) {
    if (!demo_is_wall(shape.type)) continue;
    std::vector<float> xs, ys;
    for (const ModelPoint& p : shape.points) xs.push_back(p.x), ys.push_back(p.y);
    demo_fill_polygon(&canvas, xs, ys, wall, 1.0f);
  }
  for (const ModelSegment& gate : model.segments)
    if (gate.one_way) demo_fill_segment(&canvas, gate, wall);
  for (const ModelCircle& peg : model.pegs)
    demo_fill_circle(&canvas, peg.x, peg.y, peg.radius, wall, 1.0f);
  for (const ModelCircle& post : model.posts)
    demo_fill_circle(&canvas, post.x, post.y, post.radius, bumper, 1.0f);
  std::vector<uint8_t> grey(size_t(MASK_WIDTH) * MASK_HEIGHT);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = canvas.pixels[4 * i];
  return fixture_write_file(table_folder + "/gfx/mask.png",
                            fixture_grey_png(grey.data(), MASK_WIDTH, MASK_HEIGHT));
}
