// The table catalogue: every sub-folder of data/tables is one table, described by its
// script/index.txt. The catalogue is read once at start-up, sorted so that row n - 1 holds table
// number n, and kept for the whole run. Tables whose entry is unreadable or out of range are
// refused with a diagnostic; the game goes on with the others.
#pragma once

#include "table/data/table_data.h"

#include <cstdint>

// Lists the sub-folders of the current folder into table_names (sorted by name, so that the
// result does not depend on the file system's order) and sets table_count.
void table_list_folders();
