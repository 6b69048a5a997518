// Frame time of a table-like scene drawn by the engine on the headless OpenGL device at
// 1280 x 1024, against the same triangles drawn with plain OpenGL calls in the same run:
//   - 200 grouped render buffers of 500 textured, coloured triangles each (three groups per
//     buffer: opaque, alpha-blended and additive, each with its own texture), each placed by its
//     own world matrix;
//   - 2,000 immediate faces, half textured, half coloured.
// The plain OpenGL side draws the engine's own vertex and index bytes with one hand-written
// program: per buffer one matrix, per group one texture, blend state and indexed draw; per face
// three vertices streamed into a ring buffer and one draw. Each frame ends by reading the back
// buffer back, so that it is timed to completion.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/headless_gl.h"
#include "bench/rate_reporter.h"
#include "engine/lib3d.h"
#include "engine/lib3d_hooks.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9.h"

namespace {

// Engine builds the scene and draws it through the engine's calls, while Reference draws it again
// with plain OpenGL. To keep the two alike, scene_data starts a short-lived Engine and has it copy
// its buffer bytes, draw groups and matrices into SceneData, which Reference then uploads and
// replays. Each benchmark draws one frame before its timed loop and one after it; the last one
// also counts the pixels that are not black into `covered`. main prints the ratio of the two times
// and, if both were measured, those counts.
constexpr int32_t WIDTH = 1280, HEIGHT = 1024;
constexpr int BUFFERS = 200, COLUMNS = 20;  // 20 x 10 buffers across the screen
constexpr int QUADS_X = 25, QUADS_Y = 10;   // 250 quads, 500 triangles per buffer
constexpr int FACES = 2000;
// A buffer's mesh is therefore 25 * 2.4 = 60 units wide and 10 * 2.4 = 24 high, which fits the 62
// x 100 spacing in buffer_world without overlap.
constexpr float CELL = 2.4f;  // world units (about pixels) per quad side
constexpr float DEPTH = 400.0f;

// One indexed draw. first_index counts indices, not bytes; blend_class is 0 for opaque, 1 for
// alpha-blended and 2 for additive; slot picks the texture.
struct Group {
  int32_t first_index, triangles, blend_class, slot;
};

// What both sides draw: the engine's buffer bytes, the groups in drawing order, each buffer's
// world x view x projection, and the faces' vertices.
struct SceneData {
  int32_t stride = 0, vertex_count = 0;
  std::vector<uint8_t> vertices;
  std::vector<uint32_t> indices;
  std::vector<Group> groups;
  std::vector<D3DXMATRIX> transforms;  // one per buffer
  D3DXMATRIX view_projection;
  std::vector<float> face_positions;   // 3 x 3 floats per face
  std::vector<uint32_t> face_colours;  // 3 per face
  std::vector<uint8_t> texels[4];      // 64 x 64 RGBA of slots 1 to 3 (0 unused)
  // Set as the last step of extract. While it is false the other fields must not be used, and
  // scene_data tries again on its next call.
  bool made = false;
};

// Pixels each side's last frame left not black, to show that both drew the same scene.
std::map<std::string, long> covered;

// Alpha is left out, since an opaque black pixel would otherwise count. Taking the or of the three
// colour bytes gives the same count in RGBA and BGRA order, so it serves both sides. pitch is in
// bytes and may exceed 4 * WIDTH.
long count_covered(const uint8_t* pixels, int32_t pitch) {
  long n = 0;
  for (int32_t y = 0; y < HEIGHT; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * pitch;
    for (int32_t x = 0; x < WIDTH; ++x) n += (row[4 * x] | row[4 * x + 1] | row[4 * x + 2]) != 0;
  }
  return n;
}

std::vector<uint8_t> texture_pixels(int slot) {
  std::vector<uint8_t> p(64 * 64 * 4);
  for (int i = 0; i < 64 * 64; ++i) {
    // A checkerboard of 8 x 8 texel squares: i = 8 is row 0, column 8, so 0 + 1 is odd and the
    // texel is on. Neither colour is black for slots 1 to 3, and 60 * slot stays within a byte
    // (180 at most).
    const bool on = ((i / 64 / 8 + i % 64 / 8) & 1) != 0;
    p[i * 4 + 0] = static_cast<uint8_t>(on ? 60 * slot : 255);
    p[i * 4 + 1] = static_cast<uint8_t>(on ? 200 : 40 * slot);
    p[i * 4 + 2] = static_cast<uint8_t>(on ? 90 : 255 - 60 * slot);
    p[i * 4 + 3] = 200;
  }
  return p;
}

// One buffer's mesh: rows 0-3 opaque with texture 1, rows 4-6 alpha with 2, rows 7-9 additive
// with 3.
void make_tile_mesh(MeshObject& mesh) {
  mesh_construct(mesh);
  // Neighbouring quads share corners, so 250 quads need 26 * 11 = 286 vertices and 500 faces.
  mesh_allocate(mesh, (QUADS_X + 1) * (QUADS_Y + 1), 2 * QUADS_X * QUADS_Y);
  for (int y = 0; y <= QUADS_Y; ++y) {
    for (int x = 0; x <= QUADS_X; ++x) {
      MeshVertex& v = mesh.vertices[y * (QUADS_X + 1) + x];
      v.position = {x * CELL, y * CELL, 0.0f};
      v.uv0[0] = static_cast<float>(x) / QUADS_X;
      v.uv0[1] = static_cast<float>(y) / QUADS_Y;
      v.colour[0] = v.colour[1] = v.colour[2] = 1.0f;
      v.colour[3] = 0.7f;
    }
  }
  for (int y = 0; y < QUADS_Y; ++y) {
    for (int x = 0; x < QUADS_X; ++x) {
      // The corners run around the quad, with 26 vertices to a row: the first quad gets a = 0, b =
      // 1, c = 27, d = 26.
      const int a = y * (QUADS_X + 1) + x, b = a + 1, c = a + QUADS_X + 2, d = a + QUADS_X + 1;
      const int face = 2 * (y * QUADS_X + x);
      mesh_set_quad(mesh, face, a, b, c, d);
      // Splits the 500 triangles into 200 opaque, 150 alpha-blended and 150 additive. Texture
      // numbers are one higher than the class because the slots in use start at 1.
      const uint8_t blend = y < 4 ? 0 : y < 7 ? 1 : 2;
      for (int f = face; f < face + 2; ++f) {
        mesh.faces[f].texture = static_cast<int16_t>(blend + 1);
        mesh.faces[f].key_byte = blend;
      }
    }
  }
  mesh_link_faces(mesh);
}

void face_mesh(std::vector<MeshVertex>& vertices, std::vector<MeshFace>& faces) {
  // Sized in full before the loop because each face stores pointers to its corners in this vector.
  // Resizing it afterwards would leave the faces pointing at freed memory.
  vertices.resize(3 * FACES);
  faces.resize(FACES);
  uint32_t seed = 11;
  // The seed is fixed, so every run scatters the faces alike. The unsigned arithmetic wraps by
  // definition, and the shift drops the low bits, which are the least random in this kind of
  // generator.
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int f = 0; f < FACES; ++f) {
    const float x = static_cast<float>(next() % 1000) - 500.0f;
    const float y = static_cast<float>(next() % 800) - 400.0f;
    const float corners[3][2] = {{0, 0}, {12, 0}, {6, 12}};
    for (int k = 0; k < 3; ++k) {
      MeshVertex& v = vertices[static_cast<size_t>(3 * f + k)];
      // The faces lie 10 units nearer to the camera than the buffers, so the depth test lets them
      // cover the tiles.
      v.position = {x + corners[k][0], y + corners[k][1], DEPTH - 10.0f};
      v.uv0[0] = corners[k][0] / 12.0f, v.uv0[1] = corners[k][1] / 12.0f;
      v.colour[0] = static_cast<float>(k == 0), v.colour[1] = static_cast<float>(k == 1);
      v.colour[2] = static_cast<float>(k == 2), v.colour[3] = 1.0f;
      faces[static_cast<size_t>(f)].corners[k] = &v;
    }
    MeshFace& face = faces[static_cast<size_t>(f)];
    face.colour[0] = 0.9f, face.colour[1] = 0.6f, face.colour[2] = 0.2f, face.colour[3] = 1.0f;
  }
}

Matrix4x4 buffer_world(int b) {
  Matrix4x4 m;
  mat_identity(m);
  // Buffer 0 is placed at (-620, -500) and buffer 199, in column 19 and row 9, at (558, 400).
  const float x = -620.0f + static_cast<float>(b % COLUMNS) * 62.0f;
  const float y = -500.0f + static_cast<float>(b / COLUMNS) * 100.0f;
  mat_translate(m, x, y, DEPTH);
  return m;
}

// ---- The engine ---------------------------------------------------------------------------------

struct Engine {
  // The context is a global, so two Engines must not be open at once; each one has to be destroyed
  // before the next starts.
  EngineContext& c = lib3d_context;
  std::vector<RenderBuffer*> buffers;
  std::vector<MeshVertex> face_vertices;
  std::vector<MeshFace> faces;
  bool open = false;

  bool start() {
    // The global context can hold state from an earlier Engine, so it is released and constructed
    // anew. The backend and the screen size are chosen before the device is created from them.
    d3d9_hooks_reset();
    d3d9_hook_select_backend(D3D9_BACKEND_HEADLESS_GL);
    lib3d_release_context(lib3d_context);
    lib3d_construct_context();
    lib3d_set_screen_size(WIDTH, HEIGHT);
    if (lib3d_create_device(c) != 1) return false;
    // Set only once the device exists, so the destructor does not shut down an engine that failed
    // to start.
    open = true;
    for (int slot = 1; slot <= 3; ++slot) {
      const std::vector<uint8_t> p = texture_pixels(slot);
      lib3d_create_texture_at(slot, 64, 64, p.data(), 64, 64, LIB3D_TEX_ALPHA);
    }
    MeshObject mesh;
    make_tile_mesh(mesh);
    // The same mesh goes into every buffer, which is why extract can take buffers[0] as the model
    // for all of them.
    for (int b = 0; b < BUFFERS; ++b) buffers.push_back(lib3d_build_render_buffer(c, mesh, 0x87));
    mesh_destroy(mesh);
    face_mesh(face_vertices, faces);
    return buffers[0] != nullptr;
  }

  void set_camera() {
    // At DEPTH, focal length over depth comes to 1024 / 1100, about 0.93, which is what makes a
    // world unit roughly a pixel.
    lib3d_set_focal_length(static_cast<float>(HEIGHT) * DEPTH / 1100.0f);
    lib3d_set_clip_planes(10.0f, 2000.0f);
    lib3d_set_projection(c);
    Matrix4x4 identity;
    mat_identity(identity);
    lib3d_set_view(c, identity);
  }

  void frame(long* count = nullptr) {
    if (!lib3d_begin_frame(c)) return;
    lib3d_clear(c);
    set_camera();
    lib3d_set_state(LIB3D_STATE_LIGHTING, c, LIB3D_OFF);
    lib3d_set_state(LIB3D_STATE_DEPTH, c, LIB3D_DEPTH_ON);
    lib3d_set_state(LIB3D_STATE_STAGE0, c, LIB3D_STAGE_TEXTURE);
    for (int b = 0; b < BUFFERS; ++b) {
      lib3d_set_world(c, buffer_world(b));
      lib3d_draw_buffer(c, *buffers[static_cast<size_t>(b)]);
    }
    Matrix4x4 identity;
    mat_identity(identity);
    // The face vertices are already in world space, so the last buffer's matrix must be replaced
    // before they are drawn.
    lib3d_set_world(c, identity);
    lib3d_set_state(LIB3D_STATE_BLEND, c, LIB3D_BLEND_OFF);
    lib3d_bind_texture(c, 1);
    for (int f = 0; f < FACES / 2; ++f) lib3d_draw_face_world(faces[static_cast<size_t>(f)]);
    lib3d_set_state(LIB3D_STATE_STAGE0, c, LIB3D_STAGE_OFF);
    for (int f = FACES / 2; f < FACES; ++f)
      lib3d_draw_face_world_coloured(faces[static_cast<size_t>(f)]);
    IDirect3DSurface9* back = nullptr;
    // Fetched before present, after which the back buffer may no longer hold this frame.
    // GetBackBuffer adds a reference, which Release gives back.
    lib3d_device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    benchmark::DoNotOptimize(static_cast<uint8_t*>(locked.pBits)[0]);
    if (count) *count = count_covered(static_cast<const uint8_t*>(locked.pBits), locked.Pitch);
    back->UnlockRect();
    back->Release();
    lib3d_end_frame(c);
    lib3d_present(c);
  }

  // The bytes and states the plain OpenGL side draws.
  void extract(SceneData& data) {
    const RenderBuffer& rb = *buffers[0];
    data.stride = rb.stride;
    data.vertex_count = rb.vertex_count;
    void* bytes = nullptr;
    rb.vertex_buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
    const uint8_t* v = static_cast<const uint8_t*>(bytes);
    // The locked pointer is valid only until Unlock, so the bytes are copied out first. The size
    // here is in bytes, while the index copy below counts 32-bit indices.
    data.vertices.assign(v, v + static_cast<size_t>(rb.vertex_count) * rb.stride);
    rb.vertex_buffer->Unlock();
    rb.index_buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
    const uint32_t* i = static_cast<const uint32_t*>(bytes);
    data.indices.assign(i, i + rb.index_count);
    rb.index_buffer->Unlock();
    // One pass per class puts the groups in the order opaque, alpha-blended, additive, whatever
    // their order in the linked list.
    for (int blend_class = 0; blend_class < 3; ++blend_class) {
      for (const DrawGroupNode* n = rb.groups.head; n; n = n->next) {
        // The class sits above the low 16 bits of blend, and the texture slot is the low 16 bits
        // of textures. end_index is exclusive: a range of 600 indices gives 200 triangles.
        if ((n->group.blend >> 16) != blend_class) continue;
        data.groups.push_back({n->group.first_index,
                               (n->group.end_index - n->group.first_index) / 3, blend_class,
                               n->group.textures & 0xFFFF});
      }
    }
    // No frame has been drawn when scene_data calls this, so the camera must be set before view
    // and projection are read back from the device.
    set_camera();
    D3DXMATRIX view, projection;
    lib3d_device()->GetTransform(D3DTS_VIEW, &view);
    lib3d_device()->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&data.view_projection, &view, &projection);
    for (int b = 0; b < BUFFERS; ++b) {
      lib3d_set_world(c, buffer_world(b));
      D3DXMATRIX world, product;
      lib3d_device()->GetTransform(D3DTS_WORLD, &world);
      // Direct3D multiplies row vectors from the left, so world comes first, then view, then
      // projection.
      D3DXMatrixMultiply(&product, &world, &data.view_projection);
      data.transforms.push_back(product);
    }
    for (const MeshFace& face : faces) {
      for (const MeshVertex* corner : face.corners) {
        data.face_positions.insert(data.face_positions.end(),
                                   {corner->position.x, corner->position.y, corner->position.z});
        auto channel = [](float value) { return static_cast<uint32_t>(value * 255.0f) & 0xFF; };
        // Packed as a D3DCOLOR with alpha fixed at 255: the red corner (1, 0, 0) becomes
        // 0xFFFF0000.
        data.face_colours.push_back(0xFF000000u | channel(corner->colour[0]) << 16 |
                                    channel(corner->colour[1]) << 8 | channel(corner->colour[2]));
      }
    }
    for (int slot = 1; slot <= 3; ++slot) data.texels[slot] = texture_pixels(slot);
    data.made = true;
  }

  ~Engine() {
    // The buffers hold device resources, so they go before the shutdown that ends the device.
    for (RenderBuffer* rb : buffers) {
      if (!rb) continue;
      lib3d_rbuf_destroy(*rb);
      delete rb;
    }
    if (open) lib3d_shutdown(c);
  }
};

SceneData& scene_data() {
  static SceneData data;
  if (!data.made) {
    // The inner scope ends this Engine, and with it its device, before the caller opens its own
    // OpenGL context. A failed start leaves `made` false.
    Engine engine;
    if (engine.start()) engine.extract(data);
  }
  return data;
}

void BM_engine_scene(benchmark::State& state) {
  Engine engine;
  if (!engine.start()) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  engine.frame();  // first frame: programs made, textures uploaded
  for (auto _ : state) engine.frame();
  state.SetItemsProcessed(state.iterations());
  // Counting scans the whole picture, so it is done on an extra frame outside the timed loop.
  engine.frame(&covered["engine"]);
}

// ---- Plain OpenGL -------------------------------------------------------------------------------

const char* REFERENCE_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_transform;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  vec4 p = u_transform * vec4(a_position, 1.0);
  gl_Position = vec4(p.x, p.y, p.z * 2.0 - p.w, p.w);
  v_colour = a_colour;
  v_uv = a_uv;
})";

// Owns the context and all OpenGL objects of the plain side. Its vertex shader maps Direct3D
// depth, 0 to w, onto OpenGL's -w to w: z = 0 becomes -w and z = w stays w.
struct Reference {
  BenchGl gl;
  GLuint tile_vao = 0, tile_buffers[2] = {}, face_vao[2] = {};
  BenchGlStream face_stream[2];
  GLuint textures[4] = {};
  GLint transform = -1;
  // Textured faces stream 1000 * 72 = 72,000 bytes a frame, so the ring holds about 14 frames of
  // them.
  static constexpr size_t STREAM_BYTES = 1 << 20;

  bool open(const SceneData& data) {
    if (!bench_gl_open(gl, WIDTH, HEIGHT, GL_DEPTH24_STENCIL8, REFERENCE_VERTEX,
                       BENCH_GL_TEXTURED_PIXEL))
      return false;
    transform = glGetUniformLocation(gl.program, "u_transform");
    make_textures(data);
    make_tile(data);
    make_face_streams();
    return glGetError() == GL_NO_ERROR;
  }

  void make_textures(const SceneData& data) {
    glGenTextures(4, textures);
    // Slot 0 becomes a single white texel, which lets the untextured faces use the same program as
    // the textured ones.
    const uint8_t white[4] = {255, 255, 255, 255};
    for (int slot = 0; slot < 4; ++slot) {
      glBindTexture(GL_TEXTURE_2D, textures[slot]);
      const bool blank = slot == 0;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, blank ? 1 : 64, blank ? 1 : 64, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, blank ? white : data.texels[slot].data());
      // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture
      // would be incomplete without this setting.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
  }

  void make_tile(const SceneData& data) {
    glGenVertexArrays(1, &tile_vao);
    // The vertex array records the index buffer binding and the attribute layout, so it has to be
    // bound before both are set.
    glBindVertexArray(tile_vao);
    glGenBuffers(2, tile_buffers);
    glBindBuffer(GL_ARRAY_BUFFER, tile_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size()),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, tile_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 4),
                 data.indices.data(), GL_STATIC_DRAW);
    bench_gl_attributes(data.stride, 3, true);
  }

  void make_face_streams() {
    glGenVertexArrays(2, face_vao);
    for (int k = 0; k < 2; ++k) {
      glBindVertexArray(face_vao[k]);
      bench_gl_stream_open(face_stream[k], STREAM_BYTES);
      // The strides match what draw_faces writes: 12 bytes of position, 4 of colour and, for
      // textured faces only, 8 of texture coordinates.
      bench_gl_attributes(k == 0 ? 24 : 16, 3, k == 0);
    }
  }

  void draw_tiles(const SceneData& data) {
    glBindVertexArray(tile_vao);
    for (const D3DXMATRIX& m : data.transforms) {
      // Sent untransposed on purpose: OpenGL reads the row-major matrix as columns, which gives
      // the transpose that the shader's matrix-times-column product needs.
      glUniformMatrix4fv(transform, 1, GL_FALSE, &m.m[0][0]);
      for (const Group& g : data.groups) {
        glBindTexture(GL_TEXTURE_2D, textures[g.slot]);
        if (g.blend_class == 0) {
          glDisable(GL_BLEND);
        } else {
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, g.blend_class == 1 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
        }
        // The last argument is a byte offset into the bound index buffer, so first_index 600
        // becomes 2400.
        glDrawElements(GL_TRIANGLES, 3 * g.triangles, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(g.first_index) * 4));
      }
    }
  }

  void draw_faces(const SceneData& data) {
    glUniformMatrix4fv(transform, 1, GL_FALSE, &data.view_projection.m[0][0]);
    glDisable(GL_BLEND);
    for (int k = 0; k < 2; ++k) {
      glBindVertexArray(face_vao[k]);
      glBindBuffer(GL_ARRAY_BUFFER, face_stream[k].buffer);
      glBindTexture(GL_TEXTURE_2D, textures[k == 0 ? 1 : 0]);
      for (int f = k * FACES / 2; f < (k + 1) * FACES / 2; ++f) {
        float v[3][6];
        for (int corner = 0; corner < 3; ++corner) {
          const size_t at = static_cast<size_t>(3 * f + corner);
          std::memcpy(v[corner], &data.face_positions[at * 3], 12);
          // Copies the packed colour's bits into a float slot without converting the number; the
          // attribute layout reads them as a colour again.
          std::memcpy(&v[corner][3], &data.face_colours[at], 4);
          v[corner][4] = v[corner][5] = 0.0f;
        }
        if (k == 0) {
          bench_gl_stream_triangle(face_stream[0], v, sizeof v);
        } else {
          float packed[3][4];
          // The first 16 bytes of each corner are position and colour, so this drops just the
          // texture coordinates.
          for (int corner = 0; corner < 3; ++corner) std::memcpy(packed[corner], v[corner], 16);
          bench_gl_stream_triangle(face_stream[1], packed, sizeof packed);
        }
      }
    }
  }

  void frame(const SceneData& data, long* count = nullptr) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tiles(data);
    draw_faces(data);
    bench_gl_read_back(gl);
    if (count) *count = count_covered(gl.pixels.data(), 4 * WIDTH);
  }

  ~Reference() {
    // Without a context no OpenGL call may be made. After a partly failed open, names that are
    // still 0 are ignored by the delete calls, and the context is closed last.
    if (gl.context == EGL_NO_CONTEXT) return;
    glDeleteTextures(4, textures);
    glDeleteBuffers(2, tile_buffers);
    for (BenchGlStream& stream : face_stream) glDeleteBuffers(1, &stream.buffer);
    glDeleteVertexArrays(1, &tile_vao);
    glDeleteVertexArrays(2, face_vao);
    bench_gl_close(gl);
  }
};

void BM_reference_scene(benchmark::State& state) {
  const SceneData& data = scene_data();
  Reference reference;
  if (!data.made || !reference.open(data)) {
    state.SkipWithError("no headless OpenGL context");
    return;
  }
  reference.frame(data);
  for (auto _ : state) reference.frame(data);
  state.SetItemsProcessed(state.iterations());
  reference.frame(data, &covered["plain"]);
}

BENCHMARK(BM_engine_scene)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(3.0));
BENCHMARK(BM_reference_scene)->Unit(benchmark::kMillisecond)->MinTime(bench_min_time(3.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.time("BM_engine_scene"),
               theirs = reporter.time("BM_reference_scene");
  const bool measured = bench_print_ratio(
      ours > 0 && theirs > 0,
      bench_text("scene of %d grouped buffers x %d triangles and %d faces at %d x %d", BUFFERS,
                 2 * QUADS_X * QUADS_Y, FACES, WIDTH, HEIGHT),
      bench_text("engine %.2f ms/frame", ours), bench_text("plain OpenGL %.2f ms/frame", theirs),
      ours / theirs);
  if (measured)
    std::printf("pixels drawn: engine %ld, plain OpenGL %ld\n", covered["engine"],
                covered["plain"]);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
