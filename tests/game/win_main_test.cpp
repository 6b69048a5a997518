// The shell over the scripted window backend: the window procedure's keys and buttons, the
// keyboard poll into game_key_state, and activation pausing and resuming the music; and over the
// SDL backend without a display, the one line that says why nothing can be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/config/cfg_settings.h"
#include "game/game.h"
#include "game/loop/game_frame.h"
#include "game/shell/win_keyboard.h"
#include "game/shell/win_main.h"
#include "platform/audio_output.h"
#include "platform/diagnostics_capture.h"
#include "platform/input_script.h"
#include "sound/sound.h"

namespace {

constexpr int MOUSE_LEFT = 0, MOUSE_RIGHT = 1;  // the scripted backend's button numbers

std::function<void()> shell_body;
void run_shell_body() {
  if (shell_body) shell_body();
}

// Runs `body` where game_main would run: after win_main made the window and the keyboard.
void inside_shell(std::function<void()> body) {
  plat_window_select_backend(PLAT_WINDOW_SCRIPTED);
  plat_script_set_desktop(640, 480);
  shell_body = std::move(body);
  win_game_main = run_shell_body;
  EXPECT_EQ(win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL), 0);
  win_game_main = game_main;
  shell_body = nullptr;
  plat_window_shutdown();
}

void pump_all() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

TEST(WindowShellTest, MakesTheDesktopSizedWindowTitledVelloran) {
  inside_shell([] {
    EXPECT_NE(win_window, nullptr);
    EXPECT_EQ(win_width, 640);
    EXPECT_EQ(win_height, 480);
    EXPECT_STREQ(win_title, "Velloran");
    EXPECT_NE(win_keyboard, nullptr);
  });
  EXPECT_EQ(win_keyboard, nullptr);  // released at the end of win_main
  EXPECT_EQ(win_input, nullptr);
}

TEST(WindowShellTest, KeyDownsRememberTheLastKeyForNameEntry) {
  struct Case {
    UINT vk;
    int32_t last_key;
    uint8_t printable;
  } cases[] = {
      {'A', 'A', 1},         {'7', '7', 1},        {VK_NUMPAD0 + 7, '7', 1}, {VK_NUMPAD0, '0', 1},
      {VK_TAB, 9, 0},        {VK_PRIOR, 33, 0},    {VK_HOME, 36, 0},         {VK_F1, 112, 0},
      {VK_MULTIPLY, 106, 0}, {VK_F24 - 1, 134, 0}, {VK_LSHIFT, 160, 0},      {VK_RSHIFT, 161, 0},
      {VK_SPACE, 32, 1},     {VK_BACK, 8, 1},
  };
  inside_shell([&] {
    for (const Case& c : cases) {
      EXPECT_EQ(win_window_proc(win_window, WM_KEYDOWN, c.vk, 0), 1);
      EXPECT_EQ(win_last_key, c.last_key) << c.vk;
      EXPECT_EQ(win_last_key_printable, c.printable) << c.vk;
    }
  });
}

TEST(WindowShellTest, F12AndClosingTheWindowPostAQuitMessageWithParameterZero) {
  inside_shell([] {
    pump_all();
    win_window_proc(win_window, WM_KEYDOWN, VK_F12, 0);
    EXPECT_FALSE(win_pump_message());
    win_window_proc(win_window, WM_DESTROY, 0, 0);
    bool quit = false;
    win_handle_input(&quit);
    EXPECT_TRUE(quit);
    // The quit message stays the last one taken: a later idle pump quits too.
    quit = false;
    win_handle_input(&quit);
    EXPECT_TRUE(quit);
    win_last_message = {};
  });
}

TEST(WindowShellTest, WithoutADisplayTheProgramSaysWhyOnceAndEndsWithoutPlaying) {
  const char* saved[3] = {};
  std::string values[3];
  const char* names[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (int i = 0; i < 3; ++i) {
    if ((saved[i] = std::getenv(names[i]))) values[i] = saved[i];
    unsetenv(names[i]);
  }
  plat_window_select_backend(PLAT_WINDOW_SDL);
  bool played = false;
  shell_body = [&] { played = true; };
  win_game_main = run_shell_body;
  plat_diagnostics_capture_start();
  EXPECT_EQ(win_main(plat_module_instance(), nullptr, nullptr, SW_SHOWNORMAL), 0);
  const std::string printed = plat_diagnostics_capture_take();
  win_game_main = game_main;
  shell_body = nullptr;
  plat_window_shutdown();
  for (int i = 0; i < 3; ++i)
    if (saved[i]) setenv(names[i], values[i].c_str(), 1);
  EXPECT_FALSE(played);
  EXPECT_NE(game_exit_status, 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_NE(printed.find("VELLORAN_VIDEO=headless"), std::string::npos) << printed;
  game_exit_status = 0;
}

TEST(WindowShellTest, MouseButtonsAreHeldUntilReleased) {
  inside_shell([] {
    win_window_proc(win_window, WM_LBUTTONDOWN, 0, 0);
    win_window_proc(win_window, WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(win_mouse_left, 1);
    EXPECT_EQ(win_mouse_right, 1);
    win_window_proc(win_window, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(win_mouse_left, 0);
    EXPECT_EQ(win_mouse_right, 1);
    win_window_proc(win_window, WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(win_mouse_right, 0);
  });
}

// Each key's events between two polls, in order, and what the next two polls leave in
// game_key_state: a press released within one poll is held for one frame, then let go.
TEST(WindowShellTest, APressReleasedBeforeThePollIsHeldForOneFrame) {
  struct Case {
    const char* name;
    std::vector<bool> events;  // true a press, false a release
    int32_t first_poll, second_poll;
  } cases[] = {
      {"held", {true}, 1, 1},
      {"tapped", {true, false}, 1, 0},
      {"tapped twice", {true, false, true, false}, 1, 0},
      {"tapped, then held", {true, false, true}, 1, 1},
  };
  inside_shell([&] {
    plat_script_activate(true);
    pump_all();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      win_clear_keys();
      for (bool down : c.events) plat_script_key(DIK_SPACE, down);
      win_poll_keyboard();
      EXPECT_EQ(game_key_state[DIK_SPACE], c.first_poll);
      win_poll_keyboard();
      EXPECT_EQ(game_key_state[DIK_SPACE], c.second_poll);
      plat_script_key(DIK_SPACE, false);
      win_poll_keyboard();
      EXPECT_EQ(game_key_state[DIK_SPACE], 0);
    }
    // A key held from an earlier poll goes at its release, and a consumed tap stays consumed.
    plat_script_key(DIK_Z, true);
    win_poll_keyboard();
    plat_script_key(DIK_Z, false);
    plat_script_key(DIK_X, true);
    plat_script_key(DIK_X, false);
    win_poll_keyboard();
    EXPECT_EQ(game_key_state[DIK_Z], 0);
    EXPECT_EQ(game_key_state[DIK_X], 1);
    game_key_state[DIK_X] = 0;
    win_poll_keyboard();
    EXPECT_EQ(game_key_state[DIK_X], 0);
  });
}

// The main loop's input step takes one message a frame and reads the keyboard every frame: a
// press is seen in the frame after it, even when its key-down message takes that frame's
// message, and a tap between two frames still holds the key for one.
TEST(WindowShellTest, EveryFrameSeesTheKeysPressedSinceThePreviousOne) {
  inside_shell([] {
    plat_script_activate(true);
    pump_all();
    win_clear_keys();
    bool quit = false;
    plat_script_key(DIK_S, true);
    win_handle_input(&quit);
    EXPECT_EQ(game_key_state[DIK_S], 1);
    plat_script_key(DIK_L, true);
    plat_script_key(DIK_L, false);
    win_handle_input(&quit);  // takes the key-down message of L
    EXPECT_EQ(game_key_state[DIK_L], 1);
    win_handle_input(&quit);
    EXPECT_EQ(game_key_state[DIK_L], 0);
    EXPECT_EQ(game_key_state[DIK_S], 1);
    // The logo intro's pump reads the keyboard the same way.
    plat_script_key(DIK_RETURN, true);
    EXPECT_TRUE(win_pump_message());
    EXPECT_EQ(game_key_state[DIK_RETURN], 1);
    EXPECT_FALSE(quit);
  });
}

// Messages stay one a frame: a click inside one frame holds its button for a frame, and each
// typed key is the last key of a frame of its own.
TEST(WindowShellTest, EachClickAndEachTypedKeyHasAFrameOfItsOwn) {
  inside_shell([] {
    plat_script_activate(true);
    pump_all();
    bool quit = false;
    plat_script_mouse_button(MOUSE_LEFT, true);
    plat_script_mouse_button(MOUSE_LEFT, false);
    win_handle_input(&quit);
    EXPECT_EQ(win_mouse_left, 1);
    win_handle_input(&quit);
    EXPECT_EQ(win_mouse_left, 0);
    plat_script_key(DIK_A, true);
    plat_script_key(DIK_B, true);
    win_handle_input(&quit);
    EXPECT_EQ(win_last_key, 'A');
    win_handle_input(&quit);
    EXPECT_EQ(win_last_key, 'B');
  });
}

TEST(WindowShellTest, LosingTheWindowLetsGoOfHeldMouseButtons) {
  cfg_sound_card = 0;
  inside_shell([] {
    plat_script_activate(true);
    pump_all();
    plat_script_mouse_button(MOUSE_LEFT, true);
    plat_script_mouse_button(MOUSE_RIGHT, true);
    pump_all();
    ASSERT_EQ(win_mouse_left, 1);
    ASSERT_EQ(win_mouse_right, 1);
    plat_script_activate(false);  // the buttons are let go over another window
    pump_all();
    EXPECT_EQ(win_mouse_left, 0);
    EXPECT_EQ(win_mouse_right, 0);
  });
  cfg_sound_card = 1;
}

int64_t activation_count = 1000;
BOOL activation_counter(LARGE_INTEGER* count) {
  count->QuadPart = activation_count;
  return TRUE;
}

TEST(WindowShellTest, LosingTheWindowPausesMusicAndKeysAndRegainingResumes) {
  plat_audio_select_backend(PLAT_AUDIO_CAPTURE);
  plat_audio_capture_set_available(true);
  cfg_sound_card = 1;
  inside_shell([] {
    plat_script_activate(true);
    pump_all();
    ASSERT_GT(snd_init(win_window), 0);
    mus_stream_device = snd_device;
    mus_reset_playlist();
    mus_start();
    ASSERT_NE(mus_running.load(), 0);
    game_read_counter = activation_counter;

    game_key_state[DIK_Z] = 1;
    plat_script_activate(false);
    pump_all();
    EXPECT_EQ(win_active_state, 0);
    EXPECT_EQ(game_audio_active, 0);
    EXPECT_EQ(game_key_state[DIK_Z], 0);
    // The threads stand still: nothing more is written however long the output plays.
    const int32_t written = mus_blocks_written.load();
    int16_t frames[2 * 4096];
    for (int i = 0; i < 20; ++i) {
      plat_audio_capture_pull(frames, 4096);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(mus_blocks_written.load(), written);

    activation_count = 987654;
    game_key_state[DIK_Z] = 1;
    plat_script_activate(true);
    pump_all();
    EXPECT_NE(win_active_state, 0);
    EXPECT_EQ(game_audio_active, 1);
    EXPECT_EQ(game_key_state[DIK_Z], 0);
    EXPECT_EQ(game_timer_start, 987654);  // the next frame measures from here

    mus_stop();
    snd_shutdown();
    mus_stream_device = nullptr;
    game_read_counter = QueryPerformanceCounter;
  });
  cfg_sound_card = 1;
}

TEST(WindowShellTest, WithSoundOffActivationOnlyClearsTheKeys) {
  cfg_sound_card = 0;
  inside_shell([] {
    game_audio_active = 1;
    game_key_state[DIK_X] = 1;
    plat_script_activate(true);
    pump_all();
    plat_script_activate(false);
    pump_all();
    EXPECT_EQ(game_key_state[DIK_X], 0);
    EXPECT_EQ(game_audio_active, 1);
  });
  cfg_sound_card = 1;
}

TEST(WindowShellTest, TheAdapterNameIsEmptyUntilTheVideoBackendNamesIt) {
  plat_set_display_adapter_name(nullptr);
  EXPECT_STREQ(win_get_adapter_name(), "");
  plat_set_display_adapter_name("Test Renderer");
  EXPECT_STREQ(win_get_adapter_name(), "Test Renderer");
  plat_set_display_adapter_name(nullptr);
}

}  // namespace
