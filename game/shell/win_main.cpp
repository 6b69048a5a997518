// The shell around game_main: window, keyboard, messages and activation.
#include "game/shell/win_main.h"

#include <cstdio>
#include <cstring>

#include "engine/lib3d.h"
#include "game/loop/game_frame.h"
#include "game/loop/game_main.h"
#include "game/shell/win_keyboard.h"
#include "sound/sound.h"

namespace {

constexpr int KEYBOARD_BUFFER_EVENTS = 256;
constexpr UINT VK_F12_CODE = 123;

// Keys that never go into a typed name: keypad operators and the function keys, Tab, the page
// and line keys, and the two Shift keys.
bool win_key_is_printable(WPARAM vk) {
  if (vk >= 106 && vk <= 134) return false;
  if (vk == 9 || (vk >= 33 && vk <= 36) || vk == 160 || vk == 161) return false;
  return true;
}

void win_note_key_down(WPARAM vk, LPARAM lparam) {
  // Bit 30: the key was already down, an auto-repeat.
  const bool repeat = (static_cast<uint32_t>(lparam) >> 30 & 1) != 0;
  const bool held_from_before = vk < WIN_VIRTUAL_KEY_COUNT && win_key_held_from_before[vk];
  if (!repeat && vk < WIN_VIRTUAL_KEY_COUNT) win_key_held_from_before[vk] = false;
  win_last_key = static_cast<int32_t>(vk);
  win_last_key_printable = win_key_is_printable(vk) && !(repeat && held_from_before) ? 1 : 0;
  if (vk >= 96 && vk <= 105) win_last_key = static_cast<int32_t>(vk - 96 + '0');
}

void win_register_class(HINSTANCE instance) {
  WNDCLASSA window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = win_window_proc;
  window_class.hInstance = instance;
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = "APP";
  RegisterClassA(&window_class);
}

void win_dispatch_waiting_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    win_last_message = msg;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

void win_forget_typed_keys() {
  // Handled through the window procedure all the same, so that F12 still quits.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) DispatchMessageA(&msg);
  for (bool& held : win_key_held_from_before) held = true;
  win_last_key_printable = 0;
}

void win_clear_keys() {
  std::memset(game_key_state, 0, sizeof game_key_state);
  win_keys_forget_taps();
}

int win_main(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  plat_window_catch_quit_signals();
  win_register_class(instance);
  RECT desktop = {};
  GetClientRect(GetDesktopWindow(), &desktop);
  std::snprintf(win_title, sizeof win_title, "%s", "Velloran");
  win_window = CreateWindowExA(0, "APP", win_title, WS_POPUP, 0, 0, desktop.right - desktop.left,
                               desktop.bottom - desktop.top, nullptr, nullptr, instance, nullptr);
  if (!win_window) {
    // The window layer has said why (no display to show it on): nothing can be played.
    plat_window_release_quit_signals();
    game_exit_status = 1;
    return 0;
  }
  win_width = desktop.right - desktop.left;
  win_height = desktop.bottom - desktop.top;
  ShowWindow(win_window, show_command);
  UpdateWindow(win_window);
  win_clear_keys();
  win_init_keyboard();
  for (int round = 0; round < 50; ++round) {
    win_dispatch_waiting_messages();
    Sleep(1);
  }
  if (win_game_main) win_game_main();
  // The window is going: a device made later in this process must not take its size or handle.
  lib3d_imports.window_size = nullptr;
  lib3d_set_window(nullptr);
  win_release_keyboard();
  PostMessageA(win_window, WM_CLOSE, 0, 0);
  plat_window_release_quit_signals();
  return 0;
}

void win_release_keyboard() {
  if (win_keyboard) {
    win_keyboard->Unacquire();
    win_keyboard->Release();
    win_keyboard = nullptr;
  }
  if (win_input) {
    win_input->Release();
    win_input = nullptr;
  }
}

int win_init_keyboard() {
  CoInitialize(nullptr);
  if (DirectInput8Create(plat_module_instance(), DIRECTINPUT_VERSION, IID_IDirectInput8,
                         reinterpret_cast<void**>(&win_input), nullptr) != DI_OK)
    return 0;
  if (win_input->CreateDevice(GUID_SysKeyboard, &win_keyboard, nullptr) != DI_OK) return 0;
  if (win_keyboard->SetDataFormat(&c_dfDIKeyboard) != DI_OK) return 0;
  if (win_keyboard->SetCooperativeLevel(win_window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE) != DI_OK)
    return 0;
  DIPROPDWORD property = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE},
                          KEYBOARD_BUFFER_EVENTS};
  win_keyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
  win_keyboard->Acquire();
  return 1;
}

void win_poll_keyboard() {
  win_keys_begin_poll();
  if (!win_keyboard) return;
  DIDEVICEOBJECTDATA events[KEYBOARD_BUFFER_EVENTS];
  DWORD count = KEYBOARD_BUFFER_EVENTS;
  HRESULT result = win_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
  if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
    win_keyboard->Acquire();
    return;
  }
  if (FAILED(result)) return;
  for (DWORD i = 0; i < count && i < KEYBOARD_BUFFER_EVENTS; ++i)
    win_keys_apply_event(events[i].dwOfs, (events[i].dwData & 0x80) != 0);
}

LRESULT win_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CLOSE:
      // Its close button, or a quit signal, which the window layer turns into the same request:
      // a quit. The window stays, and the device on it, until the shutdown has released them.
      win_close_requested = 1;
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      win_active_state = static_cast<int32_t>(wparam & 0xFFFF);
      game_on_activate();
      return 0;
    case WM_ACTIVATEAPP: return 0;
    case WM_SETCURSOR: SetCursor(nullptr); return 1;
    case WM_KEYDOWN:
      if (wparam == VK_F12_CODE) PostMessageA(window, WM_QUIT, 0, 0);
      win_note_key_down(wparam, lparam);
      SetCursor(nullptr);
      return 1;
    case WM_LBUTTONDOWN: win_mouse_left = 1; break;
    case WM_LBUTTONUP: win_mouse_left = 0; break;
    case WM_RBUTTONDOWN: win_mouse_right = 1; break;
    case WM_RBUTTONUP: win_mouse_right = 0; break;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

bool win_pump_message() {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    win_last_message = msg;
    if (msg.message == WM_QUIT) return msg.wParam != 0;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The keyboard is read every frame, whether a message came or not: a frame spent on a message
  // would otherwise see each press a frame late, and miss one released before the next poll.
  win_poll_keyboard();
  return true;
}

void win_handle_input(bool* quit) {
  *quit = false;
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    win_last_message = msg;
    if (msg.message == WM_QUIT && msg.wParam == 0) {
      *quit = true;
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  } else if (win_last_message.message == WM_QUIT) {
    *quit = true;
    return;
  }
  // One message a frame stays: each mouse-button change and each typed key then has a frame of
  // its own (a click is never lost, the name entry sees every key), and a quit ends the loop at
  // its next message. The keyboard is read every frame all the same.
  win_poll_keyboard();
}

void game_on_activate() {
  win_clear_keys();
  // A button let go while another window had the pointer never reaches us: a mouse flipper would
  // stay up.
  if (win_active_state == 0) win_mouse_left = win_mouse_right = 0;
  if (mus_running.load() != 0) {
    if (win_active_state == 0) {
      mus_pause();
      win_clear_keys();
      game_audio_active = 0;
    } else {
      mus_resume();
      game_audio_active = 1;
      game_restart_timer();
    }
  }
  win_clear_keys();
}

const char* win_get_adapter_name() {
  win_adapter_name[0] = '\0';
  DISPLAY_DEVICEA device;
  std::memset(&device, 0, sizeof device);
  device.cb = sizeof device;
  HMODULE library = LoadLibraryA("User32.DLL");
  if (!library) return win_adapter_name;
  auto enumerate =
      reinterpret_cast<PFN_EnumDisplayDevicesA>(GetProcAddress(library, "EnumDisplayDevicesA"));
  if (enumerate) enumerate(nullptr, 0, &device, 0);
  FreeLibrary(library);
  if (!enumerate) return win_adapter_name;
  std::memcpy(win_adapter_name, device.DeviceString, sizeof win_adapter_name);
  win_adapter_name[sizeof win_adapter_name - 1] = '\0';
  return win_adapter_name;
}
