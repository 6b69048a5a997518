// The properties of the screen state machine's states (the states are in game/game.h) and the
// values every screen shares.
#pragma once

#include <cstdint>

#include "game/game.h"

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

extern float game_ui_scale;  // screen width / 1920, once the device exists

// Plays the menu click for an accepted key when SOUNDCARD is 1.
void game_play_menu_click();
