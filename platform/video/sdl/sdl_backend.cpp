// The SDL2 window backend: a real window, real keyboard, mouse-button and focus events.
#include <cstdio>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/system/internal/environment.h"
#include "platform/video/internal/window_backend.h"
#include "platform/video/sdl/internal/sdl_keymap.h"
#include "platform/video/sdl/internal/sdl_window.h"
#include "platform/win32_window.h"

namespace {

constexpr const char* PLAT_SDL_OFF_SCREEN_HINT = "to play off screen, set VELLORAN_VIDEO=headless";

// SDL_Quit also releases what SDL set up beside its subsystems (its D-Bus connection), once the
// audio side has closed too.
void plat_sdl_stop() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// SDL's drivers whose windows nobody sees: it falls back to offscreen without a display, and
// dummy draws nowhere at all.
bool plat_sdl_driver_shows_nothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A window nobody can see is no start at all (the game would play on, unseen, at full speed);
// a driver the user named is taken as it is.
bool plat_sdl_start() {
  // What a quit signal does is the program's to say (plat_window_catch_quit_signals), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool named = plat_env_names_sdl_video_driver();
  if (!named && !plat_env_has_display()) {
    plat_printf("velloran: no window can be shown: DISPLAY and WAYLAND_DISPLAY are unset; %s",
                PLAT_SDL_OFF_SCREEN_HINT);
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    plat_printf("velloran: no window can be shown: SDL cannot open the display (%s); %s",
                SDL_GetError(), PLAT_SDL_OFF_SCREEN_HINT);
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!named && plat_sdl_driver_shows_nothing(driver)) {
    plat_printf(
        "velloran: no window can be shown: the display that DISPLAY or WAYLAND_DISPLAY names "
        "cannot be opened, and SDL fell back to its %s video driver; %s",
        driver, PLAT_SDL_OFF_SCREEN_HINT);
    plat_sdl_stop();
    return false;
  }
  return true;
}

void plat_sdl_desktop_size(int* width, int* height) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    *width = 1024;
    *height = 768;
    return;
  }
  *width = mode.w;
  *height = mode.h;
}

void* plat_sdl_create(const char* title, int x, int y, int width, int height, bool covers_desktop) {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  if (covers_desktop) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The video backend makes its OpenGL context on this window; without OpenGL the window still
  // opens (and the video backend then reports its own failure).
  SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
  if (!window) window = SDL_CreateWindow(title, x, y, width, height, flags);
  if (!window) plat_printf("velloran: cannot create the window: %s", SDL_GetError());
  return window;
}

void plat_sdl_destroy(void* native) { SDL_DestroyWindow(static_cast<SDL_Window*>(native)); }

void plat_sdl_show(void* native, bool visible) {
  SDL_Window* window = static_cast<SDL_Window*>(native);
  if (visible) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
  } else {
    SDL_HideWindow(window);
  }
}

void plat_sdl_client_size(void* native, int* width, int* height) {
  SDL_GetWindowSize(static_cast<SDL_Window*>(native), width, height);
}

bool plat_sdl_translate_key(const SDL_KeyboardEvent& key, PlatInputEvent* event) {
  event->kind = PLAT_INPUT_KEY;
  event->down = key.state == SDL_PRESSED ? 1 : 0;
  event->repeat = key.repeat ? 1 : 0;
  event->dik = plat_sdl_scancode_to_dik(key.keysym.scancode);
  event->vk = plat_sdl_key_to_vk(key.keysym.sym, key.keysym.scancode);
  return event->dik != 0 || event->vk != 0;
}

bool plat_sdl_translate_button(const SDL_MouseButtonEvent& button, PlatInputEvent* event) {
  if (button.which == SDL_TOUCH_MOUSEID) return false;
  event->kind = PLAT_INPUT_MOUSE_BUTTON;
  event->down = button.state == SDL_PRESSED ? 1 : 0;
  event->x = button.x;
  event->y = button.y;
  switch (button.button) {
    case SDL_BUTTON_LEFT: event->button = PLAT_MOUSE_LEFT; return true;
    case SDL_BUTTON_RIGHT: event->button = PLAT_MOUSE_RIGHT; return true;
    case SDL_BUTTON_MIDDLE: event->button = PLAT_MOUSE_MIDDLE; return true;
    default: return false;
  }
}

bool plat_sdl_translate_window(const SDL_WindowEvent& window, PlatInputEvent* event) {
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      event->kind = PLAT_INPUT_ACTIVATE;
      event->down = 1;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      event->kind = PLAT_INPUT_ACTIVATE;
      event->down = 0;
      return true;
    case SDL_WINDOWEVENT_ENTER: event->kind = PLAT_INPUT_MOUSE_ENTER; return true;
    case SDL_WINDOWEVENT_CLOSE: event->kind = PLAT_INPUT_CLOSE; return true;
    default: return false;
  }
}

// Only the events the window procedure acts on become messages: mouse motion and the rest would
// each take a main-loop iteration and delay the keyboard poll.
bool plat_sdl_translate(const SDL_Event& sdl, PlatInputEvent* event) {
  *event = PlatInputEvent{};
  event->time = plat_tick_ms();
  switch (sdl.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return plat_sdl_translate_key(sdl.key, event);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return plat_sdl_translate_button(sdl.button, event);
    case SDL_WINDOWEVENT: return plat_sdl_translate_window(sdl.window, event);
    case SDL_QUIT: event->kind = PLAT_INPUT_CLOSE; return true;
    default: return false;
  }
}

bool plat_sdl_poll(PlatInputEvent* event) {
  SDL_Event sdl;
  while (SDL_PollEvent(&sdl)) {
    if (plat_sdl_translate(sdl, event)) return true;
  }
  return false;
}

void plat_sdl_wait(int timeout_ms) { SDL_WaitEventTimeout(nullptr, timeout_ms); }

void plat_sdl_show_cursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void plat_sdl_cursor_pos(int* x, int* y) { SDL_GetGlobalMouseState(x, y); }

const PlatWindowBackend plat_sdl_backend = {
    plat_sdl_start,   plat_sdl_stop,        plat_sdl_desktop_size, plat_sdl_create,
    plat_sdl_destroy, plat_sdl_show,        plat_sdl_client_size,  plat_sdl_poll,
    plat_sdl_wait,    plat_sdl_show_cursor, plat_sdl_cursor_pos,
};

}  // namespace

const PlatWindowBackend* plat_sdl_window_backend() { return &plat_sdl_backend; }

SDL_Window* plat_sdl_window(HWND window) {
  if (plat_window_backend_kind() != PLAT_WINDOW_SDL) return nullptr;
  return static_cast<SDL_Window*>(plat_window_native(window));
}
