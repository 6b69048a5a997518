/*
 * Answers the glow and table-choice queries through replaceable function pointers, with 0 as the
 * answer both from the defaults and when a pointer is null.
 */
#include "table/table_imports.h"

static int32_t table_default_glow_setting() { return 0; }
static int32_t table_default_table_choice() { return 0; }

TableImports table_imports = {table_default_glow_setting, table_default_table_choice};

void table_reset_imports() {
  table_imports = {table_default_glow_setting, table_default_table_choice};
}

int32_t table_glow_setting() {
  return table_imports.glow_setting ? table_imports.glow_setting() : 0;
}

int32_t table_choice() { return table_imports.table_choice ? table_imports.table_choice() : 0; }
