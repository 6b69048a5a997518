// Window classes, windows and the message queue of the Win32 layer.
// Backend events are turned into messages when the queue is pumped (PeekMessageA, GetMessageA and
// the keyboard reads), so messages and keyboard events keep the order in which they happened.
#include "platform/win32_window.h"

#include <strings.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/internal/environment.h"
#include "platform/system/internal/quit_signals.h"
#include "platform/system/internal/win32_instance.h"
#include "platform/video/internal/window_backend.h"

// Gives the program Win32-style windows and a message queue on top of one of two window backends.
// Input is polled from the backend by plat_window_pump, turned into messages by plat_deliver,
// taken out by PeekMessageA or GetMessageA and handed to the window procedure by DispatchMessageA.
// An HWND is the address of a PlatWindow owned by plat_layer, which holds nearly all shared state
// and has no lock. A class must be registered before CreateWindowExA can use it, and nothing is
// pumped until some call has started the backend.
struct PlatWindow {
  std::string class_name;
  std::string title;
  WNDPROC proc = nullptr;
  HBRUSH background = nullptr;
  DWORD style = 0;
  void* native = nullptr;
  // Cleared on destruction while the object itself stays in plat_layer.windows until shutdown. An
  // old handle therefore cannot come to name a newer window in the meantime.
  bool alive = true;
  bool visible = false;
  bool active = false;
  // Set while a close request from the backend waits in the queue, so that repeated clicks on the
  // close button post one WM_CLOSE.
  bool close_pending = false;
  bool is_desktop = false;
};

// Serves as an identity: callers get its address as a handle.
struct PlatGdiObject {
  int stock_index;
};
struct PlatCursor {
  int unused;
};

namespace {

struct WindowLayer {
  const PlatWindowBackend* backend = nullptr;
  PlatWindowBackendKind kind = PLAT_WINDOW_SDL;
  // Needed because kind has a default value, which alone would not show whether a choice was made.
  bool kind_chosen = false;
  bool started = false;
  bool start_failed = false;  // said why once; not tried again until the layer shuts down
  // Runs parallel to class_names: entry i of one belongs to entry i of the other, so both must be
  // added to and cleared together.
  std::vector<WNDCLASSA> classes;
  std::vector<std::string> class_names;
  // Held by pointer so that handles stay valid when the vector grows.
  std::vector<std::unique_ptr<PlatWindow>> windows;
  std::deque<MSG> queue;
  // A posted quit is a flag rather than a queue entry, which lets PeekMessageA hold it back until
  // the queue is empty.
  bool quit_pending = false;
  int quit_code = 0;
  bool cursor_visible = true;
  int mouse_buttons = 0;  // MK_* of the buttons held
  bool alt_down = false;
  // Survives plat_window_shutdown, unlike the windows, classes and queue.
  PlatInputSink sink = nullptr;
};

WindowLayer plat_layer;
// Copy of the window's active flag for other threads, which must not read plat_layer.
std::atomic<bool> plat_app_active{false};
PlatWindow plat_desktop_window;
PlatInstance plat_instance_token;
PlatCursor plat_arrow_cursor;
PlatGdiObject plat_stock_objects[6] = {{0}, {1}, {2}, {3}, {4}, {5}};

void plat_set_backend_kind(PlatWindowBackendKind kind) {
  plat_layer.kind = kind;
  plat_layer.kind_chosen = true;
  plat_layer.backend =
      kind == PLAT_WINDOW_SDL ? plat_sdl_window_backend() : plat_scripted_window_backend();
}

// The first choice only names the backend: classes the program registered before it asked for
// anything of the desktop stay registered.
void plat_choose_backend() {
  if (plat_layer.kind_chosen) return;
  // Without the SDL video choice nothing appears on the desktop: input is scripted.
  bool desktop = plat_env_video() == PLAT_VIDEO_SDL;
  plat_set_backend_kind(desktop ? PLAT_WINDOW_SDL : PLAT_WINDOW_SCRIPTED);
}

// Run by the calls that need a desktop, so the backend starts at the first of them. After a
// failure it returns false at once, without starting the backend again.
bool plat_start_backend() {
  plat_choose_backend();
  if (plat_layer.started) return true;
  if (plat_layer.start_failed) return false;
  plat_layer.started = plat_layer.backend->start();
  plat_layer.start_failed = !plat_layer.started;
  return plat_layer.started;
}

// Compares the handle with the owned windows before reading through it, so an unknown pointer is
// not dereferenced. The desktop window is not in the list and counts as invalid here.
bool plat_window_valid(HWND window) {
  if (!window) return false;
  for (const auto& owned : plat_layer.windows) {
    if (owned.get() == window) return owned->alive;
  }
  return false;
}

// Backend events do not say which window they belong to; they all go to the oldest window still
// alive.
PlatWindow* plat_game_window() {
  for (const auto& owned : plat_layer.windows) {
    if (owned->alive) return owned.get();
  }
  return nullptr;
}

POINT plat_cursor_point() {
  int x = 0, y = 0;
  if (plat_layer.started) plat_layer.backend->cursor_pos(&x, &y);
  return POINT{x, y};
}

// The time comes from the caller so that input keeps the stamp of its event, while the cursor
// position is the one at posting.
void plat_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD time) {
  plat_layer.queue.push_back(MSG{window, message, wparam, lparam, time, plat_cursor_point()});
}

// Bits of a key message's lParam: repeat count, scan code, extended flag, previous state.
LPARAM plat_key_lparam(const PlatInputEvent& event) {
  // Bit 7 of the scan code becomes the extended flag, bit 24, and the low seven bits go to bits 16
  // up. A first press of 0x9C gives 0x011C0001; an auto-repeat adds bit 30, giving 0x411C0001.
  DWORD bits = 1u | (static_cast<DWORD>(event.dik & 0x7F) << 16);
  if (event.dik & 0x80) bits |= 1u << 24;
  if (event.repeat) bits |= 1u << 30;
  if (!event.down) bits |= (1u << 30) | (1u << 31);
  return static_cast<LPARAM>(bits);
}

// Alt is tracked before the early return, because its release must clear alt_down although
// releases post no message. Releases and keys without a virtual key reach the program through the
// sink alone.
void plat_deliver_key(PlatWindow* window, const PlatInputEvent& event) {
  if (event.vk == VK_MENU) plat_layer.alt_down = event.down != 0;
  if (!event.down || event.vk == 0) return;
  // Keys typed with Alt held, and F10, arrive as system keys on Windows.
  bool system_key = plat_layer.alt_down || event.vk == VK_F10;
  plat_post(window, system_key ? WM_SYSKEYDOWN : WM_KEYDOWN, event.vk, plat_key_lparam(event),
            event.time);
}

void plat_deliver_button(PlatWindow* window, const PlatInputEvent& event) {
  static const UINT down_messages[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT up_messages[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const int masks[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  // Keeps the three table lookups in range; the tables follow the order of PlatMouseButton.
  if (event.button < 0 || event.button > 2) return;
  // The mask changes before the message is built, so a press counts its own button and a release
  // does not. Left held and right pressed gives MK_LBUTTON | MK_RBUTTON, 3; releasing left then
  // gives 2.
  if (event.down) {
    plat_layer.mouse_buttons |= masks[event.button];
  } else {
    plat_layer.mouse_buttons &= ~masks[event.button];
  }
  UINT message = event.down ? down_messages[event.button] : up_messages[event.button];
  plat_post(window, message, static_cast<WPARAM>(plat_layer.mouse_buttons),
            MAKELPARAM(event.x, event.y), event.time);
}

// Queues the message first and calls the sink last. The early returns skip both, so a repeated
// activation or close is seen by neither; without a live window the event is lost.
void plat_deliver(const PlatInputEvent& event) {
  PlatWindow* window = plat_game_window();
  if (!window) return;
  switch (event.kind) {
    case PLAT_INPUT_KEY: plat_deliver_key(window, event); break;
    case PLAT_INPUT_MOUSE_BUTTON: plat_deliver_button(window, event); break;
    case PLAT_INPUT_MOUSE_ENTER:
      plat_post(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), event.time);
      break;
    case PLAT_INPUT_ACTIVATE:
      // One change can be reported twice: SDL sends both a minimize and a focus loss, and
      // ShowWindow delivers an activation of its own. Only the first report passes.
      if (window->active == (event.down != 0)) return;
      window->active = event.down != 0;
      plat_app_active.store(window->active);
      // The release of Alt may go to another window after a switch away; left set, the flag would
      // turn later keys into WM_SYSKEYDOWN.
      if (!window->active) plat_layer.alt_down = false;
      plat_post(window, WM_ACTIVATE, event.down ? WA_ACTIVE : WA_INACTIVE, 0, event.time);
      break;
    case PLAT_INPUT_CLOSE:
      if (window->close_pending) return;
      window->close_pending = true;
      plat_post(window, WM_CLOSE, 0, 0, event.time);
      break;
  }
  if (plat_layer.sink) plat_layer.sink(window, event);
}

// A null window matches messages for any window, and a 0, 0 range any message; otherwise both
// bounds are included.
bool plat_message_matches(const MSG& msg, HWND window, UINT filter_min, UINT filter_max) {
  if (window && msg.hwnd != window) return false;
  if (filter_min == 0 && filter_max == 0) return true;
  return msg.message >= filter_min && msg.message <= filter_max;
}

// The procedure gets WM_DESTROY while the handle is still valid and the native window still
// exists. Only then are both given up and the window's queued messages removed, so that none is
// taken for a dead window.
void plat_destroy_window(HWND window) {
  if (!plat_window_valid(window)) return;
  if (window->proc) window->proc(window, WM_DESTROY, 0, 0);
  if (window->native) plat_layer.backend->destroy(window->native);
  window->native = nullptr;
  window->alive = false;
  if (window->active) plat_app_active.store(false);
  window->active = false;
  std::erase_if(plat_layer.queue, [window](const MSG& msg) { return msg.hwnd == window; });
}

// Ignores case, as Windows does for class names. The result points into a vector, so it must not
// be kept across a RegisterClassA.
const WNDCLASSA* plat_find_class(const char* name) {
  for (size_t i = 0; i < plat_layer.classes.size(); i++) {
    if (strcasecmp(plat_layer.class_names[i].c_str(), name) == 0) return &plat_layer.classes[i];
  }
  return nullptr;
}

}  // namespace

// Counts from its own first call, which returns about 0. Initialization of the static is
// thread-safe in C++, so the first call may come from any thread.
DWORD plat_tick_ms() {
  static const timespec start = [] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
  }();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative and then corrects the seconds: from 1.9 s to 3.1 s gives
  // 2000 - 800 = 1200.
  int64_t ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
  // Wraps to 0 after 2^32 ms, about 49.7 days.
  return static_cast<DWORD>(ms);
}

// Shutdown comes first because native windows must be destroyed by the backend that created them.
void plat_window_select_backend(PlatWindowBackendKind kind) {
  plat_window_shutdown();
  plat_set_backend_kind(kind);
}

// The next call that needs a backend reads the choice from the environment again.
void plat_window_forget_backend() {
  plat_window_shutdown();
  plat_layer.kind_chosen = false;
}

PlatWindowBackendKind plat_window_backend_kind() {
  plat_choose_backend();
  return plat_layer.kind;
}

// Returns the layer to its state before the start, keeping the backend choice and the sink. Every
// window handle is invalid afterwards.
void plat_window_shutdown() {
  // Window procedures get no WM_DESTROY here, unlike in plat_destroy_window. Native windows go
  // before the backend is stopped below.
  for (const auto& owned : plat_layer.windows) {
    if (owned->native) plat_layer.backend->destroy(owned->native);
  }
  plat_layer.windows.clear();
  plat_app_active.store(false);
  plat_layer.classes.clear();
  plat_layer.class_names.clear();
  plat_layer.queue.clear();
  plat_layer.quit_pending = false;
  plat_layer.mouse_buttons = 0;
  plat_layer.alt_down = false;
  if (plat_layer.started) plat_layer.backend->stop();
  plat_layer.started = false;
  plat_layer.start_failed = false;
  plat_layer.cursor_visible = true;
}

void plat_window_set_input_sink(PlatInputSink sink) { plat_layer.sink = sink; }

void* plat_window_native(HWND window) {
  return plat_window_valid(window) ? window->native : nullptr;
}

bool plat_app_is_active() { return plat_app_active.load(); }

bool plat_window_is_active(HWND window) { return plat_window_valid(window) && window->active; }

void plat_window_pump() {
  if (!plat_layer.started) return;
  PlatInputEvent event;
  while (plat_layer.backend->poll(&event)) plat_deliver(event);
  // A quit signal is the desktop asking the program to end: it reaches the window as its close
  // button does, after the input that came before it. It waits for a window to reach.
  if (plat_game_window() && plat_take_quit_signal()) {
    // Clears what the last polled event left in the variable, since the sink receives the whole
    // event.
    event = PlatInputEvent{};
    event.kind = PLAT_INPUT_CLOSE;
    event.time = plat_tick_ms();
    plat_deliver(event);
  }
}

HINSTANCE plat_module_instance() { return &plat_instance_token; }

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  if (!window_class || !window_class->lpfnWndProc || !window_class->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (plat_find_class(window_class->lpszClassName)) {
    SetLastError(1410);  // the class already exists
    return 0;
  }
  plat_layer.classes.push_back(*window_class);
  plat_layer.class_names.emplace_back(window_class->lpszClassName);
  plat_layer.classes.back().lpszClassName = plat_layer.class_names.back().c_str();
  // The count already includes the new class, so the first one gets 0xC001; 0 is the failure
  // value.
  return static_cast<ATOM>(0xC000 + plat_layer.classes.size());
}

// Looks the class up before starting the backend, so an unknown class opens no display. No
// WM_CREATE is sent, and the extended style, parent, menu, instance and creation parameter are
// ignored.
HWND CreateWindowExA(DWORD, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
  const WNDCLASSA* window_class = class_name ? plat_find_class(class_name) : nullptr;
  if (!window_class) {
    SetLastError(1407);  // no such class
    return nullptr;
  }
  if (!plat_start_backend()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  int desktop_w = 0, desktop_h = 0;
  plat_layer.backend->desktop_size(&desktop_w, &desktop_h);
  // Only an exact match counts: on a 1024x768 desktop, 1024x768 at (0, 0) covers it, the same size
  // at (1, 0) does not.
  bool covers_desktop = x == 0 && y == 0 && width == desktop_w && height == desktop_h;
  const char* title = window_name ? window_name : "";
  void* native = plat_layer.backend->create(title, x, y, width, height, covers_desktop);
  if (!native && plat_layer.kind == PLAT_WINDOW_SDL) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto window = std::make_unique<PlatWindow>();
  window->class_name = window_class->lpszClassName;
  window->title = title;
  window->proc = window_class->lpfnWndProc;
  window->background = window_class->hbrBackground;
  window->style = style;
  window->native = native;
  // The window must be in the list before ShowWindow, which rejects handles it cannot find there.
  plat_layer.windows.push_back(std::move(window));
  HWND handle = plat_layer.windows.back().get();
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

// The result tells whether the window was visible before, not whether the call worked: first
// showing a hidden window returns FALSE.
BOOL ShowWindow(HWND window, int show_command) {
  if (!plat_window_valid(window)) return FALSE;
  BOOL was_visible = window->visible ? TRUE : FALSE;
  bool visible = show_command != SW_HIDE;
  window->visible = visible;
  if (window->native) plat_layer.backend->show(window->native, visible);
  // Showing a window normally activates it; the activation arrives as a message.
  bool activates = visible && show_command != SW_SHOWNOACTIVATE && show_command != SW_SHOWNA &&
                   show_command != SW_SHOWMINNOACTIVE && show_command != SW_MINIMIZE &&
                   show_command != SW_SHOWMINIMIZED;
  // Delivered here without waiting for the backend, since showing a scripted window produces no
  // event. A later focus event from SDL finds the state already set and is dropped.
  if (activates != window->active) {
    PlatInputEvent event{};
    event.kind = PLAT_INPUT_ACTIVATE;
    event.down = activates ? 1 : 0;
    event.time = plat_tick_ms();
    plat_deliver(event);
  }
  return was_visible;
}

BOOL UpdateWindow(HWND window) { return plat_window_valid(window) ? TRUE : FALSE; }

HWND GetDesktopWindow() {
  plat_desktop_window.is_desktop = true;
  return &plat_desktop_window;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  int width = 0, height = 0;
  // The desktop is recognised by address, and its size may be asked before any window exists,
  // hence the start.
  if (window == &plat_desktop_window) {
    if (!plat_start_backend()) return FALSE;
    plat_layer.backend->desktop_size(&width, &height);
  } else if (plat_window_valid(window)) {
    plat_layer.backend->client_size(window->native, &width, &height);
  } else {
    SetLastError(1400);  // invalid window handle
    return FALSE;
  }
  *rect = RECT{0, 0, width, height};
  return TRUE;
}

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object > 5) return nullptr;
  return &plat_stock_objects[object];
}

// Returns the first match in queue order; messages that do not match keep their place. Without
// PM_REMOVE the message stays queued and the next call finds it again.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) return FALSE;
  plat_window_pump();
  for (auto it = plat_layer.queue.begin(); it != plat_layer.queue.end(); ++it) {
    if (!plat_message_matches(*it, window, filter_min, filter_max)) continue;
    *msg = *it;
    if (remove & PM_REMOVE) {
      // Once its close request is taken, a window that stays asks again at the next one.
      if (it->message == WM_CLOSE && plat_window_valid(it->hwnd)) it->hwnd->close_pending = false;
      // Erasing invalidates the iterator, so the loop must be left right after it.
      plat_layer.queue.erase(it);
    }
    return TRUE;
  }
  // A posted quit is seen once the queue holds nothing else.
  if (plat_layer.quit_pending && plat_layer.queue.empty() &&
      (filter_min == 0 || (filter_min <= WM_QUIT && WM_QUIT <= filter_max))) {
    *msg = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(plat_layer.quit_code),
               0,       plat_tick_ms(), plat_cursor_point()};
    if (remove & PM_REMOVE) plat_layer.quit_pending = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max) {
  // FALSE is reserved for WM_QUIT, so a bad pointer gives the Win32 error value -1.
  if (!msg) return -1;
  while (!PeekMessageA(msg, window, filter_min, filter_max, PM_REMOVE)) {
    if (plat_layer.started) {
      // Kept short because a quit signal is noticed by the pump, which runs again at the next
      // PeekMessageA.
      plat_layer.backend->wait(10);
    } else {
      // With no backend to wait on, a 10 ms sleep keeps the loop from spinning.
      timespec pause = {0, 10 * 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Character messages are not generated: nothing in the game reads them, and each one would take
// a main-loop iteration of its own.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// A message whose window has died, or that was posted with a null window, is dropped with result
// 0.
LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !plat_window_valid(msg->hwnd) || !msg->hwnd->proc) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A null window is accepted and queues a message that belongs to no window; a dead or unknown one
// is refused.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window && !plat_window_valid(window)) {
    SetLastError(1400);
    return FALSE;
  }
  plat_post(window, message, wparam, lparam, plat_tick_ms());
  return TRUE;
}

// A second call before the quit is taken replaces the exit code.
void PostQuitMessage(int exit_code) {
  plat_layer.quit_pending = true;
  plat_layer.quit_code = exit_code;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    // Runs the window procedure again, nested, with WM_DESTROY. No quit follows by itself; the
    // loop ends once the program calls PostQuitMessage.
    case WM_CLOSE: plat_destroy_window(window); return 0;
    case WM_SETCURSOR: return FALSE;
    default: return 0;
  }
}

// Only null or not null matters: null hides the pointer, any other cursor shows it. The result is
// the arrow or null according to the earlier visibility, not the handle passed last time.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = plat_layer.cursor_visible ? &plat_arrow_cursor : nullptr;
  plat_layer.cursor_visible = cursor != nullptr;
  if (plat_start_backend()) plat_layer.backend->show_cursor(plat_layer.cursor_visible);
  return previous;
}

BOOL GetCursorPos(LPPOINT point) {
  // Starts the backend if needed; on failure *point is left unchanged.
  if (!point || !plat_start_backend()) return FALSE;
  *point = plat_cursor_point();
  return TRUE;
}
