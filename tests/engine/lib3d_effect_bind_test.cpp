// What the game hands a buffer's own effect, on the null backend: the view-projection product in
// its order, textures by slot with the sampling of their slot, the textures held until the draw,
// and nothing at all for a buffer without an effect.
#include "engine/internal/lib3d_effect_bind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_texmgr.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/recording_effect.h"

namespace {

// Keeps the last matrix and the textures it was given.
struct ParameterEffect : RecordingEffect {
  D3DXMATRIX matrix = {};
  std::vector<IDirect3DBaseTexture9*> textures;
  ParameterEffect() : RecordingEffect("fx") {}
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* value) override {
    matrix = *value;
    return RecordingEffect::SetMatrix(parameter, value);
  }
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override {
    textures.push_back(texture);
    return RecordingEffect::SetTexture(parameter, texture);
  }
};

// Direct3D's mirrored addressing, which the engine never sets.
constexpr DWORD ADDRESS_MIRROR = 2;

ULONG reference_count(IDirect3DBaseTexture9* texture) {
  texture->AddRef();
  return texture->Release();
}

class EffectBindingTest : public EngineFixture {
 protected:
  void SetUp() override {
    fresh_context(D3D9_BACKEND_NULL, 16, 16);
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 38);
    ASSERT_EQ(lib3d_create_device(c), 1);
    ASSERT_NE(c.render_textures[0], nullptr);
    const uint8_t pixels[16] = {};
    ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 1, 2, 2, pixels, 2, 2, LIB3D_TEX_MIP), 1);
    ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, 2, 2, 2, pixels, 2, 2, LIB3D_TEX_CLAMP), 2);
    buffer.flags = 0x4007;
    buffer.context = &c;
    buffer.device = c.device;
    lib3d_rbuf_create(buffer, 3, 3);
    buffer.effect = &effect;
  }
  void TearDown() override {
    lib3d_rbuf_release_held_textures(buffer);
    buffer.effect = nullptr;
    lib3d_rbuf_destroy(buffer);
    EngineFixture::TearDown();
  }

  const D3D9DeviceState& state() { return *d3d9_device_state(c.device); }

  RenderBuffer buffer;
  ParameterEffect effect;
};

TEST_F(EffectBindingTest, ViewProjectionIsViewTimesProjection) {
  D3DMATRIX view = {}, projection = {};
  for (int i = 0; i < 4; ++i) view.m[i][i] = projection.m[i][i] = 1.0f;
  view.m[3][0] = 1, view.m[3][1] = 2, view.m[3][2] = 3;  // a translation, applied first
  projection.m[0][0] = 2, projection.m[1][1] = 3, projection.m[2][2] = 4;
  c.device->SetTransform(D3DTS_VIEW, &view);
  c.device->SetTransform(D3DTS_PROJECTION, &projection);
  lib3d_rbuf_set_effect_viewproj(buffer);
  ASSERT_EQ(effect.calls, std::vector<std::string>{"SetMatrix(VIEWPROJ)"});
  // The translation is scaled by the projection: (2, 6, 12), not (1, 2, 3).
  EXPECT_FLOAT_EQ(effect.matrix.m[3][0], 2.0f);
  EXPECT_FLOAT_EQ(effect.matrix.m[3][1], 6.0f);
  EXPECT_FLOAT_EQ(effect.matrix.m[3][2], 12.0f);
  EXPECT_FLOAT_EQ(effect.matrix.m[2][2], 4.0f);
}

TEST_F(EffectBindingTest, EachSlotKindBindsStageZeroWithItsSamplingAndTheEffectGetsIt) {
  struct Case {
    const char* name;
    int32_t slot;
    IDirect3DBaseTexture9* bound;  // what stage 0 holds afterwards
    DWORD address, mip, filter;    // sampler 0 afterwards
  };
  // Sampler 0 starts at values none of the slots set, so every change shows.
  auto prime = [&] {
    lib3d_bind_texture(c, 2);
    c.device->SetSamplerState(0, D3DSAMP_ADDRESSU, ADDRESS_MIRROR);
    c.device->SetSamplerState(0, D3DSAMP_ADDRESSV, ADDRESS_MIRROR);
    c.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    c.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    c.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  };
  IDirect3DBaseTexture9* one = c.textures->slots[1]->texture;
  IDirect3DBaseTexture9* two = c.textures->slots[2]->texture;
  const Case cases[] = {
      {"wrapped with mips", 1, one, D3DTADDRESS_WRAP, D3DTEXF_LINEAR, D3DTEXF_POINT},
      {"clamped without", 2, two, D3DTADDRESS_CLAMP, D3DTEXF_NONE, D3DTEXF_POINT},
      {"empty slot keeps stage 0", 7, two, ADDRESS_MIRROR, D3DTEXF_POINT, D3DTEXF_POINT},
      {"render texture 0", -1, c.render_textures[0], D3DTADDRESS_CLAMP, D3DTEXF_NONE,
       D3DTEXF_LINEAR},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    prime();
    effect.textures.clear();
    lib3d_rbuf_set_effect_texture(buffer, test.slot, "tex");
    EXPECT_EQ(state().textures[0], test.bound);
    EXPECT_EQ(effect.textures, std::vector<IDirect3DBaseTexture9*>{test.bound});
    EXPECT_EQ(buffer.held_textures[buffer.held_texture_count - 1], test.bound);
    EXPECT_EQ(state().sampler_states[0][D3DSAMP_ADDRESSU], test.address);
    EXPECT_EQ(state().sampler_states[0][D3DSAMP_ADDRESSV], test.address);
    EXPECT_EQ(state().sampler_states[0][D3DSAMP_MIPFILTER], test.mip);
    EXPECT_EQ(state().sampler_states[0][D3DSAMP_MAGFILTER], test.filter);
    EXPECT_EQ(state().sampler_states[0][D3DSAMP_MINFILTER], test.filter);
    // The slot remembered as bound stays: the draw binds it again.
    EXPECT_EQ(c.bound_slot[0], 2);
  }
  EXPECT_EQ(buffer.held_texture_count, 4);
}

TEST_F(EffectBindingTest, NothingHappensForABufferWithoutAnEffect) {
  buffer.effect = nullptr;
  lib3d_bind_texture(c, 2);
  d3d9_hook_log_calls(true);
  lib3d_rbuf_set_effect_viewproj(buffer);
  lib3d_rbuf_set_effect_texture(buffer, 1, "tex");
  lib3d_rbuf_set_effect_texture(buffer, -1, "tex");
  EXPECT_TRUE(d3d9_call_log().empty());
  d3d9_hook_log_calls(false);
  EXPECT_EQ(buffer.held_texture_count, 0);
  EXPECT_EQ(state().textures[0], c.textures->slots[2]->texture);
  EXPECT_TRUE(effect.calls.empty());
}

// Six textures are held at most; a seventh still reaches the effect, and no reference is kept
// or lost either way.
TEST_F(EffectBindingTest, TheHolderKeepsSixReferencesAndReleasingGivesThemBack) {
  IDirect3DBaseTexture9* texture = c.textures->slots[1]->texture;
  const ULONG before = reference_count(texture);
  for (int i = 0; i < 7; ++i) lib3d_rbuf_set_effect_texture(buffer, 1, "tex");
  EXPECT_EQ(buffer.held_texture_count, LIB3D_RBUF_HELD_TEXTURES);
  EXPECT_EQ(effect.textures.size(), 7u);
  EXPECT_EQ(reference_count(texture), before + LIB3D_RBUF_HELD_TEXTURES);
  lib3d_rbuf_release_held_textures(buffer);
  EXPECT_EQ(buffer.held_texture_count, 0);
  EXPECT_EQ(reference_count(texture), before);
  for (IDirect3DBaseTexture9* held : buffer.held_textures) EXPECT_EQ(held, nullptr);
}

}  // namespace
