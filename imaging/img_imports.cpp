// The picture library's diagnostics, handed to the print entry of its imports table.
#include "imaging/img_imports.h"

#include <cstdarg>

#include "platform/diagnostics.h"

void img_print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  plat_vprint(img_imports.print, format, arguments);
  va_end(arguments);
}
