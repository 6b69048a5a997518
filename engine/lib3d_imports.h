// The engine's two import paths. From above: what the engine needs of the game, handed in by the
// game (which owns the window) before the device is created, as the engine never links upward.
// From below: imaging's fonts and pictures reach the render states, options, texture slots and
// sprites through imaging's imports table, which the engine fills when its context is constructed.
#pragma once

#include <cstdint>

struct Lib3dImports {
  // The window's client size; null keeps the context's width and height.
  void (*window_size)(int32_t* width, int32_t* height);
};

// Defaults: no window size (the context's own). Tests install their own.
extern Lib3dImports lib3d_imports;
void lib3d_reset_imports();

void lib3d_fill_imaging_imports();
