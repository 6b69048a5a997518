// The D3DX 9 effect interfaces the engine and the effect compiler call: creating an effect from
// effect text, the error buffer of a failed creation, selecting a technique (by name or the first
// one the device validates), drawing its passes with parameters set by name, and the notices
// around a device reset. The runtime behind them lives in platform/d3dx9/.
#pragma once

#include "platform/d3dx9.h"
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

// Begin flags: without them Begin saves every state the passes change and End restores it.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1u << 0;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 1u << 1;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 1u << 2;

// A block of bytes handed out by D3DX (here: the compiler messages of a failed creation). The
// receiver releases it.
struct ID3DXBuffer {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};

// Parameters and techniques are named by their handle or by their name (D3DXHANDLE is either).
struct ID3DXEffect {
  virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  // The first technique after `technique` (null: from the start) that the device can run.
  virtual HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) = 0;
  virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;

  // Begin writes the pass count of the technique set (0, and a failure, without one).
  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  virtual HRESULT BeginPass(UINT pass) = 0;
  // Parameters set after BeginPass reach the device here.
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;

  virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
  virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) = 0;
  virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;

  // Before a device reset the effect lets go of its default-pool objects; after it, it makes
  // them again.
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~ID3DXEffect() = default;
};

// The signature of D3DXCreateEffect.
typedef HRESULT (*D3DXCreateEffectFunction)(IDirect3DDevice9* device, LPCVOID data, UINT length,
                                            const D3DXMACRO* defines, ID3DXInclude* include,
                                            DWORD flags, ID3DXEffectPool* pool,
                                            ID3DXEffect** effect, ID3DXBuffer** compilation_errors);

// Makes an effect from effect text (assembly shaders vs.1.1 and ps.1.4, fixed-function states).
// On failure *effect is null and *compilation_errors (when asked) holds the messages, one per line
// as "memory(line,column): error X0000: text"; the caller releases the buffer.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT length,
                         const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                         ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** compilation_errors);
