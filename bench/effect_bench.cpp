// Frame times of one effect pass against the fixed-function path on the headless OpenGL device:
// 2,000 draws of a 500-triangle indexed buffer a frame, each draw with its own world matrix
// (SetMatrix and CommitChanges through the effect; SetTransform on the fixed path). Each frame
// ends by reading the back buffer, so that it is timed to completion.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/headless_gl.h"
#include "bench/rate_reporter.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"

namespace {

constexpr UINT WIDTH = 640, HEIGHT = 480;
constexpr int DRAWS = 2000;
constexpr int GRID = 16;  // 2 x 16 x 16 = 512 triangles, 500 of them drawn
constexpr UINT TRIANGLES = 500;

// 32 bytes: position, normal and texture coordinates, which the effect's shader declares as v0, v3
// and v7. There is no colour field; the effect takes its colour from a constant.
struct LitVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// The effect compiler's shape of a textured object: position through WORLD and VIEWPROJ,
// texture modulated by a constant colour.
const char* const EFFECT_TEXT =
    "TEXTURE tex;\nMATRIX WORLD;\nMATRIX VIEWPROJ;\nVECTOR color;\n"
    "TECHNIQUE T0\n{\n  PASS P0\n  {\n"
    "    Texture[0] = <tex>;\n    ColorOp[0] = Modulate;\n    ColorArg1[0] = Texture;\n"
    "    ColorArg2[0] = Diffuse;\n    AlphaOp[0] = SelectArg2;\n    AlphaArg2[0] = Diffuse;\n"
    "    ColorOp[1] = Disable;\n    ZEnable = True;\n    CullMode = None;\n"
    "    VertexShaderConstant4[0] = <WORLD>;\n    VertexShaderConstant4[4] = <VIEWPROJ>;\n"
    "    VertexShaderConstant1[8] = <color>;\n"
    "    VertexShader =\n    decl\n    {\n    }\n    asm\n    {\n      vs.1.1\n"
    "      dcl_position v0\n      dcl_normal v3\n      dcl_texcoord0 v7\n"
    "      m4x4 r0,v0,c0\n      m4x4 oPos,r0,c4\n      mov oD0,c8\n      mov oT0,v7\n"
    "    };\n  }\n}\n";

D3DXMATRIX identity() {
  D3DXMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// Small copies of the mesh spread over the screen.
D3DXMATRIX placement(int i) {
  // Direct3D multiplies row vectors, so the translation sits in the fourth row, _41 and _42. Depth
  // is left at the mesh's 0.5.
  D3DXMATRIX m = identity();
  m._11 = m._22 = 0.08f;
  // 40 columns by 50 rows make the 2,000 places. Draw 0 is centred at (-0.9, -0.9) and draw 1999,
  // column 39 and row 49, at (0.855, 0.864); with a half size of 0.08 every copy stays inside the
  // clip range.
  m._41 = -0.9f + 1.8f * static_cast<float>(i % 40) / 40.0f;
  m._42 = -0.9f + 1.8f * static_cast<float>(i / 40) / 50.0f;
  return m;
}

// There is no destructor, so the benchmarks call close() themselves on each way out, including
// after a failed open().
struct Scene {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DTexture9* texture = nullptr;
  ID3DXEffect* effect = nullptr;
  D3DXMATRIX worlds[DRAWS];

  // Builds everything both benchmarks share and leaves it bound, so that their loops change only
  // the world matrix. On false, some of the pointers may already be set.
  bool open() {
    if (!bench_open_headless_device(WIDTH, HEIGHT, &d3d, &device)) return false;
    std::vector<LitVertex> mesh;
    for (int y = 0; y <= GRID; y++)
      for (int x = 0; x <= GRID; x++) {
        // 17 x 17 = 289 vertices spanning -1 to 1, with texture coordinates from 0 to 1 and every
        // normal along -z.
        float fx = static_cast<float>(x) / GRID, fy = static_cast<float>(y) / GRID;
        mesh.push_back({fx * 2 - 1, fy * 2 - 1, 0.5f, 0, 0, -1, fx, fy});
      }
    std::vector<uint32_t> list;
    for (int y = 0; y < GRID; y++)
      for (int x = 0; x < GRID; x++) {
        // Two triangles a cell: the first has a = 0, b = 1, c = 17 and d = 18. The whole list is
        // 1,536 indices.
        uint32_t a = y * (GRID + 1) + x, b = a + 1, c = a + GRID + 1, d = c + 1;
        for (uint32_t i : {a, b, d, a, d, c}) list.push_back(i);
      }
    UINT vbytes = static_cast<UINT>(mesh.size() * sizeof(LitVertex));
    UINT ibytes = static_cast<UINT>(list.size() * 4);
    device->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vertices,
                               nullptr);
    device->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices,
                              nullptr);
    void* data = nullptr;
    vertices->Lock(0, 0, &data, 0);
    memcpy(data, mesh.data(), vbytes);
    vertices->Unlock();
    indices->Lock(0, 0, &data, 0);
    memcpy(data, list.data(), ibytes);
    indices->Unlock();
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        uint32_t c = ((x / 8 + y / 8) & 1) ? 0xFFFF8040u : 0xFF202020u;
        // The row start is found from Pitch, which may be larger than the 256 bytes of texels in a
        // row.
        memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
      }
    texture->UnlockRect(0);
    ID3DXBuffer* errors = nullptr;
    if (FAILED(D3DXCreateEffect(device, EFFECT_TEXT, static_cast<UINT>(strlen(EFFECT_TEXT)),
                                nullptr, nullptr, 0, nullptr, &effect, &errors))) {
      // The compiler's messages come in a buffer that the caller owns, so it is released once
      // printed. It can be null when the failure left no text.
      if (errors) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(errors->GetBufferPointer()));
        errors->Release();
      }
      return false;
    }
    // Worked out ahead, so that building matrices is not part of either frame time.
    for (int i = 0; i < DRAWS; i++) worlds[i] = placement(i);
    // Neither path computes light; the normals are only carried along.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetStreamSource(0, vertices, 0, sizeof(LitVertex));
    device->SetIndices(indices);
    device->SetFVF(0x112);
    device->SetTexture(0, texture);
    return true;
  }

  // The null checks let it follow an open() that stopped early. Resources go before the device,
  // and the device before d3d. The pointers are not cleared, so it may run only once for a Scene.
  void close() {
    if (effect) effect->Release();
    if (texture) texture->Release();
    if (vertices) vertices->Release();
    if (indices) indices->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }

  void begin_frame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
  }

  void finish_frame() {
    device->EndScene();
    bench_present_and_read_back(device);
  }

  // Uses the first 1,500 of the 1,536 indices, so the last 12 triangles of the grid are not drawn.
  void draw() {
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (GRID + 1) * (GRID + 1), 0, TRIANGLES);
  }
};

void BM_effect_pass(benchmark::State& state) {
  Scene scene;
  if (!scene.open()) {
    state.SkipWithError("no headless OpenGL device or effect");
    scene.close();
    return;
  }
  // The world matrices already place each copy in clip space, so VIEWPROJ has nothing to add.
  D3DXMATRIX id = identity();
  // White, so that modulating leaves the texture's colour unchanged.
  D3DXVECTOR4 colour = {1, 1, 1, 1};
  scene.effect->SetMatrix("VIEWPROJ", &id);
  scene.effect->SetVector("color", &colour);
  scene.effect->SetTexture("tex", scene.texture);
  for (auto _ : state) {
    scene.begin_frame();
    UINT passes = 0;
    scene.effect->Begin(&passes, 0);
    // The technique has a single pass, so index 0 is begun once and stays open for all the draws
    // of the frame.
    scene.effect->BeginPass(0);
    for (int i = 0; i < DRAWS; i++) {
      scene.effect->SetMatrix("WORLD", &scene.worlds[i]);
      // Between BeginPass and EndPass a changed parameter reaches the device only through
      // CommitChanges. Without it the draws would not pick up their own WORLD matrix.
      scene.effect->CommitChanges();
      scene.draw();
    }
    scene.effect->EndPass();
    scene.effect->End();
    scene.finish_frame();
  }
  // One item is one frame, not one draw.
  state.SetItemsProcessed(state.iterations());
  scene.close();
}

void BM_fixed_function(benchmark::State& state) {
  Scene scene;
  if (!scene.open()) {
    state.SkipWithError("no headless OpenGL device");
    scene.close();
    return;
  }
  // The same texture-times-diffuse stage that the effect's pass sets. Direct3D takes diffuse as
  // white when the vertices have no colour, which matches the effect's constant.
  scene.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  scene.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  scene.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  for (auto _ : state) {
    scene.begin_frame();
    for (int i = 0; i < DRAWS; i++) {
      // Takes the place of SetMatrix and CommitChanges. View and projection are never set and stay
      // at their identity defaults.
      scene.device->SetTransform(D3DTS_WORLD, &scene.worlds[i]);
      scene.draw();
    }
    scene.finish_frame();
  }
  state.SetItemsProcessed(state.iterations());
  scene.close();
}

BENCHMARK(BM_effect_pass)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_fixed_function)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered functions. A ratio above 1 means that the effect pass is
  // slower than the fixed path, and the exit code is 1 when the pair was not measured.
  const double a = reporter.time("BM_effect_pass"), b = reporter.time("BM_fixed_function");
  const bool measured = bench_print_ratio(a > 0 && b > 0, "2000 draws of 500 triangles",
                                          bench_text("effect pass %.2f ms/frame", a),
                                          bench_text("fixed-function %.2f ms/frame", b), a / b);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
