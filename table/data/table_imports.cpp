// The calls through the table libraries' imports table: the game's glow, texturing and details
// settings, the chosen table, a table's best score and the diagnostics. Each entry left empty
// gives its working default.
#include "table/data/table_data.h"

#include <cstdarg>
#include <cstdio>

#include "platform/diagnostics.h"

int32_t table_glow_setting() {
  return table_imports.glow_setting ? table_imports.glow_setting() : 0;
}

int32_t table_texturing_setting() {
  return table_imports.texturing_setting ? table_imports.texturing_setting() : 0;
}

int32_t table_choice() { return table_imports.table_choice ? table_imports.table_choice() : 0; }

int32_t table_details_setting() {
  return table_imports.details_setting ? table_imports.details_setting() : 1;
}

int32_t table_best_score(int number) {
  return table_imports.best_score ? table_imports.best_score(number) : 0;
}

void table_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(table_imports.print, format, arguments);
  va_end(arguments);
}
