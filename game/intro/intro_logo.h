// The logo intro shown once the graphics device exists: the mark as chrome tubes turning twice
// about the vertical axis while the camera pulls back, wrapped in two glowing copies of itself,
// light shafts, lightning, drifting particles and a flash, then fading to black. Any key or a
// click starts the fade at once. game_main sets it up, runs frames until one reports the end,
// and frees it.
#pragma once

#include <cstdint>

#include "engine/lib3d.h"

extern const char* const INTRO_TUBE_EFFECT;
extern const char* const INTRO_LIGHT_SHAFT_EFFECT;

constexpr int32_t INTRO_TUBE_GROUPS = 3;

extern MeshObject* intro_tube_mesh;
extern MeshObject* intro_tube_parts[INTRO_TUBE_GROUPS];
extern RenderBuffer intro_tube_buffers[INTRO_TUBE_GROUPS];
// The engine builds the light shafts' edge quads into its own buffer; the intro draws it.
extern RenderBuffer& intro_light_shaft_buffer;
// Texture slots; LIB3D_NO_SLOT while a picture is missing.
extern int32_t intro_env_texture, intro_env1_texture, intro_env2_texture;
extern int32_t intro_light_texture, intro_thunder_texture;
extern float intro_spin_angle;  // degrees left to turn, 720 at set-up
extern float intro_brightness;  // 1 at set-up, 0 once the spin has ended
extern float intro_fade;        // 256 down to 0
extern uint8_t intro_skip_requested;
extern Vector3 intro_eye;
// The camera of the screens after the intro, given back when it is freed.
extern CameraParams intro_saved_camera;

void intro_setup_logo();
// One displayed frame; non-zero once the intro has finished (that frame is still drawn).
uint8_t intro_run_logo_frame();
void intro_free_logo();
