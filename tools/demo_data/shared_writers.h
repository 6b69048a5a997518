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
// data/fonts/font0.png, font1.png, fontescore.png and fonteshelp.png: the menu fonts' strips.
bool demo_write_menu_fonts(const std::string& root);
// data/logo/zav.fnt: the outline font, a copy of DejaVu Sans.
bool demo_write_outline_font(const std::string& root);
// data/logo/env, env1, env2, light and thunder: the logo intro's pictures; velloran and chrome:
// the main menu's 3D title's letter faces and walls.
bool demo_write_logo_pictures(const std::string& root);
// data/compo: the picture page's and closing page's composition scripts with their fonts and
// bitmaps, and data/slides/welcome.png, the start-up picture rendered from a composition.
bool demo_write_slides(const std::string& root);
// data/sound: the fixed effects and the menu song; each table's song; data/gfx/environment and
// fond3d.
bool demo_write_game_data(const std::string& root);
