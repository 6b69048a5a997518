// The game program in a real window on a private X server: it starts on the demo data, real key
// events (xdotool) serve the ball and work the flippers, the game's own screenshot key (F9) saves
// the window's picture, and F12 ends the program cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "imaging/imaging.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

bool xdotool(std::initializer_list<const char*> arguments) {
  std::vector<const char*> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  return test_run_program(argv.data(), 10000) == 0;
}

void hold_key(const char* key, int milliseconds) {
  xdotool({"keydown", key});
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  xdotool({"keyup", key});
}

fs::path newest_screenshot(const fs::path& folder) {
  fs::path found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".png") found = entry.path();
  return found;
}

TEST(GameWindowTest, ThePlayerServesAndFlipsOnTheDemoTableInARealWindow) {
  if (!test_program_exists("xdotool"))
    GTEST_SKIP() << "xdotool is not installed (tools/setup-debian.sh)";
  TestXServer server(800, 600);
  if (!server.ok()) GTEST_SKIP() << "no X server: " << server.error();

  // The game runs from a folder of its own that sees the demo data, so its game folder (settings,
  // high scores, screenshots) is made there.
  char name[] = "/tmp/velloran-window-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  fs::create_directory_symlink(fs::path(VELLORAN_BUILD_DIR) / "data", folder / "data");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("VELLORAN_VIDEO", "sdl", 1);
  setenv("VELLORAN_SHELL_OPEN", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  const std::string program = std::string(VELLORAN_BUILD_DIR) + "/game/velloran";
  int status = -2;
  std::thread game([&] {
    const char* argv[] = {program.c_str(), nullptr};
    status = test_run_program(argv, 90000);
  });
  // The window appears once start-up is done.
  bool found = false;
  for (int i = 0; i < 200 && !found; ++i) {
    found = xdotool({"search", "--sync", "--onlyvisible", "--name", "Velloran"});
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // assets and the first table
  // Without a window manager nothing gives the window the keyboard; the keyboard is read only
  // while the window is in front.
  xdotool({"search", "--name", "Velloran", "windowfocus", "--sync"});
  hold_key("Down", 800);  // the plunger: charge, then let go
  for (int i = 0; i < 5; ++i) {
    hold_key("s", 150);  // left flipper
    hold_key("l", 150);  // right flipper
  }
  // The game's screenshot; a slow start (the sanitizer build) may not read the first press yet.
  const fs::path captures = folder / "ZUZUDUZI" / "captures";
  for (int i = 0; i < 60 && newest_screenshot(captures).empty(); ++i) {
    hold_key("F9", 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  hold_key("F12", 100);
  game.join();
  fs::current_path(previous);

  EXPECT_TRUE(found) << "no window titled Velloran appeared";
  EXPECT_EQ(status, 0);
  const fs::path shot = newest_screenshot(captures);
  ASSERT_FALSE(shot.empty()) << "F9 wrote no screenshot";
  ImageRecord picture = {};
  img_load_image(&picture, shot.string().c_str());
  ASSERT_NE(picture.pixels, nullptr);
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 600);
  std::free(picture.pixels);
  fs::remove_all(folder);
}

}  // namespace
