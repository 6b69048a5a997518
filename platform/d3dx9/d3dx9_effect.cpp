// The effect object: techniques of passes made from effect text, parameters set by name, and the
// device states a pass assigns, applied through the device's own calls. Begin saves what the
// technique's passes change and End puts it back, unless the caller asks it not to.
#include <cstring>
#include <new>

#include "platform/d3dx9/internal/d3dx9_effect_internal.h"

namespace {

// ---- Handles ------------------------------------------------------------------------------------
// A technique or parameter is named by the pointer the effect handed out, or by name.
int find_technique(const FxEffect& e, D3DXHANDLE handle) {
  if (!handle) return -1;
  // Handles are compared as pointers across the whole list before any text is compared, so a
  // handle this effect gave out finds its own technique. Unnamed techniques share the same empty
  // text, and only the pointer tells them apart. A caller's own "T0" string misses here and is
  // matched by the next loop.
  for (size_t i = 0; i < e.techniques.size(); i++)
    if (handle == e.techniques[i].name.c_str()) return static_cast<int>(i);
  for (size_t i = 0; i < e.techniques.size(); i++)
    if (e.techniques[i].name == handle) return static_cast<int>(i);
  return -1;
}

// The result points into e.text.parameters, so a setter changes the value in place and the next
// apply_pass reads it from there.
FxParameter* find_parameter(FxEffect& e, D3DXHANDLE handle) {
  if (!handle) return nullptr;
  for (FxParameter& p : e.text.parameters)
    if (handle == p.name.c_str()) return &p;
  for (FxParameter& p : e.text.parameters)
    if (p.name == handle) return &p;
  return nullptr;
}

// ---- Applying a pass ----------------------------------------------------------------------------
// The registers an assignment loads: a matrix goes in as its transpose, one column a register,
// so that "m4x4 r, v, c[n]" gives the row vector v x M.
int constant_values(const FxEffect& e, const FxAssignment& a, float* values) {
  memset(values, 0, 16 * sizeof(float));
  if (a.parameter < 0) {
    memcpy(values, a.literal, sizeof(a.literal));
    return a.registers;
  }
  // A vector or float parameter loads one register even if the assignment's name asked for more,
  // as VertexShaderConstant4 does. save_states still saves a.registers of them, which covers what
  // is written.
  const FxParameter& p = e.text.parameters[a.parameter];
  if (p.type != FX_PARAM_MATRIX) {
    memcpy(values, p.value, 4 * sizeof(float));
    return 1;
  }
  // p.value is stored by rows and values by columns. At column 0, row 3 this makes values[3] =
  // p.value[12], so the x translation of a row-vector matrix lands in w of the first register.
  for (int column = 0; column < 4; column++)
    for (int row = 0; row < 4; row++) values[column * 4 + row] = p.value[row * 4 + column];
  // The width may be below 4: a matrix given to VertexShaderConstant3 loads its first three
  // columns.
  return a.registers;
}

// Literals were converted when the text was parsed. A parameter is converted at each application
// instead, from its first component, so a value set after BeginPass takes effect at CommitChanges.
DWORD state_value(const FxEffect& e, const FxAssignment& a) {
  if (a.parameter < 0) return a.value;
  const FxParameter& p = e.text.parameters[a.parameter];
  float f = p.value[0];
  // These two render states carry a float's bit pattern in the DWORD: 1.0f must go in as
  // 0x3F800000, where the numeric conversion below would give 1.
  if (a.kind == FX_ASSIGN_RENDER_STATE &&
      (a.state == D3DRS_DEPTHBIAS || a.state == D3DRS_SLOPESCALEDEPTHBIAS)) {
    DWORD bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
  }
  // The range is tested before the cast because casting a float outside DWORD's range is
  // undefined. -1 gives 0 and 2.7 gives 2. 4294967040 is the largest float below 2^32, and
  // 0xFFFFFFFF held as a float rounds up to 2^32, so it comes back as 0xFFFFFFFF.
  return f <= 0.0f ? 0u : f >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<DWORD>(f);
}

void apply_assignment(FxEffect& e, const FxAssignment& a) {
  IDirect3DDevice9* device = e.device;
  D3D9Device* d = d3d9_device(device);
  float values[16];
  switch (a.kind) {
    case FX_ASSIGN_RENDER_STATE:
      device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), state_value(e, a));
      break;
    case FX_ASSIGN_STAGE_STATE:
      // Stages past the device's are left out; validation refuses techniques that use them.
      if (a.index < D3D9_STAGE_COUNT)
        device->SetTextureStageState(a.index, static_cast<D3DTEXTURESTAGESTATETYPE>(a.state),
                                     state_value(e, a));
      break;
    case FX_ASSIGN_SAMPLER_STATE:
      if (a.index < D3D9_STAGE_COUNT)
        device->SetSamplerState(a.index, static_cast<D3DSAMPLERSTATETYPE>(a.state),
                                state_value(e, a));
      break;
    case FX_ASSIGN_TEXTURE:
      // The parser gives each texture assignment a parameter of texture type, so the index needs
      // no test for -1 here. A parameter not yet set holds null, which leaves the stage without a
      // texture.
      if (a.index < D3D9_STAGE_COUNT)
        device->SetTexture(a.index, e.text.parameters[a.parameter].texture);
      break;
    case FX_ASSIGN_VS_CONSTANT: {
      int registers = constant_values(e, a, values);
      d3d9_set_vs_constants(d, a.index, values, static_cast<UINT>(registers));
      break;
    }
    case FX_ASSIGN_PS_CONSTANT: {
      int registers = constant_values(e, a, values);
      d3d9_set_ps_constants(d, a.index, values, static_cast<UINT>(registers));
      break;
    }
  }
}

// BeginPass applies the whole pass, and CommitChanges sets parameters_only to resend just the
// assignments that read a parameter. Assignments run in text order, so the later of two for the
// same state wins.
void apply_pass(FxEffect& e, const FxPass& pass, bool parameters_only) {
  for (const FxAssignment& a : pass.text.assignments)
    if (!parameters_only || a.parameter >= 0) apply_assignment(e, a);
  if (parameters_only) return;
  D3D9Device* d = d3d9_device(e.device);
  // A pass with "VertexShader = NULL" assigns the shader and holds a null pointer, which replaces
  // the device's. A pass that does not name the shader passes the current one back unchanged.
  D3D9Shader* vs = pass.assigns_vertex_shader ? pass.vertex_shader : d->vertex_shader;
  D3D9Shader* ps = pass.assigns_pixel_shader ? pass.pixel_shader : d->pixel_shader;
  d3d9_set_shaders(d, vs, ps);
}

// ---- Saving and restoring the states of a technique ---------------------------------------------
bool already_saved(const FxSavedStates& saved, const FxAssignment& a) {
  // Kind is part of the key because render, stage and sampler states are numbered separately and
  // their numbers overlap.
  for (const FxSavedState& s : saved.states)
    if (s.kind == a.kind && s.state == a.state && s.index == a.index) return true;
  return false;
}

// Walks the passes of the whole technique before any is applied, so the values read from the
// device are those from before Begin. With D3DXFX_DONOTSAVESTATE, saved.active stays false and
// restore_states does nothing.
void save_states(FxEffect& e, const FxTechnique& t, DWORD flags) {
  FxSavedStates& saved = e.saved;
  saved = FxSavedStates{};
  D3D9Device* d = d3d9_device(e.device);
  const D3D9DeviceState& state = d->state;
  saved.active = !(flags & D3DXFX_DONOTSAVESTATE);
  if (!saved.active) return;
  bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE);
  bool samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
  for (const FxPass& pass : t.passes) {
    for (const FxAssignment& a : pass.text.assignments) {
      if (already_saved(saved, a)) continue;
      FxSavedState s = {a.kind, a.state, a.index, 0, nullptr, {}};
      switch (a.kind) {
        case FX_ASSIGN_RENDER_STATE: s.value = state.render_states[a.state]; break;
        case FX_ASSIGN_STAGE_STATE:
          // The continue belongs to the assignment loop: nothing is recorded for a stage that
          // apply_assignment leaves out, and the device's arrays are not indexed past their end.
          if (a.index >= D3D9_STAGE_COUNT) continue;
          s.value = state.stage_states[a.index][a.state];
          break;
        case FX_ASSIGN_SAMPLER_STATE:
          if (!samplers || a.index >= D3D9_STAGE_COUNT) continue;
          s.value = state.sampler_states[a.index][a.state];
          break;
        case FX_ASSIGN_TEXTURE:
          if (!samplers || a.index >= D3D9_STAGE_COUNT) continue;
          s.texture = state.textures[a.index];
          d3d9_bind(d3d9_object_of_texture(s.texture));  // kept alive until End
          break;
        case FX_ASSIGN_VS_CONSTANT:
        case FX_ASSIGN_PS_CONSTANT: {
          if (!shaders) continue;
          const float(*registers)[4] =
              a.kind == FX_ASSIGN_VS_CONSTANT ? d->vs_constants : d->ps_constants;
          // For constants, value holds the number of registers, which restore_states passes on as
          // the count. parse_constant has already kept it between 1 and 4 and the range inside the
          // register file.
          s.value = static_cast<DWORD>(a.registers);
          memcpy(s.constants, registers[a.index], a.registers * 4 * sizeof(float));
          break;
        }
      }
      saved.states.push_back(s);
    }
  }
  saved.shaders = shaders;
  saved.vertex_shader = d->vertex_shader;
  saved.pixel_shader = d->pixel_shader;
}

void restore_states(FxEffect& e) {
  FxSavedStates& saved = e.saved;
  if (!saved.active) return;
  IDirect3DDevice9* device = e.device;
  D3D9Device* d = d3d9_device(device);
  for (const FxSavedState& s : saved.states) {
    switch (s.kind) {
      case FX_ASSIGN_RENDER_STATE:
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value);
        break;
      case FX_ASSIGN_STAGE_STATE:
        device->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state),
                                     s.value);
        break;
      case FX_ASSIGN_SAMPLER_STATE:
        device->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
        break;
      case FX_ASSIGN_TEXTURE:
        device->SetTexture(s.index, s.texture);
        // The hold taken in save_states is dropped after SetTexture, so the texture is still alive
        // when it is handed back.
        d3d9_unbind(d3d9_object_of_texture(s.texture));
        break;
      case FX_ASSIGN_VS_CONSTANT: d3d9_set_vs_constants(d, s.index, s.constants, s.value); break;
      case FX_ASSIGN_PS_CONSTANT: d3d9_set_ps_constants(d, s.index, s.constants, s.value); break;
    }
  }
  if (saved.shaders) d3d9_set_shaders(d, saved.vertex_shader, saved.pixel_shader);
  // Clearing the record also clears active, so another call cannot unbind the saved textures
  // twice.
  saved = FxSavedStates{};
}

}  // namespace

// ---- ID3DXEffect --------------------------------------------------------------------------------
D3DXHANDLE FxEffect::GetTechniqueByName(LPCSTR name) {
  int i = name ? find_technique(*this, name) : -1;
  return i < 0 ? nullptr : techniques[i].name.c_str();
}

HRESULT FxEffect::SetTechnique(D3DXHANDLE technique) {
  int i = find_technique(*this, technique);
  // The technique cannot change between Begin and End, since BeginPass and CommitChanges index
  // through current and the saved states cover that technique's passes.
  if (i < 0 || in_begin) return D3DERR_INVALIDCALL;
  current = i;
  return D3D_OK;
}

HRESULT FxEffect::ValidateTechnique(D3DXHANDLE technique) {
  int i = find_technique(*this, technique);
  if (i < 0) return D3DERR_INVALIDCALL;
  return fx_technique_runs(*this, techniques[i]) ? D3D_OK : E_FAIL;
}

HRESULT FxEffect::FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) {
  if (!next) return D3DERR_INVALIDCALL;
  *next = nullptr;
  size_t from = 0;
  // A null handle starts at the first technique. Otherwise the search starts just after the given
  // one and does not wrap: after the last technique it ends in E_FAIL.
  if (technique) {
    int i = find_technique(*this, technique);
    if (i < 0) return D3DERR_INVALIDCALL;
    from = static_cast<size_t>(i) + 1;
  }
  for (size_t i = from; i < techniques.size(); i++) {
    if (fx_technique_runs(*this, techniques[i])) {
      *next = techniques[i].name.c_str();
      return D3D_OK;
    }
  }
  return E_FAIL;
}

HRESULT FxEffect::Begin(UINT* passes, DWORD flags) {
  // Zeroed before the other checks, so a caller that loops over the count after a failed Begin
  // runs no passes.
  if (passes) *passes = 0;
  if (!passes || in_begin) return D3DERR_INVALIDCALL;
  // current is still negative when creation found no technique the device runs and SetTechnique
  // has not picked one.
  if (current < 0) return E_FAIL;
  const FxTechnique& t = techniques[current];
  save_states(*this, t, flags);
  in_begin = true;
  active_pass = -1;
  *passes = static_cast<UINT>(t.passes.size());
  return D3D_OK;
}

HRESULT FxEffect::BeginPass(UINT pass) {
  // One pass is open at a time, so EndPass must come before the next BeginPass. Testing in_begin
  // first also ensures current is a valid index.
  if (!in_begin || active_pass >= 0 || pass >= techniques[current].passes.size())
    return D3DERR_INVALIDCALL;
  // Shaders that were never translated cannot stand in for the device's: nothing is applied.
  if (!techniques[current].passes[pass].translated) return E_FAIL;
  active_pass = static_cast<int>(pass);
  apply_pass(*this, techniques[current].passes[pass], false);
  return D3D_OK;
}

HRESULT FxEffect::CommitChanges() {
  if (active_pass < 0) return D3DERR_INVALIDCALL;
  apply_pass(*this, techniques[current].passes[active_pass], true);
  return D3D_OK;
}

HRESULT FxEffect::EndPass() {
  if (active_pass < 0) return D3DERR_INVALIDCALL;
  // The device keeps the pass's states after this; they stand until another pass overwrites them
  // or End restores the saved ones.
  active_pass = -1;
  return D3D_OK;
}

HRESULT FxEffect::End() {
  if (!in_begin) return D3DERR_INVALIDCALL;
  active_pass = -1;
  in_begin = false;
  restore_states(*this);
  return D3D_OK;
}

HRESULT FxEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
  FxParameter* p = find_parameter(*this, parameter);
  if (!p || !matrix || p->type != FX_PARAM_MATRIX) return D3DERR_INVALIDCALL;
  memcpy(p->value, matrix->m, sizeof(matrix->m));
  return D3D_OK;
}

HRESULT FxEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
  FxParameter* p = find_parameter(*this, parameter);
  // A float parameter takes x and ignores the other components.
  if (!p || !vector || p->type == FX_PARAM_TEXTURE || p->type == FX_PARAM_MATRIX)
    return D3DERR_INVALIDCALL;
  p->value[0] = vector->x;
  if (p->type == FX_PARAM_VECTOR) {
    p->value[1] = vector->y;
    p->value[2] = vector->z;
    p->value[3] = vector->w;
  }
  return D3D_OK;
}

HRESULT FxEffect::SetFloat(D3DXHANDLE parameter, FLOAT value) {
  FxParameter* p = find_parameter(*this, parameter);
  if (!p || p->type == FX_PARAM_TEXTURE || p->type == FX_PARAM_MATRIX) return D3DERR_INVALIDCALL;
  p->value[0] = value;
  return D3D_OK;
}

HRESULT FxEffect::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
  FxParameter* p = find_parameter(*this, parameter);
  if (!p || p->type != FX_PARAM_TEXTURE) return D3DERR_INVALIDCALL;
  if (p->texture == texture) return D3D_OK;
  // Held as the device holds a bound texture: alive while set, without blocking a reset.
  d3d9_bind(d3d9_object_of_texture(texture));
  // The new texture is bound before the old one is let go, and setting the same texture again
  // returned earlier without touching either hold.
  d3d9_unbind(d3d9_object_of_texture(p->texture));
  p->texture = texture;
  return D3D_OK;
}

// Nothing of an effect lives in the default pool: programs and parameters survive a reset.
HRESULT FxEffect::OnLostDevice() { return D3D_OK; }
HRESULT FxEffect::OnResetDevice() { return D3D_OK; }

ULONG FxEffect::AddRef() { return ++refs; }

ULONG FxEffect::Release() {
  if (refs == 0) return 0;
  if (--refs > 0) return refs;
  // Runs while the effect still holds its device and parameter textures, because End calls the
  // device to restore the saved states.
  if (in_begin) End();
  for (FxParameter& p : text.parameters) {
    d3d9_unbind(d3d9_object_of_texture(p.texture));
    p.texture = nullptr;
  }
  // The pointer is copied because delete destroys the member. The device's reference, taken in
  // fx_new_effect, is given back last.
  IDirect3DDevice9* owner = device;
  delete this;
  owner->Release();
  return 0;
}

// The caller owns the one reference the effect starts with. If preparation fails, D3DXCreateEffect
// calls Release, which frees the effect and the device reference together.
FxEffect* fx_new_effect(IDirect3DDevice9* device) {
  FxEffect* e = new (std::nothrow) FxEffect();
  if (!e) return nullptr;
  e->refs = 1;
  e->device = device;
  device->AddRef();
  return e;
}
