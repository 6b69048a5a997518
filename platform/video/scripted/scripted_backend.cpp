// The scripted window backend: an injected event queue, a fixed desktop, no native window; and
// the hooks of platform/input_script.h that fill the queue, with the US layout of scan codes.
#include "platform/input_script.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>

#include "platform/system/internal/environment.h"
#include "platform/video/internal/window_backend.h"

namespace {

// The scripted window has no native object; its size is kept here.
struct ScriptWindow {
  int width, height;
};

// The mutex is held wherever events, the window list, the desktop size or the cursor position are
// touched, and is released before any sleep, so a test thread can inject while the game thread
// waits.
struct ScriptState {
  std::mutex lock;  // tests may inject from another thread while the game thread pumps
  std::deque<PlatInputEvent> events;
  // Held here rather than by each window: the program ends with its game window never
  // destroyed (the shell posts it a close that nothing takes any more).
  std::list<ScriptWindow> windows;
  // Zero or less means no size has been settled yet; plat_script_desktop then takes one from the
  // environment.
  int desktop_width = 0;
  int desktop_height = 0;
  int cursor_x = 0;
  int cursor_y = 0;
};

ScriptState plat_script;

// Takes the event by value and overwrites its time and position. The time is read with the lock
// held, so that two injecting threads cannot queue events out of time order.
void plat_script_push(PlatInputEvent event) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  event.time = plat_tick_ms();
  event.x = plat_script.cursor_x;
  event.y = plat_script.cursor_y;
  plat_script.events.push_back(event);
}

// The environment is asked once and its answer kept, unless plat_script_set_desktop gave a size
// first. The width alone decides whether a size is known.
void plat_script_desktop(int* width, int* height) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  if (plat_script.desktop_width <= 0) {
    plat_env_window_size(&plat_script.desktop_width, &plat_script.desktop_height);
  }
  *width = plat_script.desktop_width;
  *height = plat_script.desktop_height;
}

bool plat_script_start() { return true; }
// Drops input nobody polled so that it cannot leak into the next start. The desktop size stays as
// it was.
void plat_script_stop() {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  plat_script.events.clear();
}
// The handle is the address of the list element. A std::list keeps its elements in place while
// others come and go, so the pointer holds until plat_script_destroy removes that element; a
// vector would move them.
void* plat_script_create(const char*, int, int, int width, int height, bool) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  return &plat_script.windows.emplace_back(ScriptWindow{width, height});
}
// Matches by address, not by size, since two windows may have equal sizes. A null or unknown
// pointer removes nothing.
void plat_script_destroy(void* native) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  plat_script.windows.remove_if([native](const ScriptWindow& w) { return &w == native; });
}
void plat_script_show(void*, bool) {}
void plat_script_client_size(void* native, int* width, int* height) {
  const ScriptWindow* window = static_cast<const ScriptWindow*>(native);
  *width = window ? window->width : 0;
  *height = window ? window->height : 0;
}
// Hands events out in the order they were pushed. With an empty queue it returns false and leaves
// *event as it was.
bool plat_script_poll(PlatInputEvent* event) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  if (plat_script.events.empty()) return false;
  *event = plat_script.events.front();
  plat_script.events.pop_front();
  return true;
}
// Looks at the queue, then sleeps 1 ms, up to timeout_ms times: a timeout of 10 gives ten looks
// and about 10 ms. An event already queued returns at once, and a timeout of 0 returns without
// looking.
void plat_script_wait(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited++) {
    {
      // The inner block ends the lock before the sleep; held across it, the lock would keep an
      // injecting thread out for most of the wait.
      std::lock_guard<std::mutex> hold(plat_script.lock);
      if (!plat_script.events.empty()) return;
    }
    timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}
void plat_script_show_cursor(bool) {}
void plat_script_cursor_pos(int* x, int* y) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  *x = plat_script.cursor_x;
  *y = plat_script.cursor_y;
}

// Filled by position, so the order must follow the fields of PlatWindowBackend. The compiler would
// not notice plat_script_desktop and plat_script_cursor_pos swapped, as both take two int
// pointers.
const PlatWindowBackend plat_script_backend = {
    plat_script_start,   plat_script_stop,        plat_script_desktop,     plat_script_create,
    plat_script_destroy, plat_script_show,        plat_script_client_size, plat_script_poll,
    plat_script_wait,    plat_script_show_cursor, plat_script_cursor_pos,
};

// US-layout virtual keys of the DirectInput scan codes (0 where the scan code has no key).
const uint8_t plat_dik_vk_table[256] = {
    /* 0x00 */ 0,
    0x1B,
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
    '8',
    '9',
    '0',
    0xBD,
    0xBB,
    0x08,
    0x09,
    /* 0x10 */ 'Q',
    'W',
    'E',
    'R',
    'T',
    'Y',
    'U',
    'I',
    'O',
    'P',
    0xDB,
    0xDD,
    0x0D,
    0x11,
    'A',
    'S',
    /* 0x20 */ 'D',
    'F',
    'G',
    'H',
    'J',
    'K',
    'L',
    0xBA,
    0xDE,
    0xC0,
    0x10,
    0xDC,
    'Z',
    'X',
    'C',
    'V',
    /* 0x30 */ 'B',
    'N',
    'M',
    0xBC,
    0xBE,
    0xBF,
    0x10,
    0x6A,
    0x12,
    0x20,
    0x14,
    0x70,
    0x71,
    0x72,
    0x73,
    0x74,
    /* 0x40 */ 0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0x90,
    0x91,
    0x67,
    0x68,
    0x69,
    0x6D,
    0x64,
    0x65,
    0x66,
    0x6B,
    0x61,
    /* 0x50 */ 0x62,
    0x63,
    0x60,
    0x6E,
    0,
    0,
    0xE2,
    0x7A,
    0x7B,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    /* 0x60 */ 0,
    0,
    0,
    0,
    0x7C,
    0x7D,
    0x7E,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    /* 0x70 */ 0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    /* 0x80 */ 0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    /* 0x90 */ 0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0x0D,
    0x11,
    0,
    0,
    /* 0xA0 */ 0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    /* 0xB0 */ 0,
    0,
    0,
    0,
    0,
    0x6F,
    0,
    0x2C,
    0x12,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    /* 0xC0 */ 0,
    0,
    0,
    0,
    0,
    0x13,
    0,
    0x24,
    0x26,
    0x21,
    0,
    0x25,
    0,
    0x27,
    0,
    0x23,
    /* 0xD0 */ 0x28,
    0x22,
    0x2D,
    0x2E,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0x5B,
    0x5C,
    0x5D,
    0,
    0,
};

}  // namespace

const PlatWindowBackend* plat_scripted_window_backend() { return &plat_script_backend; }

// A uint8_t cannot index past the 256 entries, so no range check is needed. Scan code 0x1E gives
// 'A'; 0x1C and 0x9C both give 0x0D, so only the scan code tells those two keys apart.
UINT plat_dik_to_vk(uint8_t dik) { return plat_dik_vk_table[dik]; }

void plat_script_key(uint8_t dik, bool down) {
  plat_script_key_vk(dik, plat_dik_to_vk(dik), down, false);
}

// The two codes are not checked against each other, so a test can imitate another keyboard layout
// or a key that has only one of them. With vk 0 the window layer posts no message but still passes
// the event to its input sink.
void plat_script_key_vk(uint8_t dik, UINT vk, bool down, bool repeat) {
  PlatInputEvent event{};
  event.kind = PLAT_INPUT_KEY;
  event.down = down ? 1 : 0;
  event.repeat = repeat ? 1 : 0;
  event.dik = dik;
  event.vk = vk;
  plat_script_push(event);
}

// button is a PlatMouseButton; the window layer makes no message of a value outside 0 to 2.
void plat_script_mouse_button(int button, bool down) {
  PlatInputEvent event{};
  event.kind = PLAT_INPUT_MOUSE_BUTTON;
  event.down = down ? 1 : 0;
  event.button = button;
  plat_script_push(event);
}

void plat_script_enter_window() {
  PlatInputEvent event{};
  event.kind = PLAT_INPUT_MOUSE_ENTER;
  plat_script_push(event);
}

// Asking for the state the window already has is queued here but dropped by plat_deliver.
void plat_script_activate(bool active) {
  PlatInputEvent event{};
  event.kind = PLAT_INPUT_ACTIVATE;
  event.down = active ? 1 : 0;
  plat_script_push(event);
}

void plat_script_close() {
  PlatInputEvent event{};
  event.kind = PLAT_INPUT_CLOSE;
  plat_script_push(event);
}

// Applies from the next size query; windows already created keep their size. A width of 0 or less
// hands the choice back to the environment.
void plat_script_set_desktop(int width, int height) {
  std::lock_guard<std::mutex> hold(plat_script.lock);
  plat_script.desktop_width = width;
  plat_script.desktop_height = height;
}
