// The game program run in-process on the demo data, without a window: the scripted input
// backend, the capture sound backend, a chosen Direct3D backend and a scripted clock that the
// test moves on. The body runs between start-up (first table loaded) and shutdown.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "game/game.h"
#include "platform/audio_output.h"
#include "platform/d3d9_hooks.h"
#include "platform/input_script.h"

class GameRunTest : public ::testing::Test {
 protected:
  static constexpr int64_t FRAME_MICROSECONDS = 17000;

  void SetUp() override {
    namespace fs = std::filesystem;
    char name[] = "/tmp/velloran-run-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    fs::create_directory_symlink(fs::path(VELLORAN_BUILD_DIR) / "data", folder / "data");
    previous = fs::current_path();
    fs::current_path(folder);
    setenv("VELLORAN_SHELL_OPEN", "0", 1);
    game_read_counter = counter;
    game_read_frequency = frequency;
    // Settings, play state, frame timing and engine context as a fresh program finds them: an
    // earlier test in this process may have left another camera view, the mip-level option switched
    // by a table load or a slide, or the Direct3D object of another backend after a device it could
    // not make.
    cfg_set_builtin_settings();
    game_reset_play_state();
    // The frame step is smoothed over frames: one carried over from an earlier test's last
    // frames would move a pinned course.
    game_frame_step = 1.0f;
    game_tick_accumulator = 0.0f;
    lib3d_shutdown(lib3d_context);
    lib3d_release_context(lib3d_context);
    lib3d_construct_context();
    lib3d_default_context = nullptr;
    lib3d_default_device = nullptr;
  }
  void TearDown() override {
    game_read_counter = QueryPerformanceCounter;
    game_read_frequency = QueryPerformanceFrequency;
    win_game_main = game_main;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    d3d9_hooks_reset();
    plat_window_shutdown();
  }

  // Runs the game through win_main on `device` with a desktop of width x height.
  void run(D3D9BackendKind device, int width, int height, const std::function<void()>& frames) {
    d3d9_hooks_reset();
    d3d9_hook_select_backend(device);
    plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
    plat_script_set_desktop(width, height);
    plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
    plat_audio_capture_set_available(true);
    body = frames;
    current = this;
    win_game_main = [] { current->run_body(); };
    win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
    plat_window_shutdown();
  }

  // One main-loop iteration 17 ms after the previous one; the sound output moves on by as much.
  static bool iteration() {
    clock += FRAME_MICROSECONDS;
    const bool going = game_run_iteration();
    int16_t mixed[2 * 750];
    plat_audio_capture_pull(mixed, 750);
    return going;
  }
  // The clock moves on by one frame (for calling a frame driver directly).
  static void tick() { clock += FRAME_MICROSECONDS; }
  static void frames(int count) {
    for (int i = 0; i < count; ++i) iteration();
  }
  // A key goes down for a few frames (its message, then the keyboard poll) and comes up again.
  static void tap(int code) {
    plat_script_key(static_cast<uint8_t>(code), true);
    frames(4);
    plat_script_key(static_cast<uint8_t>(code), false);
    frames(3);
  }

  inline static int64_t clock = 0;  // microseconds
  std::filesystem::path folder;     // the working folder while the test runs

 private:
  void run_body() {
    clock = 1000000;
    ASSERT_TRUE(game_start_up());
    ASSERT_TRUE(game_load_first_table());
    plat_script_activate(true);
    body();
    game_shut_down();
  }
  static BOOL counter(LARGE_INTEGER* count) {
    count->QuadPart = clock;
    return TRUE;
  }
  static BOOL frequency(LARGE_INTEGER* f) {
    f->QuadPart = 1000000;
    return TRUE;
  }

  inline static GameRunTest* current = nullptr;
  std::function<void()> body;
  std::filesystem::path previous;
};
