// The logo intro on the headless device with a scripted clock of 17 ms a frame: frames at fixed
// times compared with the reference pictures in tests/game/data, the length of the spin and the
// fade, Escape or a quit starting the fade at once (other keys and clicks do not), and a lost
// device not holding the countdown.
// Set VELLORAN_WRITE_REFERENCE=1 to write the references afresh from these frames.
//
// What the references show (160 x 120, looked at by eye when they were made):
// - intro_logo_0.png (frame 30): the camera close in, the word's chrome tubes filling the frame
//   in a bright pink-white glow, the flash disc a large soft spot in the middle;
// - intro_logo_1.png (frame 150): the mark turned edge-on-ish, smaller, with its pink and red glow
//   copies, violet lightning strips and blue particles against black;
// - intro_logo_2.png (frame 280): the whole mark small and nearly face-on in silver, gold and
//   violet chrome, hardly any glow left, particles drifting;
// - intro_logo_3.png (frame 360): the same half dimmed by the fade.
#include "game/intro/intro_logo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "game/game.h"
#include "game/intro/intro_bolts.h"
#include "game/intro/intro_logo.h"
#include "game/shell/win_main.h"
#include "imaging/imaging.h"
#include "platform/d3d9_hooks.h"
#include "platform/diagnostics_capture.h"
#include "sim/sim.h"
#include "tests/game/game_fixture.h"
#include "tests/support/engine_rebuild.h"
#include "tests/support/reference_picture.h"

namespace {

constexpr int32_t WIDTH = 160, HEIGHT = 120;
constexpr int TOLERANCE = 24;        // per channel
constexpr double MOST_APART = 0.02;  // share of pixels allowed beyond the tolerance

int64_t intro_clock = 0;  // microseconds
BOOL intro_counter(LARGE_INTEGER* count) {
  count->QuadPart = intro_clock;
  return TRUE;
}
BOOL intro_frequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = 1000000;
  return TRUE;
}

int32_t pixels_apart(const Picture& a, const Picture& b) {
  int32_t apart = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(a.rgba[i + k] - b.rgba[i + k]) > TOLERANCE) {
        ++apart;
        break;
      }
    }
  }
  return apart;
}

// The brightest channel of the frame.
int brightest(const Picture& p) {
  int most = 0;
  for (size_t i = 0; i < p.rgba.size(); i += 4)
    for (int k = 0; k < 3; ++k) most = std::max<int>(most, p.rgba[i + k]);
  return most;
}

class IntroLogoTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    link_data();
    test_engine_rebuild(D3D9_BACKEND_HEADLESS_GL, WIDTH, HEIGHT);
    ASSERT_EQ(lib3d_create_device(c), 1) << "no headless OpenGL context";
    game_read_counter = intro_counter;
    game_read_frequency = intro_frequency;
    intro_clock = 5000000;
    rules_seed_random(1);
    intro_setup_logo();
  }
  void TearDown() override {
    intro_free_logo();
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
    GameFolderTest::TearDown();
  }

  virtual void link_data() {
    std::filesystem::create_directory_symlink(std::filesystem::path(VELLORAN_BUILD_DIR) / "data",
                                              "data");
  }

  bool frame() {
    intro_clock += 17000;
    ++frames;
    return intro_run_logo_frame() != 0;
  }
  // Frames until the intro reports the end, at most `limit`.
  int run_to_end(int limit = 1000) {
    const int first = frames;
    while (frames - first < limit && !frame()) {
    }
    return frames - first;
  }
  Picture screen(const std::string& name) {
    const std::string prefix = folder + "/" + name;
    lib3d_save_screenshot(c, prefix.c_str());
    return read_picture(prefix + "0000.png");
  }

  EngineContext& c = lib3d_context;
  int frames = 0;
};

TEST_F(IntroLogoTest, FramesAtFixedTimesMatchTheirReferences) {
  const std::string data = std::string(VELLORAN_SOURCE_DIR) + "/tests/game/data/";
  const bool write = std::getenv("VELLORAN_WRITE_REFERENCE") != nullptr;
  const int at[] = {30, 150, 280, 360};
  for (int k = 0; k < 4; ++k) {
    while (frames < at[k]) ASSERT_FALSE(frame());
    const Picture shot = screen("intro_" + std::to_string(k));
    ASSERT_EQ(shot.width, WIDTH);
    const std::string reference = data + "intro_logo_" + std::to_string(k) + ".png";
    if (write) {
      std::filesystem::create_directories(data);
      ImageRecord record = {const_cast<uint8_t*>(shot.rgba.data()), WIDTH, HEIGHT, 0, 0};
      img_write_png(reference.c_str(), &record);
    }
    const Picture expected = read_picture(reference);
    ASSERT_EQ(expected.width, WIDTH) << "no reference picture at " << reference;
    EXPECT_LE(pixels_apart(shot, expected), MOST_APART * WIDTH * HEIGHT) << reference;
    EXPECT_GT(brightest(shot), 100) << "frame " << at[k] << " is dark";
  }
}

TEST_F(IntroLogoTest, TheSpinAndTheFadeTakeTheirTimeAndTheLastFrameIsBlack) {
  // At 60 frames a second the step is 0.5: 720 / 2.5 frames of spin, 256 / 2 of fade.
  const int total = run_to_end();
  EXPECT_GE(total, 288 + 128);
  EXPECT_LE(total, 288 + 128 + 4);
  EXPECT_EQ(intro_spin_angle, 0.0f);
  EXPECT_EQ(intro_brightness, 0.0f);
  EXPECT_EQ(intro_fade, 0.0f);
  EXPECT_NEAR(intro_eye.z, -3.1f, 0.02f);
  EXPECT_EQ(brightest(screen("last")), 0);
}

TEST_F(IntroLogoTest, EscapeStartsTheFadeAtOnceAndIsUsedUp) {
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(frame());
  game_key_state[DIK_ESCAPE] = 1;
  const int rest = run_to_end();
  EXPECT_GE(rest, 128);
  EXPECT_LE(rest, 128 + 4);
  EXPECT_EQ(intro_skip_requested, 1);
  EXPECT_GT(intro_spin_angle, 0.0f);  // the logo was still turning under the fade
  EXPECT_EQ(game_key_state[DIK_ESCAPE], 0);
}

// Other keys and clicks neither end the intro nor are taken from the screens after it.
TEST_F(IntroLogoTest, OtherKeysAndClicksLetTheLogoSpinToItsEnd) {
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(frame());
  game_key_state[DIK_SPACE] = 1;
  game_key_state[DIK_RETURN] = 1;
  win_mouse_left = 1;
  for (int i = 0; i < 50; ++i) ASSERT_FALSE(frame());
  EXPECT_EQ(intro_skip_requested, 0);
  EXPECT_FLOAT_EQ(intro_fade, 256.0f);
  EXPECT_EQ(game_key_state[DIK_SPACE], 1);
  EXPECT_EQ(game_key_state[DIK_RETURN], 1);
  EXPECT_EQ(win_mouse_left, 1);
  EXPECT_GE(run_to_end(), 288 + 128 - 60);
}

// Closing the window while the logo spins ends the intro as Escape does.
TEST_F(IntroLogoTest, AQuitMessageStartsTheFadeAtOnce) {
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(frame());
  PostQuitMessage(0);
  const int rest = run_to_end();
  EXPECT_GE(rest, 128);
  EXPECT_LE(rest, 128 + 4);
  EXPECT_EQ(intro_skip_requested, 1);
}

TEST_F(IntroLogoTest, ALostDeviceDoesNotHoldTheCountdown) {
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(frame());
  const float spin = intro_spin_angle;
  d3d9_hook_script_loss(lib3d_device(), 20);
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(frame());
  EXPECT_NEAR(intro_spin_angle, spin - 10 * 2.5f, 0.05f);
  // The frames while the device was lost did not draw, and the fade still runs to its end.
  game_key_state[DIK_ESCAPE] = 1;
  const int rest = run_to_end();
  EXPECT_GE(rest, 128);
  EXPECT_LE(rest, 128 + 4);
}

TEST_F(IntroLogoTest, ParticlesDriftTowardsTheViewerAndWrapBelowTheNearEdge) {
  ASSERT_TRUE(lib3d_begin_frame(c));
  intro_particles[0] = {0.5f, 0.5f, -3.0f};
  intro_particles[1] = {0.5f, 0.5f, -2.9f};
  intro_particles[2] = {0.5f, 0.5f, 1.0f};
  intro_draw_particles(0.0f);
  EXPECT_EQ(intro_particles[0].z, -3.0f);  // exactly at the edge: stays
  intro_draw_particles(2.0f);
  EXPECT_NEAR(intro_particles[0].z, 2.8f, 1e-5f);
  EXPECT_NEAR(intro_particles[1].z, 2.9f, 1e-5f);
  EXPECT_NEAR(intro_particles[2].z, 0.8f, 1e-5f);
  lib3d_end_frame(c);
}

// A data folder whose logo pictures are missing or unusable: a picture that is not square is
// refused (a square texture read from it would run past its pixels).
class IntroLogoPictureTest : public IntroLogoTest {
 protected:
  void link_data() override {
    std::vector<uint8_t> wide(4 * 2 * 4, 200);
    ImageRecord record = {wide.data(), 4, 2, 0, 0};
    std::filesystem::create_directories("data/logo");
    img_write_png("data/logo/env.png", &record);
    plat_diagnostics_capture_start();
  }
};

TEST_F(IntroLogoPictureTest, MissingOrUnusablePicturesLeaveTheirSlotsEmptyWithOneMessageEach) {
  const std::string messages = plat_diagnostics_capture_take();
  EXPECT_EQ(count_lines(messages), 5) << messages;
  EXPECT_NE(messages.find("data/logo/env is 4x2"), std::string::npos) << messages;
  EXPECT_NE(messages.find("data/logo/thunder cannot be read"), std::string::npos) << messages;
  for (int32_t slot : {intro_env_texture, intro_env1_texture, intro_env2_texture,
                       intro_light_texture, intro_thunder_texture})
    EXPECT_EQ(slot, LIB3D_NO_SLOT);
  // The intro still runs: tubes, bolts and the fade without their pictures.
  for (int i = 0; i < 60; ++i) ASSERT_FALSE(frame());
  EXPECT_GT(brightest(screen("bare")), 100);
  game_key_state[DIK_ESCAPE] = 1;
  EXPECT_LE(run_to_end(), 128 + 4);
}

}  // namespace
