// The OpenGL backend's parted draws: an additive screen rectangle that samples a mostly black
// render texture is sent only where the texture is not black. Each case draws the same frame with
// parted draws and with every draw whole, and the two must agree to the bit.
#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr UINT SIZE = 512;      // the back buffer: big enough that parting pays
constexpr UINT GLOW_SIZE = 64;  // the render texture

struct SpriteVertex {  // 0x144: pre-transformed, diffuse, one texture set
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};

struct Quad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

// A spot of the glow source at texel (x, y), `size` texels wide.
struct Spot {
  float x, y, size;
  D3DCOLOR colour;
};

class PartedDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3DPRESENT_PARAMETERS p = test_device_parameters(SIZE, SIZE);
    ASSERT_NO_FATAL_FAILURE(test_device_open(D3D9_BACKEND_HEADLESS_GL, &p, &d3d, &device));
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->CreateTexture(GLOW_SIZE, GLOW_SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &glow, nullptr),
              D3D_OK);
    glow->GetSurfaceLevel(0, &glow_surface);
    device->GetRenderTarget(0, &back);
  }
  void TearDown() override {
    device->SetTexture(0, nullptr);
    for (IDirect3DSurface9* surface : {glow_surface, back})
      if (surface) surface->Release();
    if (glow) glow->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
    d3d9_hooks_reset();
    EXPECT_EQ(d3d9_live_object_count(), 0);
  }

  void sprite(const Quad& q, D3DCOLOR colour) {
    const SpriteVertex fan[4] = {{q.x0, q.y0, 0.5f, 1.0f, colour, q.u0, q.v0},
                                 {q.x1, q.y0, 0.5f, 1.0f, colour, q.u1, q.v0},
                                 {q.x1, q.y1, 0.5f, 1.0f, colour, q.u1, q.v1},
                                 {q.x0, q.y1, 0.5f, 1.0f, colour, q.u0, q.v1}};
    device->SetFVF(0x144);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(SpriteVertex)), D3D_OK);
  }

  // Black but for the spots, as a glow source is.
  void draw_glow_source(const std::vector<Spot>& spots, bool clear = true) {
    device->SetRenderTarget(0, glow_surface);
    if (clear) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (const Spot& s : spots)
      sprite({s.x, s.y, s.x + s.size, s.y + s.size, 0, 0, 1, 1}, s.colour);
    device->SetRenderTarget(0, back);
  }

  // A frame that is not flat, so that a pixel added to twice or wrongly shows.
  void draw_backdrop() {
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const float s = static_cast<float>(SIZE);
    const SpriteVertex fan[4] = {{0, 0, 0.5f, 1.0f, 0xFF102030u, 0, 0},
                                 {s, 0, 0.5f, 1.0f, 0xFF80A040u, 0, 0},
                                 {s, s, 0.5f, 1.0f, 0xFF305070u, 0, 0},
                                 {0, s, 0.5f, 1.0f, 0xFFC02010u, 0, 0}};
    device->SetFVF(0x144);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(SpriteVertex)), D3D_OK);
  }

  void add_glow(const Quad& q, D3DTEXTUREFILTERTYPE filter) {
    device->SetTexture(0, glow);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    sprite(q, 0x99999999u);
  }

  std::vector<D3DCOLOR> read() {
    std::vector<D3DCOLOR> pixels(SIZE * SIZE);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < SIZE; y++)
      memcpy(&pixels[y * SIZE], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, SIZE * 4);
    back->UnlockRect();
    return pixels;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* glow = nullptr;
  IDirect3DSurface9* glow_surface = nullptr;
  IDirect3DSurface9* back = nullptr;
};

// Where the first pixel differs, for a message that can be acted on.
::testing::AssertionResult same_frame(const std::vector<D3DCOLOR>& parted,
                                      const std::vector<D3DCOLOR>& whole) {
  for (size_t i = 0; i < parted.size(); i++) {
    if ((parted[i] & 0xFFFFFFu) == (whole[i] & 0xFFFFFFu)) continue;
    char text[80];
    snprintf(text, sizeof text, "pixel (%zu, %zu) is 0x%06X parted, 0x%06X whole", i % SIZE,
             i / SIZE, parted[i] & 0xFFFFFFu, whole[i] & 0xFFFFFFu);
    return ::testing::AssertionFailure() << text;
  }
  return ::testing::AssertionSuccess();
}

// Spots at the texture's corners and edges, where clamping and the bilinear neighbour reach, a
// faint one, and one in the middle.
const std::vector<Spot> SPOTS = {{0, 0, 1, 0xFFFF0000u},   {63, 0, 1, 0xFF00FF00u},
                                 {0, 63, 1, 0xFF0000FFu},  {63, 63, 1, 0xFFFFFFFFu},
                                 {31, 17, 2, 0xFF010000u}, {20, 40, 1, 0x00FFFF00u},
                                 {47, 30, 3, 0xFF80FF20u}};

TEST_F(PartedDrawTest, AnAdditiveGlowDrawsTheSamePixelsParted) {
  const float s = static_cast<float>(SIZE);
  struct Case {
    const char* name;
    Quad quad;
    D3DTEXTUREFILTERTYPE filter;
    bool dither = false;
  };
  const Case cases[] = {
      {"the whole screen, bilinear", {0, 0, s, s, 0, 0, 1, 1}, D3DTEXF_LINEAR},
      {"the whole screen, point", {0, 0, s, s, 0, 0, 1, 1}, D3DTEXF_POINT},
      {"turned half round", {0, 0, s, s, 1, 1, 0, 0}, D3DTEXF_LINEAR},
      {"part of the texture on a part of the screen, at fractions of a pixel",
       {37.3f, 20.6f, 500.7f, 490.2f, 0.1f, 0.05f, 0.93f, 0.81f},
       D3DTEXF_LINEAR},
      {"beyond the screen's edges", {-40.5f, -3.25f, s + 60, s + 0.5f, 0, 0, 1, 1}, D3DTEXF_LINEAR},
      {"dithered", {0, 0, s, s, 0, 0, 1, 1}, D3DTEXF_LINEAR, true},
  };
  draw_glow_source(SPOTS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<D3DCOLOR> frames[2];
    for (bool whole : {false, true}) {
      d3d9_hook_whole_draws(whole);
      const uint64_t parted = d3d9_parted_draw_count(device);
      draw_backdrop();
      device->SetRenderState(D3DRS_DITHERENABLE, c.dither);
      add_glow(c.quad, c.filter);
      device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
      frames[whole] = read();
      EXPECT_EQ(d3d9_parted_draw_count(device) - parted, whole ? 0u : 1u);
    }
    EXPECT_TRUE(same_frame(frames[0], frames[1]));
  }
}

// What the texture holds is read again once it is drawn into; a black texture adds nothing at all.
TEST_F(PartedDrawTest, APartedDrawSeesTheTextureAsLastDrawn) {
  const float s = static_cast<float>(SIZE);
  const Quad screen = {0, 0, s, s, 0, 0, 1, 1};
  draw_glow_source({});
  draw_backdrop();
  const std::vector<D3DCOLOR> backdrop = read();
  add_glow(screen, D3DTEXF_LINEAR);
  EXPECT_TRUE(same_frame(read(), backdrop));
  EXPECT_EQ(d3d9_parted_draw_count(device), 1u);

  draw_glow_source({{10, 50, 2, 0xFFFFFFFFu}}, false);  // drawn onto, not cleared
  std::vector<D3DCOLOR> frames[2];
  for (bool whole : {false, true}) {
    d3d9_hook_whole_draws(whole);
    draw_backdrop();
    add_glow(screen, D3DTEXF_LINEAR);
    frames[whole] = read();
  }
  EXPECT_EQ(d3d9_parted_draw_count(device), 2u);
  EXPECT_FALSE(same_frame(frames[0], backdrop)) << "the new spot was left out";
  EXPECT_TRUE(same_frame(frames[0], frames[1]));
}

// A blend that does not keep the target where the source is zero is always drawn whole.
TEST_F(PartedDrawTest, OtherBlendsAreDrawnWhole) {
  const float s = static_cast<float>(SIZE);
  draw_glow_source(SPOTS);
  draw_backdrop();
  device->SetTexture(0, glow);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  sprite({0, 0, s, s, 0, 0, 1, 1}, 0xFFFFFFFFu);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  sprite({0, 0, s, s, 0, 0, 1, 1}, 0xFFFFFFFFu);
  EXPECT_EQ(d3d9_parted_draw_count(device), 0u);
  EXPECT_EQ(read()[SIZE / 2 * SIZE + SIZE / 2] & 0xFFFFFFu, 0u) << "the black middle replaced";
}

}  // namespace
