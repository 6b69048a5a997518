// The simulation's imports table with its working defaults (table number = row, no path flags, no
// lamp update, empty texts, the platform's print), put back by sim_reset_imports (sim_state.cpp),
// and the calls through it, each safe with an entry left empty.
#include "sim/sim_imports.h"

#include <cstdarg>
#include <cstdio>

#include "platform/diagnostics.h"
#include "platform/library_state.h"

static int32_t sim_default_table_number(int row) { return row; }
static const int32_t* sim_default_path_flags(int) { return nullptr; }
static void sim_default_lamp_update() {}
static const char* sim_default_language_text(int) { return ""; }

VELLORAN_STATE(sim)
SimImports sim_imports = {sim_default_table_number, sim_default_path_flags, sim_default_lamp_update,
                          sim_default_language_text, plat_print};

int32_t sim_table_number(int row) {
  return sim_imports.table_number ? sim_imports.table_number(row) : 0;
}

int32_t sim_catalogue_path_flag(int row, int k) {
  if (k < 0 || k >= 16 || !sim_imports.path_flags) return 0;
  const int32_t* flags = sim_imports.path_flags(row);
  return flags ? flags[k] : 0;
}

const char* sim_language_text(int entry) {
  const char* text = sim_imports.language_text ? sim_imports.language_text(entry) : nullptr;
  return text ? text : "";
}

void sim_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(sim_imports.print, format, arguments);
  va_end(arguments);
}
