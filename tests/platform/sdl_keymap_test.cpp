// SDL2 keys to DirectInput scan codes and virtual keys.
#include <gtest/gtest.h>

#include "platform/dinput8.h"
#include "platform/video/sdl/internal/sdl_keymap.h"
#include "platform/win32_window.h"

namespace {

// Calls the two keymap functions directly, with no window. The first test asks that every listed
// scan code can be produced by some SDL scancode; the second checks exact results for chosen keys,
// scan code and virtual key together.
TEST(SdlKeymapTest, EveryScanCodeTheGameReadsHasAKey) {
  // Every scan code the game names, and the keypad and function keys a player may bind.
  const uint8_t named[] = {
      1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,  14,  15,  16,  17,  18,  19, 20, 21,
      22, 23, 24, 25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38, 39, 40,
      41, 42, 43, 44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  56,  57,  59, 60, 61,
      62, 63, 64, 65,  66,  67,  68,  87,  88,  71,  72,  73,  74,  75,  76,  77,  78, 79, 80,
      81, 82, 83, 156, 181, 157, 184, 199, 200, 201, 203, 205, 207, 208, 209, 210, 211};
  for (uint8_t dik : named) {
    bool found = false;
    // Searches the map backwards by trying each SDL scancode until one gives the wanted code. It
    // stops at the first match, so two SDL keys giving the same code do not fail the test.
    for (int code = 0; code < SDL_NUM_SCANCODES && !found; code++) {
      found = plat_sdl_scancode_to_dik(static_cast<SDL_Scancode>(code)) == dik;
    }
    EXPECT_TRUE(found) << "no SDL key gives scan code " << int(dik);
  }
}

TEST(SdlKeymapTest, KeysMapToPositionalScanCodesAndLayoutLetters) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode key;
    uint8_t dik;
    UINT vk;
  } cases[] = {
      {SDL_SCANCODE_A, SDLK_a, DIK_A, 'A'},
      {SDL_SCANCODE_Q, SDLK_a, DIK_Q, 'A'},  // a French keyboard's A sits where Q is
      {SDL_SCANCODE_1, SDLK_AMPERSAND, DIK_1, '1'},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, DIK_NUMPAD7, VK_NUMPAD0 + 7},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, DIK_DIVIDE, VK_DIVIDE},
      {SDL_SCANCODE_F12, SDLK_F12, DIK_F12, VK_F12},
      {SDL_SCANCODE_TAB, SDLK_TAB, DIK_TAB, VK_TAB},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, DIK_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, DIK_RCONTROL, VK_CONTROL},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, DIK_PRIOR, VK_PRIOR},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, DIK_NUMPADENTER, VK_RETURN},
      {SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT, 0, 0},
  };
  // The scan code is asked for by position alone, the virtual key by layout key and position
  // together. The 1 row shows why: its key is an ampersand, yet '1' is expected, which only the
  // position can tell. The last row expects 0 from both for a key without a mapping.
  for (const Case& c : cases) {
    EXPECT_EQ(plat_sdl_scancode_to_dik(c.scancode), c.dik) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(plat_sdl_key_to_vk(c.key, c.scancode), c.vk) << SDL_GetScancodeName(c.scancode);
  }
}

}  // namespace
