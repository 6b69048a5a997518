// The device's fixed-function state: render, texture-stage and sampler states with Direct3D's
// documented defaults, transforms, material, lights, textures and the vertex input. Every setter
// validates, stores, and marks what the backend must apply again.
#include "platform/d3d9/internal/d3d9_internal.h"

#include <cstring>

namespace {

const D3DMATRIX IDENTITY = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// The render states the engine and its effects set; any other number is refused.
const D3DRENDERSTATETYPE KNOWN_RENDER_STATES[] = {
    D3DRS_ZENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_CULLMODE,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_SPECULARENABLE,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_WRAP0,
    D3DRS_WRAP1,
    D3DRS_CLIPPING,
    D3DRS_LIGHTING,
    D3DRS_AMBIENT,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE,
    D3DRS_TWOSIDEDSTENCILMODE,
    D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL,
    D3DRS_CCW_STENCILPASS,
    D3DRS_CCW_STENCILFUNC,
    D3DRS_DEPTHBIAS,
};

// Also guards the array access in SetRenderState, which uses the state's number as an index:
// render_states must reach the highest number listed above.
bool render_state_known(D3DRENDERSTATETYPE state) {
  for (D3DRENDERSTATETYPE known : KNOWN_RENDER_STATES)
    if (known == state) return true;
  return false;
}

// The range works because Direct3D numbers the colour and alpha operations and their arguments
// consecutively. Bump mapping states and the like are refused.
bool stage_state_known(D3DTEXTURESTAGESTATETYPE type) {
  return (type >= D3DTSS_COLOROP && type <= D3DTSS_ALPHAARG2) || type == D3DTSS_TEXCOORDINDEX;
}

// Only the two-dimensional address modes and the three filters are taken; the W address, border
// colour and anisotropy settings are refused.
bool sampler_state_known(D3DSAMPLERSTATETYPE type) {
  return type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV || type == D3DSAMP_MAGFILTER ||
         type == D3DSAMP_MINFILTER || type == D3DSAMP_MIPFILTER;
}

// Everything is zeroed first, so states not named below start at 0: alpha test, blending and
// stencil are off and the ambient colour is black.
void set_default_render_states(D3D9Device* device) {
  DWORD* rs = device->state.render_states;
  memset(rs, 0, sizeof(device->state.render_states));
  // Depth testing starts on only if the device was created with its own depth buffer, so the
  // parameters must be stored before the defaults are set.
  rs[D3DRS_ZENABLE] = device->parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  // Full masks let every stencil bit be compared and written.
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
}

// Stages and samplers share one loop because both arrays have D3D9_STAGE_COUNT entries.
void set_default_stage_states(D3D9Device* device) {
  for (int stage = 0; stage < D3D9_STAGE_COUNT; stage++) {
    DWORD* ts = device->state.stage_states[stage];
    memset(ts, 0, sizeof(device->state.stage_states[stage]));
    // Only stage 0 is active at first: its colour is texture times current colour and its alpha is
    // the texture's. The later stages are disabled until set.
    ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number, so stage 1 reads set 1.
    ts[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);

    DWORD* ss = device->state.sampler_states[stage];
    memset(ss, 0, sizeof(device->state.sampler_states[stage]));
    ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  }
}

// Direct3D's default light: a white directional light along +z.
D3DLIGHT9 default_light() {
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Direction = {0, 0, 1};
  return light;
}

// A directional light needs a direction other than zero, since a zero vector cannot be normalised.
// A point light needs a range and attenuation that are not negative, and a NaN fails these
// comparisons too. Any other type, spot lights included, is refused.
bool light_valid(const D3DLIGHT9& light) {
  if (light.Type == D3DLIGHT_DIRECTIONAL) {
    const D3DVECTOR& d = light.Direction;
    return d.x != 0 || d.y != 0 || d.z != 0;
  }
  return light.Type == D3DLIGHT_POINT && light.Range >= 0 && light.Attenuation0 >= 0 &&
         light.Attenuation1 >= 0 && light.Attenuation2 >= 0;
}

D3D9Device* usable(IDirect3DDevice9* device) { return d3d9_device(device); }

}  // namespace

// Resets values but not bindings: textures, stream, indices and targets stay set and are dropped
// by d3d9_unbind_all. The shader pair is only deselected; the shaders themselves remain in the
// device's list.
void d3d9_set_default_states(D3D9Device* device) {
  D3D9DeviceState& state = device->state;
  set_default_render_states(device);
  set_default_stage_states(device);
  state.world = IDENTITY;
  state.view = IDENTITY;
  state.projection = IDENTITY;
  state.material = {};
  for (D3D9LightSlot& slot : state.lights) slot = {};
  state.fvf = 0;
  state.in_scene = false;
  device->vertex_shader = device->pixel_shader = nullptr;
  memset(device->vs_constants, 0, sizeof(device->vs_constants));
  memset(device->ps_constants, 0, sizeof(device->ps_constants));
  // The serials move on instead of going back to zero, so constants remembered under an earlier
  // serial are not mistaken for the cleared ones.
  device->vs_constants_serial++;
  device->ps_constants_serial++;
  device->dirty = D3D9_DIRTY_ALL;
}

// Drops every binding the device holds (textures, stream, indices, targets).
void d3d9_unbind_all(D3D9Device* device) {
  D3D9DeviceState& state = device->state;
  // Taken by reference so that the slot itself is cleared. That happens before the unbind, which
  // may destroy the texture.
  for (IDirect3DBaseTexture9*& texture : state.textures) {
    IDirect3DBaseTexture9* old = texture;
    texture = nullptr;
    d3d9_unbind(d3d9_object_of_texture(old));
  }
  // All owners are looked up before anything is unbound, because finding a surface's owner reads
  // the surface, and a texture level's surface is deleted along with its texture. The slots are
  // then cleared before the unbinds, so none is left pointing at a destroyed object.
  D3D9Object* stream = state.stream_buffer ? d3d9_vertex_buffer(state.stream_buffer) : nullptr;
  D3D9Object* indices = state.indices ? d3d9_index_buffer(state.indices) : nullptr;
  D3D9Object* target =
      d3d9_surface_owner(state.render_target ? d3d9_surface(state.render_target) : nullptr);
  D3D9Object* depth =
      d3d9_surface_owner(state.depth_stencil ? d3d9_surface(state.depth_stencil) : nullptr);
  state.stream_buffer = nullptr;
  state.stream_offset = 0;
  state.stream_stride = 0;
  state.indices = nullptr;
  state.render_target = nullptr;
  state.depth_stencil = nullptr;
  d3d9_unbind(stream);
  d3d9_unbind(indices);
  d3d9_unbind(target);
  d3d9_unbind(depth);
  // Everything is marked, since the backend may still have the dropped objects applied.
  device->dirty = D3D9_DIRTY_ALL;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  D3D9_LOG_CALL("SetRenderState(%u, %u)", state, value);
  D3D9Device* device = usable(this);
  // An unknown state is refused before its number is used as an index.
  if (!render_state_known(state)) return D3DERR_INVALIDCALL;
  // A value the state already holds changes nothing the backend must apply again.
  if (device->state.render_states[state] == value) return D3D_OK;
  device->state.render_states[state] = value;
  // The ambient colour takes part in lighting together with the material, so it is marked with
  // that group and not with the render states.
  device->dirty |= state == D3DRS_AMBIENT ? D3D9_DIRTY_MATERIAL : D3D9_DIRTY_RENDER_STATES;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD value) {
  D3D9_LOG_CALL("SetTextureStageState(%u, %u, %u)", stage, type, value);
  D3D9Device* device = usable(this);
  // Both numbers are checked here because together they index the two-dimensional state array
  // below.
  if (stage >= D3D9_STAGE_COUNT || !stage_state_known(type)) return D3DERR_INVALIDCALL;
  if (device->state.stage_states[stage][type] == value) return D3D_OK;
  device->state.stage_states[stage][type] = value;
  device->dirty |= D3D9_DIRTY_STAGES;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  D3D9_LOG_CALL("SetSamplerState(%u, %u, %u)", sampler, type, value);
  D3D9Device* device = usable(this);
  if (sampler >= D3D9_STAGE_COUNT || !sampler_state_known(type)) return D3DERR_INVALIDCALL;
  // Setting the same value again is cheap: the sampler group is marked only on a real change.
  if (device->state.sampler_states[sampler][type] == value) return D3D_OK;
  device->state.sampler_states[sampler][type] = value;
  device->dirty |= D3D9_DIRTY_SAMPLERS;
  return D3D_OK;
}

// Copies the matrix, so the caller may reuse its own afterwards. There is no comparison with the
// old value: each accepted call marks the transforms. Types other than these three, such as
// texture matrices, are refused and mark nothing.
HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  D3D9_LOG_CALL("SetTransform(%u)", type);
  D3D9Device* device = usable(this);
  if (!matrix) return D3DERR_INVALIDCALL;
  switch (type) {
    case D3DTS_WORLD: device->state.world = *matrix; break;
    case D3DTS_VIEW: device->state.view = *matrix; break;
    case D3DTS_PROJECTION: device->state.projection = *matrix; break;
    default: return D3DERR_INVALIDCALL;
  }
  // Lights are given in world space, so their place relative to the camera changes with the view;
  // the world and projection matrices do not affect that.
  device->dirty |=
      type == D3DTS_VIEW ? D3D9_DIRTY_TRANSFORMS | D3D9_DIRTY_LIGHTING : D3D9_DIRTY_TRANSFORMS;
  return D3D_OK;
}

// On a refused call the caller's matrix is left as it was.
HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  D3D9Device* device = usable(this);
  if (!matrix) return D3DERR_INVALIDCALL;
  switch (type) {
    case D3DTS_WORLD: *matrix = device->state.world; break;
    case D3DTS_VIEW: *matrix = device->state.view; break;
    case D3DTS_PROJECTION: *matrix = device->state.projection; break;
    default: return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// The material is copied and marked on every call, even when it equals the one already set.
HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
  D3D9_LOG_CALL("SetMaterial()");
  D3D9Device* device = usable(this);
  if (!material) return D3DERR_INVALIDCALL;
  device->state.material = *material;
  device->dirty |= D3D9_DIRTY_MATERIAL;
  return D3D_OK;
}

// Defines the light but does not switch it on; that takes LightEnable. If the slot is already
// enabled it stays so, and the new values count at once. An invalid light leaves the slot
// unchanged.
HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light) {
  D3D9_LOG_CALL("SetLight(%u)", index);
  D3D9Device* device = usable(this);
  if (index >= D3D9_LIGHT_SLOTS || !light || !light_valid(*light)) return D3DERR_INVALIDCALL;
  D3D9LightSlot& slot = device->state.lights[index];
  slot.light = *light;
  slot.defined = true;
  device->dirty |= D3D9_DIRTY_LIGHTING;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable) {
  D3D9_LOG_CALL("LightEnable(%u, %d)", index, enable);
  D3D9Device* device = usable(this);
  if (index >= D3D9_LIGHT_SLOTS) return D3DERR_INVALIDCALL;
  D3D9LightSlot& slot = device->state.lights[index];
  // Enabling a light never set defines it as the default light, as Direct3D does.
  if (!slot.defined && enable) {
    slot.light = default_light();
    slot.defined = true;
  }
  // Disabling a light that was never set leaves it undefined, so enabling it later still gives it
  // the default light.
  slot.enabled = enable != FALSE;
  device->dirty |= D3D9_DIRTY_LIGHTING;
  return D3D_OK;
}

// The device holds the texture by a binding, not by a caller reference, so the caller may release
// it while it is set. A texture set on two stages is bound twice and stays until both let go.
HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  D3D9_LOG_CALL("SetTexture(%u, %s)", stage, texture ? "texture" : "null");
  D3D9Device* device = usable(this);
  if (stage >= D3D9_STAGE_COUNT) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture9*& slot = device->state.textures[stage];
  if (slot == texture) return D3D_OK;
  IDirect3DBaseTexture9* old = slot;
  // The new texture is bound and stored before the old one is unbound, because that last step may
  // destroy the old texture, and the slot must no longer point at it.
  d3d9_bind(d3d9_object_of_texture(texture));
  slot = texture;
  d3d9_unbind(d3d9_object_of_texture(old));
  device->dirty |= D3D9_DIRTY_TEXTURES;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  D3D9Device* device = usable(this);
  if (stage >= D3D9_STAGE_COUNT || !texture) return D3DERR_INVALIDCALL;
  *texture = device->state.textures[stage];
  // The caller gets a reference of its own and must release it. An empty stage returns null and
  // still succeeds.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
  D3D9_LOG_CALL("SetFVF(0x%X)", fvf);
  D3D9Device* device = usable(this);
  // Format 0 means none and is accepted without asking whether it is supported.
  if (fvf != 0 && !d3d9_fvf_supported(fvf)) return D3DERR_INVALIDCALL;
  if (device->state.fvf == fvf) return D3D_OK;
  device->state.fvf = fvf;
  // A new format changes how the bound stream is read, so the vertex input is marked along with
  // the format itself.
  device->dirty |= D3D9_DIRTY_INPUT | D3D9_DIRTY_FVF;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  D3D9_LOG_CALL("SetVertexDeclaration(%s)", declaration ? "declaration" : "null");
  // Declarations are never made: null (use the FVF) is the only value there is.
  return declaration ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                          UINT stride) {
  D3D9_LOG_CALL("SetStreamSource(%u, %s, %u, %u)", stream, buffer ? "buffer" : "null", offset,
                stride);
  D3D9Device* device = usable(this);
  // Only stream 0 exists here. The offset must lie inside the buffer: in one of 100 bytes 99
  // passes and 100 is refused. The stride is stored unchecked.
  if (stream != 0) return D3DERR_INVALIDCALL;
  if (buffer && offset >= d3d9_vertex_buffer(buffer)->length) return D3DERR_INVALIDCALL;
  d3d9_set_stream(device, buffer, offset, stride);
  return D3D_OK;
}

// Does the binding work without validating, so callers must check the offset themselves. With a
// null buffer, offset and stride are stored as 0 whatever was passed, which lets a second clearing
// call compare equal and return early.
void d3d9_set_stream(D3D9Device* device, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  D3D9DeviceState& state = device->state;
  // Setting stream 0 as it is (every immediate face sets its buffer again) changes nothing.
  if (state.stream_buffer == buffer && state.stream_offset == (buffer ? offset : 0) &&
      state.stream_stride == (buffer ? stride : 0))
    return;
  IDirect3DVertexBuffer9* old = state.stream_buffer;
  // Binding first matters when the same buffer is set again with another offset. If the caller has
  // released it, it has refs 0 and binds 1: going to 2 and back to 1 keeps it alive, while
  // unbinding first would reach 0 and destroy it.
  if (buffer) d3d9_bind(d3d9_vertex_buffer(buffer));
  state.stream_buffer = buffer;
  state.stream_offset = buffer ? offset : 0;
  state.stream_stride = buffer ? stride : 0;
  if (old) d3d9_unbind(d3d9_vertex_buffer(old));
  device->dirty |= D3D9_DIRTY_INPUT;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* buffer) {
  D3D9_LOG_CALL("SetIndices(%s)", buffer ? "buffer" : "null");
  D3D9Device* device = usable(this);
  D3D9DeviceState& state = device->state;
  // Setting the same buffer again returns early, so the binding count rises only when the slot
  // really changes.
  if (state.indices == buffer) return D3D_OK;
  IDirect3DIndexBuffer9* old = state.indices;
  if (buffer) d3d9_bind(d3d9_index_buffer(buffer));
  state.indices = buffer;
  // Last, after the slot holds the new buffer, since the old one may be destroyed here.
  if (old) d3d9_unbind(d3d9_index_buffer(old));
  device->dirty |= D3D9_DIRTY_INPUT;
  return D3D_OK;
}

// Returns a pointer to the live state, not a copy: later calls on the device show through it, and
// it is valid only as long as the device.
const D3D9DeviceState* d3d9_device_state(IDirect3DDevice9* device) {
  return &d3d9_device(device)->state;
}

D3DDEVTYPE d3d9_device_type(IDirect3DDevice9* device) { return d3d9_device(device)->type; }
DWORD d3d9_device_behaviour(IDirect3DDevice9* device) { return d3d9_device(device)->behaviour; }
// The level is not checked and must be below the texture's level count. The rectangle is written
// even when the level is clean, so it means something only if the result is true.
bool d3d9_texture_level_dirty(IDirect3DBaseTexture9* texture, UINT level, RECT* rect) {
  const D3D9TextureLevel& data = d3d9_texture(texture)->level[level];
  if (rect) *rect = data.dirty_rect;
  return data.dirty;
}

uint64_t d3d9_draw_count(IDirect3DDevice9* device) { return d3d9_device(device)->draw_count; }

uint64_t d3d9_programs_compiled(IDirect3DDevice9* device) {
  return d3d9_device(device)->programs_compiled;
}

uint64_t d3d9_parted_draw_count(IDirect3DDevice9* device) {
  return d3d9_device(device)->parted_draws;
}
