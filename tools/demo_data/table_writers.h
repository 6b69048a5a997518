// The writers of one table folder's files, each deriving its file from the table model. Each
// writes into table_folder (data/tables/<folder>) and returns false when it could not.
#pragma once

#include <string>

#include "tools/demo_data/table_model.h"

bool demo_write_index_txt(const TableModel& model, const std::string& table_folder);
bool demo_write_table_dat(const TableModel& model, const std::string& table_folder);
bool demo_write_rules_txt(const TableModel& model, const std::string& table_folder);
