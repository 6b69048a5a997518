// A headless OpenGL device for the effect runtime's tests: a small back buffer with depth,
// effects made from text, quads of the engine's lit vertex format, pixels read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"
#include "tests/support/test_device.h"

// The fixture draws with the effect runtime on a headless 16 by 16 device and compares the pixels
// it reads back. SetUp opens the device with lighting off and clears it to black; a test then
// makes effects and textures, draws quads of this vertex through them, and checks the result with
// pixel and colour_near. The fixture releases what create and solid_texture return, before the
// device. TearDown expects no live Direct3D object afterwards, so a test must release any further
// reference it takes.
struct LitVertex {  // 0x112: position, normal, one texture set
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Must agree with the order and size of the fields in LitVertex, because quad passes
// sizeof(LitVertex) as the stride.
constexpr DWORD LIT_FVF = 0x112;

inline D3DXMATRIX identity_matrix() {
  D3DXMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

class EffectDevice : public ::testing::Test {
 protected:
  static constexpr UINT SIZE = 16;

  void SetUp() override {
    D3DPRESENT_PARAMETERS p = test_device_parameters(SIZE, SIZE, D3DFMT_D24S8);
    // Leaves SetUp when opening failed, so the calls below do not run on a null device.
    ASSERT_NO_FATAL_FAILURE(test_device_open(D3D9_BACKEND_HEADLESS_GL, &p, &d3d, &device));
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    clear(0xFF000000u);
  }

  void TearDown() override {
    for (ID3DXEffect* e : effects) e->Release();
    for (IDirect3DTexture9* t : textures) t->Release();
    // Either pointer can still be null when SetUp stopped early.
    if (device) device->Release();
    if (d3d) d3d->Release();
    d3d9_hooks_reset();
    EXPECT_EQ(d3d9_live_object_count(), 0);
  }

  // Depth is set to 1, the far end, so a quad at the default 0.5 is nearer than the cleared
  // background.
  void clear(D3DCOLOR colour) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
  }

  // The effect of `text`, released at the end of the test; null with the message in `errors`.
  ID3DXEffect* create(const std::string& text, std::string* errors = nullptr) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* buffer = nullptr;
    HRESULT hr = D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr,
                                  nullptr, 0, nullptr, &effect, &buffer);
    // Emptied first, so a message from an earlier call cannot be taken for one of this call.
    if (errors) errors->clear();
    // The message is copied whatever the result was, and the buffer is released even when the
    // caller did not ask for it.
    if (buffer) {
      if (errors) *errors = static_cast<const char*>(buffer->GetBufferPointer());
      buffer->Release();
    }
    if (FAILED(hr)) {
      EXPECT_EQ(effect, nullptr);
      return nullptr;
    }
    effects.push_back(effect);
    return effect;
  }

  IDirect3DTexture9* solid_texture(D3DCOLOR colour) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    // Rows are stepped by the locked pitch, which may be larger than the 8 bytes of two pixels.
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 2; x++)
        memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
    t->UnlockRect(0);
    textures.push_back(t);
    return t;
  }

  // A rectangle facing the viewer in clip space, clockwise on screen (front-facing for
  // Direct3D), or anticlockwise when `reversed`.
  void quad(float x0, float y0, float x1, float y1, float z, bool reversed = false) {
    LitVertex v[4] = {{x0, y1, z, 0, 0, -1, 0, 0},
                      {x1, y1, z, 0, 0, -1, 1, 0},
                      {x1, y0, z, 0, 0, -1, 1, 1},
                      {x0, y0, z, 0, 0, -1, 0, 1}};
    // Swapping the second and fourth corners makes the fan run 0, 3, 2, 1: the same rectangle with
    // the opposite winding.
    if (reversed) std::swap(v[1], v[3]);
    device->SetFVF(LIT_FVF);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(LitVertex)), D3D_OK);
  }

  // Every pass of the effect's technique over the same quad.
  void draw_passes(ID3DXEffect* effect, float x0, float y0, float x1, float y1, float z = 0.5f,
                   bool reversed = false) {
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; p++) {
      ASSERT_EQ(effect->BeginPass(p), D3D_OK);
      quad(x0, y0, x1, y1, z, reversed);
      effect->EndPass();
    }
    effect->End();
  }

  std::vector<D3DCOLOR> read() {
    std::vector<D3DCOLOR> pixels(SIZE * SIZE);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Copied row by row because the surface's pitch may differ from the 64 bytes of a packed row.
    for (UINT y = 0; y < SIZE; y++)
      memcpy(&pixels[y * SIZE], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, SIZE * 4);
    back->UnlockRect();
    back->Release();
    return pixels;
  }
  // Reads the whole back buffer for one pixel; a test that checks many should call read once and
  // index the result.
  D3DCOLOR pixel(UINT x, UINT y) { return read()[y * SIZE + x]; }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  std::vector<ID3DXEffect*> effects;
  std::vector<IDirect3DTexture9*> textures;
};

inline int colour_channel(D3DCOLOR c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

// Channels are compared one by one and the tolerance is inclusive: red 0x80 against 0x7E passes
// with 2 and fails with 1. Alpha is skipped unless asked for.
inline ::testing::AssertionResult colour_near(D3DCOLOR actual, D3DCOLOR expected, int tolerance,
                                              bool with_alpha = false) {
  for (int shift : {24, 16, 8, 0}) {
    if (shift == 24 && !with_alpha) continue;
    if (abs(colour_channel(actual, shift) - colour_channel(expected, shift)) > tolerance) {
      char text[64];
      snprintf(text, sizeof(text), "0x%08X instead of 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}
