// The writers of the data folder's files that every table shares (fonts, texts, pictures), each
// writing under <root>/data and returning false when it could not.
#pragma once

#include <string>

bool demo_write_panel_font(const std::string& root);
// data/gfx/bar.3d, bar_proj.3d and the room's material pictures.
bool demo_write_room(const std::string& root);
// The five language files, language0.txt to language4.txt.
bool demo_write_language_files(const std::string& root);
// params.txt, present.txt and html.ini, and repertoire.ini beside the data folder.
bool demo_write_game_texts(const std::string& root);
