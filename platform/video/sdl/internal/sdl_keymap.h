// SDL2 keys to the codes the game reads: DirectInput scan codes (positional, like SDL scancodes)
// and Win32 virtual keys (letters and digits follow the keyboard layout, the rest the position).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/win32_types.h"

// The DirectInput scan code of an SDL scancode, 0 when DirectInput has none.
uint8_t plat_sdl_scancode_to_dik(SDL_Scancode scancode);
// The virtual-key code WM_KEYDOWN carries for a key, 0 when none.
UINT plat_sdl_key_to_vk(SDL_Keycode key, SDL_Scancode scancode);
