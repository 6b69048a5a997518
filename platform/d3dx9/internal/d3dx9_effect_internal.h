// Internal to platform/d3dx9/: the effect object behind ID3DXEffect, with its techniques made
// ready for the device (shaders translated and owned by the device).
#pragma once

#include "platform/d3dx9/internal/d3dx9_internal.h"

struct FxPass {
  FxPassText text;
  bool assigns_vertex_shader, assigns_pixel_shader;  // a null shader counts as assigned
  D3D9Shader* vertex_shader;
  D3D9Shader* pixel_shader;
  DWORD vertex_version, pixel_version;  // D3DVS_VERSION / D3DPS_VERSION of the shaders, or 0
  int highest_stage;  // highest texture stage the pass samples or sets, -1 for none
  // Every shader the pass names was translated. A pass with HLSL or a model this runtime does
  // not translate (vs.2.0, ps.2.0 and above) is kept with its versions, fails validation and
  // cannot begin.
  bool translated;
};

struct FxTechnique {
  std::string name;
  std::vector<FxPass> passes;
};

// One device state as Begin found it.
struct FxSavedState {
  FxAssignmentKind kind;
  DWORD state, index;
  DWORD value;  // constants: the register count
  IDirect3DBaseTexture9* texture;
  float constants[16];
};

struct FxSavedStates {
  bool active = false;
  bool shaders = false;
  std::vector<FxSavedState> states;
  D3D9Shader* vertex_shader = nullptr;
  D3D9Shader* pixel_shader = nullptr;
};

struct FxEffect : ID3DXEffect {
  ULONG refs = 0;
  IDirect3DDevice9* device = nullptr;
  FxEffectText text;  // parameters hold the values set by name
  std::vector<FxTechnique> techniques;
  int current = -1;  // technique set, -1 for none
  bool in_begin = false;
  int active_pass = -1;
  FxSavedStates saved;

  D3DXHANDLE GetTechniqueByName(LPCSTR name) override;
  HRESULT SetTechnique(D3DXHANDLE technique) override;
  HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) override;
  HRESULT ValidateTechnique(D3DXHANDLE technique) override;
  HRESULT Begin(UINT* passes, DWORD flags) override;
  HRESULT BeginPass(UINT pass) override;
  HRESULT CommitChanges() override;
  HRESULT EndPass() override;
  HRESULT End() override;
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override;
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override;
  HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) override;
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override;
  HRESULT OnLostDevice() override;
  HRESULT OnResetDevice() override;
  ULONG AddRef() override;
  ULONG Release() override;
};

// A new effect with one reference, holding one on the device.
FxEffect* fx_new_effect(IDirect3DDevice9* device);
// Whether the device can run every pass of the technique (d3dx9_create.cpp).
bool fx_technique_runs(const FxEffect& effect, const FxTechnique& technique);
