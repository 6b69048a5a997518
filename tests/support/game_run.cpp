// Runs the game program in this process on the demo data, from a fresh folder that mirrors it:
// the run itself, and GameRunTest's scripted clock, input and frames.
#include "tests/support/game_run.h"

#include <cstdlib>
#include <fstream>

#include "script/script.h"
#include "sim/sim.h"
#include "table/scene/table.h"
#include "tests/support/engine_rebuild.h"

namespace {

const std::function<void()>* running_body = nullptr;

}  // namespace

void test_run_game(D3D9BackendKind device, const std::function<void()>& body) {
  d3d9_hooks_reset();
  d3d9_hook_select_backend(device);
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  plat_audio_capture_set_available(true);
  running_body = &body;
  win_game_main = [] {
    ASSERT_TRUE(game_start_up());
    ASSERT_TRUE(game_load_first_table());
    (*running_body)();
    game_shut_down();
  };
  win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL);
  win_game_main = game_main;
  running_body = nullptr;
  plat_window_shutdown();
}

void test_link_demo_data(const std::filesystem::path& folder) {
  std::filesystem::create_directory_symlink(std::filesystem::path(VELLORAN_BUILD_DIR) / "data",
                                            folder / "data");
}

namespace {

void test_mirror_folder(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    const std::filesystem::path target = to / entry.path().filename();
    if (entry.is_directory())
      test_mirror_folder(entry.path(), target);
    else
      std::filesystem::create_symlink(entry.path(), target);
  }
}

}  // namespace

void test_mirror_demo_data(const std::filesystem::path& folder) {
  test_mirror_folder(std::filesystem::path(VELLORAN_BUILD_DIR) / "data", folder / "data");
}

std::string test_demo_table_folder(int number) {
  const std::filesystem::path tables = std::filesystem::path(VELLORAN_BUILD_DIR) / "data/tables";
  for (const auto& entry : std::filesystem::directory_iterator(tables)) {
    std::ifstream index(entry.path() / "script/index.txt");
    std::string word;
    while (index >> word && word != "NUMBER") {
    }
    int found = 0;
    if (index >> found && found == number) return entry.path().filename().string();
  }
  return "";
}

BOOL GameRunTest::scripted_counter(LARGE_INTEGER* count) {
  count->QuadPart = clock;
  return TRUE;
}

BOOL GameRunTest::scripted_frequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}

void GameRunTest::SetUp() {
  test_link_demo_data(folder);
  setenv("VELLORAN_SHELL_OPEN", "0", 1);
  prepare_fresh_program();
}

void GameRunTest::TearDown() { forget_program(); }

void GameRunTest::start_afresh() {
  forget_program();
  prepare_fresh_program();
}

void GameRunTest::prepare_fresh_program() {
  // The game and the engine as a fresh program finds them: an earlier run in this process may
  // have left another camera view, a frame step smoothed over its last frames (which would move
  // a pinned course), the mip-level option switched by a table load or a slide, or the Direct3D
  // object of another backend after a device it could not make.
  game_reset_state();
  game_read_counter = scripted_counter;
  game_read_frequency = scripted_frequency;
  test_engine_rebuild(D3D9_BACKEND_NULL);
}

void GameRunTest::forget_program() {
  game_reset_state();  // the real clock and game_main again, and every hook a test put in
  // What the game's shut-down left of the table, its rules and its scripts, so that the next
  // start in this process meets them as a fresh program does.
  table_reset_state();
  table_data_reset_state();
  sim_reset_state();
  scr_reset_state();
  d3d9_hooks_reset();
  plat_window_shutdown();
}

void GameRunTest::run(D3D9BackendKind device, int width, int height,
                      const std::function<void()>& frames) {
  plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
  plat_script_set_desktop(width, height);
  clock = 1000000;
  test_run_game(device, [&] {
    plat_script_activate(true);
    frames();
  });
}

bool GameRunTest::iteration() {
  clock += FRAME_MICROSECONDS;
  const bool going = game_run_iteration();
  int16_t mixed[2 * 750];
  plat_audio_capture_pull(mixed, 750);
  return going;
}

void GameRunTest::start_game_on_table(int number) {
  // Table 1 is loaded at start-up: a refused one would leave another table to play in its place.
  ASSERT_TRUE(table_in_catalogue(number)) << "table " << number << " was refused";
  if (number != 1) {
    game_table_unload();
    ASSERT_TRUE(game_table_load(number));
  }
  game_loaded_table = number;
  game_table_choice = number - 1;
  rules_frames = 60.0f;
  game_start_game();
}

bool GameRunTest::frames(int count) {
  bool going = true;
  for (int i = 0; i < count && going; ++i) going = iteration();
  return going;
}

void GameRunTest::press(int code) {
  plat_script_key(static_cast<uint8_t>(code), true);
  frames(4);
}

void GameRunTest::release(int code) {
  plat_script_key(static_cast<uint8_t>(code), false);
  frames(3);
}
