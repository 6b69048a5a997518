// The timed message overlay of play: every two minutes the seven message lines of the language
// file fade in at the top-left corner for twenty seconds, drawn in a font rasterised once from
// the game's outline font. The clock runs on through pauses and menus, so a showing that fell due
// there starts at the next frame of play.
#pragma once

#include <cstdint>

#include "game/game.h"

struct GameOverlayTimer {
  bool initialised = false;
  bool showing = false;
  uint32_t start = 0;  // calendar milliseconds, wrapping in 32 bits
};
extern GameOverlayTimer game_overlay_timer;

// The clock's start value; the clock itself, game_overlay_clock, is on the game's face.
uint32_t game_calendar_milliseconds();

// Set once the first frame of play has rasterised the font (whether or not it could be opened).
extern bool game_overlay_font_built;

// Advances the timer to `now`; the alpha to draw the lines with, or a negative value while the
// overlay is not showing.
float game_overlay_step(uint32_t now);

// The distance between two lines in units of screen width / 1280: 20, or the overlay font's
// glyph height when that is taller.
float game_overlay_line_pitch();

// Called once per frame of play: builds the font on the first call, then times and draws.
void game_draw_timed_message();

// Back to the start-up state (no timer, no font); frees the font's pages when it was built.
void game_overlay_reset();
