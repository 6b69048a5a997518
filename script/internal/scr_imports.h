// The rules language's diagnostics, handed to the print entry of the imports in its face.
#pragma once

#include "script/script.h"

// Formats one diagnostic line and hands it to scr_imports.print.
void scr_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
