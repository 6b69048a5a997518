// Internal to platform/: what a window backend (SDL2 or scripted) provides to the window layer,
// and the backend-neutral input events it produces. Game code never includes this.
#pragma once

#include "platform/win32_types.h"

enum PlatInputKind {
  PLAT_INPUT_KEY,           // a key went down (possibly an auto-repeat) or up
  PLAT_INPUT_MOUSE_BUTTON,  // a mouse button went down or up
  PLAT_INPUT_MOUSE_ENTER,   // the pointer entered the window
  PLAT_INPUT_ACTIVATE,      // the window gained (down 1) or lost (down 0) activation
  PLAT_INPUT_CLOSE,         // the user asked to close the window
};

enum PlatMouseButton { PLAT_MOUSE_LEFT, PLAT_MOUSE_RIGHT, PLAT_MOUSE_MIDDLE };

struct PlatInputEvent {
  PlatInputKind kind;
  int down;     // 1 press / activation gained, 0 release / activation lost
  int repeat;   // an auto-repeated key-down
  uint8_t dik;  // DirectInput scan code of the key, 0 when it has none
  UINT vk;      // virtual-key code of the key, 0 when it has none
  int button;   // PlatMouseButton
  int x, y;     // pointer position in client pixels
  DWORD time;   // milliseconds of the layer's tick clock
};

struct PlatWindowBackend {
  bool (*start)();  // false when the backend cannot run (no display)
  void (*stop)();
  void (*desktop_size)(int* width, int* height);
  void* (*create)(const char* title, int x, int y, int width, int height, bool covers_desktop);
  void (*destroy)(void* native);
  void (*show)(void* native, bool visible);
  void (*client_size)(void* native, int* width, int* height);
  bool (*poll)(PlatInputEvent* event);  // takes the next pending event
  void (*wait)(int timeout_ms);         // returns when an event may be pending
  void (*show_cursor)(bool visible);
  void (*cursor_pos)(int* x, int* y);
};

const PlatWindowBackend* plat_sdl_window_backend();
const PlatWindowBackend* plat_scripted_window_backend();

// The native window (SDL_Window*, or null for the scripted backend) behind a window handle.
void* plat_window_native(HWND window);

// Takes every pending backend event into the message queue and the keyboard devices.
void plat_window_pump();

// Where raw key and activation events go besides the message queue (the DirectInput keyboards).
typedef void (*PlatInputSink)(HWND window, const PlatInputEvent& event);
void plat_window_set_input_sink(PlatInputSink sink);

// Whether the application's window is active; safe to ask from any thread (the audio output).
bool plat_app_is_active();

// Milliseconds since the layer started (the message and input time stamps).
DWORD plat_tick_ms();
