// A D3DX effect for engine tests: it records every call, in its own list and in the Direct3D
// layer's call log (prefixed with its name), so that one sequence shows the device calls and the
// effect notices in the order they came. It offers the techniques it was given as the valid ones.
// The test owns it: Release only counts.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9_hooks.h"
#include "platform/d3dx9_effect.h"

struct RecordingEffect : ID3DXEffect {
  std::string name;
  std::vector<std::string> techniques;  // the ones the device "validates", in effect order
  std::string selected;
  std::vector<std::string> calls;
  int releases = 0;

  explicit RecordingEffect(std::string effect_name, std::vector<std::string> valid = {"T0"})
      : name(std::move(effect_name)), techniques(std::move(valid)) {}

  void note(const std::string& call) {
    calls.push_back(call);
    d3d9_call_log_note(name + " " + call);
  }

  D3DXHANDLE GetTechniqueByName(LPCSTR technique) override {
    for (const std::string& t : techniques)
      if (t == technique) return t.c_str();
    return nullptr;
  }
  HRESULT SetTechnique(D3DXHANDLE technique) override {
    selected = technique ? technique : "";
    note("SetTechnique(" + selected + ")");
    return technique ? S_OK : E_FAIL;
  }
  HRESULT FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) override {
    note("FindNextValidTechnique(" + std::string(after ? after : "null") + ")");
    *next = nullptr;
    size_t i = 0;
    if (after) {
      while (i < techniques.size() && techniques[i] != after) ++i;
      ++i;
    }
    if (i >= techniques.size()) return E_FAIL;
    *next = techniques[i].c_str();
    return S_OK;
  }
  HRESULT ValidateTechnique(D3DXHANDLE technique) override {
    for (const std::string& t : techniques)
      if (technique && t == technique) return S_OK;
    return E_FAIL;
  }
  HRESULT Begin(UINT* passes, DWORD) override {
    note("Begin()");
    if (passes) *passes = 1;
    return S_OK;
  }
  HRESULT BeginPass(UINT pass) override {
    note("BeginPass(" + std::to_string(pass) + ")");
    return S_OK;
  }
  HRESULT CommitChanges() override {
    note("CommitChanges()");
    return S_OK;
  }
  HRESULT EndPass() override {
    note("EndPass()");
    return S_OK;
  }
  HRESULT End() override {
    note("End()");
    return S_OK;
  }
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX*) override {
    note("SetMatrix(" + std::string(parameter ? parameter : "null") + ")");
    return S_OK;
  }
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4*) override {
    note("SetVector(" + std::string(parameter ? parameter : "null") + ")");
    return S_OK;
  }
  HRESULT SetFloat(D3DXHANDLE parameter, FLOAT) override {
    note("SetFloat(" + std::string(parameter ? parameter : "null") + ")");
    return S_OK;
  }
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9*) override {
    note("SetTexture(" + std::string(parameter ? parameter : "null") + ")");
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  HRESULT OnLostDevice() override {
    note("OnLostDevice()");
    return S_OK;
  }
  HRESULT OnResetDevice() override {
    note("OnResetDevice()");
    return S_OK;
  }
  ULONG Release() override {
    ++releases;
    return 0;
  }
};
