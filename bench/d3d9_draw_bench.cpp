// Frame times of the Direct3D layer on the headless OpenGL context, against the same frames drawn
// with plain OpenGL calls (one hand-written program, the same streaming and state changes):
//   - 5,000 one-triangle DrawPrimitiveUP calls, texture, blend and cull changing every 50 draws;
//   - one indexed buffer of 100,000 textured triangles.
// Each frame ends by reading the back buffer, so that it is timed to completion.
#include <benchmark/benchmark.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"

namespace {

constexpr UINT WIDTH = 640, HEIGHT = 480;
constexpr int SMALL_DRAWS = 5000, GROUP = 50;
constexpr int GRID_X = 250, GRID_Y = 200;  // 2 x 250 x 200 = 100,000 triangles

struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

struct MeshVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

uint32_t next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::vector<SpriteVertex> small_triangles() {
  std::vector<SpriteVertex> v;
  uint32_t seed = 7;
  for (int i = 0; i < SMALL_DRAWS; i++) {
    float x = static_cast<float>(next_random(seed) % (WIDTH - 16));
    float y = static_cast<float>(next_random(seed) % (HEIGHT - 16));
    uint32_t colour = 0x80000000u | (next_random(seed) & 0xFFFFFFu);
    v.push_back({x, y, 0.5f, 1.0f, colour, 0, 0});
    v.push_back({x + 16, y, 0.5f, 1.0f, colour, 1, 0});
    v.push_back({x + 16, y + 16, 0.5f, 1.0f, colour, 1, 1});
  }
  return v;
}

void grid(std::vector<MeshVertex>* vertices, std::vector<uint32_t>* indices) {
  for (int y = 0; y <= GRID_Y; y++)
    for (int x = 0; x <= GRID_X; x++)
      vertices->push_back({-1.0f + 2.0f * x / GRID_X, 1.0f - 2.0f * y / GRID_Y, 0.5f, 0xFFFFFFFFu,
                           static_cast<float>(x) / GRID_X, static_cast<float>(y) / GRID_Y});
  for (int y = 0; y < GRID_Y; y++)
    for (int x = 0; x < GRID_X; x++) {
      uint32_t a = y * (GRID_X + 1) + x, b = a + 1, c = a + GRID_X + 1, d = c + 1;
      for (uint32_t i : {a, b, d, a, d, c}) indices->push_back(i);
    }
}

std::vector<uint32_t> checker(uint32_t one, uint32_t two) {
  std::vector<uint32_t> texels(64 * 64);
  for (int i = 0; i < 64 * 64; i++) texels[i] = ((i / 64 / 8 + i % 64 / 8) & 1) ? one : two;
  return texels;
}

// ---- Through the Direct3D layer -----------------------------------------------------------------
struct Layer {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* textures[2] = {};

  bool open() {
    d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS p = {};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24X8;
    p.BackBufferWidth = WIDTH;
    p.BackBufferHeight = HEIGHT;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 &p, &device)))
      return false;
    for (int i = 0; i < 2; i++) {
      std::vector<uint32_t> texels = checker(i ? 0xFFFF8040u : 0xFF40FF80u, 0xFF202020u);
      device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr);
      D3DLOCKED_RECT locked;
      textures[i]->LockRect(0, &locked, nullptr, 0);
      for (int y = 0; y < 64; y++)
        memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * 64], 256);
      textures[i]->UnlockRect(0);
    }
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return true;
  }
  void finish_frame() {
    device->Present(nullptr, nullptr, nullptr, nullptr);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    benchmark::DoNotOptimize(static_cast<uint8_t*>(locked.pBits)[0]);
    back->UnlockRect();
    back->Release();
  }
  ~Layer() {
    for (IDirect3DTexture9* t : textures)
      if (t) t->Release();
    if (device) {
      device->SetTexture(0, nullptr);
      device->Release();
    }
    if (d3d) d3d->Release();
  }
};

void BM_layer_small_draws(benchmark::State& state) {
  Layer layer;
  if (!layer.open()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  std::vector<SpriteVertex> triangles = small_triangles();
  IDirect3DDevice9* device = layer.device;
  device->SetFVF(0x144);
  uint64_t compiled_after_warm_up = 0;
  int frames = 0;
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    for (int i = 0; i < SMALL_DRAWS; i++) {
      if (i % GROUP == 0) {
        int group = i / GROUP;
        device->SetTexture(0, layer.textures[group & 1]);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, (group >> 1) & 1);
        device->SetRenderState(D3DRS_CULLMODE, (group & 2) ? D3DCULL_NONE : D3DCULL_CCW);
      }
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &triangles[i * 3], sizeof(SpriteVertex));
    }
    device->EndScene();
    layer.finish_frame();
    if (++frames == 1) compiled_after_warm_up = d3d9_programs_compiled(device);
  }
  if (d3d9_programs_compiled(device) != compiled_after_warm_up)
    state.SkipWithError("a draw compiled a program after the first frame");
}

void BM_layer_big_buffer(benchmark::State& state) {
  Layer layer;
  if (!layer.open()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  grid(&vertices, &indices);
  IDirect3DDevice9* device = layer.device;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  UINT vb_bytes = static_cast<UINT>(vertices.size() * sizeof(MeshVertex));
  UINT ib_bytes = static_cast<UINT>(indices.size() * 4);
  device->CreateVertexBuffer(vb_bytes, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vb, nullptr);
  device->CreateIndexBuffer(ib_bytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  memcpy(data, vertices.data(), vb_bytes);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  memcpy(data, indices.data(), ib_bytes);
  ib->Unlock();
  device->SetFVF(0x142);
  device->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
  device->SetIndices(ib);
  device->SetTexture(0, layer.textures[0]);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertices.size()), 0,
                                 static_cast<UINT>(indices.size() / 3));
    device->EndScene();
    layer.finish_frame();
  }
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

// ---- Plain OpenGL: the reference ----------------------------------------------------------------
const char* REFERENCE_VERTEX = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
uniform vec4 u_screen;
uniform int u_pretransformed;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  if (u_pretransformed != 0)
    gl_Position = vec4((a_position.x - u_screen.z) * u_screen.x - 1.0,
                       (a_position.y - u_screen.w) * u_screen.y - 1.0, a_position.z * 2.0 - 1.0, 1.0);
  else
    gl_Position = vec4(a_position.x, -a_position.y, a_position.z * 2.0 - 1.0, 1.0);
  v_colour = a_colour;
  v_uv = a_uv;
})";

const char* REFERENCE_PIXEL = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = texture(u_texture, v_uv) * v_colour; })";

struct Reference {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint program = 0, vao = 0, stream = 0, framebuffer = 0, colour = 0, depth = 0, textures[2] = {};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(WIDTH * HEIGHT * 4);

  bool open() {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    eglBindAPI(EGL_OPENGL_API);
    EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                           3,
                           EGL_CONTEXT_MINOR_VERSION,
                           3,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return false;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, REFERENCE_VERTEX},
                                std::pair{GL_FRAGMENT_SHADER, REFERENCE_PIXEL}}) {
      GLuint shader = glCreateShader(type);
      glShaderSource(shader, 1, &source, nullptr);
      glCompileShader(shader);
      glAttachShader(program, shader);
      glDeleteShader(shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "u_screen"), 2.0f / WIDTH, 2.0f / HEIGHT, -0.49f,
                -0.49f);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &stream);
    glBindBuffer(GL_ARRAY_BUFFER, stream);
    glBufferData(GL_ARRAY_BUFFER, 4 << 20, nullptr, GL_STREAM_DRAW);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, WIDTH, HEIGHT);
    glGenTextures(2, textures);
    for (int i = 0; i < 2; i++) {
      std::vector<uint32_t> texels = checker(i ? 0xFFFF8040u : 0xFF40FF80u, 0xFF202020u);
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    return glGetError() == GL_NO_ERROR;
  }
  void layout(GLsizei stride, bool rhw) {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(rhw ? 16 : 12));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(rhw ? 20 : 16));
  }
  void finish_frame() {
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    benchmark::DoNotOptimize(pixels[0]);
  }
  ~Reference() {
    if (context == EGL_NO_CONTEXT) return;
    glDeleteTextures(2, textures);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteBuffers(1, &stream);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
};

void BM_reference_small_draws(benchmark::State& state) {
  Reference gl;
  if (!gl.open()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  std::vector<SpriteVertex> triangles = small_triangles();
  glUniform1i(glGetUniformLocation(gl.program, "u_pretransformed"), 1);
  gl.layout(sizeof(SpriteVertex), true);
  const size_t bytes = 3 * sizeof(SpriteVertex);
  const size_t capacity = (4u << 20) / bytes * bytes;
  size_t offset = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < SMALL_DRAWS; i++) {
      if (offset + bytes > capacity) {
        glBufferData(GL_ARRAY_BUFFER, 4 << 20, nullptr, GL_STREAM_DRAW);
        offset = 0;
      }
      if (i % GROUP == 0) {
        int group = i / GROUP;
        glBindTexture(GL_TEXTURE_2D, gl.textures[group & 1]);
        if ((group >> 1) & 1)
          glEnable(GL_BLEND);
        else
          glDisable(GL_BLEND);
        if (group & 2)
          glDisable(GL_CULL_FACE);
        else
          glEnable(GL_CULL_FACE);
      }
      void* target = glMapBufferRange(
          GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), bytes,
          GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
      memcpy(target, &triangles[i * 3], bytes);
      glUnmapBuffer(GL_ARRAY_BUFFER);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(offset / sizeof(SpriteVertex)), 3);
      offset += bytes;
    }
    gl.finish_frame();
  }
}

void BM_reference_big_buffer(benchmark::State& state) {
  Reference gl;
  if (!gl.open()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  grid(&vertices, &indices);
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(MeshVertex), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
  glUniform1i(glGetUniformLocation(gl.program, "u_pretransformed"), 0);
  gl.layout(sizeof(MeshVertex), false);
  glBindTexture(GL_TEXTURE_2D, gl.textures[0]);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    gl.finish_frame();
  }
  glDeleteBuffers(2, buffers);
}

BENCHMARK(BM_layer_small_draws)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_reference_small_draws)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_layer_big_buffer)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_reference_big_buffer)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto line = [&](const char* what, const char* ours, const char* theirs) {
    const double a = reporter.time(ours), b = reporter.time(theirs);
    return bench_print_ratio(a > 0 && b > 0, what, bench_text("layer %.2f ms/frame", a),
                             bench_text("plain OpenGL %.2f ms/frame", b), a / b);
  };
  bool measured =
      line("5000 DrawPrimitiveUP triangles", "BM_layer_small_draws", "BM_reference_small_draws");
  measured &=
      line("100000-triangle indexed buffer", "BM_layer_big_buffer", "BM_reference_big_buffer");
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
