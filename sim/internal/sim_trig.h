// Sine and cosine of the simulation's own. A C library's sin may differ in its last bit between
// a value the compiler folds and one computed at run time, and between the plain and the FMA code
// it picks for the processor; these use only additions, multiplications and exact roundings, so
// every compiler, optimisation level and machine computes the same bits, and the pinned course of
// a seeded game holds everywhere. Within about one unit in the last place of double; NaN and
// infinities give NaN. sim_sin is in the face.
#pragma once

#include "sim/sim.h"

double sim_cos(double x);
// The double result rounded once to float.
float sim_sinf(float x);
float sim_cosf(float x);
