// The playfield layers of a table, drawn from its model: "eteint" (every lamp off), "allume" (the
// same with every lamp on: inserts brighter, glowing from the middle), "rampe" (the art of wall
// tops and ramps) at 576 x 1050, and "lights" (256 x 256), the glow colour of every lamp where the
// glow map samples it. Lamps are the model's light, target and bumper-zone rectangles.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "table/scene/table.h"
#include "tools/demo_data/pictures.h"
#include "tools/demo_data/table_writers.h"

namespace {

constexpr int PLAYFIELD_WIDTH = 576;
constexpr int PLAYFIELD_HEIGHT = 1050;
constexpr int LIGHTS_SIZE = 256;

const DemoColour LAMP_PALETTE[] = {{255, 60, 40},  {255, 210, 40}, {60, 230, 80},  {60, 140, 255},
                                   {255, 140, 30}, {230, 70, 230}, {60, 230, 230}, {255, 250, 235}};

struct Lamp {
  ModelElement element;
  DemoColour colour;
  bool
      round;  // round inserts and the zones' glow round their bumper; the rest fill their rectangle
  bool zone;  // a bumper zone only glows when lit
};

bool demo_square(const ModelElement& e) { return e.x2 - e.x1 == e.y2 - e.y1; }

std::vector<Lamp> demo_lamps(const TableModel& model) {
  std::vector<Lamp> lamps;
  for (size_t i = 0; i < model.lights.size(); ++i)
    lamps.push_back({model.lights[i], LAMP_PALETTE[i % 8], demo_square(model.lights[i]), false});
  for (const ModelElement& target : model.targets)
    lamps.push_back({target, {255, 220, 60}, false, false});
  for (size_t k = 0; k < model.posts.size() && k < 4; ++k)
    lamps.push_back({model.zones[k], LAMP_PALETTE[(k + 5) % 8], true, true});
  return lamps;
}

// Where (px, py) lies in the lamp's own frame, each axis from -1 to 1 inside it; the rectangle
// turns about its centre as the lamp cutter turns it.
bool demo_lamp_frame(const ModelElement& e, float px, float py, float* u, float* v) {
  const float w = float(e.x2 - e.x1), h = float(e.y2 - e.y1);
  if (w <= 0 || h <= 0) return false;
  const float cx = float(e.x1 + (e.x2 - e.x1) / 2), cy = float(e.y1 + (e.y2 - e.y1) / 2);
  const float a = float(e.angle) * 3.1415927f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  const float dx = px - cx, dy = py - cy;
  // Inverse of x' = c dx + s dy, y' = -s dx + c dy.
  const float lx = c * dx - s * dy, ly = s * dx + c * dy;
  *u = lx / (w / 2);
  *v = ly / (h / 2);
  return std::fabs(*u) <= 1 && std::fabs(*v) <= 1;
}

// How much of the lamp covers the point: 1 in the insert, falling off toward its edge.
float demo_lamp_cover(const Lamp& lamp, float u, float v) {
  const float r = lamp.round ? std::sqrt(u * u + v * v) : std::max(std::fabs(u), std::fabs(v));
  if (r > 0.92f) return 0.0f;
  // An insert keeps a body of its own colour to its rim; a zone's glow fades out.
  return lamp.zone ? 1.0f - r / 0.92f : 0.35f + 0.65f * (1.0f - r / 0.92f);
}

DemoCanvas demo_playfield_base(const TableModel& model) {
  const DemoColour base = {model.catalogue.table_colour[0] * 255,
                           model.catalogue.table_colour[1] * 255,
                           model.catalogue.table_colour[2] * 255};
  DemoCanvas canvas = demo_canvas(PLAYFIELD_WIDTH, PLAYFIELD_HEIGHT, base);
  for (int y = 0; y < PLAYFIELD_HEIGHT; ++y)
    for (int x = 0; x < PLAYFIELD_WIDTH; ++x) {
      const float shade = 0.75f + 0.35f * float(y) / PLAYFIELD_HEIGHT +
                          0.08f * demo_noise(float(x), float(y), 24, model.number);
      DemoColour c = demo_scale(base, shade);
      // Wide diagonal bands for a printed look.
      if (((x + y / 2) / 48) % 2 == 0) c = demo_scale(c, 0.9f);
      demo_set_pixel(&canvas, x, y, c);
    }
  for (const ModelShape& shape : model.shapes) {
    std::vector<float> xs, ys;
    for (const ModelPoint& p : shape.points) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    const bool ramp = shape.type == TABLE_SHAPE_RAMP || shape.type == TABLE_SHAPE_BORDERED_RAMP;
    demo_fill_polygon(&canvas, xs, ys, {10, 10, 16}, ramp ? 0.35f : 0.6f);
  }
  for (const ModelCircle& post : model.posts)
    demo_fill_circle(&canvas, post.x, post.y, post.radius + 6, {20, 20, 24}, 0.5f);
  for (const ModelCircle& peg : model.pegs)
    demo_fill_circle(&canvas, peg.x, peg.y, peg.radius + 2, {20, 20, 24}, 0.5f);
  return canvas;
}

// Draws every lamp: unlit inserts are dark tints of their colour, lit ones bright with a glow.
void demo_draw_lamps(DemoCanvas* canvas, const std::vector<Lamp>& lamps, bool lit) {
  for (const Lamp& lamp : lamps) {
    const ModelElement& e = lamp.element;
    const int reach = std::max(e.x2 - e.x1, e.y2 - e.y1);
    const int cx = e.x1 + (e.x2 - e.x1) / 2, cy = e.y1 + (e.y2 - e.y1) / 2;
    for (int y = cy - reach; y <= cy + reach; ++y)
      for (int x = cx - reach; x <= cx + reach; ++x) {
        float u, v;
        if (!demo_lamp_frame(e, float(x) + 0.5f, float(y) + 0.5f, &u, &v)) continue;
        const float cover = demo_lamp_cover(lamp, u, v);
        if (cover <= 0) continue;
        if (lit) {
          const DemoColour hot = demo_mix(lamp.colour, {255, 255, 255}, cover * cover * 0.6f);
          demo_blend_pixel(canvas, x, y, hot, std::min(1.0f, 0.35f + cover));
        } else if (!lamp.zone) {
          // An unlit insert: its colour, dark, with a thin light rim.
          const DemoColour body =
              cover < 0.42f ? demo_scale(lamp.colour, 0.55f) : demo_scale(lamp.colour, 0.3f);
          demo_blend_pixel(canvas, x, y, body, 0.9f);
        }
      }
  }
}

// The colour of a table's plastics (wall tops, aprons, arches), one a table: the first tables'
// are chosen; a table past them takes a hue of its own, a golden angle on from the one before, so
// that no two tables share their plastics.
DemoColour demo_plastic_colour(const TableModel& model) {
  const DemoColour plastics[] = {{190, 50, 45}, {235, 180, 50}, {70, 140, 70}, {50, 80, 160}};
  constexpr int CHOSEN = int(std::size(plastics));
  const int index = std::max(model.number - 1, 0);
  if (index < CHOSEN) return plastics[index];
  const float hue = std::fmod(float(index - CHOSEN) * 137.5f + 300.0f, 360.0f) / 60.0f;
  const float rise = hue - std::floor(hue);
  const float high = 200, low = 50, up = low + (high - low) * rise,
              down = high - (high - low) * rise;
  switch (int(hue)) {
    case 0: return {high, up, low};
    case 1: return {down, high, low};
    case 2: return {low, high, up};
    case 3: return {low, down, high};
    case 4: return {up, low, high};
    default: return {high, low, down};
  }
}

DemoCanvas demo_ramp_layer(const TableModel& model) {
  DemoCanvas canvas = demo_canvas(PLAYFIELD_WIDTH, PLAYFIELD_HEIGHT, {0, 0, 0});
  // Wall tops and arches: the table's plastic colour with fine printed stripes.
  const DemoColour plastic = demo_plastic_colour(model);
  for (int y = 0; y < PLAYFIELD_HEIGHT; ++y)
    for (int x = 0; x < PLAYFIELD_WIDTH; ++x) {
      const float stripe = ((x + y) / 6) % 2 == 0 ? 1.0f : 0.85f;
      demo_set_pixel(&canvas, x, y,
                     demo_scale(plastic, stripe * (0.9f + 0.1f * demo_hash(x, y, 9))));
    }
  // Ramps and raised areas in a colour of their own, with chevrons along the playfield.
  const DemoColour ramp_colour = {230, 120, 40};
  for (const ModelShape& shape : model.shapes) {
    if (shape.type != TABLE_SHAPE_RAMP && shape.type != TABLE_SHAPE_BORDERED_RAMP &&
        shape.type != TABLE_SHAPE_RAISED)
      continue;
    std::vector<float> xs, ys;
    for (const ModelPoint& p : shape.points) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    demo_fill_polygon(&canvas, xs, ys, ramp_colour, 0.85f);
  }
  for (int y = 0; y < PLAYFIELD_HEIGHT; ++y)
    for (int x = 0; x < PLAYFIELD_WIDTH; ++x)
      if ((std::abs(x % 40 - 20) + y) % 40 < 4)
        demo_blend_pixel(&canvas, x, y, {255, 255, 255}, 0.15f);
  return canvas;
}

// The glow colours where the glow map samples the playfield: pixel (gx, gy) stands for
// (gx x 576 / 256, gy x 1050 / 256).
DemoCanvas demo_lights_picture(const std::vector<Lamp>& lamps) {
  DemoCanvas canvas = demo_canvas(LIGHTS_SIZE, LIGHTS_SIZE, {0, 0, 0});
  for (int gy = 0; gy < LIGHTS_SIZE; ++gy)
    for (int gx = 0; gx < LIGHTS_SIZE; ++gx) {
      const float px = float(gx * PLAYFIELD_WIDTH / LIGHTS_SIZE);
      const float py = float(gy * PLAYFIELD_HEIGHT / LIGHTS_SIZE);
      for (const Lamp& lamp : lamps) {
        float u, v;
        if (demo_lamp_frame(lamp.element, px, py, &u, &v)) {
          demo_set_pixel(&canvas, gx, gy,
                         demo_scale(lamp.colour, 0.4f + 0.6f * demo_lamp_cover(lamp, u, v)));
          break;
        }
      }
    }
  return canvas;
}

}  // namespace

bool demo_write_playfield_pictures(const TableModel& model, const std::string& table_folder) {
  const std::string gfx = table_folder + "/gfx/";
  const std::vector<Lamp> lamps = demo_lamps(model);
  DemoCanvas unlit = demo_playfield_base(model);
  DemoCanvas lit = unlit;
  demo_draw_lamps(&unlit, lamps, false);
  demo_draw_lamps(&lit, lamps, true);
  bool written = demo_write_png(gfx + "eteint", unlit);
  written = demo_write_png(gfx + "allume", lit) && written;
  written = demo_write_png(gfx + "rampe", demo_ramp_layer(model)) && written;
  written = demo_write_png(gfx + "lights", demo_lights_picture(lamps)) && written;
  return written;
}
