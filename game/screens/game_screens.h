// The screen state machine's states and the values every screen shares.
#pragma once

#include <cstdint>

struct SoundEffect;

constexpr int32_t SCREEN_MAIN_MENU = 0;
constexpr int32_t SCREEN_NEW_GAME = 1;
constexpr int32_t SCREEN_PLAY = 2;
constexpr int32_t SCREEN_HIGH_SCORES = 3;
constexpr int32_t SCREEN_GAME_OVER = 4;
constexpr int32_t SCREEN_NAME_ENTRY = 5;
constexpr int32_t SCREEN_OPTIONS = 6;
constexpr int32_t SCREEN_QUIT_CONFIRM = 7;
constexpr int32_t SCREEN_KEY_HELP = 8;
constexpr int32_t SCREEN_TEXT_PAGE = 17;
constexpr int32_t SCREEN_PICTURE_PAGE = 24;
constexpr int32_t SCREEN_REDEFINE_KEYS = 666;
constexpr int32_t SCREEN_REDEFINE_KEYS_IN_GAME = 6666;

// What the main loop draws behind a screen before the screen itself.
enum class ScreenBackground {
  CLEAR,       // nothing: the cleared frame
  MENU_FRAME,  // the table standing at the plunger under the circling camera
  ATTRACT,     // the table playing itself
  PLAY,        // the game in play, with the abort question and the in-game options over it
};

// The properties of one screen state, one record per state in game_screens.cpp.
struct ScreenProperties {
  int32_t state;
  ScreenBackground background;
  int32_t escape_target;    // the state after Escape
  bool escape_held;         // Escape stays pressed for the screen it leads to
  bool rotates_tables;      // the table rotation behind the menus runs
  void (*draw)(int table);  // the screen over its background; null when there is none
};

// The record of a state; a state without one clears the frame, keeps Escape's state and draws
// nothing.
ScreenProperties game_screen_properties(int32_t state);

extern int32_t game_screen_state;
extern float game_ui_scale;  // screen width / 1920, once the device exists

// The menu click, loaded with the fixed sounds; null until then.
extern SoundEffect* snd_fx_flips;
// Plays the menu click for an accepted key when SOUNDCARD is 1.
void game_play_menu_click();
