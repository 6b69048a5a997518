// The engine's Direct3D 9 device: creation on the right adapter with the right formats, the
// capability flags, the device-dependent objects (render textures, two small textures, the
// one-triangle buffers), the frame cycle with lost-device recovery, numbered PNG screenshots
// and shutdown.
#pragma once

#include <cstdint>

#include "platform/d3d9.h"

struct EngineContext;

extern uint8_t lib3d_cap_multitexture;
extern uint8_t lib3d_cap_dot3;
extern uint8_t lib3d_cap_ps14;
extern uint8_t lib3d_cap_ps20;
extern uint8_t lib3d_hw_vertex_processing;
extern IDirect3DDevice9* lib3d_default_device;
extern EngineContext* lib3d_default_context;
extern int64_t lib3d_perf_frequency;
extern int64_t lib3d_frame_counter;

// 1 on success; 0 when the Direct3D object or the device cannot be made or a reset finds the
// device not ready; E_FAIL when the display mode cannot be read.
HRESULT lib3d_create_device(EngineContext& context);
void lib3d_init_device_objects(EngineContext& context);
void lib3d_set_full_viewport(EngineContext& context);
void lib3d_clear(EngineContext& context);
// True when the frame may be drawn; false while the device is lost or right after recovery.
bool lib3d_begin_frame(EngineContext& context);
void lib3d_end_frame(EngineContext& context);
void lib3d_present(EngineContext& context);
void lib3d_save_screenshot(EngineContext& context, const char* prefix);
void lib3d_shutdown(EngineContext& context);
// The notices around a reset to the built-in effects, each slot that holds one.
void lib3d_builtin_effects_lost(EngineContext& context);
void lib3d_builtin_effects_reset(EngineContext& context);
// The file name of screenshot number n for a prefix (n below 10 gets three zeros, and so on).
void lib3d_screenshot_name(char* out, size_t size, const char* prefix, int32_t n);
