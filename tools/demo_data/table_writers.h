// The writers of one table folder's files, each deriving its file from the table model. Each
// writes into table_folder (data/tables/<folder>) and returns false when it could not.
#pragma once

#include <string>

#include "tools/demo_data/table_model.h"

bool demo_write_index_txt(const TableModel& model, const std::string& table_folder);
bool demo_write_table_dat(const TableModel& model, const std::string& table_folder);
// The simulation's playfield elements (gfx/config.dat) and collision mask (gfx/mask.png).
bool demo_write_config_dat(const TableModel& model, const std::string& table_folder);
bool demo_write_collision_mask(const TableModel& model, const std::string& table_folder);
bool demo_write_rules_txt(const TableModel& model, const std::string& table_folder);
// The playfield layers (eteint, allume, rampe) and the lamps' glow colours (lights).
bool demo_write_playfield_pictures(const TableModel& model, const std::string& table_folder);
bool demo_write_element_textures(const TableModel& model, const std::string& table_folder);
// The nine sound effects, Ogg Vorbis and WAVE.
bool demo_write_table_sounds(const TableModel& model, const std::string& table_folder);
