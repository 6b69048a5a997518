// The whole play frame of demo table 1 at 1280 x 1024 on the headless device, with TEXTURING and
// GLOW on: physics, rules, the scene with the glass and the glow, the display upload and Present,
// as the main loop runs it; and the start-up from
// the program's first call to the first play frame. Printed beside the game's goals (33 ms a
// frame, 3 s to start with a warm picture cache) and the ratio to them.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/rate_reporter.h"
#include "game/game.h"
#include "platform/audio_output.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double startup_seconds = 0, frame_ms = 0;
int frames_run = 0;

void bench_body() {
  const auto start = Clock::now();
  if (!game_start_up()) return;
  // The scene in full: the glass with its reflections and the glow over the screen.
  cfg_texturing = 1;
  cfg_glow = 1;
  if (!game_load_first_table()) return;
  plat_script_activate(true);
  game_run_iteration();
  startup_seconds = seconds_since(start);
  // Into play on table 1, as the new-game screen's start begins a game.
  game_table_choice = 0;
  game_start_game();
  // The ball served and launched, then play with the flippers held in turn.
  const auto frames_start = Clock::now();
  const int count = bench_smoke() ? 10 : 600;
  for (int i = 0; i < count; ++i) {
    if (i == 10) plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), true);
    if (i == 60) plat_script_key(static_cast<uint8_t>(cfg_keys[CFG_KEY_LAUNCH]), false);
    if (i % 40 == 0)
      plat_script_key(
          static_cast<uint8_t>(cfg_keys[i % 80 ? CFG_KEY_RIGHT_FLIPPER : CFG_KEY_LEFT_FLIPPER]),
          true);
    if (i % 40 == 20)
      plat_script_key(static_cast<uint8_t>(
                          cfg_keys[i % 80 > 40 ? CFG_KEY_RIGHT_FLIPPER : CFG_KEY_LEFT_FLIPPER]),
                      false);
    game_run_iteration();
  }
  frames_run = count;
  frame_ms = seconds_since(frames_start) * 1000.0 / count;
  game_shut_down();
}

}  // namespace

int main(int argc, char** argv) {
  const char* data = argc > 1 ? argv[1] : VELLORAN_BUILD_DIR "/data";
  char name[] = "/tmp/velloran-bench-XXXXXX";
  if (!mkdtemp(name)) return 1;
  const fs::path folder = name;
  fs::create_directory_symlink(fs::absolute(data), folder / "data");
  fs::current_path(folder);
  setenv("VELLORAN_SHELL_OPEN", "0", 1);
  d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
  plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
  plat_script_set_desktop(1280, 1024);
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  plat_audio_capture_set_available(true);
  // First run builds the picture cache; the second starts warm, as a player's later starts do.
  win_game_main = bench_body;
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  plat_window_shutdown();
  const double cold = startup_seconds;
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  plat_window_shutdown();
  fs::remove_all(folder);
  if (frames_run == 0) {
    std::fprintf(stderr, "game_frame_bench: the game did not start on %s\n", data);
    return 1;
  }
  bench_print_ratio(true, "play frame, table 1, 1280 x 1024 headless, TEXTURING 1 GLOW 1",
                    bench_text("%.2f ms", frame_ms), "goal 33 ms", frame_ms / 33.0);
  bench_print_ratio(true, "start-up to the first play frame, warm cache",
                    bench_text("%.2f s (cold %.2f s)", startup_seconds, cold), "goal 3 s",
                    startup_seconds / 3.0);
  return 0;
}
