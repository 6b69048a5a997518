// The projected shadow of a 2,000-triangle ball onto a playfield-sized receiver (576 x 1050 units
// in 15 textured tiles of 8 x 8 quads, 1,920 triangles), built and drawn every frame on the
// headless OpenGL device at 640 x 480. Frames end by reading the back buffer so that they are
// timed to completion; an empty frame is timed as well, and the shadow's cost is the difference.
// The figure is set against the game's 17 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/headless_gl.h"
#include "bench/rate_reporter.h"
#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "platform/d3d9_hooks.h"

namespace {

constexpr int32_t WIDTH = 640, HEIGHT = 480;
constexpr double FRAME_MS = 17.0;
constexpr int TILES_X = 3, TILES_Y = 5, QUADS = 8;
constexpr float PLAYFIELD_W = 576.0f, PLAYFIELD_H = 1050.0f;
constexpr int STACKS = 21, SLICES = 50;  // 2 x 50 cap triangles + 19 x 100 band triangles

// Scene coordinates: x from -288 to 288, y from 0 to 1050, the playfield at z = 0 and smaller z
// higher up. Faces wound so that their normals point up (-z), toward the light.
void make_playfield(MeshObject& mesh) {
  // 24 columns by 40 rows of quads. Neighbouring quads share their corner vertices, so the grid
  // takes 25 x 41 = 1,025 vertices for its 1,920 triangles.
  const int columns = TILES_X * QUADS, rows = TILES_Y * QUADS;
  mesh_construct(mesh);
  mesh_set_name(mesh, "playfield");
  mesh_allocate(mesh, (columns + 1) * (rows + 1), 2 * columns * rows);
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= columns; ++x) {
      // Vertices are stored row by row with columns + 1 to a row; the corner indices worked out
      // for the faces below rely on this same stride.
      MeshVertex& v = mesh.vertices[y * (columns + 1) + x];
      v.position = {PLAYFIELD_W * x / columns - PLAYFIELD_W / 2, PLAYFIELD_H * y / rows, 0};
      v.uv0[0] = static_cast<float>(x % QUADS) / QUADS;
      v.uv0[1] = static_cast<float>(y % QUADS) / QUADS;
    }
  int f = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      const int32_t a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
      // Tiles are numbered from 1 to 15, row by row. The quad at x = 17, y = 9 lies in tile column
      // 2 of tile row 1, so it gets 1 + 1 * 3 + 2 = 6.
      const int16_t tile = static_cast<int16_t>(1 + (y / QUADS) * TILES_X + x / QUADS);
      const int32_t corners[2][3] = {{a, b, c}, {b, d, c}};
      for (const auto& corner : corners) {
        MeshFace& face = mesh.faces[f++];
        for (int k = 0; k < 3; ++k) face.indices[k] = corner[k];
        face.texture = tile;
      }
    }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
}

// A sphere around the origin, built from two pole vertices and 20 rings of 50: 1,002 vertices.
// Vertex 0 is the pole at -z, and the rings follow from there towards vertex 1 at +z.
void make_ball(MeshObject& mesh, float radius) {
  mesh_construct(mesh);
  mesh_set_name(mesh, "ball");
  const int rings = STACKS - 1;  // rings of vertices between the poles
  mesh_allocate(mesh, 2 + rings * SLICES, 2 * SLICES * (STACKS - 1));
  mesh.vertices[0].position = {0, 0, -radius};
  mesh.vertices[1].position = {0, 0, radius};
  for (int r = 0; r < rings; ++r) {
    // r + 1 keeps the rings off the poles: the angle runs from 1/21 to 20/21 of a half turn, so no
    // ring collapses to a point.
    const double theta = 3.14159265358979 * (r + 1) / STACKS;
    for (int s = 0; s < SLICES; ++s) {
      const double phi = 2 * 3.14159265358979 * s / SLICES;
      mesh.vertices[2 + r * SLICES + s].position = {
          static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
          static_cast<float>(radius * std::sin(theta) * std::sin(phi)),
          static_cast<float>(-radius * std::cos(theta))};
    }
  }
  int f = 0;
  auto face = [&](int32_t a, int32_t b, int32_t c) {
    mesh.faces[f].indices[0] = a;
    mesh.faces[f].indices[1] = b;
    mesh.faces[f].indices[2] = c;
    ++f;
  };
  // The modulo closes each ring on itself: slice 50 is slice 0 again, so at(0, 50) gives vertex 2
  // and the seam needs no duplicate vertices.
  auto at = [](int r, int s) { return 2 + r * SLICES + (s % SLICES); };
  for (int s = 0; s < SLICES; ++s) {
    // The two caps go round in opposite directions because they are seen from opposite ends; both
    // then face outward, as the bands do.
    face(0, at(0, s + 1), at(0, s));
    face(1, at(rings - 1, s), at(rings - 1, s + 1));
  }
  // Each band joins ring r to ring r + 1, so the loop stops one ring short: 20 rings give 19
  // bands.
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < SLICES; ++s) {
      face(at(r, s), at(r, s + 1), at(r + 1, s));
      face(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    }
  mesh_link_faces(mesh);
  mesh_compute_normals(mesh);
}

// Works on the one global engine context, so only one Scene may be live at a time. The order is
// start, any number of frames, then stop, which is also due when start fails.
struct Scene {
  EngineContext& c = lib3d_context;
  MeshObject playfield = {}, ball = {};
  // Set only once the device exists, so that stop shuts the engine down only if there is a device
  // to release.
  bool open = false;

  bool start() {
    d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
    lib3d_construct_context();
    lib3d_set_screen_size(WIDTH, HEIGHT);
    if (lib3d_create_device(c) != 1) return false;
    open = true;
    lib3d_set_focal_length(HEIGHT);
    lib3d_set_clip_planes(1.0f, 5000.0f);
    lib3d_set_projection(c);
    Matrix4x4 view;
    mat_look_at(view, 0, 1300, -700, 0, -0.8f, 0.6f, 0);
    lib3d_set_view(c, view);
    lib3d_set_point_light(c, 1, 100, 300, -600, 1, 1, 1, 0, 5000);
    lib3d_set_ambient(c, 0.3f, 0.3f, 0.3f);
    make_playfield(playfield);
    make_ball(ball, 40.0f);
    // With a radius of 40 and its centre at z = -60, the ball's lowest point is at z = -20,
    // leaving it 20 units above the playfield.
    ball.position = {0, 600, -60};
    return true;
  }
  void stop() {
    mesh_destroy(playfield);
    mesh_destroy(ball);
    if (open) lib3d_shutdown(c);
    d3d9_hooks_reset();
  }
  // Neither mesh is drawn for itself. Frames with and without the shadow differ by the one call
  // alone, which is what lets main subtract one time from the other.
  void frame(bool shadow) {
    IDirect3DDevice9* device = lib3d_device();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    if (shadow) lib3d_draw_projected_shadow(ball, playfield, c);
    device->EndScene();
    bench_present_and_read_back(device);
  }
};

void run(benchmark::State& state, bool shadow, bool drawn) {
  Scene scene;
  if (!scene.start()) {
    state.SkipWithError("no headless OpenGL device");
    scene.stop();
    return;
  }
  lib3d_option_ref(scene.c, "E") = drawn ? 1 : 0;
  // One frame before the timed loop keeps first-use work out of the measurement, and fills the
  // shadow buffer before its index count is read below.
  scene.frame(shadow);
  if (shadow) state.counters["shadow_triangles"] = lib3d_shadow_buffer()->index_count / 3;
  for (auto _ : state) scene.frame(shadow);
  // One item is one frame, so the reported items_per_second is the frame rate that main turns back
  // into milliseconds.
  state.SetItemsProcessed(state.iterations());
  scene.stop();
}

void BM_shadow_built_and_drawn(benchmark::State& state) { run(state, true, true); }
void BM_shadow_built_only(benchmark::State& state) { run(state, true, false); }
void BM_empty_frame(benchmark::State& state) { run(state, false, false); }

BENCHMARK(BM_shadow_built_and_drawn)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_repetitions(3));
BENCHMARK(BM_shadow_built_only)->Unit(benchmark::kMillisecond)->Repetitions(bench_repetitions(3));
BENCHMARK(BM_empty_frame)->Unit(benchmark::kMillisecond)->Repetitions(bench_repetitions(3));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ms = [&](const char* name) {
    // The names passed in must match the benchmark functions. A rate of 500 frames/s becomes 2 ms;
    // a rate that is not positive becomes 0, which makes the condition given to bench_print_ratio
    // false.
    const double rate = reporter.counter(name, "items_per_second");
    return rate > 0 ? 1000.0 / rate : 0.0;
  };
  const double drawn = ms("BM_shadow_built_and_drawn"), built = ms("BM_shadow_built_only"),
               empty = ms("BM_empty_frame");
  // The empty frame carries the clear, present and read-back, so subtracting it leaves the shadow.
  // With 2.5 ms drawn and 0.8 ms empty, the shadow costs 1.7 ms, or 10 % of the 17 ms frame.
  const double shadow = drawn - empty;
  const bool measured = bench_print_ratio(
      drawn > 0 && built > 0 && empty > 0, "projected shadow built and drawn, a frame",
      bench_text("%.3f ms (built only %.3f ms)", shadow, built - empty),
      bench_text("the %.0f ms frame (share %.1f %%)", FRAME_MS, 100.0 * shadow / FRAME_MS),
      shadow / FRAME_MS);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
