// The game program in a real window on a private X server: it starts on the demo data, real key
// events (xdotool) serve the ball and work the flippers, the game's own screenshot key (F9) saves
// the window's picture, and F12 ends the program cleanly. Where the driver offers no OpenGL 3.3,
// the troubleshooting page names the graphics card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "imaging/imaging.h"
#include "tests/support/game_run.h"
#include "tests/support/reference_picture.h"
#include "tests/support/temp_folder.h"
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

std::vector<fs::path> screenshots(const fs::path& folder) {
  std::vector<fs::path> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".png") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// The picture brought down by `factor` on each side, each pixel the mean of its block.
Picture shrink(const Picture& picture, int factor) {
  Picture small;
  small.width = picture.width / factor, small.height = picture.height / factor;
  small.rgba.assign(size_t(small.width) * small.height * 4, 255);
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x)
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum +=
                picture.rgba[(size_t(y * factor + dy) * picture.width + x * factor + dx) * 4 + k];
        small.rgba[(size_t(y) * small.width + x) * 4 + k] = uint8_t(sum / (factor * factor));
      }
  return small;
}

// The mean difference of two pictures' colour channels, 0 to 255.
double mean_difference(const Picture& a, const Picture& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255.0;
  double sum = 0;
  for (size_t p = 0; p < a.rgba.size(); p += 4)
    for (size_t k = 0; k < 3; ++k) sum += std::abs(int(a.rgba[p + k]) - int(b.rgba[p + k]));
  return sum / (a.rgba.size() / 4 * 3);
}

// The most a window's picture in play stands apart from the session's frames (measured: 9 in
// play; the main menu 44 to 68, a black window 89, the start-up slide 64).
constexpr double IN_PLAY = 30.0;

// The mean difference of a 160 x 128 picture to the nearest of the session's reference frames.
double nearest_session_frame(const Picture& picture) {
  const std::string data = std::string(VELLORAN_SOURCE_DIR) + "/tests/game/data/";
  double nearest = 255.0;
  for (const char* name : {"session_launch", "session_play", "session_over"})
    nearest = std::min(nearest, mean_difference(picture, read_picture(data + name + ".png")));
  return nearest;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game run from a folder of its own, the working folder, that sees the demo data, so that its
// game folder (settings, high scores, screenshots) is made there; in an X window, with no sound
// device and no page handed to the desktop.
void enter_game_folder(const TempFolder& folder) {
  test_link_demo_data(folder.path());
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("VELLORAN_SHELL_OPEN", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(GameWindowTest, WithoutOpenGL33TheTroubleshootingPageNamesTheGraphicsCard) {
  TestXServer server(320, 240);
  TEST_NEED_X_SERVER(server);
  const TempFolder temp("troubleshooting", TempFolder::WORKING);
  enter_game_folder(temp);
  // Mesa then offers at most OpenGL 3.2, as an older card or driver does.
  setenv("MESA_GL_VERSION_OVERRIDE", "3.2", 1);
  const std::string program = std::string(VELLORAN_BUILD_DIR) + "/game/velloran";
  for (const char* video : {"sdl", "headless"}) {
    SCOPED_TRACE(video);
    setenv("VELLORAN_VIDEO", video, 1);
    fs::remove("troubleshooting.html");
    const char* argv[] = {program.c_str(), nullptr};
    EXPECT_EQ(test_run_program(argv, 120000), 1);
    const std::string page = file_text("troubleshooting.html");
    const std::string card = "Your Computer Graphic Card : <i>";
    const size_t at = page.find(card);
    ASSERT_NE(at, std::string::npos) << page;
    const size_t begin = at + card.size();
    const std::string name = page.substr(begin, page.find("</i>", begin) - begin);
    EXPECT_FALSE(name.empty()) << page;
    EXPECT_NE(page.find("ordinateur: <i>" + name + "</i>"), std::string::npos) << page;
  }
  unsetenv("MESA_GL_VERSION_OVERRIDE");
  setenv("VELLORAN_VIDEO", "sdl", 1);
}

TEST(GameWindowTest, ThePlayerServesAndFlipsOnTheDemoTableInARealWindow) {
  if (!test_program_exists("xdotool"))
    GTEST_SKIP() << "xdotool is not installed (tools/setup-debian.sh)";
  TestXServer server(800, 640);
  TEST_NEED_X_SERVER(server);

  const TempFolder temp("window", TempFolder::WORKING);
  const fs::path folder = temp.path();
  enter_game_folder(temp);
  setenv("VELLORAN_VIDEO", "sdl", 1);

  const std::string program = std::string(VELLORAN_BUILD_DIR) + "/game/velloran";
  int status = -2;
  std::thread game([&] {
    const char* argv[] = {program.c_str(), nullptr};
    status = test_run_program(argv, 180000);
  });
  // The window appears at start-up; the start-up slide comes before the main menu. The game's
  // screenshot key (F9) is only read in the main loop, so the first screenshot says the menu is
  // up; a slow start (the sanitizer build) may take several presses.
  bool found = false;
  for (int i = 0; i < 200 && !found; ++i) {
    found = xdotool({"search", "--sync", "--onlyvisible", "--name", "Velloran"});
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Without a window manager nothing gives the window the keyboard; the keyboard is read only
  // while the window is in front.
  xdotool({"search", "--name", "Velloran", "windowfocus", "--sync"});
  const fs::path captures = folder / "ZUZUDUZI" / "captures";
  const auto take_screenshot = [&](size_t count) {
    for (int i = 0; i < 120 && screenshots(captures).size() < count; ++i) {
      hold_key("F9", 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  };
  take_screenshot(1);
  // The main menu's first item leads to the new game screen, whose first item starts the game.
  // The game reads the keyboard once a frame, and a key pressed and released between two reads
  // is no press at all: on a loaded machine (the sanitizer build under parallel tests) a frame
  // can take a good part of a second, and a table loading behind the menus several, so each menu
  // key is held well beyond a frame, and after the second one a screenshot tells whether the game
  // is in play yet; if not, Return again (in play it does nothing). A held key acts once: the
  // menus use its press up.
  const auto in_play = [&] {
    take_screenshot(screenshots(captures).size() + 1);
    const std::vector<fs::path> shots = screenshots(captures);
    return nearest_session_frame(shrink(read_picture(shots.back().string()), 5)) < IN_PLAY;
  };
  for (int i = 0; i < 6; ++i) {
    hold_key("Return", 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (i >= 1 && in_play()) break;
  }
  hold_key("Down", 800);  // the plunger: charge, then let go
  for (int i = 0; i < 5; ++i) {
    hold_key("s", 150);  // left flipper
    hold_key("l", 150);  // right flipper
  }
  take_screenshot(2);
  hold_key("F12", 100);
  game.join();

  EXPECT_TRUE(found) << "no window titled Velloran appeared";
  EXPECT_EQ(status, 0);
  const std::vector<fs::path> shots = screenshots(captures);
  ASSERT_GE(shots.size(), 2u) << "F9 wrote no screenshot in play";
  const Picture menu = read_picture(shots.front().string());
  const Picture shot = read_picture(shots.back().string());
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 640);
  // The window shows the table in play as the headless device draws it: the screenshot, brought
  // down to the size of the session's reference frames, stays close on average to the nearest of
  // them (the camera follows the ball). A black window, the start-up slide, or the main menu's
  // title over the attract camera (keys that never reached the game) all stand far off.
  const Picture black = [&] {
    Picture p = shrink(shot, 5);
    std::fill(p.rgba.begin(), p.rgba.end(), uint8_t(0));
    return p;
  }();
  const double apart = nearest_session_frame(shrink(shot, 5));
  const double menu_apart = nearest_session_frame(shrink(menu, 5));
  const double black_apart = nearest_session_frame(black);
  const double slide_apart = nearest_session_frame(
      shrink(read_picture(std::string(VELLORAN_BUILD_DIR) + "/data/slides/welcome.png"), 8));
  std::printf(
      "window screenshot: %.1f apart from the headless frames (main menu %.1f, black %.1f, "
      "slide %.1f)\n",
      apart, menu_apart, black_apart, slide_apart);
  EXPECT_LT(apart, IN_PLAY);
  EXPECT_LT(apart, menu_apart);
}

}  // namespace
