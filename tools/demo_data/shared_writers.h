// The writers of the data folder's files that every table shares (fonts, texts, pictures), each
// writing under <root>/data and returning false when it could not.
#pragma once

#include <string>

bool demo_write_panel_font(const std::string& root);
// data/gfx/bar.3d, bar_proj.3d and the room's material pictures.
bool demo_write_room(const std::string& root);
