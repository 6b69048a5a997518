// The rules language's one import: its diagnostics, formatted here and handed to the print entry
// of scr_imports.
#include "script/internal/scr_imports.h"

#include <cstdarg>

#include "platform/diagnostics.h"

void scr_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(scr_imports.print, format, arguments);
  va_end(arguments);
}
