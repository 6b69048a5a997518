// The engine's Direct3D 9 device: creation on the right adapter with the right formats, the
// capability flags, the device-dependent objects (render textures, two small textures, the
// one-triangle buffers), the frame cycle with lost-device recovery, numbered PNG screenshots
// and shutdown.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"
#include "platform/d3d9.h"

extern uint8_t lib3d_hw_vertex_processing;
// The device and context a render buffer without its own takes.
extern IDirect3DDevice9* lib3d_default_device;
extern EngineContext* lib3d_default_context;
// The performance counter's frequency, read when the device is made, and its count at the last
// frame start or present: the frame rate is measured between the two.
extern int64_t lib3d_perf_frequency;
extern int64_t lib3d_frame_counter;

void lib3d_init_device_objects(EngineContext& context);
// The notices around a reset to the built-in effects, each slot that holds one.
void lib3d_builtin_effects_lost(EngineContext& context);
void lib3d_builtin_effects_reset(EngineContext& context);
// The file name of screenshot number n for a prefix (n below 10 gets three zeros, and so on).
void lib3d_screenshot_name(char* out, size_t size, const char* prefix, int32_t n);
