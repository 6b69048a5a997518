// Internal to platform/: the record behind instance and module handles (the program's own
// instance, and the one run-time library the layer offers).
#pragma once

#include "platform/win32_types.h"

struct PlatInstance {
  int references;
};
