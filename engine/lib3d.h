// The public face of the 3D engine: the engine context and its option registry, the device with
// its frame cycle, render states, transforms and lights, the texture manager, sprites, and render
// buffers with their building from meshes, their own effects, the renderer that draws them,
// immediate face drawing, shadow-volume geometry and projected shadows. The buffer registry, the
// render textures and the imaging imports the engine fills are the engine's own.
#pragma once

#include "engine/lib3d_context.h"
#include "engine/lib3d_device.h"
#include "engine/lib3d_draw.h"
#include "engine/lib3d_effect_bind.h"
#include "engine/lib3d_faces.h"
#include "engine/lib3d_imports.h"
#include "engine/lib3d_projected_shadow.h"
#include "engine/lib3d_rbuf.h"
#include "engine/lib3d_rbuf_mesh.h"
#include "engine/lib3d_shadow_volume.h"
#include "engine/lib3d_sprite.h"
#include "engine/lib3d_states.h"
#include "engine/lib3d_texmgr.h"
#include "engine/lib3d_transform.h"
