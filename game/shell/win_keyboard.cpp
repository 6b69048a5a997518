// The key entries the screens read, kept from the window's key events. A key pressed and let go
// within one poll stays held until the next poll, so a tap shorter than a frame is still seen
// once; forgetting the taps drops what is pending.
#include "game/shell/win_keyboard.h"

#include <cstring>

void win_keys_begin_poll() {
  for (uint32_t code = 0; code < WIN_SCAN_CODE_COUNT; ++code) {
    if (win_release_pending[code]) game_key_state[code] = 0;
    win_release_pending[code] = false;
    win_pressed_this_poll[code] = false;
  }
}

void win_keys_apply_event(uint32_t scan_code, bool down) {
  if (scan_code >= WIN_SCAN_CODE_COUNT) return;
  if (down) {
    game_key_state[scan_code] = 1;
    win_pressed_this_poll[scan_code] = true;
    win_release_pending[scan_code] = false;
  } else if (win_pressed_this_poll[scan_code]) {
    win_release_pending[scan_code] = true;  // held for one frame, let go at the next poll
  } else {
    game_key_state[scan_code] = 0;
  }
}

void win_keys_forget_taps() {
  std::memset(win_pressed_this_poll, 0, sizeof win_pressed_this_poll);
  std::memset(win_release_pending, 0, sizeof win_release_pending);
}
