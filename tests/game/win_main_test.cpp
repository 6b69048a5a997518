// The shell over the scripted window backend: the window procedure's keys and buttons, the
// keyboard poll into game_key_state, and activation pausing and resuming the music.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "game/game.h"
#include "platform/audio_output.h"
#include "platform/input_script.h"
#include "sound/sound.h"

namespace {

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

TEST(WindowShellTest, ThePollSetsHeldKeysAndAPressWithItsReleaseLeavesNothing) {
  inside_shell([] {
    plat_script_activate(true);
    pump_all();
    win_clear_keys();
    plat_script_key(DIK_Z, true);
    plat_script_key(DIK_SPACE, true);
    plat_script_key(DIK_SPACE, false);
    pump_all();
    win_poll_keyboard();
    EXPECT_EQ(game_key_state[DIK_Z], 1);
    EXPECT_EQ(game_key_state[DIK_SPACE], 0);
    plat_script_key(DIK_Z, false);
    pump_all();
    win_poll_keyboard();
    EXPECT_EQ(game_key_state[DIK_Z], 0);
  });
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
