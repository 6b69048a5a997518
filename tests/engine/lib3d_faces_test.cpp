// Immediate face drawing: the vertices each form writes (positions, colours, texture
// coordinates) and its one draw, on the null backend; on the headless GL device the pixels a face
// covers and the colours it gives them.
#include "engine/lib3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_render_states.h"
#include "platform/d3d9_hooks.h"
#include "tests/engine/engine_fixture.h"

namespace {

struct TexturedVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct ColouredVertex {
  float x, y, z;
  uint32_t colour;
};

// A face of three vertices with distinct stored and transformed positions, colours and
// coordinates everywhere, so that each form shows which it read.
struct FaceFixture {
  MeshVertex vertices[3] = {};
  MeshFace face = {};
  FaceFixture() {
    for (int k = 0; k < 3; ++k) {
      MeshVertex& v = vertices[k];
      const float f = static_cast<float>(k);
      v.position = {10 + f, 20 + f, 30 + f};
      v.transformed_position = {1 + f, 2 + f, 3 + f};
      v.uv0[0] = 0.25f * f, v.uv0[1] = 0.5f;
      v.colour[0] = 1.0f, v.colour[1] = 0.25f * f, v.colour[2] = 0.0f, v.colour[3] = 0.5f;
      face.corners[k] = &v;
      face.indices[k] = k;
      face.corner_uv[k][0] = 0.75f, face.corner_uv[k][1] = 0.1f * f;
    }
    face.colour[0] = 1.0f, face.colour[1] = 0.0f, face.colour[2] = 0.5f, face.colour[3] = 0.25f;
  }
};

class FaceDrawTest : public EngineFixture {
 protected:
  void start(D3D9BackendKind backend, int32_t size) {
    start_engine(backend, size, size);
    ASSERT_TRUE(lib3d_begin_frame(c));
  }

  template <typename Vertex>
  std::vector<Vertex> written(IDirect3DVertexBuffer9* buffer) {
    void* bytes = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    std::vector<Vertex> out(3);
    std::memcpy(out.data(), bytes, 3 * sizeof(Vertex));
    buffer->Unlock();
    return out;
  }
};

TEST_F(FaceDrawTest, EachFormWritesItsPositionsColoursAndCoordinatesAndDrawsOnce) {
  start(D3D9_BACKEND_NULL, 16);
  FaceFixture f;
  struct Case {
    const char* name;
    void (*draw)(const MeshFace&);
    bool transformed, face_colour, opaque, corner_uv, textured;
  };
  const Case cases[] = {
      {"flat", lib3d_draw_face_flat, true, true, true, true, true},
      {"world", lib3d_draw_face_world, false, true, false, false, true},
      {"textured", lib3d_draw_face_textured, true, false, true, false, true},
      {"coloured", lib3d_draw_face_coloured, true, false, true, false, false},
      {"world coloured", lib3d_draw_face_world_coloured, false, false, false, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    d3d9_hook_log_calls(true);
    test.draw(f.face);
    const std::string stride = test.textured ? "24" : "16";
    const std::vector<std::string> expected = {
        "VertexBuffer::Lock(0, 0, 0x0)", "VertexBuffer::Unlock()",
        test.textured ? "SetFVF(0x142)" : "SetFVF(0x42)",
        "SetStreamSource(0, buffer, 0, " + stride + ")", "DrawPrimitive(4, 0, 1)"};
    EXPECT_EQ(d3d9_call_log(), expected);
    d3d9_hook_log_calls(false);

    IDirect3DVertexBuffer9* buffer =
        test.textured ? c.face_buffer_textured : c.face_buffer_coloured;
    EXPECT_EQ(d3d9_device_state(c.device)->stream_buffer, buffer);
    std::vector<TexturedVertex> textured;
    std::vector<ColouredVertex> coloured;
    if (test.textured) {
      textured = written<TexturedVertex>(buffer);
    } else {
      for (const ColouredVertex& v : written<ColouredVertex>(buffer))
        textured.push_back({v.x, v.y, v.z, v.colour, 0, 0});
    }
    for (int k = 0; k < 3; ++k) {
      const TexturedVertex& v = textured[static_cast<size_t>(k)];
      const MeshVertex& m = f.vertices[k];
      // Transformed positions have y negated; stored ones are written as they are.
      if (test.transformed) {
        EXPECT_EQ(v.x, m.transformed_position.x);
        EXPECT_EQ(v.y, -m.transformed_position.y);
        EXPECT_EQ(v.z, m.transformed_position.z);
      } else {
        EXPECT_EQ(v.x, m.position.x);
        EXPECT_EQ(v.y, m.position.y);
        EXPECT_EQ(v.z, m.position.z);
      }
      // The face colour (1, 0, 0.5, 0.25) and the vertex colour (1, k / 4, 0, 0.5): channels
      // are truncated, 0.5 giving 127.
      const uint32_t green = static_cast<uint32_t>(0.25f * static_cast<float>(k) * 255.0f);
      uint32_t colour = test.face_colour ? 0x00FF007Fu : (0x00FF0000u | green << 8);
      colour |= test.opaque ? 0xFF000000u : test.face_colour ? 0x3F000000u : 0x7F000000u;
      EXPECT_EQ(v.colour, colour) << k;
      if (test.textured) {
        const float* uv = test.corner_uv ? f.face.corner_uv[k] : m.uv0;
        EXPECT_EQ(v.u, uv[0]);
        EXPECT_EQ(v.v, uv[1]);
      }
    }
  }
}

// With every transform at identity, positions are clip coordinates. The flat face fills exactly
// the triangle's pixels in one colour; the coloured face blends its corners' colours.
TEST_F(FaceDrawTest, FacesCoverTheirTriangleWithTheirColours) {
  const int32_t size = 32;
  start(D3D9_BACKEND_HEADLESS_GL, size);
  D3DMATRIX identity = {};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
    c.device->SetTransform(t, &identity);
  c.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  c.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  lib3d_set_state(LIB3D_STATE_STAGE0, c, 0);
  lib3d_set_state(LIB3D_STATE_DEPTH, c, 0);

  // Clip-space corners (-1, -1), (1, -1), (-1, 1): the bottom-left, bottom-right and top-left of
  // the screen, so the face covers the pixels below the diagonal, x < y with rows top down.
  FaceFixture f;
  const float corners[3][2] = {{-1, -1}, {1, -1}, {-1, 1}};
  for (int k = 0; k < 3; ++k) {
    f.vertices[k].position = {corners[k][0], corners[k][1], 0.5f};
    f.vertices[k].transformed_position = {corners[k][0], -corners[k][1], 0.5f};
    f.vertices[k].colour[0] = k == 0 ? 1.0f : 0.0f;
    f.vertices[k].colour[1] = k == 1 ? 1.0f : 0.0f;
    f.vertices[k].colour[2] = k == 2 ? 1.0f : 0.0f;
    f.vertices[k].colour[3] = 1.0f;
  }
  auto screen = [&] {
    std::vector<uint32_t> out;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(c.back_buffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int32_t y = 0; y < size; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
      for (int32_t x = 0; x < size; ++x)
        out.push_back(static_cast<uint32_t>(row[4 * x + 2]) << 16 | row[4 * x + 1] << 8 |
                      row[4 * x]);
    }
    c.back_buffer->UnlockRect();
    return out;
  };

  // The flat form draws from the transformed positions (y negated back to the same corners).
  lib3d_clear(c);
  lib3d_draw_face_flat(f.face);
  std::vector<uint32_t> pixels = screen();
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      if (x == y) continue;  // pixel centres on the diagonal go to either side
      EXPECT_EQ(pixels[static_cast<size_t>(y * size + x)], x < y ? 0xFF007Fu : 0u) << x << "," << y;
    }
  }

  // The coloured world form: red at the bottom-left, green at the bottom-right, blue at the top
  // left, mixed between.
  lib3d_clear(c);
  lib3d_draw_face_world_coloured(f.face);
  pixels = screen();
  auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * size + x)]; };
  EXPECT_GT(at(0, size - 1) >> 16, 0xF0u);
  EXPECT_GT(at(size - 2, size - 1) >> 8 & 0xFF, 0xE0u);
  EXPECT_GT(at(0, 1) & 0xFF, 0xE0u);
  const uint32_t middle = at(size / 4, size * 3 / 4);
  EXPECT_GT(middle >> 16, 0x40u);
  EXPECT_GT(middle >> 8 & 0xFF, 0x20u);
  EXPECT_GT(middle & 0xFF, 0x20u);
  EXPECT_EQ(at(size - 1, 0), 0u);
  lib3d_end_frame(c);
}

}  // namespace
