// Writes a complete demo data folder: <root>/data with every table of demo_tables().
#pragma once

#include <string>

enum DemoWriting {
  DEMO_WRITE_IN_ORDER,      // everything in this process, one file after another
  DEMO_WRITE_IN_PROCESSES,  // each table's folder in a child process (the same bytes, sooner)
};

// Replaces <root>/data (only when it is absent or was written by this generator). Returns false
// when a file could not be written.
bool demo_write_data_folder(const std::string& root, DemoWriting writing = DEMO_WRITE_IN_ORDER);
