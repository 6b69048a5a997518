// The D3DX 9 effect interfaces the engine and the effect compiler call: creating an effect from
// effect text, the error buffer of a failed creation, selecting a technique (by name or the first
// one the device validates), and the notices around a device reset.
// Declarations only; the effect runtime that implements them is a separate part of the layer.
#pragma once

#include "platform/win32_types.h"

struct IDirect3DDevice9;
struct ID3DXInclude;
struct ID3DXEffectPool;

typedef const char* D3DXHANDLE;

struct D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
};

constexpr DWORD D3DXSHADER_PREFER_FLOW_CONTROL = 1u << 10;

// A block of bytes handed out by D3DX (here: the compiler messages of a failed creation). The
// receiver releases it.
struct ID3DXBuffer {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};

struct ID3DXEffect {
  virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  // The first technique after `technique` (null: from the start) that the device can run.
  virtual HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) = 0;
  // Before a device reset the effect lets go of its default-pool objects; after it, it makes
  // them again.
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~ID3DXEffect() = default;
};

// The signature of D3DXCreateEffect.
typedef HRESULT (*D3DXCreateEffectFunction)(IDirect3DDevice9* device, LPCVOID data, UINT length,
                                            const D3DXMACRO* defines, ID3DXInclude* include,
                                            DWORD flags, ID3DXEffectPool* pool,
                                            ID3DXEffect** effect, ID3DXBuffer** compilation_errors);
