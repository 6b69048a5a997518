// The game's shell: the entry point that makes the one full-screen window and the keyboard, the
// window procedure (quit keys, mouse buttons, the last typed key, the hidden cursor, activation),
// the keyboard poll that fills game_key_state once a frame, the activation handler that pauses
// the music while the window is in the background, and the display adapter's name.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "platform/dinput8.h"
#include "platform/win32.h"

extern int32_t win_width, win_height;  // 1024 x 768 until the window exists
extern char win_title[64];
extern int32_t win_mouse_left, win_mouse_right;
extern int32_t win_active_state;  // low word of the last WM_ACTIVATE; 0 inactive
extern IDirectInput8* win_input;
extern IDirectInputDevice8* win_keyboard;
extern uint8_t game_audio_active;  // 1 while the window is active and the music runs
// 1 once the window was asked to close (its close button, a quit signal): the game ends without
// its closing slide.
extern int32_t win_close_requested;

// The last window message taken, kept across the message pumps: a quit message that stays the
// last one taken ends every loop that later finds no message waiting.
extern MSG win_last_message;

LRESULT win_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// 1 when the keyboard is ready, 0 at the first step that fails.
int win_init_keyboard();
void win_poll_keyboard();
// Takes and handles one waiting message, then polls the keyboard. False when a quit message with
// parameter 0 was taken (the keyboard is then left for the next pump).
bool win_pump_message();
// One step of the main loop's and the slides' message handling: a waiting message is taken and
// dispatched (a quit message with parameter 0 sets *quit and ends the step); without one, a quit
// message still standing as the last one taken sets *quit. Unless *quit was set, the keyboard is
// then polled.
void win_handle_input(bool* quit);
void game_on_activate();
// The name of display adapter 0, empty when it cannot be found; valid until the next call.
const char* win_get_adapter_name();
constexpr int WIN_ADAPTER_NAME_SIZE = 128;
extern char win_adapter_name[WIN_ADAPTER_NAME_SIZE];  // what win_get_adapter_name returns
// Releases the keyboard and the DirectInput object (the end of win_main).
void win_release_keyboard();
// Clears all 512 entries of game_key_state.
void win_clear_keys();
