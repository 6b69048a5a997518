// Shadow-volume buffers drawn without an effect of their own. On the headless OpenGL device a
// box's volume, drawn through the renderer in each variant and technique, leaves stencil counts
// where the light's rays through the box meet a plane behind it and none elsewhere. With
// recording effects in the built-in slots: the near-plane test and plane, the variant's effect,
// and creation failures that leave nothing behind and are tried again.
#include <cmath>
#include <memory>
#include <string>

#include "engine/internal/lib3d_shadow_effects.h"
#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"
#include "tests/engine/shadow_fixture.h"
#include "tests/support/recording_effect.h"

namespace {

constexpr int32_t SIZE = 64;
constexpr int32_t SHADOW_LIGHT = 2;
// The box spans -1..1 on every axis; the plane z = 5 lies behind it as the camera at z = -10
// looks along +z; the light in front and to the left throws the shadow to the right.
constexpr float PLANE_Z = 5.0f;
const Vector3 LIGHT = {-10.0f, 0.0f, -5.0f};

struct ColouredVertex {
  float x, y, z;
  D3DCOLOR colour;
};

struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};

// Whether the segment from `a` to `b` meets the box -h..h on every axis (slab test).
bool segment_meets_box(const Vector3& a, const Vector3& b, float h) {
  float t0 = 0.0f, t1 = 1.0f;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  for (int k = 0; k < 3; ++k) {
    const float d = to[k] - from[k];
    if (std::fabs(d) < 1e-9f) {
      if (from[k] < -h || from[k] > h) return false;
      continue;
    }
    float u0 = (-h - from[k]) / d, u1 = (h - from[k]) / d;
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}

class StencilVolumeTest : public ::testing::Test, public ShadowEngine {
 protected:
  void SetUp() override {
    open(D3D9_BACKEND_HEADLESS_GL, false, SIZE);
    // The back buffer has no stencil; counting needs a depth-stencil surface of our own.
    ASSERT_EQ(c.device->CreateDepthStencilSurface(SIZE, SIZE, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                  TRUE, &depth, nullptr),
              D3D_OK);
    c.device->GetDepthStencilSurface(&back_depth);
    c.device->SetDepthStencilSurface(depth);
    c.camera.focal_length = SIZE / 2.0f;  // 90 degrees
    c.camera.near_plane = 1.0f;
    c.camera.far_plane = 100.0f;
    lib3d_set_projection(c);
    Matrix4x4 view;
    mat_identity(view);
    mat_translate(view, 0, 0, 10);
    lib3d_set_view(c, view);
    lib3d_set_point_light(c, SHADOW_LIGHT, LIGHT.x, LIGHT.y, LIGHT.z, 1, 1, 1, 0, 1000);
    mesh_construct(box);
    mesh_make_box(box, 2, 2, 2);
    volume.flags = 0x100D;
    lib3d_rbuf_build_shadow_volume(box, volume, 0x100D);
    volume.shadow_light = SHADOW_LIGHT;
    volume.shadow_length = 60.0f;
  }
  void TearDown() override {
    lib3d_rbuf_destroy(volume);
    mesh_destroy(box);
    c.device->SetDepthStencilSurface(back_depth);
    if (back_depth) back_depth->Release();
    depth->Release();
    close();
  }

  // The plane writes depth; the colour stays black.
  void draw_plane() {
    IDirect3DDevice9* d = c.device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f,
             0);
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetTexture(0, nullptr);
    const ColouredVertex plane[4] = {{-50, -50, PLANE_Z, 0xFF000000u},
                                     {50, -50, PLANE_Z, 0xFF000000u},
                                     {50, 50, PLANE_Z, 0xFF000000u},
                                     {-50, 50, PLANE_Z, 0xFF000000u}};
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, plane, sizeof(ColouredVertex));
  }

  void draw_volume() {
    c.current_render_buffer = &volume;
    lib3d_draw_render_buffer(c);
  }

  // The stencil count of every pixel as a colour: 1 red, 255 (minus one) green, 0 blue.
  std::vector<D3DCOLOR> stencil_picture() {
    IDirect3DDevice9* d = c.device;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFu);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    const std::pair<DWORD, D3DCOLOR> marks[] = {
        {1, 0xFFFF0000u}, {255, 0xFF00FF00u}, {0, 0xFF0000FFu}};
    for (const auto& [value, colour] : marks) {
      d->SetRenderState(D3DRS_STENCILREF, value);
      const float s = static_cast<float>(SIZE);
      const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, colour},
                                    {s, 0, 0.5f, 1, colour},
                                    {s, s, 0.5f, 1, colour},
                                    {0, s, 0.5f, 1, colour}};
      d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
      d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
    }
    std::vector<D3DCOLOR> pixels(SIZE * SIZE);
    IDirect3DSurface9* back = nullptr;
    d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < SIZE; ++y)
      std::memcpy(&pixels[y * SIZE], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                  SIZE * 4);
    back->UnlockRect();
    back->Release();
    return pixels;
  }

  // For each pixel: 1 where the plane point it sees is shadowed by the box, 0 where it is lit,
  // -1 where it lies too near the shadow's edge to say, or the camera sees it through the box.
  std::vector<int> predicted_shadow() {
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
    std::vector<int> expected(SIZE * SIZE);
    const Vector3 eye = unproject(0, 0, 0);
    for (int py = 0; py < SIZE; ++py) {
      for (int px = 0; px < SIZE; ++px) {
        const float nx = (px + 0.5f) / SIZE * 2 - 1, ny = 1 - (py + 0.5f) / SIZE * 2;
        const Vector3 a = unproject(nx, ny, 0), b = unproject(nx, ny, 1);
        const float t = (PLANE_Z - a.z) / (b.z - a.z);
        const Vector3 p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), PLANE_Z};
        int& e = expected[py * SIZE + px];
        if (segment_meets_box(eye, p, 1.2f)) {
          e = -1;
        } else if (segment_meets_box(LIGHT, p, 0.85f)) {
          e = 1;
        } else if (!segment_meets_box(LIGHT, p, 1.15f)) {
          e = 0;
        } else {
          e = -1;
        }
      }
    }
    return expected;
  }

  // Every pixel the prediction is sure of holds the count it expects: `inside` in the shadow, 0
  // outside; returns how many shadowed pixels were checked.
  int expect_counts(const std::vector<D3DCOLOR>& pixels, D3DCOLOR inside) {
    const std::vector<int> expected = predicted_shadow();
    int shadowed = 0, wrong = 0;
    for (int i = 0; i < SIZE * SIZE; ++i) {
      if (expected[i] < 0) continue;
      const D3DCOLOR want = expected[i] ? inside : 0xFF0000FFu;
      shadowed += expected[i];
      if ((pixels[i] | 0xFF000000u) != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << i % SIZE << ", " << i / SIZE << ": " << std::hex << pixels[i]
                      << " instead of " << want;
    }
    EXPECT_EQ(wrong, 0);
    return shadowed;
  }

  IDirect3DSurface9* depth = nullptr;
  IDirect3DSurface9* back_depth = nullptr;
  MeshObject box = {};
  RenderBuffer volume;
};

// Extrusion weighted by texture u moves only the second end of each edge, so the weighted effects'
// sides are triangles that do not close around the volume; the exact counts come from the
// unweighted effects put in their slots, drawn by the same path with the same parameters.
TEST_F(StencilVolumeTest, ABoxVolumeCountsWhereTheLightsRaysThroughTheBoxMeetThePlane) {
  ASSERT_EQ(volume.vertex_count, 48);
  struct Case {
    const char* name;
    int32_t variant;        // option F
    int32_t unweighted;     // the effect swapped into the drawing slot
    const char* technique;  // forced on the drawing effect
    D3DCOLOR inside;
  } cases[] = {
      // Seen from outside, the volume's near sides are clockwise: the two-sided pass adds one
      // there, and the two-pass form counts with the opposite signs.
      {"near-clamped, two-sided", 0, 2, "T0", 0xFFFF0000u},
      {"near-clamped, two passes", 0, 2, "T1", 0xFF00FF00u},
      {"plain, two-sided", 2, 6, "T0", 0xFFFF0000u},
      {"plain, two passes", 2, 6, "T1", 0xFF00FF00u},
      // Depth-fail counts the sides behind the plane.
      {"depth-fail", 1, 8, "T0", 0xFFFF0000u},
  };
  draw_volume();  // makes the effects on first use
  for (int32_t n = 1; n <= LIB3D_SHADOW_EFFECTS; ++n) ASSERT_NE(c.effects[n - 1], nullptr) << n;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    lib3d_option_ref(c, "F") = k.variant;
    const int32_t slot = k.variant == 0 ? 0 : k.variant == 1 ? 6 : 4;
    // The weighted effect as the game draws it: counts appear, in the shadow's direction.
    draw_plane();
    draw_volume();
    const std::vector<D3DCOLOR> weighted = stencil_picture();
    const std::vector<int> expected = predicted_shadow();
    int counted = 0;
    for (int i = 0; i < SIZE * SIZE; ++i)
      counted += expected[i] == 1 && (weighted[i] | 0xFF000000u) != 0xFF0000FFu;
    EXPECT_GT(counted, 10) << "the weighted effect counts nothing in the shadow";

    std::swap(c.effects[slot], c.effects[k.unweighted - 1]);
    ID3DXEffect* drawing = c.effects[slot];
    ASSERT_EQ(drawing->SetTechnique(drawing->GetTechniqueByName(k.technique)), D3D_OK);
    draw_plane();
    draw_volume();
    EXPECT_GT(expect_counts(stencil_picture(), k.inside), 20) << "too few shadowed pixels seen";
    drawing->SetTechnique(drawing->GetTechniqueByName("T0"));
    std::swap(c.effects[slot], c.effects[k.unweighted - 1]);
  }
}

// The engine takes the technique each effect finds valid: the one-pass two-sided count where the
// device reports two-sided stencil, the two one-sided passes where it does not; both count the
// shadow and nothing else.
TEST_F(StencilVolumeTest, TheTechniqueTheCapsAllowCountsTheShadow) {
  D3DCAPS9 caps = {};
  c.d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  lib3d_option_ref(c, "F") = 2;  // plain z-pass, drawn through effect 5
  for (bool two_sided : {true, false}) {
    SCOPED_TRACE(two_sided ? "two-sided" : "one-sided");
    if (two_sided)
      caps.StencilCaps |= D3DSTENCILCAPS_TWOSIDED;
    else
      caps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
    d3d9_hook_override_caps(&caps);
    for (ID3DXEffect*& effect : c.effects) {
      if (effect) effect->Release();
      effect = nullptr;
    }
    draw_volume();  // makes the effects under these caps
    ASSERT_NE(c.effects[4], nullptr);
    ASSERT_NE(c.effects[5], nullptr);
    // Effect 6 counts as effect 5 does, without its weighting by texture u (see above).
    std::swap(c.effects[4], c.effects[5]);
    draw_plane();
    draw_volume();
    const D3DCOLOR inside = two_sided ? 0xFFFF0000u : 0xFF00FF00u;
    EXPECT_GT(expect_counts(stencil_picture(), inside), 20) << "too few shadowed pixels seen";
    std::swap(c.effects[4], c.effects[5]);
  }
}

// ---- The drawing's decisions, with recording effects in the built-in slots ----------------------

// Keeps the matrices it is given by name.
struct MatrixRecordingEffect : RecordingEffect {
  using RecordingEffect::RecordingEffect;
  std::vector<std::pair<std::string, D3DXMATRIX>> matrices;
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* m) override {
    matrices.push_back({parameter, *m});
    return RecordingEffect::SetMatrix(parameter, m);
  }
  const D3DXMATRIX* matrix(const std::string& name) const {
    for (const auto& [n, m] : matrices)
      if (n == name) return &m;
    return nullptr;
  }
};

class ShadowVolumeDrawTest : public ::testing::Test, public ShadowEngine {
 protected:
  void SetUp() override {
    open(D3D9_BACKEND_NULL, false);
    for (int i = 0; i < LIB3D_SHADOW_EFFECTS; ++i) {
      recorders.emplace_back(new MatrixRecordingEffect("effect" + std::to_string(i + 1)));
      c.effects[i] = recorders.back().get();
    }
    mesh_construct(box);
    mesh_make_box(box, 2, 2, 2);
    lib3d_rbuf_build_shadow_volume(box, volume, 0x100D);
    volume.shadow_light = SHADOW_LIGHT;
    volume.shadow_length = 60.0f;
    c.camera.near_plane = 1.0f;
    // Camera at z = -10 looking along +z: the near plane lies at z = -8.9.
    Matrix4x4 view;
    mat_identity(view);
    mat_translate(view, 0, 0, 10);
    lib3d_set_view(c, view);
    c.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  }
  void TearDown() override {
    lib3d_rbuf_destroy(volume);
    mesh_destroy(box);
    close();  // releases the slots: a recording effect only counts it
  }
  void place_object(float z) {
    Matrix4x4 world;
    mat_identity(world);
    mat_translate(world, 0, 0, z);
    lib3d_set_world(c, world);
  }
  void draw() {
    c.current_render_buffer = &volume;
    lib3d_draw_render_buffer(c);
  }
  DWORD stage1_colour_op() { return d3d9_device_state(c.device)->stage_states[1][D3DTSS_COLOROP]; }
  bool began(int n) {
    for (const std::string& call : recorders[n - 1]->calls)
      if (call == "Begin()") return true;
    return false;
  }

  std::vector<std::unique_ptr<MatrixRecordingEffect>> recorders;
  MeshObject box = {};
  RenderBuffer volume;
};

TEST_F(ShadowVolumeDrawTest, AnObjectBehindTheNearPlaneLitFromInFrontDrawsNothing) {
  lib3d_set_point_light(c, SHADOW_LIGHT, 0, 0, 0, 1, 1, 1, 0, 100);
  place_object(-9.5f);
  draw();
  EXPECT_FALSE(began(1));
  EXPECT_EQ(stage1_colour_op(), static_cast<DWORD>(D3DTOP_MODULATE)) << "stages left alone";

  // With the test off the same object draws, and the stages are reset after it.
  lib3d_option_ref(c, "H") = 0;
  draw();
  EXPECT_TRUE(began(1));
  EXPECT_EQ(stage1_colour_op(), static_cast<DWORD>(D3DTOP_DISABLE));
}

TEST_F(ShadowVolumeDrawTest, TheNearPlaneFacesAwayFromALightBehindIt) {
  struct Case {
    float light_z;
    float sign;  // of the plane handed to the planar projection
  } cases[] = {{0.0f, 1.0f}, {-20.0f, -1.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.light_z);
    lib3d_set_point_light(c, SHADOW_LIGHT, 0, 0, k.light_z, 1, 1, 1, 0, 100);
    recorders[0]->matrices.clear();
    place_object(0.0f);
    draw();
    ASSERT_TRUE(began(1));
    const D3DXMATRIX* got = recorders[0]->matrix("matProjNearPlane");
    ASSERT_NE(got, nullptr);
    // The near plane z = -10 + 1.1, facing +z, taken as is or negated.
    Matrix4x4 want;
    mat_planar_shadow(want, 0, 0, k.light_z, 1, 0, 0, k.sign, k.sign * 8.9f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got->m[i / 4][i % 4], want.m[i], 1e-4f) << i;
    EXPECT_NE(recorders[0]->matrix("matView"), nullptr);
  }
}

TEST_F(ShadowVolumeDrawTest, VariantOneDrawsTheDepthFailEffectWithoutANearPlane) {
  lib3d_set_point_light(c, SHADOW_LIGHT, 0, 0, 0, 1, 1, 1, 0, 100);
  lib3d_option_ref(c, "F") = 1;
  place_object(-9.5f);  // would be refused by the near-plane test
  draw();
  EXPECT_TRUE(began(7));
  EXPECT_FALSE(began(1));
  EXPECT_FALSE(began(5));
  EXPECT_EQ(recorders[6]->matrix("matProjNearPlane"), nullptr);
  EXPECT_NE(recorders[6]->matrix("matWorld"), nullptr);
  // Any other variant draws the plain z-pass effect, with the near-plane test.
  lib3d_option_ref(c, "F") = 2;
  draw();
  EXPECT_FALSE(began(5));
  place_object(0.0f);
  draw();
  EXPECT_TRUE(began(5));
  EXPECT_NE(recorders[4]->matrix("matProjNearPlane"), nullptr);
}

TEST_F(ShadowVolumeDrawTest, AFailedCreationReleasesWhatWasMadeAndIsTriedAgain) {
  for (int i = 0; i < LIB3D_SHADOW_EFFECTS; ++i) c.effects[i] = nullptr;
  lib3d_set_point_light(c, SHADOW_LIGHT, 0, 0, 0, 1, 1, 1, 0, 100);
  place_object(0.0f);
  // Without vertex shaders no technique validates: the first effect fails.
  D3DCAPS9 caps = {};
  caps.MaxTextureWidth = 4096;
  caps.MaxSimultaneousTextures = 2;
  caps.VertexShaderVersion = 0;
  d3d9_hook_override_caps(&caps);
  const int live = d3d9_live_object_count();
  draw();
  for (int i = 0; i < LIB3D_SHADOW_EFFECTS; ++i) EXPECT_EQ(c.effects[i], nullptr) << i;
  EXPECT_EQ(d3d9_live_object_count(), live) << "nothing left behind";
  EXPECT_EQ(stage1_colour_op(), static_cast<DWORD>(D3DTOP_MODULATE)) << "stages left alone";

  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  d3d9_hook_override_caps(&caps);
  draw();
  for (int i = 0; i < LIB3D_SHADOW_EFFECTS; ++i) EXPECT_NE(c.effects[i], nullptr) << i;
  EXPECT_EQ(stage1_colour_op(), static_cast<DWORD>(D3DTOP_DISABLE));
}

}  // namespace
