// Projection, view and world transforms, the ambient colour and the 1024 light slots. The
// engine's y axis points the other way from the device's, so every view matrix reaches the
// device with its second column negated. Each light slot keeps what is needed to define it again
// after a device reset.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "geometry/geometry.h"

void lib3d_set_directional_light(EngineContext& context, int32_t slot, float x, float y, float z,
                                 float red, float green, float blue);
void lib3d_disable_light(EngineContext& context, int32_t slot);
// After a device reset: every defined slot is defined again from its record and switched on or
// off as its enabled field says.
void lib3d_reapply_lights(EngineContext& context);
