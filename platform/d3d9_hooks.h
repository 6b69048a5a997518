// Test hooks of the Direct3D layer: backend choice, scripted device loss, injected creation
// failures and refused formats, caps overrides, and read access to a device's whole state.
// The game never calls these; tests of the layer and of the engine do.
#pragma once

#include "platform/d3d9.h"

#include <string>
#include <vector>

enum D3D9BackendKind {
  D3D9_BACKEND_FROM_ENVIRONMENT = 0,  // VELLORAN_VIDEO: "headless", "null", else the SDL2 window
  D3D9_BACKEND_NULL,                  // keeps every state, draws no pixel
  D3D9_BACKEND_HEADLESS_GL,           // OpenGL 3.3 core on an EGL surfaceless context
  D3D9_BACKEND_WINDOW_GL,             // OpenGL 3.3 core on the SDL2 window of the device
};

// The backend the next Direct3DCreate9 uses. Reset by d3d9_hooks_reset.
void d3d9_hook_select_backend(D3D9BackendKind kind);

// TestCooperativeLevel reports D3DERR_DEVICELOST for the next lost_calls calls, then
// D3DERR_DEVICENOTRESET until a Reset succeeds. While lost, Present reports the loss and draws
// are dropped.
void d3d9_hook_script_loss(IDirect3DDevice9* device, int lost_calls);

// The n-th resource creation from now (1 = the next) fails with D3DERR_OUTOFVIDEOMEMORY.
// Counted: CreateTexture, CreateVertexBuffer, CreateIndexBuffer, CreateDepthStencilSurface.
void d3d9_hook_fail_nth_creation(int n);
// The next count CreateDevice calls fail with D3DERR_NOTAVAILABLE.
void d3d9_hook_fail_device_creation(int count);
// Format checks and creations with the format fail while refused.
void d3d9_hook_refuse_format(D3DFORMAT format, bool refused);
// The Direct3D object's capabilities (null restores the defaults).
void d3d9_hook_override_caps(const D3DCAPS9* caps);
// The call log, for tests that check the order of a sequence of calls. While on, the layer
// appends one line per device call that tests the cooperative level, resets, begins or ends a
// scene, presents, clears, draws, changes a state, a target or the viewport, makes an object,
// hands one out or frees one, and per lock and unlock of a resource: "Reset()",
// "SetRenderState(137, 0)", "SetRenderTarget(back buffer)", "VertexBuffer::Lock(0, 0, 0xA000)".
// Flags, usages and vertex formats are written in hex, everything else in decimal. Turning the
// log on empties it.
void d3d9_hook_log_calls(bool on);
const std::vector<std::string>& d3d9_call_log();
// A line of the test's own, so that its fakes (effects) share one sequence with the device.
void d3d9_call_log_note(const std::string& line);
// While on, every draw reaches the rasteriser whole: the OpenGL backend no longer leaves out the
// pixels to which an additive draw of a render texture's black texels would add nothing. Tests
// compare the two.
void d3d9_hook_whole_draws(bool on);
// Restores every hook to its default.
void d3d9_hooks_reset();

// Objects of the layer alive (devices, resources, Direct3D objects), for leak checks.
int d3d9_live_object_count();

// ---- The device's state -------------------------------------------------------------------------
// As the device layer keeps it for every backend.
constexpr int D3D9_RENDER_STATE_COUNT = 256;
constexpr int D3D9_STAGE_COUNT = 4;
constexpr int D3D9_STAGE_STATE_COUNT = 32;
constexpr int D3D9_SAMPLER_STATE_COUNT = 14;
constexpr int D3D9_LIGHT_SLOTS = 1024;
constexpr int D3D9_MAX_ACTIVE_LIGHTS = 8;

struct D3D9LightSlot {
  D3DLIGHT9 light;
  bool defined;
  bool enabled;
};

struct D3D9DeviceState {
  DWORD render_states[D3D9_RENDER_STATE_COUNT];
  DWORD stage_states[D3D9_STAGE_COUNT][D3D9_STAGE_STATE_COUNT];
  DWORD sampler_states[D3D9_STAGE_COUNT][D3D9_SAMPLER_STATE_COUNT];
  D3DMATRIX world, view, projection;
  D3DMATERIAL9 material;
  D3D9LightSlot lights[D3D9_LIGHT_SLOTS];
  D3DVIEWPORT9 viewport;
  DWORD fvf;
  IDirect3DVertexBuffer9* stream_buffer;
  UINT stream_offset;
  UINT stream_stride;
  IDirect3DIndexBuffer9* indices;
  IDirect3DBaseTexture9* textures[D3D9_STAGE_COUNT];
  IDirect3DSurface9* render_target;
  IDirect3DSurface9* depth_stencil;
  bool in_scene;
};

const D3D9DeviceState* d3d9_device_state(IDirect3DDevice9* device);
// The device type and behaviour flags the device was created with.
D3DDEVTYPE d3d9_device_type(IDirect3DDevice9* device);
DWORD d3d9_device_behaviour(IDirect3DDevice9* device);
// Whether a level of a texture holds a rectangle not yet uploaded to the backend, and which (when
// `rect` is not null).
bool d3d9_texture_level_dirty(IDirect3DBaseTexture9* texture, UINT level, RECT* rect = nullptr);
// Draw calls that reached the backend since the device was made.
uint64_t d3d9_draw_count(IDirect3DDevice9* device);
// Fixed-function programs the backend has generated for the device (0 on the null backend).
uint64_t d3d9_programs_compiled(IDirect3DDevice9* device);
// Draws the OpenGL backend sent only where they could change pixels (d3d9_hook_whole_draws).
uint64_t d3d9_parted_draw_count(IDirect3DDevice9* device);
