// The SDL2 backend on a real X server (a private Xvfb): the window opens at the desktop size, and
// keys and buttons sent as real X input events (xdotool) arrive as DirectInput scan codes and
// window messages. Without a display no window is made on a driver nobody sees, unless the user
// named it; SDL's quit event and the quit signals reach the window as a close request.
#include <gtest/gtest.h>
// After gtest: the X11 headers behind SDL_syswm.h define macros named None and Bool.
#include <SDL2/SDL_syswm.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/diagnostics_capture.h"
#include "platform/dinput8.h"
#include "platform/video/sdl/internal/sdl_window.h"
#include "platform/win32_window.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/xvfb.h"

// libdbus, which SDL's video start-up opens, keeps one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

LRESULT plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

struct KeyEvent {
  DWORD scan;
  DWORD data;
  bool operator==(const KeyEvent&) const = default;
};

// Runs `body` in a child process and expects it to pass there. SDL's offscreen and dummy drivers
// load the EGL driver stack and unload it at SDL_Quit, and what that stack keeps for the process
// is reported by the leak checker at exit without a module to suppress it by; the child ends
// with _exit, past that check, and says by its status whether its expectations held.
void expect_in_child(void (*body)()) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// A window on the X server, keys and a click sent by xdotool, read back as window messages and as
// the keyboard device's buffered data.
void real_window_and_real_keys() {
  plat_window_select_backend(PLAT_WINDOW_SDL);
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = plain_window_proc;
  window_class.hInstance = plat_module_instance();
  window_class.lpszClassName = "APP";
  ASSERT_NE(RegisterClassA(&window_class), 0);
  RECT desktop;
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  EXPECT_EQ(desktop.right, 1024);
  EXPECT_EQ(desktop.bottom, 768);
  HWND window = CreateWindowExA(0, "APP", "Velloran", WS_POPUP, 0, 0, desktop.right, desktop.bottom,
                                nullptr, nullptr, plat_module_instance(), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWDEFAULT);
  SDL_Window* sdl_window = plat_sdl_window(window);
  ASSERT_NE(sdl_window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl_window), "Velloran");

  IDirectInput8* input = nullptr;
  IDirectInputDevice8* keyboard = nullptr;
  ASSERT_EQ(DirectInput8Create(plat_module_instance(), DIRECTINPUT_VERSION, IID_IDirectInput8,
                               reinterpret_cast<void**>(&input), nullptr),
            DI_OK);
  ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
  ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), DI_OK);
  DIPROPDWORD property = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 256};
  ASSERT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);

  // Let the window map and settle before sending input to it.
  std::vector<MSG> messages;
  MSG msg;
  for (int round = 0; round < 50; round++) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) messages.push_back(msg);
    SDL_Delay(2);
  }
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 1024);
  EXPECT_EQ(client.bottom, 768);
  ASSERT_EQ(keyboard->Acquire(), DI_OK);

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_window, &info));
  std::string id = std::to_string(static_cast<unsigned long>(info.info.x11.window));
  const char* focus[] = {"xdotool", "windowfocus", "--sync", id.c_str(), nullptr};
  ASSERT_EQ(test_run_program(focus, 5000), 0);
  const char* keys[] = {"xdotool", "keydown", "a",      "keyup", "a",      "keydown",
                        "Return",  "keydown", "Up",     "keyup", "Return", "keyup",
                        "Up",      "key",     "Delete", "key",   "F9",     "mousemove",
                        "100",     "100",     "click",  "1",     nullptr};
  ASSERT_EQ(test_run_program(keys, 5000), 0);

  const std::vector<KeyEvent> wanted = {
      {DIK_A, 0x80}, {DIK_A, 0},         {DIK_RETURN, 0x80}, {DIK_UP, 0x80}, {DIK_RETURN, 0},
      {DIK_UP, 0},   {DIK_DELETE, 0x80}, {DIK_DELETE, 0},    {DIK_F9, 0x80}, {DIK_F9, 0}};
  std::vector<KeyEvent> seen;
  bool clicked = false;
  for (int round = 0; round < 1500 && (seen.size() < wanted.size() || !clicked); round++) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      messages.push_back(msg);
      if (msg.message == WM_LBUTTONUP) clicked = true;
    }
    DIDEVICEOBJECTDATA events[256];
    DWORD count = 256;
    HRESULT read = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    if (read == DIERR_INPUTLOST || read == DIERR_NOTACQUIRED) keyboard->Acquire();
    for (DWORD i = 0; i < count; i++) seen.push_back({events[i].dwOfs, events[i].dwData});
    SDL_Delay(2);
  }
  EXPECT_EQ(seen, wanted);

  std::vector<WPARAM> key_downs;
  std::vector<UINT> buttons;
  for (const MSG& m : messages) {
    if (m.message == WM_KEYDOWN) key_downs.push_back(m.wParam);
    if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) buttons.push_back(m.message);
  }
  EXPECT_EQ(key_downs, (std::vector<WPARAM>{'A', VK_RETURN, VK_UP, VK_DELETE, VK_F1 + 8}));
  EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

  keyboard->Unacquire();
  keyboard->Release();
  input->Release();
  plat_window_shutdown();
}

// In a child for the same reason as the offscreen drivers: the X11 driver's libraries are unloaded
// at SDL_Quit with what they keep for the process.
TEST(SdlWindowTest, RealWindowAndRealKeysUnderXvfb) {
  if (!test_program_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  TestXServer server(1024, 768);
  TEST_NEED_X_SERVER(server);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  expect_in_child(real_window_and_real_keys);
}

HWND make_game_window(WNDPROC proc) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = proc;
  window_class.hInstance = plat_module_instance();
  window_class.lpszClassName = "APP";
  RegisterClassA(&window_class);
  RECT desktop = {};
  GetClientRect(GetDesktopWindow(), &desktop);
  return CreateWindowExA(0, "APP", "Velloran", WS_POPUP, 0, 0, desktop.right, desktop.bottom,
                         nullptr, nullptr, plat_module_instance(), nullptr);
}

void only_a_named_driver_makes_a_window_without_a_display();
void sdl_quit_and_each_quit_signal_ask_the_window_to_close();
void a_quit_signal_inherited_as_ignored_stays_ignored();

TEST(SdlWindowTest, WithoutADisplayOnlyAVideoDriverTheUserNamedMakesAWindow) {
  expect_in_child(only_a_named_driver_makes_a_window_without_a_display);
}

TEST(SdlWindowTest, SdlQuitAndEachQuitSignalAskTheWindowToClose) {
  expect_in_child(sdl_quit_and_each_quit_signal_ask_the_window_to_close);
}

TEST(SdlWindowTest, AQuitSignalInheritedAsIgnoredStaysIgnored) {
  expect_in_child(a_quit_signal_inherited_as_ignored_stays_ignored);
}

void only_a_named_driver_makes_a_window_without_a_display() {
  const struct {
    const char* display;
    const char* driver;
    const char* cause;  // in the one line printed; null when the window is made
  } cases[] = {
      {nullptr, nullptr, "DISPLAY and WAYLAND_DISPLAY are unset"},
      {":9999", nullptr, "cannot be opened, and SDL fell back to its offscreen"},  // no server
      {nullptr, "offscreen", nullptr},
      {nullptr, "dummy", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " + (c.driver ? c.driver : "-"));
    ScopedVariable display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr);
    ScopedVariable driver("SDL_VIDEODRIVER", c.driver);
    plat_window_select_backend(PLAT_WINDOW_SDL);
    plat_diagnostics_capture_start();
    HWND window = make_game_window(plain_window_proc);
    const std::string printed = plat_diagnostics_capture_take();
    if (c.cause) {
      EXPECT_EQ(window, nullptr);
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
      EXPECT_NE(printed.find(c.cause), std::string::npos) << printed;
      EXPECT_NE(printed.find("to play off screen, set VELLORAN_VIDEO=headless"), std::string::npos)
          << printed;
    } else {
      EXPECT_NE(window, nullptr) << printed;
      EXPECT_NE(plat_sdl_window(window), nullptr);
    }
    plat_window_shutdown();
  }
}

std::vector<UINT> closes_taken;
// A window that decides for itself what a close request means: it stays.
LRESULT staying_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_CLOSE) return DefWindowProcA(window, message, wparam, lparam);
  closes_taken.push_back(message);
  return 0;
}

// The messages waiting, dispatched; how many of them were close requests.
size_t closes_dispatched() {
  closes_taken.clear();
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return closes_taken.size();
}

// A shown window on the SDL backend that stays when asked to close, with no message waiting.
HWND shown_staying_window() {
  plat_window_select_backend(PLAT_WINDOW_SDL);
  HWND window = make_game_window(staying_window_proc);
  if (!window) return nullptr;
  ShowWindow(window, SW_SHOWDEFAULT);
  closes_dispatched();
  return window;
}

void sdl_quit_and_each_quit_signal_ask_the_window_to_close() {
  ScopedVariable driver("SDL_VIDEODRIVER", "offscreen");
  HWND window = shown_staying_window();
  ASSERT_NE(window, nullptr);
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(closes_dispatched(), 1u);
  EXPECT_EQ(closes_dispatched(), 0u);
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    plat_window_catch_quit_signals();
    raise(number);
    EXPECT_EQ(closes_dispatched(), 1u) << "the window stayed and is asked again";
    EXPECT_EQ(closes_dispatched(), 0u) << "once a signal";
    plat_window_release_quit_signals();
    struct sigaction action;
    sigaction(number, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "put back as it was";
  }
  EXPECT_NE(plat_sdl_window(window), nullptr);
  plat_window_shutdown();
}

// As nohup starts a program: SIGHUP ignored, so that closing the terminal leaves it running. The
// same holds for the other two.
void a_quit_signal_inherited_as_ignored_stays_ignored() {
  ScopedVariable driver("SDL_VIDEODRIVER", "offscreen");
  HWND window = shown_staying_window();
  ASSERT_NE(window, nullptr);
  for (int number : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(number));
    signal(number, SIG_IGN);
    plat_window_catch_quit_signals();
    struct sigaction action;
    sigaction(number, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_IGN) << "not caught";
    raise(number);
    EXPECT_EQ(closes_dispatched(), 0u);
    // The others are still caught.
    const int other = number == SIGHUP ? SIGTERM : SIGHUP;
    raise(other);
    EXPECT_EQ(closes_dispatched(), 1u);
    plat_window_release_quit_signals();
    sigaction(number, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_IGN) << "still ignored once released";
    sigaction(other, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    signal(number, SIG_DFL);
  }
  plat_window_shutdown();
}

}  // namespace
