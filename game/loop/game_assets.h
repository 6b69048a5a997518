// Asset loading at start-up: the room, the environment picture, the menu fonts, the fixed
// textures of the screens, every table's light map and raw layer cache, behind a loading screen
// with a progress bar; and the sound device with the fixed effects and the songs.
#pragma once

#include <cstdint>

void game_load_assets();
// Opens the sound device (SOUNDCARD 0 when it cannot be), loads the fixed effects and the songs,
// and starts the menu song fading in.
void game_load_sounds();
// Frees the fixed effects (after the device is shut down, as their owner).
void game_free_sounds();
// The four menu fonts from their glyph strips in data/fonts, at the scale of the engine's width.
void game_load_menu_fonts();
// One frame of the loading screen; a negative progress draws no bar.
void game_draw_loading_screen(float progress);
// The pixels of the panel picture behind the key panel and the text page: 256 x 256 RGBA.
void game_make_panel_picture(uint8_t* rgba);
// Writes the raw cache of one layer of a catalogue row when it cannot be opened; true when the
// cache was already there.
bool game_ensure_layer_cache(const char* layer, int row);
