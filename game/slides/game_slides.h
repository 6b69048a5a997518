// The game's slides: the start-up pictures of present.txt, shown one after another after the
// logo intro and before the assets load; the picture page of the main menu; and the closing
// slide's record, shown at exit. Every slide is loaded at the screen's size once the device
// exists, and freed after the main loop.
#pragma once

#include <cstdint>

#include "game/config/cfg_params.h"
#include "game/slides/intro_slides.h"

extern Slide intro_present_slides[CFG_PRESENT_CAPACITY];
extern Slide intro_picture_slide;

// The picture page's opacity over the attract frame behind it.
constexpr float GAME_PICTURE_PAGE_ALPHA = 0.85f;

// Gives the slides the engine context and their tile slots, sets the compositions' reference and
// target sizes and font folder, and loads the start-up slides (timed pictures) and the picture
// page and closing slide (waiting compositions).
void game_prepare_slides();
// The compositions' reference size (1280 x 1024), font folder, title and target size (the
// engine's screen).
void game_set_composition_target();
// Shows each start-up slide until it has faded out. A quit message ends the slide being shown
// and, while it stays the last message taken, every one after it at its first frame.
void game_show_present_slides();
// One frame of the picture page over the background; when its slide has finished it is rewound
// and the main menu returns.
void game_draw_picture_page();
// Releases the tiles and pixels of every slide.
void game_free_slides();
