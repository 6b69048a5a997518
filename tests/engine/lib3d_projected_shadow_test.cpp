// Projected shadows into the engine's shadow buffer, on the null backend with and without
// hardware vertex processing: projection from light 1 onto the receiver faces with their
// texture coordinates, clipping to each receiver face, grouping by texture, nothing for a caster
// behind the receiver, option E, and the work-array limit; then the pixels a shadow covers on the
// headless OpenGL device.
#include "engine/internal/lib3d_projected_shadow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/d3dx9.h"
#include "platform/diagnostics_capture.h"
#include "tests/engine/shadow_fixture.h"

namespace {

// Light 1 at (0, 0, 10) above receivers in the plane z = 0 whose normals (0, 0, 1) face it.
// A caster at z = 5 lands on the plane scaled by 2 about the origin.
constexpr float LIGHT_Z = 10.0f;
constexpr float CASTER_Z = 5.0f;

// One receiver triangle covering x, y in -8..8 with uv (0,0), (1,0), (0,1) at its corners.
void make_wide_receiver(MeshObject& mesh) {
  make_mesh(mesh, "receiver", {{-8, -8, 0}, {24, -8, 0}, {-8, 24, 0}}, {{0, 2, 1, 7}});
  const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int k = 0; k < 3; ++k) {
    mesh.vertices[k].uv0[0] = uv[k][0];
    mesh.vertices[k].uv0[1] = uv[k][1];
  }
}

// The square -4..4 as two triangles along the diagonal from (-4,-4) to (4,4).
void make_square_receiver(MeshObject& mesh, int16_t first_texture, int16_t second_texture) {
  make_mesh(mesh, "square", {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}},
            {{0, 2, 1, first_texture}, {0, 3, 2, second_texture}});
}

// A caster triangle at z = 5 wound so that its normal points away from the light.
void make_caster(MeshObject& mesh, std::vector<Vector3> corners) {
  for (Vector3& p : corners) p.z = CASTER_Z;
  make_mesh(mesh, "caster", corners, {{0, 1, 2, 0}});
  if (mesh.faces[0].normal.z > 0) {
    std::swap(mesh.faces[0].indices[1], mesh.faces[0].indices[2]);
    mesh_compute_normals(mesh);
  }
}

float signed_area(const Vector3& a, const Vector3& b, const Vector3& c) {
  return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

class ProjectedShadowTest : public ::testing::TestWithParam<bool>, public ShadowEngine {
 protected:
  void SetUp() override {
    open(D3D9_BACKEND_NULL, GetParam());
    lib3d_set_point_light(c, 1, 0, 0, LIGHT_Z, 1, 1, 1, 0, 100);
    lib3d_set_ambient(c, 0.2f, 0.4f, 0.6f);
  }
  void TearDown() override {
    mesh_destroy(caster);
    mesh_destroy(receiver);
    close();
  }

  RenderBuffer& shadow() { return *c.shadow_buffer; }
  Vector3 position(const std::vector<uint8_t>& bytes, int v) {
    const std::vector<float> f = floats(bytes, shadow(), v, 0, 3);
    return {f[0], f[1], f[2]};
  }
  // Sum of the shadow triangles' signed areas in the xy plane.
  float shadow_area(int first_index, int end_index) {
    const std::vector<uint8_t> bytes = vertex_bytes(shadow());
    const std::vector<uint32_t> words = indices(shadow());
    float total = 0;
    for (int i = first_index; i < end_index; i += 3)
      total += signed_area(position(bytes, static_cast<int>(words[i])),
                           position(bytes, static_cast<int>(words[i + 1])),
                           position(bytes, static_cast<int>(words[i + 2])));
    return total;
  }

  MeshObject caster = {}, receiver = {};
};

TEST_P(ProjectedShadowTest, ACasterInsideOneReceiverFaceIsProjectedWholeWithInterpolatedUv) {
  make_wide_receiver(receiver);
  make_caster(caster, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
  lib3d_draw_projected_shadow(caster, receiver, c);

  RenderBuffer& b = shadow();
  EXPECT_EQ(b.grouped, 1);
  ASSERT_EQ(b.vertex_count, 3);
  ASSERT_EQ(b.index_count, 3);
  EXPECT_EQ(c.current_render_buffer, &b);
  const std::vector<uint8_t> bytes = vertex_bytes(b);
  const std::vector<uint32_t> words = indices(b);
  // Shadow vertices in caster vertex order, projected from the light: twice as far out.
  for (int v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    const Vector3& p = caster.vertices[v].position;
    const Vector3 q = position(bytes, v);
    EXPECT_NEAR(q.x, 2 * p.x, 1e-5f);
    EXPECT_NEAR(q.y, 2 * p.y, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    // The receiver maps x -8..24 to u 0..1 and y -8..24 to v 0..1.
    const std::vector<float> uv = floats(bytes, b, v, 16, 2);
    EXPECT_NEAR(uv[0], (q.x + 8) / 32, 1e-5f);
    EXPECT_NEAR(uv[1], (q.y + 8) / 32, 1e-5f);
    uint32_t colour;
    std::memcpy(&colour, bytes.data() + v * b.stride + 12, 4);
    EXPECT_EQ(colour, 0xFF336699u) << std::hex << colour;
    if (GetParam()) {
      EXPECT_EQ(std::memcmp(b.system_vertices + v * b.stride, bytes.data() + v * b.stride, 24), 0);
    }
  }
  // The caster's winding, reversed.
  const int32_t* f = caster.faces[0].indices;
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 3),
            (std::vector<uint32_t>{uint32_t(f[0]), uint32_t(f[2]), uint32_t(f[1])}));
  ASSERT_EQ(b.groups.count, 1);
  const DrawGroup& g = b.groups.head->group;
  EXPECT_EQ(g.first_index, 0);
  EXPECT_EQ(g.end_index, 3);
  EXPECT_EQ(g.vertex_first, 0);
  EXPECT_EQ(g.vertex_end, -1);
  EXPECT_EQ(g.textures, 7);
  EXPECT_EQ(g.blend, 0);
  // The caster's face looks away from the light.
  EXPECT_EQ(caster.faces[0].group, 1);
}

TEST_P(ProjectedShadowTest, ACasterAcrossTwoReceiverFacesIsClippedToEachAndGroupedByTexture) {
  struct Case {
    int16_t first_texture, second_texture;
    int groups;
  } cases[] = {{3, 3, 1}, {3, 9, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.groups);
    mesh_destroy(receiver);
    mesh_destroy(caster);
    make_square_receiver(receiver, k.first_texture, k.second_texture);
    // Across the diagonal y = x: projected to (-2,-1), (3,-1), (-2,3).
    make_caster(caster, {{-1, -0.5f, 0}, {1.5f, -0.5f, 0}, {-1, 1.5f, 0}});
    lib3d_draw_projected_shadow(caster, receiver, c);
    RenderBuffer& b = shadow();
    ASSERT_EQ(b.groups.count, k.groups);
    EXPECT_GT(b.index_count, 3) << "the triangle was cut";
    // The pieces cover the projected triangle once: area 0.5 x 5 x 4 = 10, winding reversed.
    EXPECT_NEAR(shadow_area(0, b.index_count), -10.0f, 1e-3f);
    // No piece lies on both sides of the diagonal.
    const std::vector<uint8_t> bytes = vertex_bytes(b);
    const std::vector<uint32_t> words = indices(b);
    for (int i = 0; i < b.index_count; i += 3) {
      bool above = false, below = false;
      for (int k2 = 0; k2 < 3; ++k2) {
        const Vector3 q = position(bytes, static_cast<int>(words[i + k2]));
        above |= q.y - q.x > 1e-3f;
        below |= q.y - q.x < -1e-3f;
      }
      EXPECT_FALSE(above && below) << "piece " << i / 3;
    }
    // Groups follow each other in the order the textures first occur.
    int32_t next = 0;
    const int16_t textures[2] = {k.first_texture, k.second_texture};
    int at = 0;
    for (const DrawGroupNode* n = b.groups.head; n; n = n->next, ++at) {
      EXPECT_EQ(n->group.first_index, next);
      EXPECT_EQ(n->group.textures, textures[at]);
      next = n->group.end_index;
    }
    EXPECT_EQ(next, b.index_count);
  }
}

TEST_P(ProjectedShadowTest, NothingIsDrawnForACasterBehindTheReceiverOrWithOptionEOff) {
  make_wide_receiver(receiver);
  make_caster(caster, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
  for (int v = 0; v < 3; ++v) caster.vertices[v].position.z = -CASTER_Z;
  lib3d_draw_projected_shadow(caster, receiver, c);
  EXPECT_EQ(shadow().index_count, 0);
  EXPECT_EQ(shadow().groups.count, 0);
  EXPECT_EQ(c.current_render_buffer, nullptr);

  for (int v = 0; v < 3; ++v) caster.vertices[v].position.z = CASTER_Z;
  lib3d_option_ref(c, "E") = 0;
  lib3d_draw_projected_shadow(caster, receiver, c);
  EXPECT_EQ(shadow().index_count, 3) << "filled";
  EXPECT_EQ(c.current_render_buffer, nullptr) << "not drawn";

  // A caster face that looks toward the light casts nothing.
  lib3d_option_ref(c, "E") = 1;
  std::swap(caster.faces[0].indices[1], caster.faces[0].indices[2]);
  mesh_compute_normals(caster);
  lib3d_draw_projected_shadow(caster, receiver, c);
  EXPECT_EQ(shadow().index_count, 0);
  EXPECT_EQ(caster.faces[0].group, 0);
}

TEST_P(ProjectedShadowTest, PlacementsOfBothMeshesAreApplied) {
  // The receiver placed 1 lower and the caster moved by 1 in x through its placement matrices:
  // the light is then 11 above the plane and 5 above the caster, so the shadow scales by 11/5.
  make_wide_receiver(receiver);
  receiver.position = {0, 0, -1};
  make_caster(caster, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
  caster.flags |= MESH_FLAG_PLACEMENT_MATRICES;
  mat_identity(caster.position_matrix);
  mat_translate(caster.position_matrix, 1, 0, 0);
  mat_identity(caster.normal_matrix);
  Matrix4x4 moved;
  mat_identity(moved);
  mat_translate(moved, 5, 0, 0);
  lib3d_set_world(c, moved);
  lib3d_draw_projected_shadow(caster, receiver, c);
  ASSERT_EQ(shadow().vertex_count, 3);
  const std::vector<uint8_t> bytes = vertex_bytes(shadow());
  for (int v = 0; v < 3; ++v) {
    const Vector3& p = caster.vertices[v].position;
    const Vector3 q = position(bytes, v);
    EXPECT_NEAR(q.x, (p.x + 1) * 11.0f / 5.0f, 1e-4f);
    EXPECT_NEAR(q.y, p.y * 11.0f / 5.0f, 1e-4f);
    EXPECT_NEAR(q.z, -1.0f, 1e-5f);
  }
  const D3D9DeviceState* state = d3d9_device_state(c.device);
  EXPECT_EQ(state->world._41, 0.0f) << "world reset to the identity";
  EXPECT_EQ(state->render_states[D3DRS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(state->render_states[D3DRS_LIGHTING], 0u);
}

TEST_P(ProjectedShadowTest, ACasterBeyondTheWorkArraysIsCutAtTheLimitWithOneDiagnostic) {
  make_wide_receiver(receiver);
  make_caster(caster, {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}});
  // The same small triangle 20001 times.
  MeshObject many;
  mesh_construct(many);
  mesh_set_name(many, "many");
  mesh_allocate(many, 3, LIB3D_SHADOW_WORK_TRIANGLES + 1);
  for (int v = 0; v < 3; ++v) many.vertices[v] = caster.vertices[v];
  for (int f = 0; f < many.face_count; ++f) many.faces[f] = caster.faces[0];
  mesh_link_faces(many);
  plat_diagnostics_capture_start();
  lib3d_draw_projected_shadow(many, receiver, c);
  const std::string errors = plat_diagnostics_capture_take();
  EXPECT_NE(errors.find("\"many\""), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_LE(shadow().index_count, shadow().index_capacity);
  mesh_destroy(many);

  // A face naming a vertex the caster does not have is refused.
  caster.faces[0].indices[1] = 3;
  plat_diagnostics_capture_start();
  lib3d_draw_projected_shadow(caster, receiver, c);
  EXPECT_NE(plat_diagnostics_capture_take().find("names vertex 3 of 3"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(VertexProcessing, ProjectedShadowTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Hardware" : "Software"; });

// ---- Pixels on the headless OpenGL device -------------------------------------------------------

class ProjectedShadowPixelTest : public ::testing::Test, public ShadowEngine {
 protected:
  static constexpr int32_t SIZE = 64;
  void SetUp() override {
    open(D3D9_BACKEND_HEADLESS_GL, false, SIZE);
    c.camera.focal_length = SIZE / 2.0f;  // 90 degrees
    c.camera.near_plane = 1.0f;
    c.camera.far_plane = 100.0f;
    lib3d_set_projection(c);
    Matrix4x4 view;
    mat_identity(view);
    mat_translate(view, 0, 0, 10);  // the camera at z = -10, looking along +z
    lib3d_set_view(c, view);
  }
  void TearDown() override {
    mesh_destroy(caster);
    mesh_destroy(receiver);
    close();
  }
  std::vector<D3DCOLOR> read() {
    std::vector<D3DCOLOR> pixels(SIZE * SIZE);
    IDirect3DSurface9* back = nullptr;
    c.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < SIZE; ++y)
      std::memcpy(&pixels[y * SIZE], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                  SIZE * 4);
    back->UnlockRect();
    back->Release();
    return pixels;
  }
  // The plane point z = `plane_z` that pixel (px, py) shows.
  Vector3 plane_point(int px, int py, float plane_z) {
    D3DXMATRIX view, projection, both, inverse;
    c.device->GetTransform(D3DTS_VIEW, &view);
    c.device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&both, &view, &projection);
    D3DXMatrixInverse(&inverse, nullptr, &both);
    auto unproject = [&](float x, float y, float z) {
      const float in[4] = {x, y, z, 1};
      float out[4] = {};
      for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) out[col] += in[row] * inverse.m[row][col];
      return Vector3{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    };
    const float nx = (px + 0.5f) / SIZE * 2 - 1, ny = 1 - (py + 0.5f) / SIZE * 2;
    const Vector3 a = unproject(nx, ny, 0), b = unproject(nx, ny, 1);
    const float t = (plane_z - a.z) / (b.z - a.z);
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), plane_z};
  }
  MeshObject caster = {}, receiver = {};
};

TEST_F(ProjectedShadowPixelTest, TheShadowCoversThePixelsTheLightsProjectionPredicts) {
  constexpr float PLANE = 5.0f, CASTER = -5.0f;
  const Vector3 light = {-6, 3, -20};
  lib3d_set_point_light(c, 1, light.x, light.y, light.z, 1, 1, 1, 0, 100);
  lib3d_set_ambient(c, 1, 0, 0);
  // The receiver faces the light (normal -z), the caster faces away from it (normal +z).
  make_mesh(receiver, "plane",
            {{-40, -40, PLANE}, {40, -40, PLANE}, {-40, 40, PLANE}, {40, 40, PLANE}},
            {{0, 1, 2, 0}, {1, 3, 2, 0}});
  ASSERT_LT(receiver.faces[0].normal.z, 0);
  const Vector3 corners[3] = {{-2, -2, CASTER}, {3, -1, CASTER}, {0, 3, CASTER}};
  make_mesh(caster, "caster", {corners[0], corners[1], corners[2]}, {{0, 1, 2, 0}});
  if (caster.faces[0].normal.z < 0) {
    std::swap(caster.faces[0].indices[1], caster.faces[0].indices[2]);
    mesh_compute_normals(caster);
  }
  c.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  c.device->SetTexture(0, c.white_texture);
  lib3d_draw_projected_shadow(caster, receiver, c);
  ASSERT_GT(c.shadow_buffer->index_count, 0);
  const std::vector<D3DCOLOR> pixels = read();

  // Where the ray from the light to a plane point crosses the caster's plane, and how far inside
  // the caster triangle that is (negative outside), in its own units.
  auto inside_by = [&](const Vector3& p) {
    const float t = (CASTER - light.z) / (p.z - light.z);
    const float x = light.x + t * (p.x - light.x), y = light.y + t * (p.y - light.y);
    float least = 1e9f;
    for (int k = 0; k < 3; ++k) {
      const Vector3& a = corners[k];
      const Vector3& b = corners[(k + 1) % 3];
      const float ex = b.x - a.x, ey = b.y - a.y;
      // The triangle lies to the left of each edge (counter-clockwise in x, y).
      least = std::min(least, (ex * (y - a.y) - ey * (x - a.x)) / std::sqrt(ex * ex + ey * ey));
    }
    return least;
  };
  int shadowed = 0, wrong = 0;
  for (int py = 0; py < SIZE; ++py)
    for (int px = 0; px < SIZE; ++px) {
      const float d = inside_by(plane_point(px, py, PLANE));
      if (std::fabs(d) < 0.3f) continue;  // within about a pixel of the edge
      const D3DCOLOR want = d > 0 ? 0xFF0000u : 0u;
      shadowed += d > 0;
      if ((pixels[py * SIZE + px] & 0xFFFFFFu) != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << px << ", " << py << ": " << std::hex << pixels[py * SIZE + px];
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(shadowed, 50);
}

}  // namespace
