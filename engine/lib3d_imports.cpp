// The engine's diagnostics, handed to the print entry of its imports table.
#include "engine/internal/lib3d_imports.h"

#include <cstdarg>

#include "platform/diagnostics.h"

void lib3d_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(lib3d_imports.print, format, arguments);
  va_end(arguments);
}
