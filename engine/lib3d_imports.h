// What the engine hands the libraries below it that call back into it: imaging's fonts and
// pictures reach the render states, options, texture slots and sprites through imaging's
// imports table, which the engine fills when its context is constructed.
#pragma once

void lib3d_fill_imaging_imports();
