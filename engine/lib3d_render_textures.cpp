// The render textures: the best texture and depth formats the adapter offers, then each
// texture with its surface, depth surface and viewport. If one cannot be made, render textures
// are switched off and all of them released, at creation and after a reset alike.
#include "engine/internal/lib3d_render_textures.h"

#include <initializer_list>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_render_states.h"

namespace {

D3DFORMAT choose_texture_format(EngineContext& c) {
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8}) {
    if (c.d3d->CheckDeviceFormat(static_cast<UINT>(c.adapter), D3DDEVTYPE_HAL, c.display_format,
                                 D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format) == D3D_OK)
      return format;
  }
  return D3DFMT_UNKNOWN;
}

D3DFORMAT choose_depth_format(EngineContext& c) {
  for (D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16}) {
    if (c.d3d->CheckDepthStencilMatch(static_cast<UINT>(c.adapter), D3DDEVTYPE_HAL,
                                      c.display_format, c.render_texture_format, format) == D3D_OK)
      return format;
  }
  return D3DFMT_UNKNOWN;
}

bool make_one(EngineContext& c, int i) {
  const UINT size = static_cast<UINT>(c.render_texture_size[i]);
  if (c.device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, c.render_texture_format,
                              D3DPOOL_DEFAULT, &c.render_textures[i], nullptr) != D3D_OK) {
    c.render_textures[i] = nullptr;
    return false;
  }
  if (c.render_textures[i]->GetSurfaceLevel(0, &c.render_surfaces[i]) != D3D_OK) {
    c.render_surfaces[i] = nullptr;
    return false;
  }
  if (c.device->CreateDepthStencilSurface(size, size, c.render_texture_depth_format,
                                          D3DMULTISAMPLE_NONE, 0, TRUE, &c.render_depth_surfaces[i],
                                          nullptr) != D3D_OK) {
    c.render_depth_surfaces[i] = nullptr;
    return false;
  }
  c.render_viewports[i] = {0, 0, size, size, 0.0f, 1.0f};
  return true;
}

bool make_all(EngineContext& c) {
  for (int i = 0; i < c.render_texture_count && i < LIB3D_RENDER_TEXTURES; ++i) {
    if (!make_one(c, i)) return false;
  }
  return true;
}

template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

void lib3d_release_render_textures(EngineContext& c) {
  for (int i = 0; i < LIB3D_RENDER_TEXTURES; ++i) {
    release(c.render_textures[i]);
    release(c.render_surfaces[i]);
    release(c.render_depth_surfaces[i]);
  }
}

void lib3d_make_render_textures(EngineContext& c) {
  c.render_texture_format = choose_texture_format(c);
  if (c.render_texture_format == D3DFMT_UNKNOWN) {
    c.render_to_texture = 0;
    return;
  }
  c.render_texture_depth_format = choose_depth_format(c);
  if (!make_all(c)) {
    c.render_to_texture = 0;
    lib3d_release_render_textures(c);
  }
}

void lib3d_remake_render_textures(EngineContext& c) {
  if (!make_all(c)) {
    // Not checked in the original order of recovery; a failure here would leave targets that
    // cannot be selected, so the feature is switched off as at creation.
    c.render_to_texture = 0;
    lib3d_release_render_textures(c);
    return;
  }
  for (int i = 0; i < c.render_texture_count && i < LIB3D_RENDER_TEXTURES; ++i) {
    lib3d_set_state(LIB3D_STATE_TARGET, c, 38 + i);
    lib3d_set_state(LIB3D_STATE_DEPTH, c, 1);
    c.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  }
  lib3d_set_state(LIB3D_STATE_TARGET, c, LIB3D_TARGET_BACK_BUFFER);
}

int32_t lib3d_render_textures_in_use() {
  return lib3d_context.render_to_texture ? lib3d_context.render_texture_count : 0;
}
