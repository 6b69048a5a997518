// The public face of the 3D engine: the engine context and its option registry, the device with
// its frame cycle, render states, transforms and lights, and render buffers. The buffer registry,
// the render textures and the texture manager's records are the engine's own.
#pragma once

#include "engine/lib3d_context.h"
#include "engine/lib3d_device.h"
#include "engine/lib3d_rbuf.h"
#include "engine/lib3d_states.h"
#include "engine/lib3d_transform.h"
