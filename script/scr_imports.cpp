#include "script/internal/scr_imports.h"

#include <cstdarg>

#include "platform/diagnostics.h"

static const ScriptHostEntry scr_empty_host_table[] = {
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {SCR_HOST_END, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};
static const ScriptContextField scr_empty_context_fields[] = {{-1, nullptr}};

static const ScrImports scr_default_imports = {scr_empty_host_table, scr_empty_context_fields,
                                               plat_print};

ScrImports scr_imports = scr_default_imports;

void scr_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(scr_imports.print, format, arguments);
  va_end(arguments);
}

void scr_reset_imports() { scr_imports = scr_default_imports; }
