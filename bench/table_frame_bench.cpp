// The whole table scene of demo table 1 at 1280 x 1024 on the headless OpenGL device: the glow
// source into a render texture (with glow on), the table with its room and shadow, flipper
// shadows and flippers, plunger, ball and its shadow spot, the translucent ramps and the glass,
// then the glow added over the screen. The render textures are asked for before the device is made,
// with the game's sizes, so that the glow source is drawn where the play frame draws it with
// GLOW 1: a 256 x 256 render texture, stretched over the screen in 60 % grey. The glass, its
// darker copy for the glow source, the black silhouette and the blank glow map are made as the
// game's asset loader makes them.
// Frames are timed as the game draws them: every pass handed to the device in turn, and the device
// waited for once, by reading the back buffer at the frame's end, where the game presents. Glow on
// and glow off frames take turns, so that both meet the same load on a shared machine, and their
// median frames are compared: the ratio is what the glow adds to a frame. The share of each pass
// comes from further frames in which the device is waited for after every pass; those take longer,
// since the device then finishes each pass before it is handed the next.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "engine/lib3d_slots.h"
#include "game/game.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "sim/sim.h"
#include "table/scene/table.h"

namespace {

constexpr int32_t WIDTH = 1280, HEIGHT = 1024;
constexpr int FRAMES = 60;       // timed frames of each kind
constexpr int PASS_FRAMES = 10;  // of each kind, waited for pass by pass
// Untimed frames of each kind first, so that the programs and the driver's shader variants built
// on a draw's first use stay out of the timing.
constexpr int WARM_UP_FRAMES = 3;
constexpr int32_t RENDER_TEXTURES = 4, RENDER_TEXTURE_SIZE = 256;
constexpr int32_t GLOW_SOURCE = 1;  // the render texture of the play frame's glow with GLOW 1
constexpr double BUDGET_MS = 33.0;

enum Pass {
  PASS_GLOW,
  PASS_TABLE,
  PASS_OBJECTS,
  PASS_OVERLAY,
  PASS_GLASS,
  PASS_FINISH,
  PASS_COUNT
};
const char* const PASS_NAMES[PASS_COUNT] = {
    "glow source",       "table and room", "flippers, plunger, ball",
    "translucent ramps", "glass",          "glow added, frame ended"};

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Waits for the device to finish what it was given, by reading one pixel of the back buffer.
void finish() {
  IDirect3DSurface9* surface = nullptr;
  if (lib3d_device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK) return;
  D3DLOCKED_RECT locked;
  RECT one = {0, 0, 1, 1};
  if (surface->LockRect(&locked, &one, D3DLOCK_READONLY) == D3D_OK) surface->UnlockRect();
  surface->Release();
}

void draw_objects(int t) {
  (void)t;
  const float left = -sim_flipper_c_rest_angle, right = sim_flipper_c_rest_angle;
  scene_set_flipper_scale(sim_flipper_c_length, sim_flipper_c_width);
  scene_draw_flipper_shadow(scene_flipper_holders[0], left, 1.0f);
  scene_draw_flipper_shadow(scene_flipper_holders[1], -right, -1.0f);
  scene_draw_element(scene_flipper_buffers[0], scene_flipper1_mesh, left);
  scene_draw_element(scene_flipper_buffers[1], scene_flipper2_mesh, -right);
  scene_draw_shaded_mesh(scene_stepped_cylinder_mesh);
  scene_ball_mesh.position = {sim_main_ball.x - TABLE_SCENE_X_OFFSET, sim_main_ball.y, -15.0f};
  scene_draw_ball(0);
  scene_square_mesh.position = {sim_main_ball.x - TABLE_SCENE_X_OFFSET, sim_main_ball.y, -0.5f};
  scene_draw_blob_shadow(scene_square_mesh);
}

// One frame; with pass_ms, the device is waited for after every pass and each pass's time is added
// to its entry.
void frame(int t, bool glow, double* pass_ms = nullptr) {
  const bool waits = pass_ms != nullptr;
  Clock::time_point marks[PASS_COUNT + 1];
  marks[0] = Clock::now();
  lib3d_begin_frame(lib3d_context);
  if (glow) {
    lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context, LIB3D_TARGET_RENDER_TEXTURE + GLOW_SOURCE);
    lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
    lib3d_clear(lib3d_context);
    scene_draw_glow_source(t);
    lib3d_set_state(LIB3D_STATE_TARGET, lib3d_context, LIB3D_TARGET_BACK_BUFFER);
    if (waits) finish();
  }
  marks[1] = Clock::now();
  lib3d_clear(lib3d_context);
  scene_draw_table(t);
  if (waits) finish();
  marks[2] = Clock::now();
  draw_objects(t);
  if (waits) finish();
  marks[3] = Clock::now();
  scene_draw_overlay(t);
  if (waits) finish();
  marks[4] = Clock::now();
  scene_draw_playfield(t);
  if (waits) finish();
  marks[5] = Clock::now();
  if (glow) {
    lib3d_set_state(LIB3D_STATE_CULL, lib3d_context, LIB3D_CULL_COUNTER_CLOCKWISE);
    lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_ADD);
    lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_OFF);
    lib3d_bind_texture(lib3d_context, -1 - GLOW_SOURCE);
    lib3d_add_sprite_rgba(lib3d_context, 0, 0, WIDTH, HEIGHT, 0, 0, 1, 1, 0.6f, 0.6f, 0.6f, 0.6f);
    lib3d_set_state(LIB3D_STATE_DEPTH, lib3d_context, LIB3D_DEPTH_ON);
    lib3d_set_state(LIB3D_STATE_BLEND, lib3d_context, LIB3D_BLEND_OFF);
  }
  lib3d_end_frame(lib3d_context);
  finish();
  marks[6] = Clock::now();
  if (!waits) return;
  for (int p = 0; p < PASS_COUNT; ++p) pass_ms[p] += milliseconds(marks[p], marks[p + 1]);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double mean(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// The textures the asset loader makes for the scene: the glass picture with its cubed copy for the
// glow source, the black silhouette of what hides the glow, and the glow map the lamps light.
void make_scene_textures() {
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_WRAP);
  ImageRecord glass = {};
  img_load_image(&glass, "data/gfx/fond3d");
  if (glass.pixels && !glass.is_grey && glass.width == glass.height) {
    lib3d_load_texture_at(0, 256, lib3d_context, LIB3D_SLOT_GLASS, glass.pixels, glass.width);
    game_load_glass_glow(glass.pixels, glass.width);
  }
  std::free(glass.pixels);
  std::vector<uint8_t> zeros(256 * 256 * 4, 0);
  lib3d_load_texture_at(0, 32, lib3d_context, LIB3D_SLOT_SILHOUETTE, zeros.data(), 32);
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_CLAMP);
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_MIP_OFF);
  lib3d_load_texture_at(0, 256, lib3d_context, LIB3D_SLOT_GLOW_MAP, zeros.data(), 256);
  lib3d_set_state(LIB3D_STATE_TOGGLE, lib3d_context, LIB3D_TOGGLE_MIP_ON);
}

int32_t texturing_on() { return 1; }
int32_t glow_on() { return 1; }

}  // namespace

int main() {
  d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
  lib3d_construct_context();
  lib3d_set_screen_size(WIDTH, HEIGHT);
  // Render textures are made with the device: asked for later, they would wait for a reset.
  lib3d_set_render_texture_size(RENDER_TEXTURE_SIZE);
  lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, lib3d_context,
                  lib3d_render_texture_count(RENDER_TEXTURES));
  if (lib3d_create_device(lib3d_context) != 1) {
    std::printf("table_frame_bench: no headless OpenGL device\n");
    return 1;
  }
  if (lib3d_render_textures_in_use() <= GLOW_SOURCE) {
    std::printf("table_frame_bench: no render textures\n");
    return 1;
  }
  table_imports.texturing_setting = texturing_on;
  table_imports.glow_setting = glow_on;
  const std::filesystem::path data = VELLORAN_BUILD_DIR;
  std::filesystem::current_path(data);
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / "velloran-frame-bench";
  std::filesystem::create_directories(cache);
  std::snprintf(table_cache_path, sizeof table_cache_path, "%s/", cache.string().c_str());
  sim_collision_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  sim_base_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  lamp_allocate_layers();
  table_load_catalogue();
  for (int row = 0; row < table_count; ++row) {
    table_light_maps[row].glow_map = static_cast<uint8_t*>(std::calloc(LAMP_GLOW_BYTES, 1));
    table_light_maps[row].lights_pixels = static_cast<uint8_t*>(std::calloc(LAMP_GLOW_BYTES, 1));
  }
  table_load_all_geometry();
  make_scene_textures();
  scene_load_room();
  scene_make_shadow_texture();
  if (table_count < 1 || !table_load(1)) {
    std::printf("table_frame_bench: demo table 1 does not load\n");
    return 1;
  }
  sim_main_ball.x = 300.0f;
  sim_main_ball.y = 700.0f;
  scene_camera_inputs = {0, 1, 700.0f, 0.7f, 0};
  scene_set_camera();
  lib3d_set_clip_planes(10.0f, 10000.0f);
  const bool smoke = bench_smoke();
  const int frames = smoke ? 2 : FRAMES;
  for (int i = 0; i < (smoke ? 1 : WARM_UP_FRAMES); ++i) {
    frame(1, true);
    frame(1, false);
  }
  std::vector<double> times[2];
  for (int i = 0; i < frames; ++i) {
    for (int glow = 1; glow >= 0; --glow) {
      const Clock::time_point start = Clock::now();
      frame(1, glow);
      times[glow].push_back(milliseconds(start, Clock::now()));
    }
  }
  double passes[2][PASS_COUNT] = {};
  const int pass_frames = smoke ? 1 : PASS_FRAMES;
  for (int i = 0; i < pass_frames; ++i) {
    for (int glow = 1; glow >= 0; --glow) frame(1, glow, passes[glow]);
  }
  std::printf(
      "table scene of demo table 1 at %d x %d, headless OpenGL, %d frames each, glow on and off "
      "in turn\n",
      WIDTH, HEIGHT, frames);
  const double on = median(times[1]), off = median(times[0]);
  const bool measured = bench_print_ratio(
      on > 0 && off > 0,
      bench_text("table scene of demo table 1 at %d x %d, glow on against glow off", WIDTH, HEIGHT),
      bench_text("%.2f ms a frame", on), bench_text("%.2f ms a frame", off),
      off > 0 ? on / off : 0.0);
  for (int glow = 1; glow >= 0; --glow) {
    const double m = median(times[glow]);
    std::printf("glow %-3s median %6.2f ms, mean %6.2f ms a frame: %.2f of the %.0f ms budget\n",
                glow ? "on" : "off", m, mean(times[glow]), m / BUDGET_MS, BUDGET_MS);
  }
  std::printf("passes, the device waited for after each, %d frames each:   glow on   glow off\n",
              pass_frames);
  for (int p = 0; p < PASS_COUNT; ++p)
    std::printf("  %-26s %6.2f ms  %6.2f ms\n", PASS_NAMES[p], passes[1][p] / pass_frames,
                passes[0][p] / pass_frames);
  table_unload();
  table_release_all();
  table_free_part_meshes();
  lib3d_shutdown(lib3d_context);
  return measured ? 0 : 1;
}
