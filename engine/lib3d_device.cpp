// Creating or resetting the engine's device: the adapter, depth and back-buffer formats, the
// capability flags, the render textures, the shadow buffer and the black and white textures;
// and shutdown, which releases everything the device made before the device itself.
#include "engine/internal/lib3d_device.h"

#include <cstring>
#include <initializer_list>

#include "engine/internal/lib3d_buffer_registry.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_imports.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_render_textures.h"
#include "engine/internal/lib3d_texmgr.h"
#include "engine/internal/lib3d_transform.h"
#include "platform/d3dx9_effect.h"
#include "platform/win32_time.h"

namespace {

// Turns an EngineContext with a window into one with a working device, and back again.
// lib3d_create_device fills the presentation parameters, then either creates a device, if the
// context has none, or resets the one it has; both paths meet again to fetch the back buffer and
// set the basic states. Creation reads the capabilities first, because the vertex processing mode
// and the limit on render texture sizes come from them. Objects in the managed pool are made once
// per device and survive a reset. lib3d_shutdown leaves the context ready for another creation.
template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Picks the first adapter with hardware support for a 32-bit full-screen mode. A single adapter is
// taken untested, and adapter 0 is also the answer when none passes.
UINT choose_adapter(IDirect3D9* d3d) {
  const UINT count = d3d->GetAdapterCount();
  if (count <= 1) return 0;
  for (UINT i = 0; i < count; ++i) {
    if (d3d->CheckDeviceType(i, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE) == D3D_OK)
      return i;
  }
  return 0;
}

// The back buffer's depth buffer never has a stencil part.
D3DFORMAT choose_depth_format(IDirect3D9* d3d, D3DFORMAT display) {
  // Deepest format first. A format must pass both tests: it exists as a depth surface in this
  // display mode, and it can be paired with a back buffer of the display's own format.
  for (D3DFORMAT format : {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16}) {
    if (d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                               format) == D3D_OK &&
        d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, display, display, format) == D3D_OK)
      return format;
  }
  return D3DFMT_UNKNOWN;
}

// Option "L" counts the screen refreshes per present: 2 shows a frame on every second refresh. A
// value outside 1 to 3 presents without waiting.
UINT presentation_interval(EngineContext& c) {
  switch (lib3d_get_option(c, "L")) {
    case 1: return D3DPRESENT_INTERVAL_ONE;
    case 2: return D3DPRESENT_INTERVAL_TWO;
    case 3: return D3DPRESENT_INTERVAL_THREE;
    default: return D3DPRESENT_INTERVAL_IMMEDIATE;
  }
}

// Besides setting the capability flags, this stores the widest texture the adapter takes in option
// "D", which lib3d_init_device_objects reads back to limit the render textures. It must therefore
// run before that call.
void read_caps(EngineContext& c) {
  c.d3d->GetDeviceCaps(static_cast<UINT>(c.adapter), D3DDEVTYPE_HAL, &c.caps);
  lib3d_option_ref(c, "D") = static_cast<int32_t>(c.caps.MaxTextureWidth);
  lib3d_cap_multitexture = c.caps.MaxSimultaneousTextures > 1;
  lib3d_cap_dot3 = (c.caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
  lib3d_cap_ps14 = c.caps.PixelShaderVersion >= D3DPS_VERSION(1, 4);
  lib3d_cap_ps20 = c.caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

bool create_new_device(EngineContext& c) {
  lib3d_texmgr_free_all(c.textures);
  read_caps(c);
  const bool hardware =
      lib3d_option_switch_on(c, "R") && D3DSHADER_VERSION_MAJOR(c.caps.VertexShaderVersion) >= 2;
  lib3d_hw_vertex_processing = hardware ? 1 : 0;
  // Direct3D 9 otherwise switches the calling thread's floating-point unit to single precision,
  // which would change the results of double arithmetic elsewhere in the program.
  const DWORD flags = D3DCREATE_FPU_PRESERVE | (hardware ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                         : D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  if (c.d3d->CreateDevice(static_cast<UINT>(c.adapter), D3DDEVTYPE_HAL, c.window, flags,
                          &c.present_parameters, &c.device) != D3D_OK) {
    c.device = nullptr;
    // The flag keeps the hardware choice: buffers then keep their system copies and default
    // pool, which the reference device serves as well.
    if (c.d3d->CreateDevice(static_cast<UINT>(c.adapter), D3DDEVTYPE_REF, c.window,
                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &c.present_parameters,
                            &c.device) != D3D_OK) {
      // A null device sends the next lib3d_create_device call down the creation path again.
      c.device = nullptr;
      return false;
    }
  }
  if (!lib3d_default_device) lib3d_default_device = c.device;
  // Room for four vertices in each buffer: 4 x 24 bytes with texture coordinates, 4 x 16 without.
  // The managed pool lets both outlive a reset, so reset_existing_device leaves them alone.
  c.device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                               D3DPOOL_MANAGED, &c.face_buffer_textured, nullptr);
  c.device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                               &c.face_buffer_coloured, nullptr);
  lib3d_init_device_objects(c);
  std::memset(c.light_defined, 0, sizeof c.light_defined);
  return true;
}

// A reset asked for by the game (new size or presentation interval). Every default-pool object
// goes before Reset, which the device refuses otherwise; the order of the notices is the one
// the own effects and the built-in ones expect on this path.
bool reset_existing_device(EngineContext& c) {
  // Tested before anything is released, so a device that is lost or waiting for a reset keeps its
  // objects when this returns false.
  if (c.device->TestCooperativeLevel() != D3D_OK) return false;
  lib3d_effects_lost(c.device);
  if (lib3d_hw_vertex_processing) lib3d_release_device_buffers(c.device);
  // Even one outstanding reference to the back buffer makes Reset fail. lib3d_create_device
  // fetches the new one afterwards.
  release(c.back_buffer);
  lib3d_release_render_textures(c);
  lib3d_builtin_effects_lost(c);
  c.device->Reset(&c.present_parameters);
  if (lib3d_hw_vertex_processing) lib3d_restore_device_buffers(c.device);
  lib3d_effects_reset(c.device);
  lib3d_builtin_effects_reset(c);
  lib3d_reapply_lights(c);
  return true;
}

// Expects a 16 x 16 texture with 16-bit pixels. A null texture or a failed lock is skipped.
void fill_texture(IDirect3DTexture9* texture, uint16_t value) {
  D3DLOCKED_RECT locked;
  if (!texture || texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return;
  for (int y = 0; y < 16; ++y) {
    // Pitch is in bytes and may exceed the 32 bytes of a row's pixels, so the row is found on a
    // byte pointer: with a pitch of 64, row 3 starts at byte 192.
    uint16_t* row =
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
    for (int x = 0; x < 16; ++x) row[x] = value;
  }
  texture->UnlockRect(0);
}

// The first format the adapter accepts serves both textures. All three candidates have 16 bits per
// pixel, so 0 is black and 0xFFFF white in each of them; in A4R4G4B4 the black is also fully
// transparent.
void create_small_textures(EngineContext& c) {
  for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4}) {
    if (c.d3d->CheckDeviceFormat(static_cast<UINT>(c.adapter), D3DDEVTYPE_HAL, c.display_format, 0,
                                 D3DRTYPE_TEXTURE, format) != D3D_OK)
      continue;
    if (c.device->CreateTexture(16, 16, 1, 0, format, D3DPOOL_MANAGED, &c.black_texture, nullptr) !=
        D3D_OK)
      c.black_texture = nullptr;
    if (c.device->CreateTexture(16, 16, 1, 0, format, D3DPOOL_MANAGED, &c.white_texture, nullptr) !=
        D3D_OK)
      c.white_texture = nullptr;
    fill_texture(c.black_texture, 0);
    fill_texture(c.white_texture, 0xFFFF);
    return;
  }
}

}  // namespace

HRESULT lib3d_create_device(EngineContext& c) {
  if (!lib3d_default_context) lib3d_default_context = &c;
  if (lib3d_imports.window_size) lib3d_imports.window_size(&c.width, &c.height);
  // An adapter of -1 means there is no Direct3D object yet. A reset, or a new attempt after a
  // failed device creation, reuses the object and the adapter already chosen.
  if (c.adapter == -1) {
    c.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!c.d3d) return 0;
    c.adapter = static_cast<int32_t>(choose_adapter(c.d3d));
  }
  D3DPRESENT_PARAMETERS& p = c.present_parameters;
  // Cleared on each call, so fields not set below are zero: no multisampling, and the refresh rate
  // of 0 that windowed mode requires.
  p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.EnableAutoDepthStencil = TRUE;
  D3DDISPLAYMODE mode;
  if (c.d3d->GetAdapterDisplayMode(0, &mode) != D3D_OK) return E_FAIL;
  c.display_format = mode.Format;
  p.BackBufferFormat = mode.Format;
  p.AutoDepthStencilFormat = choose_depth_format(c.d3d, mode.Format);
  p.BackBufferWidth = static_cast<UINT>(c.width);
  p.BackBufferHeight = static_cast<UINT>(c.height);
  p.BackBufferCount = 1;
  p.hDeviceWindow = c.window;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.PresentationInterval = presentation_interval(c);
  if (!c.device) {
    if (!create_new_device(c)) return 0;
  } else if (!reset_existing_device(c)) {
    return 0;
  }
  c.device->GetViewport(&c.viewport);
  if (c.render_to_texture == 1) lib3d_make_render_textures(c);
  // GetBackBuffer adds a reference, which the context owns until the next reset or shutdown.
  c.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &c.back_buffer);
  // Creation and reset both put render states back to their defaults, where lighting is on and
  // filtering is by nearest point, so these are set again after either.
  c.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    c.device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    c.device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    c.device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  }
  c.render_target = LIB3D_TARGET_BACK_BUFFER;
  return 1;
}

void lib3d_init_device_objects(EngineContext& c) {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  lib3d_perf_frequency = value.QuadPart;
  QueryPerformanceCounter(&value);
  lib3d_frame_counter = value.QuadPart;
  lib3d_set_state(LIB3D_STATE_CULL, c, 5);
  // Without an earlier lib3d_set_render_texture_size, texture 0 gets half the default edge and the
  // others the full edge: a default of 1024 gives 512, then 1024 for the rest. The limit below
  // then applies to chosen and default sizes alike.
  if (!c.render_texture_sizes_set) {
    c.render_texture_size[0] = c.default_render_texture_size / 2;
    for (int i = 1; i < LIB3D_RENDER_TEXTURES; ++i)
      c.render_texture_size[i] = c.default_render_texture_size;
    c.render_texture_sizes_set = 1;
  }
  const int32_t largest = lib3d_get_option(c, "D");
  for (int32_t& size : c.render_texture_size) {
    if (size > largest) size = largest;
  }
  c.builtin_shadow_buffer.flags = RB_FLAG_BASE | RB_FLAG_COLOURS | RB_FLAG_UV | RB_FLAG_VERTEX_UV;
  c.builtin_shadow_buffer.context = &c;
  c.builtin_shadow_buffer.device = c.device;
  lib3d_rbuf_create(c.builtin_shadow_buffer, LIB3D_SHADOW_BUFFER_SIZE, LIB3D_SHADOW_BUFFER_SIZE);
  // Points into the context itself, so shutdown destroys the buffer and merely clears this
  // pointer.
  c.shadow_buffer = &c.builtin_shadow_buffer;
  create_small_textures(c);
}

void lib3d_set_full_viewport(EngineContext& c) {
  const D3DVIEWPORT9 viewport = {
      0, 0, static_cast<DWORD>(c.width), static_cast<DWORD>(c.height), 0.0f, 1.0f};
  c.device->SetViewport(&viewport);
  // Reads the viewport back so that the context's copy matches what the device holds.
  c.device->GetViewport(&c.viewport);
}

void lib3d_builtin_effects_lost(EngineContext& c) {
  for (ID3DXEffect* effect : c.effects) {
    if (effect) effect->OnLostDevice();
  }
}

void lib3d_builtin_effects_reset(EngineContext& c) {
  for (ID3DXEffect* effect : c.effects) {
    if (effect) effect->OnResetDevice();
  }
}

// Also works on a context that was only partly set up, since release passes over null pointers and
// the calls that need a device are guarded.
void lib3d_shutdown(EngineContext& c) {
  lib3d_rbuf_destroy(c.builtin_shadow_buffer);
  c.shadow_buffer = nullptr;
  release(c.black_texture);
  release(c.white_texture);
  if (c.device) {
    lib3d_release_device_buffers(c.device);
    lib3d_unregister_device_buffer(c.device);
  }
  for (ID3DXEffect*& effect : c.effects) release(effect);
  lib3d_release_textures(c);
  if (c.textures) lib3d_texmgr_free_group(*c.textures);
  release(c.face_buffer_textured);
  release(c.face_buffer_coloured);
  release(c.back_buffer);
  release(c.saved_target);
  release(c.saved_depth);
  lib3d_release_render_textures(c);
  // Compared before the release, which sets c.device to null and would make the match impossible.
  if (lib3d_default_device == c.device) lib3d_default_device = nullptr;
  release(c.device);
  release(c.d3d);
  // Makes the next lib3d_create_device create a Direct3D object and choose an adapter anew.
  c.adapter = -1;
}

void lib3d_set_window(HWND window) { lib3d_context.window = window; }

// Gives every render texture the same edge, including texture 0, and stops
// lib3d_init_device_objects from filling in its defaults. Textures that already exist are not
// remade here.
void lib3d_set_render_texture_size(int32_t edge) {
  EngineContext& c = lib3d_context;
  for (int32_t& size : c.render_texture_size) size = edge;
  c.default_render_texture_size = edge;
  c.render_texture_sizes_set = 1;
}

bool lib3d_has_device() { return lib3d_context.device != nullptr; }
