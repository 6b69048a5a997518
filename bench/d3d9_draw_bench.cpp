// Frame times of the Direct3D layer on the headless OpenGL context, against the same frames drawn
// with plain OpenGL calls (one hand-written program, the same streaming and state changes):
//   - 5,000 one-triangle DrawPrimitiveUP calls, texture, blend and cull changing every 50 draws;
//   - one indexed buffer of 100,000 textured triangles.
// Each frame ends by reading the back buffer, so that it is timed to completion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/headless_gl.h"
#include "bench/rate_reporter.h"
#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"

namespace {

constexpr UINT WIDTH = 640, HEIGHT = 480;
// 5,000 draws in groups of 50 make 100 groups a frame. The state pattern in the loops repeats
// every four groups, so a frame goes through it 25 times.
constexpr int SMALL_DRAWS = 5000, GROUP = 50;
constexpr int GRID_X = 250, GRID_Y = 200;  // 2 x 250 x 200 = 100,000 triangles

// 28 bytes: four position floats, the colour at byte 16 and the texture coordinates at byte 20.
// Both sides read this memory directly, so the field order must agree with the FVF set on the
// layer and with bench_gl_attributes called for 4 position floats.
struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// 24 bytes, with the colour at byte 12 and the texture coordinates at byte 16, as
// bench_gl_attributes works out for 3 position floats.
struct MeshVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// A linear congruential step that relies on unsigned wrap-around. The low 8 bits are dropped
// because the low bits of such a generator repeat after very short periods, and callers take
// remainders and masks of the result.
uint32_t next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Each triangle draws three numbers in a fixed order (x, y, colour) from a fixed seed, so the
// layer and the reference get the same 15,000 vertices.
std::vector<SpriteVertex> small_triangles() {
  std::vector<SpriteVertex> v;
  uint32_t seed = 7;
  for (int i = 0; i < SMALL_DRAWS; i++) {
    // The remainder is 0 to 623, so the corner at x + 16 is at most 639 and the triangle stays on
    // the 640-pixel target. The same holds for y, up to 479.
    float x = static_cast<float>(next_random(seed) % (WIDTH - 16));
    float y = static_cast<float>(next_random(seed) % (HEIGHT - 16));
    // The top byte is fixed at 0x80, about half alpha, so that the groups with blending on really
    // mix with what lies below them.
    uint32_t colour = 0x80000000u | (next_random(seed) & 0xFFFFFFu);
    v.push_back({x, y, 0.5f, 1.0f, colour, 0, 0});
    v.push_back({x + 16, y, 0.5f, 1.0f, colour, 1, 0});
    v.push_back({x + 16, y + 16, 0.5f, 1.0f, colour, 1, 1});
  }
  return v;
}

// Appends to both vectors, and the indices count from 0, so the vectors must come in empty. The
// result is 251 x 201 = 50,451 vertices and 300,000 indices.
void grid(std::vector<MeshVertex>* vertices, std::vector<uint32_t>* indices) {
  // The bounds are inclusive because a row of 250 cells needs 251 vertices. Row 0 lies at y = 1,
  // the top of the clip range, and row 200 at y = -1.
  for (int y = 0; y <= GRID_Y; y++)
    for (int x = 0; x <= GRID_X; x++)
      vertices->push_back({-1.0f + 2.0f * x / GRID_X, 1.0f - 2.0f * y / GRID_Y, 0.5f, 0xFFFFFFFFu,
                           static_cast<float>(x) / GRID_X, static_cast<float>(y) / GRID_Y});
  for (int y = 0; y < GRID_Y; y++)
    for (int x = 0; x < GRID_X; x++) {
      // For the first cell a = 0, b = 1, c = 251 and d = 252, giving the triangles 0, 1, 252 and
      // 0, 252, 251, which share the diagonal from a to d.
      uint32_t a = y * (GRID_X + 1) + x, b = a + 1, c = a + GRID_X + 1, d = c + 1;
      for (uint32_t i : {a, b, d, a, d, c}) indices->push_back(i);
    }
}

std::vector<uint32_t> checker(uint32_t one, uint32_t two) {
  std::vector<uint32_t> texels(64 * 64);
  // Squares of 8 x 8 texels: the row's and the column's square numbers are added and the parity
  // picks the colour. Texel 0 gives 0 + 0 and takes `two`; texel 8 gives 0 + 1 and takes `one`, as
  // does texel 512, the start of row 8.
  for (int i = 0; i < 64 * 64; i++) texels[i] = ((i / 64 / 8 + i % 64 / 8) & 1) ? one : two;
  return texels;
}

// ---- Through the Direct3D layer -----------------------------------------------------------------
struct Layer {
  // Everything starts null so that the destructor can tell what open() managed to create, even
  // when it failed half way.
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* textures[2] = {};

  bool open() {
    if (!bench_open_headless_device(WIDTH, HEIGHT, &d3d, &device)) return false;
    for (int i = 0; i < 2; i++) {
      std::vector<uint32_t> texels = checker(i ? 0xFFFF8040u : 0xFF40FF80u, 0xFF202020u);
      device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr);
      D3DLOCKED_RECT locked;
      textures[i]->LockRect(0, &locked, nullptr, 0);
      // Copied row by row, 64 texels of 4 bytes each, because the locked Pitch may be larger than
      // 256.
      for (int y = 0; y < 64; y++)
        memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * 64], 256);
      textures[i]->UnlockRect(0);
    }
    // Lighting is on by default in Direct3D, and these vertices carry no normals; with it off the
    // vertex colour is used as it stands.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The blend factors are set once here; the draw loop only switches blending on and off.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return true;
  }
  // The texture still bound to stage 0 is unbound before the device is released, so that the
  // device gives up its own reference to it. The IDirect3D9 object that made the device goes last.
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
  // Built before the loop, so that generating the vertices is not part of the frame time.
  std::vector<SpriteVertex> triangles = small_triangles();
  IDirect3DDevice9* device = layer.device;
  device->SetFVF(0x144);
  uint64_t compiled_after_warm_up = 0;
  int frames = 0;
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    for (int i = 0; i < SMALL_DRAWS; i++) {
      // Group 0 is texture 0, opaque, culled; group 1 is texture 1 with the same state; groups 2
      // and 3 repeat the textures with blending on and culling off. Draw 0 sets all three states
      // again, so nothing carries over from the frame before.
      if (i % GROUP == 0) {
        int group = i / GROUP;
        device->SetTexture(0, layer.textures[group & 1]);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, (group >> 1) & 1);
        device->SetRenderState(D3DRS_CULLMODE, (group & 2) ? D3DCULL_NONE : D3DCULL_CCW);
      }
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, &triangles[i * 3], sizeof(SpriteVertex));
    }
    device->EndScene();
    bench_present_and_read_back(device);
    // The first frame goes through every state combination of the loop, so the programs compiled
    // by its end should be all that later frames need. The check after the loop turns a higher
    // count into an error.
    if (++frames == 1) compiled_after_warm_up = d3d9_programs_compiled(device);
  }
  if (d3d9_programs_compiled(device) != compiled_after_warm_up)
    state.SkipWithError("a draw compiled a program after the first frame");
}

// The buffers are filled once, before the loop, so a frame is a clear, one indexed draw, Present
// and the read-back.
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
  // A lock with offset and size 0 covers the whole buffer.
  vb->Lock(0, 0, &data, 0);
  memcpy(data, vertices.data(), vb_bytes);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  memcpy(data, indices.data(), ib_bytes);
  ib->Unlock();
  // No transform is set, so Direct3D's default identity matrices leave the grid's -1 to 1
  // positions as they are and it fills the target.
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
    bench_present_and_read_back(device);
  }
  // The device drops its references to both buffers before they are released. This happens ahead
  // of the Layer destructor, while the device still exists.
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

struct Reference {
  BenchGl gl;
  GLuint vao = 0, textures[2] = {};
  BenchGlStream stream;

  // bench_gl_open comes first because it makes the context current and puts the program in use,
  // which the uniform and object calls below depend on.
  bool open() {
    if (!bench_gl_open(gl, WIDTH, HEIGHT, GL_DEPTH_COMPONENT24, REFERENCE_VERTEX,
                       BENCH_GL_TEXTURED_PIXEL))
      return false;
    // x and y scale pixels to the clip range; z and w are subtracted in the shader and so add 0.49
    // pixel. Direct3D 9 puts pixel centres at whole coordinates and OpenGL at halves. Pixel x =
    // 320 becomes 320.49 x 2 / 640 - 1, about 0.0015.
    glUniform4f(glGetUniformLocation(gl.program, "u_screen"), 2.0f / WIDTH, 2.0f / HEIGHT, -0.49f,
                -0.49f);
    // A core profile context has no default vertex array, so one must be bound before attributes
    // are set or anything is drawn.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // 4 MiB holds 49,932 triangles of 84 bytes, so the ring takes a fresh store about every ten
    // frames. The buffer stays bound as the array buffer.
    bench_gl_stream_open(stream, 4 << 20);
    glGenTextures(2, textures);
    for (int i = 0; i < 2; i++) {
      std::vector<uint32_t> texels = checker(i ? 0xFFFF8040u : 0xFF40FF80u, 0xFF202020u);
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      // This format and type read each 32-bit word as alpha, red, green, blue from the top byte
      // down, the same as D3DFMT_A8R8G8B8, so checker() serves both sides unchanged.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   texels.data());
      // OpenGL's default minifying filter needs mipmaps. With only level 0 present the texture
      // would be incomplete without this line.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Also catches errors raised inside bench_gl_open, which leaves them for its caller.
    return glGetError() == GL_NO_ERROR;
  }
  ~Reference() {
    // Without a context nothing was created. Otherwise these objects must go before
    // bench_gl_close, which ends the context they belong to.
    if (gl.context == EGL_NO_CONTEXT) return;
    glDeleteTextures(2, textures);
    glDeleteBuffers(1, &stream.buffer);
    glDeleteVertexArrays(1, &vao);
    bench_gl_close(gl);
  }
};

void BM_reference_small_draws(benchmark::State& state) {
  Reference reference;
  if (!reference.open()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  std::vector<SpriteVertex> triangles = small_triangles();
  glUniform1i(glGetUniformLocation(reference.gl.program, "u_pretransformed"), 1);
  // The attributes take their data from the array buffer bound at this moment, the stream that
  // open() left bound.
  bench_gl_attributes(sizeof(SpriteVertex), 4, true);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < SMALL_DRAWS; i++) {
      if (i % GROUP == 0) {
        int group = i / GROUP;
        glBindTexture(GL_TEXTURE_2D, reference.textures[group & 1]);
        if ((group >> 1) & 1)
          glEnable(GL_BLEND);
        else
          glDisable(GL_BLEND);
        // Blending and culling follow the layer's loop. The triangles run clockwise in pixel
        // coordinates, and as the shader does not flip y they are counter-clockwise to OpenGL, its
        // default front face. So culling removes none of them, as on the layer with D3DCULL_CCW.
        if (group & 2)
          glDisable(GL_CULL_FACE);
        else
          glEnable(GL_CULL_FACE);
      }
      bench_gl_stream_triangle(reference.stream, &triangles[i * 3], 3 * sizeof(SpriteVertex));
    }
    bench_gl_read_back(reference.gl);
  }
}

void BM_reference_big_buffer(benchmark::State& state) {
  Reference reference;
  if (!reference.open()) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  grid(&vertices, &indices);
  GLuint buffers[2];
  glGenBuffers(2, buffers);
  // Replaces the stream as the array buffer, and must come before bench_gl_attributes so that the
  // attributes refer to the mesh.
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(MeshVertex), vertices.data(),
               GL_STATIC_DRAW);
  // The element buffer binding is kept in the vertex array that open() bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
  glUniform1i(glGetUniformLocation(reference.gl.program, "u_pretransformed"), 0);
  bench_gl_attributes(sizeof(MeshVertex), 3, true);
  glBindTexture(GL_TEXTURE_2D, reference.textures[0]);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With an element buffer bound, the null pointer means byte offset 0 in it.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    bench_gl_read_back(reference.gl);
  }
  glDeleteBuffers(2, buffers);
}

// main looks the times up by these function names, so a renamed benchmark must be renamed there
// too.
BENCHMARK(BM_layer_small_draws)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_reference_small_draws)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_layer_big_buffer)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));
BENCHMARK(BM_reference_big_buffer)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints one pair and returns what bench_print_ratio makes of it. A ratio above 1 means that the
  // layer takes longer than plain OpenGL.
  auto line = [&](const char* what, const char* ours, const char* theirs) {
    const double a = reporter.time(ours), b = reporter.time(theirs);
    return bench_print_ratio(a > 0 && b > 0, what, bench_text("layer %.2f ms/frame", a),
                             bench_text("plain OpenGL %.2f ms/frame", b), a / b);
  };
  bool measured =
      line("5000 DrawPrimitiveUP triangles", "BM_layer_small_draws", "BM_reference_small_draws");
  // `&=` rather than `&&`, so that the second pair is printed even when the first was not
  // measured.
  measured &=
      line("100000-triangle indexed buffer", "BM_layer_big_buffer", "BM_reference_big_buffer");
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
