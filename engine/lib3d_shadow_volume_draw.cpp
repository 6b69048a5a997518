// The shadow-volume drawing of a buffer without an effect of its own: the ten built-in effects
// are made on first need, and the buffer is drawn through effect 1 (near-clamped z-pass), 5
// (plain z-pass) or 7 (depth-fail) as option "F" says, extruded from the buffer's light.
#include <cmath>
#include <cstring>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_draw.h"
#include "engine/internal/lib3d_shadow_effects.h"
#include "geometry/geometry.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"

namespace {

constexpr DWORD SHADOW_VOLUME_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr UINT SHADOW_VOLUME_STRIDE = 32;
constexpr float NEAR_MARGIN = 0.1f;

ID3DXEffect*& effect_slot(EngineContext& c, int32_t n) { return c.effects[n - 1]; }

void release_shadow_effects(EngineContext& c) {
  for (int32_t n = 1; n <= LIB3D_SHADOW_EFFECTS; ++n) {
    ID3DXEffect*& slot = effect_slot(c, n);
    if (slot) slot->Release();
    slot = nullptr;
  }
}

bool create_shadow_effect(EngineContext& c, int32_t n) {
  const std::string& text = lib3d_shadow_effect_text(n);
  ID3DXEffect* effect = nullptr;
  if (D3DXCreateEffect(c.device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                       nullptr, &effect, nullptr) != D3D_OK ||
      !effect)
    return false;
  effect_slot(c, n) = effect;
  D3DXHANDLE technique = nullptr;
  return effect->FindNextValidTechnique(nullptr, &technique) == D3D_OK && technique &&
         effect->SetTechnique(technique) == D3D_OK;
}

// All ten, in order. A failure releases the ones made so far, so that the next draw starts
// again from effect 1 without leaking them.
bool ensure_shadow_effects(EngineContext& c) {
  bool complete = true;
  for (int32_t n : {1, 3, 7, 8, 9, 10}) complete = complete && effect_slot(c, n);
  if (complete) return true;
  release_shadow_effects(c);
  for (int32_t n = 1; n <= LIB3D_SHADOW_EFFECTS; ++n) {
    if (!create_shadow_effect(c, n)) {
      release_shadow_effects(c);
      return false;
    }
  }
  return true;
}

D3DXMATRIX device_transform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE which) {
  D3DXMATRIX m;
  device->GetTransform(which, &m);
  return m;
}

void draw_through(ID3DXEffect* effect, IDirect3DDevice9* device, const RenderBuffer& b) {
  device->SetFVF(SHADOW_VOLUME_FVF);
  device->SetStreamSource(0, b.vertex_buffer, 0, SHADOW_VOLUME_STRIDE);
  device->SetIndices(b.index_buffer);
  UINT passes = 0;
  if (effect->Begin(&passes, 0) != D3D_OK) return;
  for (UINT i = 0; i < passes; ++i) {
    effect->BeginPass(i);
    effect->CommitChanges();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(b.vertex_count), 0,
                                 static_cast<UINT>(b.index_count / 3));
    effect->EndPass();
  }
  effect->End();
}

float plane_distance(const PlaneEquation& p, float x, float y, float z) {
  return p.a * x + p.b * y + p.c * z + p.d;
}

}  // namespace

bool lib3d_draw_shadow_volume_fallback(EngineContext& c, RenderBuffer& buffer, int32_t) {
  IDirect3DDevice9* device = c.device;
  if (!device || !ensure_shadow_effects(c)) return false;
  // A buffer whose light was never set has nothing to extrude from.
  if (buffer.shadow_light < 0 || buffer.shadow_light >= LIB3D_LIGHT_SLOTS) return false;
  const float* lp = c.lights[buffer.shadow_light].position;
  const D3DXVECTOR4 light = {lp[0], lp[1], lp[2], 0.0f};
  const float length = buffer.shadow_length;
  const D3DXVECTOR4 len = {length, length, length, 0.0f};
  const D3DXMATRIX view = device_transform(device, D3DTS_VIEW);
  const D3DXMATRIX world = device_transform(device, D3DTS_WORLD);
  const D3DXMATRIX projection = device_transform(device, D3DTS_PROJECTION);
  D3DXMATRIX view_projection;
  D3DXMatrixMultiply(&view_projection, &view, &projection);

  const int32_t variant = lib3d_get_option(c, "F");
  if (variant == 1) {
    ID3DXEffect* e = effect_slot(c, 7);
    e->SetMatrix("matWorld", &world);
    e->SetMatrix("matViewProj", &view_projection);
    e->SetVector("Light", &light);
    e->SetVector("Len", &len);
    draw_through(e, device, buffer);
    return true;
  }

  // The near plane, a little in front of the camera's, facing along the view direction.
  D3DXMATRIX inverse;
  D3DXMatrixInverse(&inverse, nullptr, &view);
  Vector3 eye = {inverse._41, inverse._42, inverse._43};
  Vector3 ahead = {inverse._31, inverse._32, inverse._33};
  vec_normalize(ahead);
  const float n = c.camera.near_plane + NEAR_MARGIN;
  const Vector3 q = {eye.x + n * ahead.x, eye.y + n * ahead.y, eye.z + n * ahead.z};
  PlaneEquation plane = {ahead.x, ahead.y, ahead.z, -vec_dot3(ahead, q)};
  const float light_side = plane_distance(plane, lp[0], lp[1], lp[2]);
  // An object behind the camera's near plane lit from in front casts no volume we can close.
  if (lib3d_get_option(c, "H") != 0 && plane_distance(plane, world._41, world._42, world._43) < 0 &&
      light_side > 0)
    return false;
  if (light_side < 0) plane = {-plane.a, -plane.b, -plane.c, -plane.d};
  Matrix4x4 near_projection;
  mat_planar_shadow(near_projection, lp[0], lp[1], lp[2], 1.0f, plane.a, plane.b, plane.c, plane.d);
  D3DXMATRIX projected;
  std::memcpy(&projected, near_projection.m, sizeof projected);
  const D3DXVECTOR4 z_near = {n, n, n, 1.0f};

  ID3DXEffect* e = effect_slot(c, variant == 0 ? 1 : 5);
  e->SetMatrix("matProjNearPlane", &projected);
  e->SetMatrix("matWorld", &world);
  e->SetMatrix("matViewProj", &view_projection);
  e->SetMatrix("matView", &view);
  e->SetVector("Light", &light);
  e->SetVector("Len", &len);
  // Effect 5 has no near clamp and no ZNear; the runtime refuses the name and nothing changes.
  e->SetVector("ZNear", &z_near);
  draw_through(e, device, buffer);
  return true;
}
