// Writes a complete demo data folder: <root>/data with every table of demo_tables().
#pragma once

#include <string>

// Replaces <root>/data (only when it is absent or was written by this generator). Returns false
// when a file could not be written.
bool demo_write_data_folder(const std::string& root);
