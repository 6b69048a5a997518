// The installation's data texts: params.txt (physics values for the simulation, the score
// servers and upload tag, the composition folder and slide names) and present.txt (the
// start-up slides). Words are whitespace-separated and only their positions matter.
#pragma once

#include <cstdint>

#include "game/game.h"

constexpr int CFG_WORD_SIZE = 512;        // words of at most 511 characters
constexpr int CFG_PRESENT_CAPACITY = 16;  // start-up slides

extern char cfg_server_primary[CFG_WORD_SIZE];
extern char cfg_server_secondary[CFG_WORD_SIZE];
extern char cfg_upload_tag[CFG_WORD_SIZE];
extern char cfg_font_folder[CFG_WORD_SIZE];
extern char cfg_picture_slide_name[CFG_WORD_SIZE];
extern char cfg_closing_slide_name[CFG_WORD_SIZE];

extern int32_t intro_present_count;
extern char cfg_present_names[CFG_PRESENT_CAPACITY][CFG_WORD_SIZE];
