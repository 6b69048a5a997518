// The engine's two import paths. From above: what the engine needs of the game, handed in by the
// game (which owns the window) before the device is created, as the engine never links upward.
// From below: imaging's fonts and pictures reach the render states, options, texture slots and
// sprites through imaging's imports table, which the engine fills when its context is constructed.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

void lib3d_reset_imports();
// Formats one diagnostic line and hands it to lib3d_imports.print.
void lib3d_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

void lib3d_fill_imaging_imports();
