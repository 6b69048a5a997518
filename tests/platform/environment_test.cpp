// The environment switches: one vocabulary per switch, and a value outside it keeps the default.
#include "platform/system/internal/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/scoped_variable.h"

namespace {

// Each case sets one environment variable through a ScopedVariable, calls the reader for that
// switch and compares the answer. Words are matched exactly: another case, a trailing blank or an
// empty value gives the same result as an unset variable.
TEST(EnvironmentTest, VideoChoiceTakesItsThreeWordsAndDefaultsToSdl) {
  const struct {
    const char* value;
    PlatVideoChoice expected;
  } cases[] = {
      {nullptr, PLAT_VIDEO_SDL}, {"sdl", PLAT_VIDEO_SDL},      {"headless", PLAT_VIDEO_HEADLESS},
      {"null", PLAT_VIDEO_NULL}, {"Headless", PLAT_VIDEO_SDL}, {"headless ", PLAT_VIDEO_SDL},
      {"", PLAT_VIDEO_SDL}};
  for (const auto& c : cases) {
    ScopedVariable video("VELLORAN_VIDEO", c.value);
    EXPECT_EQ(plat_env_video(), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(EnvironmentTest, WindowSizeIsWidthByHeightWithinLimits) {
  // Both sides may run from 1 to 16384. One bad side drops the whole value: 16385x600 gives 1280
  // by 1024 and does not keep the 600.
  const struct {
    const char* value;
    int width, height;
  } cases[] = {{nullptr, 1280, 1024},         {"800x600", 800, 600},     {"1x1", 1, 1},
               {"16384x16384", 16384, 16384}, {"16385x600", 1280, 1024}, {"0x600", 1280, 1024},
               {"-5x600", 1280, 1024},        {"800", 1280, 1024},       {"800x600x2", 1280, 1024},
               {"800 600", 1280, 1024},       {"junk", 1280, 1024}};
  for (const auto& c : cases) {
    ScopedVariable window("VELLORAN_WINDOW", c.value);
    // The -1 shows that both results are written, also when the default is used.
    int width = -1, height = -1;
    plat_env_window_size(&width, &height);
    EXPECT_EQ(width, c.width) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(height, c.height) << (c.value ? c.value : "(unset)");
  }
}

TEST(EnvironmentTest, AudioAndShellSwitchesKeepTheirDefaultsOnUnknownWords) {
  {
    ScopedVariable audio("VELLORAN_AUDIO", "capture");
    EXPECT_EQ(plat_env_audio(), PLAT_AUDIO_CHOICE_CAPTURE);
  }
  {
    ScopedVariable audio("VELLORAN_AUDIO", "pulse");
    EXPECT_EQ(plat_env_audio(), PLAT_AUDIO_CHOICE_SDL);
  }
  {
    ScopedVariable shell("VELLORAN_SHELL_OPEN", "0");
    EXPECT_FALSE(plat_env_shell_open());
  }
  {
    // Not a word this switch knows, so opening stays on, just as when the variable is unset.
    ScopedVariable shell("VELLORAN_SHELL_OPEN", "no");
    EXPECT_TRUE(plat_env_shell_open());
  }
  {
    ScopedVariable shell("VELLORAN_SHELL_OPEN", nullptr);
    EXPECT_TRUE(plat_env_shell_open());
  }
}

}  // namespace
