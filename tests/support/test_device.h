// The Direct3D device the tests open again and again: windowed with no window, a lockable
// X8R8G8B8 back buffer of their size, on the backend they choose, made from a fresh start of the
// layer's hooks.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"

// Windowed and flipped, a lockable X8R8G8B8 back buffer of width x height and, unless `depth` is
// D3DFMT_UNKNOWN, a depth buffer of that format.
inline D3DPRESENT_PARAMETERS test_device_parameters(UINT width, UINT height,
                                                    D3DFORMAT depth = D3DFMT_UNKNOWN) {
  D3DPRESENT_PARAMETERS p = {};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
  p.AutoDepthStencilFormat = depth;
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return p;
}

// The hooks reset, `backend` chosen, then Direct3D in *d3d and a device of `parameters` (which it
// may fill in) in *device, both the caller's to release. A fatal failure when either is not made:
// a caller that goes on after it wraps the call in ASSERT_NO_FATAL_FAILURE.
inline void test_device_open(D3D9BackendKind backend, D3DPRESENT_PARAMETERS* parameters,
                             IDirect3D9** d3d, IDirect3DDevice9** device) {
  d3d9_hooks_reset();
  d3d9_hook_select_backend(backend);
  *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(*d3d, nullptr);
  ASSERT_EQ((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 parameters, device),
            D3D_OK)
      << (backend == D3D9_BACKEND_HEADLESS_GL ? "no headless OpenGL 3.3 context" : "");
}
