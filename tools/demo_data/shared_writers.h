// The writers of the data folder's files that every table shares (fonts, texts, pictures), each
// writing under <root>/data and returning false when it could not.
#pragma once

#include <string>

bool demo_write_panel_font(const std::string& root);
