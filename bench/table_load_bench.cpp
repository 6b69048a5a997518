// Table loading on the generated demo data (<build>/data) and the null Direct3D device: every
// table's geometry (tiles, buffers, effects, masks) and loading table 1 for play, each against
// its budget (all four tables' geometry within 1 s, a table load within 200 ms), with the share
// of the geometry time that the outline triangulation takes (the builder's triangulations
// replayed on their own: each used shape's spline evaluated and its outline ear-clipped).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/rate_reporter.h"
#include "effects/effects.h"
#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9_effect.h"
#include "sim/sim.h"
#include "table/scene/table.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The builder's triangulations of every table, replayed: one per used shape.
double triangulation_seconds() {
  const Clock::time_point start = Clock::now();
  for (int row = 0; row < table_count; ++row) {
    if (!table_read_layout(table_layout_paths[row])) continue;
    for (int s = 0; s < table_layout_shape_count; ++s) {
      LayoutShape& shape = table_layout_shapes[s];
      if (shape.type <= 0) continue;
      table_eval_spline(shape);
      table_outline_count = std::min(table_spline_point_count, TABLE_OUTLINE_CAPACITY);
      for (int i = 0; i < table_outline_count; ++i)
        table_outline[i] = {table_spline_points[i].x, table_spline_points[i].y, 0.0f};
      table_triangulate_polygon({0.0f, 0.0f, -1.0f});
    }
  }
  return seconds_since(start);
}

bool report(const char* what, double ours, double budget) {
  return bench_print_ratio(ours > 0, what, bench_text("%.1f ms", ours * 1000.0),
                           bench_text("budget %.1f ms", budget * 1000.0), ours / budget);
}

}  // namespace

int main() {
  std::filesystem::current_path(VELLORAN_BUILD_DIR);
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / "velloran-bench-cache";
  std::filesystem::create_directories(cache);
  d3d9_hook_select_backend(D3D9_BACKEND_NULL);
  lib3d_construct_context();
  lib3d_set_screen_size(640, 480);
  if (lib3d_create_device(lib3d_context) != 1) {
    std::fprintf(stderr, "no device\n");
    return 1;
  }
  fxc_imports.create_effect = D3DXCreateEffect;
  sim_collision_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  sim_base_map = static_cast<uint8_t*>(std::calloc(SIM_MAP_CELLS, 1));
  std::snprintf(table_cache_path, sizeof table_cache_path, "%s/", cache.c_str());
  table_load_catalogue();
  std::printf("%d tables\n", table_count);

  std::vector<double> geometry, loads, triangulation;
  const int runs = bench_smoke() ? 1 : 5;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    table_load_all_geometry();
    geometry.push_back(seconds_since(start));
    triangulation.push_back(triangulation_seconds());
  }
  table_load(1);  // the first load builds the parts and writes the layer cache
  for (int run = 0; run < 2 * runs; ++run) {
    table_unload();
    const Clock::time_point start = Clock::now();
    table_load(1);
    loads.push_back(seconds_since(start));
  }
  const double geometry_s = median(geometry);
  bool measured = report("table_load_all_geometry (4 tables)", geometry_s, 1.0);
  measured &= report("table_load (table 1)", median(loads), 0.2);
  std::printf("triangulation: %.1f ms, %.1f%% of the geometry time\n",
              median(triangulation) * 1000.0, 100.0 * median(triangulation) / geometry_s);

  table_unload();
  table_release_all();
  table_free_part_meshes();
  table_free_catalogue();
  lib3d_shutdown(lib3d_context);
  std::free(sim_collision_map);
  std::free(sim_base_map);
  std::filesystem::remove_all(cache);
  return measured ? 0 : 1;
}
