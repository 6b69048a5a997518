// The closing slide shown after the main loop ends, before anything is written or released.
#pragma once

#include "game/slides/intro_slides.h"

extern Slide intro_closing_slide;

// The hold of the closing slide ends by itself after this long without a click or Enter.
constexpr double INTRO_EXIT_HOLD_SECONDS = 10.0;

// Shows the closing slide until it has faded out. A click, Enter or Escape ends its hold; a
// quit message (the window closed, F12 again) ends it at once.
void intro_run_exit_slide();
