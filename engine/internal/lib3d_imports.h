// What the engine needs of the game, handed in by the game (which owns the window) before the
// device is created, as the engine never links upward.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

void lib3d_reset_imports();
// Formats one diagnostic line and hands it to lib3d_imports.print.
void lib3d_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
