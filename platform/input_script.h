// The scripted window backend: tests (and headless runs) inject input that the window layer then
// delivers exactly as it delivers SDL2 input: as WM_* messages and DirectInput keyboard events,
// in the order injected, at the next pump of the queue.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

// A key press or release by DirectInput scan code; the virtual key is the US layout's.
void plat_script_key(uint8_t dik, bool down);
// The same with an explicit virtual key, and auto-repeat of a held key.
void plat_script_key_vk(uint8_t dik, UINT vk, bool down, bool repeat);
// A mouse button (0 left, 1 right, 2 middle) at the current pointer position.
void plat_script_mouse_button(int button, bool down);
void plat_script_enter_window();
void plat_script_activate(bool active);
void plat_script_close();
// The desktop size the scripted backend reports (VELLORAN_WINDOW=WxH, else 1280 x 1024).
void plat_script_set_desktop(int width, int height);

// The virtual key a US keyboard gives for a DirectInput scan code, 0 when none.
UINT plat_dik_to_vk(uint8_t dik);
