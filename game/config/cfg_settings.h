// The player's settings: twelve values kept in settings3d.txt, read at start-up and written at
// exit. They are plain globals that every part of the game reads directly; a value read from the
// file outside its range takes its built-in value, with one diagnostic.
#pragma once

#include <cstdint>

#include "game/game.h"

extern int32_t cfg_language;          // language file 0 to 4
extern int32_t cfg_autocommit_score;  // score upload: 0 never, 1 always, 2 ask
extern int32_t cfg_resolution;        // kept in the file only
extern int32_t cfg_sound_card;        // 1 sound and music on
extern int32_t cfg_details;           // 0 or 1
extern int32_t cfg_dithering;         // 0 or 1
extern int32_t cfg_volume;            // 0 to 10
extern float cfg_inclinaison;         // table inclination carried from play to play
extern int32_t cfg_shift;             // 1: the Shift keys work the flippers too

// The table's steepest inclination: the play frame's keys stop there, and a settings file that
// holds more is refused.
constexpr float CFG_INCLINATION_LIMIT = 1.2f;

// The keys before any file is read, and for a KEYS value out of range.
inline constexpr int32_t cfg_builtin_keys[CFG_KEY_COUNT] = {31, 38, 208, 29, 157, 57};

// The values written when settings3d.txt is missing (DITHERING, GLOW, SHIFT and KEYS unchanged).
void cfg_set_first_run_settings();

// Writes the file whole (through a temporary file); false when it could not be written.
bool cfg_write_settings();
