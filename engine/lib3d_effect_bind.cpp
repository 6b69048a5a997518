// A render buffer's own effect: compiling a description onto it, handing it the view-projection
// matrix and textures by slot, and letting go of the textures it held for the last draw. A buffer
// without an effect ignores every call.
#include "engine/internal/lib3d_effect_bind.h"

#include "effects/effects.h"
#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_texmgr.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"

namespace {

EngineContext& context_of(const RenderBuffer& buffer) {
  return buffer.context ? *buffer.context : lib3d_context;
}

IDirect3DDevice9* device_of(const RenderBuffer& buffer) {
  return buffer.device ? buffer.device : context_of(buffer).device;
}

void set_sampler(IDirect3DDevice9* device, D3DSAMPLERSTATETYPE type, DWORD value) {
  device->SetSamplerState(0, type, value);
}

// Stage 0 gets the slot's texture; an empty or unknown slot leaves stage 0 as it is.
void bind_stage0(EngineContext& c, IDirect3DDevice9* device, int32_t slot) {
  if (slot >= 0) {
    const TextureRecord* record = lib3d_texmgr_record(c.textures, slot);
    if (!record) return;
    device->SetTexture(0, record->texture);
    const DWORD address = record->clamp == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    set_sampler(device, D3DSAMP_ADDRESSU, address);
    set_sampler(device, D3DSAMP_ADDRESSV, address);
    set_sampler(device, D3DSAMP_MIPFILTER, record->mip == 1 ? D3DTEXF_LINEAR : D3DTEXF_NONE);
    return;
  }
  const int32_t target = -1 - slot;
  if (target >= LIB3D_RENDER_TEXTURES) return;
  device->SetTexture(0, c.render_textures[target]);
  set_sampler(device, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  set_sampler(device, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  set_sampler(device, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  set_sampler(device, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  set_sampler(device, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}

}  // namespace

char* lib3d_rbuf_compile_effect(RenderBuffer& buffer, const char* description) {
  FxcEffectTarget target{
      device_of(buffer),           &buffer.flags,       &buffer.effect,      &buffer.effect_context,
      lib3d_cap_multitexture != 0, lib3d_cap_dot3 != 0, lib3d_cap_ps14 != 0, lib3d_cap_ps20 != 0};
  return fxc_compile_effect(&target, description);
}

void lib3d_rbuf_set_effect_viewproj(RenderBuffer& buffer) {
  IDirect3DDevice9* device = device_of(buffer);
  if (!buffer.effect || !device) return;
  D3DXMATRIX view, projection, product;
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXMatrixMultiply(&product, &view, &projection);
  buffer.effect->SetMatrix("VIEWPROJ", &product);
}

void lib3d_rbuf_set_effect_world_viewproj(EngineContext& context, RenderBuffer& buffer) {
  if (!buffer.effect || !context.device) return;
  D3DXMATRIX world;
  context.device->GetTransform(D3DTS_WORLD, &world);
  buffer.effect->SetMatrix("WORLD", &world);
  lib3d_rbuf_set_effect_viewproj(buffer);
}

void lib3d_rbuf_set_effect_texture(RenderBuffer& buffer, int32_t slot, const char* parameter) {
  IDirect3DDevice9* device = device_of(buffer);
  if (!buffer.effect || !device) return;
  bind_stage0(context_of(buffer), device, slot);
  IDirect3DBaseTexture9* texture = nullptr;
  device->GetTexture(0, &texture);
  buffer.effect->SetTexture(parameter, texture);
  if (buffer.held_texture_count >= LIB3D_RBUF_HELD_TEXTURES) {
    // The holder is full: the effect keeps its own reference, so this one is not needed to
    // keep the texture alive until the draw.
    if (texture) texture->Release();
    return;
  }
  buffer.held_textures[buffer.held_texture_count++] = texture;
}

void lib3d_rbuf_release_held_textures(RenderBuffer& buffer) {
  for (IDirect3DBaseTexture9*& texture : buffer.held_textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  buffer.held_texture_count = 0;
}

void lib3d_fill_effect_imports() { fxc_imports.create_effect = D3DXCreateEffect; }
