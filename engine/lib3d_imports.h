// The engine's two import paths. From above: what the engine needs of the game, handed in by the
// game (which owns the window) before the device is created, as the engine never links upward.
// From below: imaging's fonts and pictures reach the render states, options, texture slots and
// sprites through imaging's imports table, which the engine fills when its context is constructed.
#pragma once

#include <cstdint>

struct Lib3dImports {
  // The window's client size; null keeps the context's width and height.
  void (*window_size)(int32_t* width, int32_t* height);
  // One diagnostic line (a mesh the shadows cannot use, a full texture manager), without its line
  // end; null drops it.
  void (*print)(const char* line);
};

// Defaults: no window size (the context's own), diagnostics to the platform's sink. Tests install
// their own.
extern Lib3dImports lib3d_imports;
void lib3d_reset_imports();
// Formats one diagnostic line and hands it to lib3d_imports.print.
void lib3d_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

void lib3d_fill_imaging_imports();
