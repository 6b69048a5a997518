// Ball physics per frame on the fixture table: one ball through sim_run_ball_frame, and 16
// multiball balls through sim_run_multiball_frame, with the flippers pressed at random. There is
// no reference library for this physics; the figure that matters is the share of the 17 ms frame
// that one physics frame takes, printed as frame_share_pct (100 would be the whole frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "bench/rate_reporter.h"
#include "sim/sim.h"
#include "tools/writers/sim_fixture_table.h"

namespace {

// Measures what one physics frame costs by driving the sim through its global variables. Both
// benchmarks first call install_table, which points those globals at this table object and loads
// its configuration, then place their balls and step them in the timed loop. The table must
// therefore outlive both runs, and balls are placed after it is filled. The measured share leaves
// through a benchmark counter, which main reads back from the reporter to print the ratios and
// choose the exit status.
FixtureTable table;
int32_t path_flags[16];

const int32_t* table_path_flags(int) { return path_flags; }
int32_t table_number(int) { return 5; }

// The table loader's part, done once per benchmark.
bool install_table() {
  // The maps below are raw pointers into the table's own storage, so the assignment has to come
  // first. A repeated call replaces that storage and points the sim at it again.
  table = fixture_soak_table();
  sim_collision_map = table.codes.data();
  sim_height_map = table.heights.data();
  sim_init_direction_tables();
  for (int k = 0; k < 16; ++k) path_flags[k] = table.path_flags[k];
  sim_imports.path_flags = table_path_flags;
  sim_imports.table_number = table_number;
  // The process id keeps two benchmarks running at once from sharing a file. It is removed below
  // whether or not the load worked.
  const std::string path = "/tmp/velloran_sim_bench_" + std::to_string(getpid()) + ".dat";
  const bool written = fixture_write_file(path, fixture_config_bytes(table.config));
  const bool loaded = written && sim_load_table_config(path.c_str(), 1);
  std::remove(path.c_str());
  // The catalogue values a loaded table brings.
  sim_flipper_length = 7.0f, sim_flipper_width = 3.0f;
  sim_flipper_a_rest_angle = sim_flipper_a_swing_angle = 30.0f;
  sim_flipper_b_rest_angle = sim_flipper_b_swing_angle = 30.0f;
  // Widening 0.05f to double first carries the whole product in double, so it is rounded to float
  // once.
  sim_slope_gravity = static_cast<float>(double{0.05f} * 9.81f * sim_sin(0.2094393333333333));
  sim_flipper_c_length = table.flipper_length, sim_flipper_c_width = table.flipper_width;
  sim_flipper_power = table.flipper_power;
  sim_flipper_c_rest_angle = table.flipper_rest, sim_flipper_c_swing_angle = table.flipper_swing;
  sim_flipper_left_drawn = sim_flipper_right_drawn = -1.0f;
  rules_lancer_balle = RULES_LAUNCH_IN_PLAY;
  rules_la_balle_suit_trajec = -1;
  return loaded;
}

BallRecord dropped_ball(float x, float y, float vx) {
  BallRecord b = {};
  b.x = x, b.y = y, b.vx = vx;
  b.ramp = -1;
  b.ramp_direction = 1.0f;
  return b;
}

// Each flipper has a one in eight chance per frame of drawing a new speed, 0.5 or -0.5, and
// otherwise keeps its last one. The fixed seed in the callers repeats the same presses on each
// run.
void press_flippers_at_random(std::mt19937& random) {
  if (random() % 8 == 0) sim_flipper_left_speed = random() % 2 ? 0.5f : -0.5f;
  if (random() % 8 == 0) sim_flipper_right_speed = random() % 2 ? 0.5f : -0.5f;
}

using Clock = std::chrono::steady_clock;

void report_frame_share(benchmark::State& state, Clock::time_point started) {
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const double per_frame = seconds / static_cast<double>(state.iterations());
  // For example, 1000 iterations in 0.17 s are 0.00017 s a frame, which gives 1.0 percent.
  state.counters["frame_share_pct"] = 100.0 * per_frame / 0.017;
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BallFrame(benchmark::State& state) {
  if (!install_table()) {
    state.SkipWithError("fixture table did not load");
    return;
  }
  std::mt19937 random(7);
  sim_main_ball = dropped_ball(table.ball_x, table.ball_y, 1.5f);
  const Clock::time_point started = Clock::now();
  for (auto _ : state) {
    press_flippers_at_random(random);
    sim_run_ball_frame(&sim_main_ball, 1);
    // Cleared after each step so that a value left by one frame does not reach the next.
    rules_rampe = 0;
    benchmark::DoNotOptimize(sim_main_ball);
  }
  report_frame_share(state, started);
}
BENCHMARK(BM_BallFrame);

void BM_MultiballFrame16(benchmark::State& state) {
  if (!install_table()) {
    state.SkipWithError("fixture table did not load");
    return;
  }
  std::mt19937 random(7);
  rules_nbredebillesenjeu = SIM_MULTIBALL_COUNT;
  // Spreads the balls over the table: ball 5 starts at x 210, y 170 with vx 1.0.
  for (int i = 0; i < SIM_MULTIBALL_COUNT; ++i)
    sim_multiball_balls[i] =
        dropped_ball(60.0f + 30.0f * i, 150.0f + 20.0f * (i % 4), 0.5f * (i % 3));
  const Clock::time_point started = Clock::now();
  for (auto _ : state) {
    press_flippers_at_random(random);
    sim_run_multiball_frame(1);
    benchmark::DoNotOptimize(sim_multiball_balls);
  }
  report_frame_share(state, started);
}
BENCHMARK(BM_MultiballFrame16);

bool print_share(const RateReporter& reporter, const char* work, const char* name) {
  const double share = reporter.counter(name, "frame_share_pct");
  // A share of 1 percent prints as 170.0 us and a ratio of 0.01; a share of zero is passed on as
  // not measured.
  return bench_print_ratio(share > 0, work, bench_text("%.1f us", share / 100.0 * 17000.0),
                           "the 17 ms frame", share / 100.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool measured = print_share(reporter, "one ball's physics frame", "BM_BallFrame");
  measured &= print_share(reporter, "16 multiball balls' physics frame", "BM_MultiballFrame16");
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
