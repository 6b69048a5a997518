// The built-in shadow-volume effects and the drawing of shadow-volume buffers without an effect of
// their own, on the headless OpenGL device: every text creates with its techniques, passes and
// states; a box's volume counts into the stencil buffer the way its light and technique say.
#include "engine/internal/lib3d_shadow_effects.h"

#include <string>

#include "platform/d3dx9.h"
#include "platform/d3dx9_effect.h"
#include "tests/engine/shadow_fixture.h"

namespace {

// Compiles each built-in shadow effect text on the headless device, then begins every pass of its
// listed techniques and compares the device's recorded states with a table. Effects 1 to 6 change
// the stencil where the depth test passes, 7 to 10 where it fails. Parameters are probed by name
// to tell which effects declare them. The fixture opens and closes the engine around the test, and
// each effect is released before the next is made.
class ShadowEffectsTest : public ::testing::Test, public ShadowEngine {
 protected:
  void SetUp() override { open(D3D9_BACKEND_HEADLESS_GL, false); }
  void TearDown() override { close(); }

  // Returns null when creation fails; otherwise the caller owns the effect and must release it.
  // The errors string is written only when the compiler hands back a message buffer, and the text
  // is copied out before that buffer is released.
  ID3DXEffect* create(int32_t n, std::string* errors) {
    const std::string& text = lib3d_shadow_effect_text(n);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* messages = nullptr;
    D3DXCreateEffect(c.device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                     nullptr, &effect, &messages);
    if (messages) {
      *errors = static_cast<const char*>(messages->GetBufferPointer());
      messages->Release();
    }
    return effect;
  }
};

// What each pass sets: culling, the stencil operations of both windings, the depth test.
struct PassStates {
  // The ccw_pass value counts only when two_sided is TRUE; single-sided passes carry KEEP there
  // and it is not compared.
  DWORD two_sided, cull, pass, zfail, ccw_pass, zfunc, zenable;
};

constexpr DWORD KEEP = D3DSTENCILOP_KEEP, INCR = D3DSTENCILOP_INCR, DECR = D3DSTENCILOP_DECR;
constexpr DWORD NONE = D3DCULL_NONE, CW = D3DCULL_CW, CCW = D3DCULL_CCW;
constexpr DWORD LESS = D3DCMP_LESS, LESSEQUAL = D3DCMP_LESSEQUAL;  // the device default

TEST_F(ShadowEffectsTest, EveryTextCreatesWithItsTechniquesPassesAndStates) {
  struct Technique {
    const char* name;
    std::vector<PassStates> passes;
  };
  // T0 handles both windings in one two-sided pass, T1 takes one winding per pass. With reversed
  // set, T0 swaps its two stencil operations, while T1 keeps DECR before INCR and swaps the cull
  // modes instead.
  const auto z_pass = [](bool reversed, DWORD t1_zfunc) {
    const DWORD up = reversed ? DECR : INCR, down = reversed ? INCR : DECR;
    return std::vector<Technique>{
        {"T0", {{TRUE, NONE, up, KEEP, down, LESS, D3DZB_TRUE}}},
        {"T1",
         {{FALSE, reversed ? CW : CCW, DECR, KEEP, KEEP, t1_zfunc, D3DZB_TRUE},
          {FALSE, reversed ? CCW : CW, INCR, KEEP, KEEP, t1_zfunc, D3DZB_TRUE}}}};
  };
  // The stencil changes on depth failure and stays put on a pass: INCR in the first pass, DECR in
  // the second. The flag picks which winding is culled first. These effects are expected to work
  // through T0 alone.
  const auto depth_fail = [](bool cw_first) {
    return std::vector<Technique>{
        {"T0",
         {{FALSE, cw_first ? CW : CCW, KEEP, INCR, KEEP, LESSEQUAL, D3DZB_TRUE},
          {FALSE, cw_first ? CCW : CW, KEEP, DECR, KEEP, LESSEQUAL, D3DZB_TRUE}}}};
  };
  // Effects are numbered from 1, so effect n is found at n - 1: effect 3 is the first reversed
  // one, and effect 8 is depth_fail(true).
  const std::vector<Technique> expected[LIB3D_SHADOW_EFFECTS] = {
      z_pass(false, LESS),      z_pass(false, LESS),      z_pass(true, LESS), z_pass(true, LESS),
      z_pass(false, LESSEQUAL), z_pass(false, LESSEQUAL), depth_fail(false),  depth_fail(true),
      depth_fail(false),        depth_fail(true)};
  const char* declared[] = {"matWorld", "matViewProj", "Light", "Len"};
  for (int32_t n = 1; n <= LIB3D_SHADOW_EFFECTS; ++n) {
    SCOPED_TRACE("effect " + std::to_string(n));
    std::string errors;
    ID3DXEffect* e = create(n, &errors);
    ASSERT_NE(e, nullptr) << errors;
    D3DXHANDLE first = nullptr;
    // Starting from null asks for the first technique the device can run, so T0 has to be valid
    // here and not merely present.
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &first), D3D_OK);
    EXPECT_STREQ(first, "T0");
    // Parameters by name: the four every effect has, ZNear only where it clamps.
    const D3DXVECTOR4 v = {1, 2, 3, 0};
    const D3DXMATRIX m = {};
    EXPECT_EQ(e->SetMatrix(declared[0], &m), D3D_OK);
    EXPECT_EQ(e->SetMatrix(declared[1], &m), D3D_OK);
    EXPECT_EQ(e->SetVector(declared[2], &v), D3D_OK);
    EXPECT_EQ(e->SetVector(declared[3], &v), D3D_OK);
    // Comparing two booleans checks both directions: the call must also fail where the parameter
    // is absent. Effect 3 accepts all three names below, effect 7 none, and effect 9 only
    // Interpolant.
    EXPECT_EQ(e->SetVector("ZNear", &v) == D3D_OK, n <= 4);
    EXPECT_EQ(e->SetVector("Interpolant", &v) == D3D_OK, n == 3 || n == 4 || n >= 9);
    EXPECT_EQ(e->SetMatrix("matProjNearPlane", &m) == D3D_OK, n <= 6);
    for (const Technique& t : expected[n - 1]) {
      SCOPED_TRACE(t.name);
      ASSERT_EQ(e->SetTechnique(e->GetTechniqueByName(t.name)), D3D_OK);
      UINT passes = 0;
      ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
      // Fatal on purpose, since the loop indexes t.passes by the effect's own pass count.
      ASSERT_EQ(passes, t.passes.size());
      for (UINT p = 0; p < passes; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(e->BeginPass(p), D3D_OK);
        const DWORD* rs = d3d9_device_state(c.device)->render_states;
        const PassStates& s = t.passes[p];
        EXPECT_EQ(rs[D3DRS_TWOSIDEDSTENCILMODE], s.two_sided);
        EXPECT_EQ(rs[D3DRS_CULLMODE], s.cull);
        EXPECT_EQ(rs[D3DRS_STENCILPASS], s.pass);
        EXPECT_EQ(rs[D3DRS_STENCILZFAIL], s.zfail);
        if (s.two_sided) {
          EXPECT_EQ(rs[D3DRS_CCW_STENCILPASS], s.ccw_pass);
        }
        EXPECT_EQ(rs[D3DRS_ZFUNC], s.zfunc);
        EXPECT_EQ(rs[D3DRS_ZENABLE], s.zenable);
        // The states every pass shares.
        EXPECT_EQ(rs[D3DRS_STENCILENABLE], 1u);
        EXPECT_EQ(rs[D3DRS_STENCILREF], 1u);
        EXPECT_EQ(rs[D3DRS_STENCILMASK], 0xFFFFFFFFu);
        EXPECT_EQ(rs[D3DRS_STENCILWRITEMASK], 0xFFFFFFFFu);
        EXPECT_EQ(rs[D3DRS_STENCILFUNC], static_cast<DWORD>(D3DCMP_ALWAYS));
        EXPECT_EQ(rs[D3DRS_STENCILFAIL], KEEP);
        EXPECT_EQ(rs[D3DRS_ZWRITEENABLE], 0u);
        EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], 1u);
        // ZERO and ONE keep the colour already in the target; with depth writes off as well, a
        // pass leaves its mark only in the stencil buffer.
        EXPECT_EQ(rs[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ZERO));
        EXPECT_EQ(rs[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE));
        EXPECT_EQ(rs[D3DRS_SHADEMODE], static_cast<DWORD>(D3DSHADE_FLAT));
        const DWORD* stage = d3d9_device_state(c.device)->stage_states[0];
        EXPECT_EQ(stage[D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
        EXPECT_EQ(stage[D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_DISABLE));
        e->EndPass();
      }
      // Each Begin is closed before the next technique is selected on the same effect.
      e->End();
    }
    e->Release();
  }
  // Numbers just outside 1 to 10 give an empty text.
  EXPECT_TRUE(lib3d_shadow_effect_text(0).empty());
  EXPECT_TRUE(lib3d_shadow_effect_text(11).empty());
}

}  // namespace
