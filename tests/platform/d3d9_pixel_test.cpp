// Pixels of the OpenGL backend on the headless EGL context (Mesa's software renderer in CI),
// checked against values computed here on the CPU the way Direct3D 9 defines them.
#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3dx9.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Side in pixels of the square back buffer. Clip x maps to column 32 * (x + 1), so clip 0.5 is
// column 48; many coordinates below are written out for 64 and go wrong if it changes.
constexpr UINT SIZE = 64;
// The comparisons below mask off the top byte, so the alpha of these colours counts only where
// blending or the alpha test reads it.
constexpr D3DCOLOR BLACK = 0xFF000000u;
constexpr D3DCOLOR RED = 0xFFFF0000u;
constexpr D3DCOLOR GREEN = 0xFF00FF00u;
constexpr D3DCOLOR BLUE = 0xFF0000FFu;
constexpr D3DCOLOR WHITE = 0xFFFFFFFFu;

// 0x144 is position with rhw (0x004), diffuse (0x040) and one texture set (0x100). The field order
// is the one Direct3D fixes for that format, and sizeof, 28 bytes, serves as the stride, so a
// field added or moved breaks each draw that uses it.
struct SpriteVertex {  // 0x144: pre-transformed, diffuse, one texture set
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};

// Position (0x002) and diffuse (0x040), 16 bytes. Unlike a sprite vertex it goes through the
// world, view and projection transforms.
struct ColouredVertex {  // 0x42
  float x, y, z;
  D3DCOLOR colour;
};

// Position (0x002), normal (0x010) and one texture set (0x100). It has no colour of its own, so
// lighting takes its colours from the material.
struct LitVertex {  // 0x112
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Position, diffuse and three texture sets (0x300) of two floats each, 40 bytes in all.
struct ThreeSetVertex {  // 0x342
  float x, y, z;
  D3DCOLOR colour;
  float uv[3][2];
};

// Shift 16 gives red, 8 green and 0 blue. The result is signed, so that near_colour can subtract
// two channels without wrapping round below zero.
int channel(D3DCOLOR c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

::testing::AssertionResult near_colour(D3DCOLOR actual, D3DCOLOR expected, int tolerance) {
  // Alpha, at shift 24, is left out. The tolerance is inclusive and applies to each channel by
  // itself: with 1, an expected 0x80 accepts 0x7F to 0x81.
  for (int shift : {16, 8, 0})
    if (abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << (actual & 0xFFFFFFu)
                                           << " instead of 0x" << (expected & 0xFFFFFFu);
  return ::testing::AssertionSuccess();
}

// Gives each test a fresh device with a black target and a depth of 1. A test that needs another
// kind of device calls close() first and then opens its own into the same members, which TearDown
// releases.
class PixelTest : public ::testing::Test {
 protected:
  // This depth format has no stencil bits; the stencil tests reopen with D3DFMT_D24S8.
  void SetUp() override { open(D3DFMT_D24X8); }
  void TearDown() override {
    // The device must go before the count is taken. The count is zero only if the test also gave
    // back what it created and each surface it got from a Get call.
    close();
    d3d9_hooks_reset();
    EXPECT_EQ(d3d9_live_object_count(), 0);
  }

  // Overwrites d3d and device, so an earlier pair must have been closed. A fatal failure in here
  // ends only this function, not the test that called it.
  void open(D3DFORMAT depth) {
    D3DPRESENT_PARAMETERS p = test_device_parameters(SIZE, SIZE, depth);
    ASSERT_NO_FATAL_FAILURE(test_device_open(D3D9_BACKEND_HEADLESS_GL, &p, &d3d, &device));
    // Direct3D 9 starts with lighting on. Vertices of format 0x42 have no normals and no light is
    // set, so their own colours would not show.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Depth 1 is the farthest value, so the first draw at any depth in range passes the default
    // less-or-equal test. Stencil is not cleared here.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
  }
  // The pointers are cleared so that TearDown can call this again after a test has closed the
  // device itself, or after an open that failed, without releasing anything twice.
  void close() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    device = nullptr;
    d3d = nullptr;
  }

  // The back buffer as 0xAARRGGBB values, row 0 at the top.
  std::vector<D3DCOLOR> read() {
    std::vector<D3DCOLOR> pixels(SIZE * SIZE);
    IDirect3DSurface9* back = nullptr;
    // This hands out a new reference to the surface; without the release below, the live object
    // count in TearDown would not reach zero.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_GE(locked.Pitch, static_cast<INT>(SIZE * 4));
    // Rows are copied one by one because the pitch may be larger than the 256 bytes of pixels in a
    // row.
    for (UINT y = 0; y < SIZE; y++)
      memcpy(&pixels[y * SIZE], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, SIZE * 4);
    back->UnlockRect();
    back->Release();
    return pixels;
  }
  // Locks and copies the whole buffer for one pixel. Tests that look at many pixels of the same
  // picture keep the result of one read() instead.
  D3DCOLOR pixel(UINT x, UINT y) { return read()[y * SIZE + x]; }

  // Takes target pixels, with x1 and y1 exclusive. The corners run clockwise from the top left, so
  // the fan survives the default culling, unless x0 is greater than x1, which mirrors it. Depth
  // 0.01 puts it in front of the clip_quad depths used here.
  void sprite(float x0, float y0, float x1, float y1, D3DCOLOR colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
    SpriteVertex quad[4] = {{x0, y0, 0.01f, 1.0f, colour, u0, v0},
                            {x1, y0, 0.01f, 1.0f, colour, u1, v0},
                            {x1, y1, 0.01f, 1.0f, colour, u1, v1},
                            {x0, y1, 0.01f, 1.0f, colour, u0, v1}};
    device->SetFVF(0x144);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SpriteVertex)), D3D_OK);
  }

  // The same as a triangle list, which the backend may gather with the lists around it.
  void sprite_list(float x0, float y0, float x1, float y1, D3DCOLOR colour) {
    // The fan's two triangles written out as a, b, c and a, c, d, both clockwise, so that the
    // default culling keeps them.
    const SpriteVertex a = {x0, y0, 0.01f, 1.0f, colour, 0, 0},
                       b = {x1, y0, 0.01f, 1.0f, colour, 1, 0},
                       c = {x1, y1, 0.01f, 1.0f, colour, 1, 1},
                       d = {x0, y1, 0.01f, 1.0f, colour, 0, 1};
    const SpriteVertex list[6] = {a, b, c, a, c, d};
    device->SetFVF(0x144);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(SpriteVertex)), D3D_OK);
  }

  // A rectangle in clip space (identity transforms) at depth z.
  void clip_quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour) {
    // Clip space has y up, so y1 is the top edge: the vertices start at the top left and run
    // clockwise on screen, as long as x0 < x1 and y0 < y1. Transforms set by a test apply to them
    // as well.
    ColouredVertex quad[4] = {
        {x0, y1, z, colour}, {x1, y1, z, colour}, {x1, y0, z, colour}, {x0, y0, z, colour}};
    device->SetFVF(0x42);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ColouredVertex)), D3D_OK);
  }

  // Makes a texture of one level and copies in tightly packed rows. The pixels are not needed
  // after the call; the caller owns the returned reference and must release it.
  IDirect3DTexture9* texture(UINT width, UINT height, D3DFORMAT format, const void* pixels) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    // Bytes in a source row: 4 a pixel for the two 32-bit formats named, 2 for anything else. A 2
    // x 2 R5G6B5 texture thus has rows of 4 bytes; a format of another size would need its own
    // case here.
    UINT row = width * (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2);
    for (UINT y = 0; y < height; y++)
      memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
             static_cast<const uint8_t*>(pixels) + y * row, row);
    t->UnlockRect(0);
    return t;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

TEST_F(PixelTest, ClearFillsTheTarget) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699u, 1.0f, 0);
  for (D3DCOLOR c : read()) ASSERT_EQ(c & 0xFFFFFFu, 0x336699u);
}

TEST_F(PixelTest, PretransformedSpriteCoversExactlyItsPixels) {
  // Direct3D 9 puts pixel centres at whole coordinates. Column 10's centre lies on the left edge
  // and is covered, column 30's lies on the right edge and is not, which leaves 20 x 8 pixels. A
  // shift of one pixel in any direction fails the loop below.
  sprite(10, 20, 30, 28, RED);
  std::vector<D3DCOLOR> pixels = read();
  for (UINT y = 0; y < SIZE; y++)
    for (UINT x = 0; x < SIZE; x++) {
      bool inside = x >= 10 && x < 30 && y >= 20 && y < 28;
      ASSERT_EQ(pixels[y * SIZE + x] & 0xFFFFFFu, inside ? 0xFF0000u : 0u) << x << "," << y;
    }
}

// A lock of a rectangle reads that rectangle, at its place in the surface's rows; one pixel is
// what the engine locks to wait for the device.
TEST_F(PixelTest, LockingARectangleOfTheBackBufferReadsIt) {
  sprite(10, 20, 30, 28, RED);
  // A single blue pixel at (12, 21) inside the red sprite, so that a lock which starts one column
  // or row off reads another colour.
  sprite(12, 21, 13, 22, BLUE);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  struct Case {
    RECT rect;
    D3DCOLOR corners[4];  // top left, top right, bottom left, bottom right
  };
  // The first rectangle reaches one pixel beyond the red on each side, so its corners are black.
  // In the third only the top left pixel is the blue one. For the two 1 x 1 rectangles the four
  // corners are the same pixel.
  const Case cases[] = {
      {{9, 19, 31, 29}, {BLACK, BLACK, BLACK, BLACK}}, {{10, 20, 30, 28}, {RED, RED, RED, RED}},
      {{12, 21, 14, 23}, {BLUE, RED, RED, RED}},       {{12, 21, 13, 22}, {BLUE, BLUE, BLUE, BLUE}},
      {{29, 27, 30, 28}, {RED, RED, RED, RED}},
  };
  for (const Case& c : cases) {
    const RECT& r = c.rect;
    SCOPED_TRACE(testing::Message()
                 << r.left << "," << r.top << " to " << r.right << "," << r.bottom);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, &r, D3DLOCK_READONLY), D3D_OK);
    // The locked pointer stands at the rectangle's top left pixel, so x and y count from there,
    // while the pitch is still used to step from row to row.
    auto at = [&](LONG x, LONG y) {
      D3DCOLOR colour;
      memcpy(&colour, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
      return colour & 0xFFFFFFu;
    };
    // The right and bottom of a RECT are exclusive: {9, 19, 31, 29} is 22 by 10 pixels, so its
    // last column is 21 and its last row 9.
    const LONG right = r.right - r.left - 1, bottom = r.bottom - r.top - 1;
    EXPECT_EQ(at(0, 0), c.corners[0] & 0xFFFFFFu);
    EXPECT_EQ(at(right, 0), c.corners[1] & 0xFFFFFFu);
    EXPECT_EQ(at(0, bottom), c.corners[2] & 0xFFFFFFu);
    EXPECT_EQ(at(right, bottom), c.corners[3] & 0xFFFFFFu);
    back->UnlockRect();
  }
  back->Release();
}

// Pre-transformed vertices are target pixels, transformed ones fill the viewport; both are cut at
// its edges, and what ends on its right and bottom edges covers the last column and row.
TEST_F(PixelTest, ASubViewportHoldsExactlyWhatIsDrawnToItsEdges) {
  // Starts at (8, 4) and is 40 by 30, so it holds columns 8 to 47 and rows 4 to 33.
  const D3DVIEWPORT9 viewport = {8, 4, 40, 30, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  // Checks each pixel of the target, so spill outside the rectangle fails as surely as a gap
  // inside it. A failed assertion leaves only this lambda; the draws after it still run.
  auto expect_only = [&](UINT x0, UINT y0, UINT x1, UINT y1, D3DCOLOR colour, const char* what) {
    std::vector<D3DCOLOR> pixels = read();
    for (UINT y = 0; y < SIZE; y++)
      for (UINT x = 0; x < SIZE; x++) {
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        ASSERT_EQ(pixels[y * SIZE + x] & 0xFFFFFFu, inside ? colour & 0xFFFFFFu : 0u)
            << what << " at " << x << "," << y;
      }
  };
  // Clip -1 to 1 spans the viewport and not the target: x = -1 lands on column 8, and x = 1 on the
  // exclusive edge at 48.
  clip_quad(-1, -1, 1, 1, 0.5f, GREEN);
  expect_only(8, 4, 48, 34, GREEN, "clip-space quad");
  // A clear is limited to the viewport too. That is enough here, because the pixels outside it
  // must still be black from open().
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
  // Sprite coordinates are not moved by the viewport's origin: this one ends at 48 and 34, exactly
  // the viewport's right and bottom edges.
  sprite(40, 26, 48, 34, RED);
  expect_only(40, 26, 48, 34, RED, "sprite in the corner");
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
  sprite(0, 0, 64, 64, BLUE);
  expect_only(8, 4, 48, 34, BLUE, "sprite over the whole target");
}

TEST_F(PixelTest, TexturedQuadIsModulatedByVertexColour) {
  // Sixteen different texels, so a flipped or shifted picture shows. Red rises by 16 a texel while
  // green falls: texel 5 has red 80, green 175 and blue 64.
  uint32_t texels[4 * 4];
  for (int i = 0; i < 16; i++)
    texels[i] = 0xFF000000u | (i * 16u) << 16 | (255u - i * 16u) << 8 | 0x40u;
  IDirect3DTexture9* t = texture(4, 4, D3DFMT_A8R8G8B8, texels);
  device->SetTexture(0, t);
  // Four texels over 16 pixels give each texel a block of 4 x 4 pixels.
  sprite(8, 8, 24, 24, 0xFF808080u);
  std::vector<D3DCOLOR> pixels = read();
  for (int ty = 0; ty < 4; ty++)
    for (int tx = 0; tx < 4; tx++) {
      uint32_t texel = texels[ty * 4 + tx];
      // Each channel is scaled by the vertex colour's 128 / 255. Texel 5 becomes red 40, green 88
      // and blue 32, or 0x285820.
      D3DCOLOR expected = 0;
      for (int shift : {16, 8, 0})
        expected |= static_cast<D3DCOLOR>(lround(channel(texel, shift) * 128.0 / 255.0)) << shift;
      for (int py = 0; py < 4; py++)
        for (int px = 0; px < 4; px++)
          ASSERT_TRUE(near_colour(pixels[(8 + ty * 4 + py) * SIZE + 8 + tx * 4 + px], expected, 1))
              << "texel " << tx << "," << ty;
    }
  // A bound texture is held by the device in Direct3D 9, so it is unbound before the test gives up
  // its own reference.
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(PixelTest, AlphaBlendingAndAlphaTest) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  sprite(0, 0, 16, 16, 0x80FF0000u);
  // Alpha 0x80 is 128 / 255. Red gives 255 * 128 / 255 = 128 (0x80), and the blue beneath keeps
  // 255 * 127 / 255 = 127 (0x7F).
  EXPECT_TRUE(near_colour(pixel(8, 8), 0xFF80007Fu, 1));

  // Blending goes off first, so a sprite that passes the alpha test replaces the blue outright and
  // one that fails leaves it exactly as it was.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 128);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  sprite(20, 0, 30, 10, 0x7F00FF00u);
  sprite(40, 0, 50, 10, 0x8000FF00u);
  EXPECT_EQ(pixel(25, 5) & 0xFFFFFFu, 0x0000FFu) << "alpha 127 fails the test";
  EXPECT_EQ(pixel(45, 5) & 0xFFFFFFu, 0x00FF00u) << "alpha 128 passes";
}

TEST_F(PixelTest, DepthTestKeepsTheNearerSurface) {
  // Leaves depth 0.2 across the target. The red quad at 0.8 then fails the default less-or-equal
  // test, and passes once the function is GREATER.
  clip_quad(-1, -1, 1, 1, 0.2f, GREEN);
  clip_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.8f, RED);
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0x00FF00u);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  clip_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.8f, RED);
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0xFF0000u) << "the compare function applies";
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  clip_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.9f, BLUE);
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0x0000FFu) << "no depth test";
}

// A clear writes depth and alpha whatever the states say; the draws after it go back to them.
TEST_F(PixelTest, DrawsAfterAClearKeepTheirWriteMasks) {
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // Drawn before the clear so that depth writes are already switched off when the clear has to
  // write depth.
  clip_quad(-1, -1, 1, 1, 0.2f, GREEN);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
  clip_quad(-1, -1, 1, 1, 0.2f, GREEN);
  // Passes only against the cleared depth of 1. Had the clear left depth writes on, the green quad
  // would have stored 0.2 and this one at 0.8 would be hidden.
  clip_quad(-1, -1, 1, 1, 0.8f, RED);
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0xFF0000u) << "the near quad wrote no depth";
}

TEST_F(PixelTest, CullingFollowsDirect3DWinding) {
  // Clockwise on screen: top-left, top-right, bottom-right (clip space has y up).
  const ColouredVertex clockwise[3] = {
      {-0.8f, 0.8f, 0.5f, WHITE}, {0.8f, 0.8f, 0.5f, WHITE}, {0.8f, -0.8f, 0.5f, WHITE}};
  // Swapping the last two vertices turns the winding round and keeps the same area, so one test
  // pixel serves both triangles.
  const ColouredVertex anticlockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    DWORD cull;
    const ColouredVertex* triangle;
    bool drawn;
  };
  // The cull mode names the winding that is removed: D3DCULL_CCW drops counter-clockwise triangles
  // and keeps clockwise ones.
  const Case cases[] = {{D3DCULL_CCW, clockwise, true},
                        {D3DCULL_CCW, anticlockwise, false},
                        {D3DCULL_CW, clockwise, false},
                        {D3DCULL_CW, anticlockwise, true},
                        {D3DCULL_NONE, anticlockwise, true}};
  device->SetFVF(0x42);
  for (const Case& c : cases) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    device->SetRenderState(D3DRS_CULLMODE, c.cull);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.triangle, sizeof(ColouredVertex));
    // Column 48, row 16 is clip (0.5, 0.5), above the triangle's diagonal from top left to bottom
    // right and so inside it.
    EXPECT_EQ(pixel(48, 16) & 0xFFFFFFu, c.drawn ? 0xFFFFFFu : 0u) << "cull " << c.cull;
  }
}

TEST_F(PixelTest, TransformsApplyToRowVectors) {
  // A translation in the fourth row moves the quad right by a quarter of the target; a transposed
  // upload would put the offset into w instead.
  D3DMATRIX move = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}}};
  device->SetTransform(D3DTS_WORLD, &move);
  // The offset of 0.5 is 16 columns. The quad, which would span columns 28 to 36, moves to 44 to
  // 52, so column 48 is white and the centre stays black.
  clip_quad(-0.125f, -0.125f, 0.125f, 0.125f, 0.5f, WHITE);
  EXPECT_EQ(pixel(48, 32) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0u);
  // With a perspective projection, depth lands between 0 and 1 as Direct3D's [0, w] clip depth.
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, 1.0f, 10.0f);
  D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  // The world matrix has to go back to identity, or the offset would carry over into the
  // perspective part.
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
  // With near 1 and far 10, z = 1.5 gets a depth of about 0.37 and z = 9.5 about 0.99, so the
  // green quad hides the red one though it is drawn first. Each is still large enough on screen to
  // cover the centre.
  clip_quad(-1, -1, 1, 1, 1.5f, GREEN);  // just past the near plane
  clip_quad(-1, -1, 1, 1, 9.5f, RED);    // behind it, just before the far plane
  clip_quad(-1, -1, 1, 1, 0.5f, BLUE);   // before the near plane: clipped
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(PixelTest, DirectionalAndPointLightsOnATriangle) {
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  D3DMATERIAL9 material = {};
  // White diffuse and the other colours zero: the result is the light's own colour times its
  // geometric factors, with nothing else added.
  material.Diffuse = {1, 1, 1, 1};
  device->SetMaterial(&material);
  // Three vertices around the centre, all at the same distance from the point light below.
  const float r = 0.5f;
  // An equilateral triangle centred on the view axis with normals towards the viewer. Its vertices
  // get equal light, so interpolation changes nothing and the centre pixel can be compared with
  // the value for one vertex.
  const LitVertex triangle[3] = {{r, 0, 0.5f, 0, 0, -1, 0, 0},
                                 {-r / 2, -r * 0.8660254f, 0.5f, 0, 0, -1, 0, 0},
                                 {-r / 2, r * 0.8660254f, 0.5f, 0, 0, -1, 0, 0}};
  device->SetFVF(0x112);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  D3DLIGHT9 sun = {};
  sun.Type = D3DLIGHT_DIRECTIONAL;
  // Halved by N.L = 0.5, this gives 0.25, 0.125 and 0.5, which are 0x40, 0x20 and 0x80 in eight
  // bits.
  sun.Diffuse = {0.5f, 0.25f, 1.0f, 0};
  sun.Direction = {0, 0.8660254f, 0.5f};  // 60 degrees off the normal: N.L = 0.5
  device->SetLight(0, &sun);
  device->LightEnable(0, TRUE);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  EXPECT_TRUE(near_colour(pixel(32, 32), 0xFF402080u, 1)) << "diffuse x N.L";

  // Light 0 goes off so that the next picture shows light 1 alone.
  device->LightEnable(0, FALSE);
  D3DLIGHT9 bulb = {};
  bulb.Type = D3DLIGHT_POINT;
  bulb.Diffuse = {1, 1, 1, 0};
  bulb.Position = {0, 0, -1};
  bulb.Range = 10;
  bulb.Attenuation0 = 1;
  bulb.Attenuation1 = 1;
  device->SetLight(1, &bulb);
  device->LightEnable(1, TRUE);
  // The triangle lies at the same depth as before, and equal depth passes the default
  // less-or-equal test, so each draw replaces the last without a clear in between.
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  // The bulb is 1.5 in front of the triangle's plane and each vertex 0.5 off the axis: the
  // distance is 1.581, N.L is 1.5 / 1.581 = 0.949, and 255 * 0.949 / 2.581 rounds to 94.
  double distance = sqrt(r * r + 1.5 * 1.5);
  int expected = static_cast<int>(lround(255.0 * (1.5 / distance) / (1.0 + distance)));
  D3DCOLOR grey = 0xFF000000u | expected << 16 | expected << 8 | expected;
  EXPECT_TRUE(near_colour(pixel(32, 32), grey, 2)) << "N.L over attenuation 1 + d";

  bulb.Range = 1.0f;  // the vertices lie beyond the range: no light at all
  device->SetLight(1, &bulb);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0u);

  // The global ambient colour lights the material's ambient part.
  material.Ambient = {1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetRenderState(D3DRS_AMBIENT, 0x00402010u);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  EXPECT_TRUE(near_colour(pixel(32, 32), 0xFF402010u, 1));
}

TEST_F(PixelTest, SpecularHighlightIsAddedAfterTheStages) {
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DMATERIAL9 material = {};
  // Black diffuse leaves the highlight as the only colour in the picture.
  material.Diffuse = {0, 0, 0, 1};
  material.Specular = {1, 1, 1, 1};
  material.Power = 10;
  device->SetMaterial(&material);
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  // Half strength keeps the highlight below full white, where a wrong power could hide: 0.5 *
  // 0.952 * 255 is about 121, or 0x79.
  light.Specular = {0.5f, 0.5f, 0.5f, 0};
  light.Direction = {0, 0, 1};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  // A small triangle facing the viewer: the half vector is nearly the normal at every vertex.
  const float r = 0.1f;
  const LitVertex triangle[3] = {{r, 0, 0.5f, 0, 0, -1, 0, 0},
                                 {-r / 2, -r * 0.8660254f, 0.5f, 0, 0, -1, 0, 0},
                                 {-r / 2, r * 0.8660254f, 0.5f, 0, 0, -1, 0, 0}};
  device->SetFVF(0x112);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  // At a vertex: V = normalize(-P), H = normalize(V + L), N.H^10 = 0.952.
  EXPECT_TRUE(near_colour(pixel(32, 32), 0xFF797979u, 3));
  // The same triangle at the same depth overwrites the highlight, and only the black diffuse is
  // left.
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  EXPECT_EQ(pixel(32, 32) & 0xFFFFFFu, 0u);
}

TEST_F(PixelTest, RenderTextureIsSampledTopRowFirst) {
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* target_surface = nullptr;
  IDirect3DSurface9* target_depth = nullptr;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* back_depth = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateDepthStencilSurface(32, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                              &target_depth, nullptr),
            D3D_OK);
  target->GetSurfaceLevel(0, &target_surface);
  // The back buffer's surfaces are fetched before the switch so that they can be put back. Each
  // Get call adds a reference, which the loop at the end releases.
  device->GetRenderTarget(0, &back);
  device->GetDepthStencilSurface(&back_depth);
  device->SetRenderTarget(0, target_surface);
  device->SetDepthStencilSurface(target_depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, GREEN, 1.0f, 0);
  // The top 8 of the texture's 32 rows are red and the rest green, so top and bottom can be told
  // apart.
  sprite(0, 0, 32, 8, RED);
  // The texture has to stop being the target before it is sampled, since drawing from a texture
  // into itself is undefined.
  device->SetRenderTarget(0, back);
  device->SetDepthStencilSurface(back_depth);
  D3DVIEWPORT9 viewport;
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, SIZE) << "a target switch resets the viewport to the target";
  device->SetTexture(0, target);
  // One texel a pixel: rows 0 to 7 should be red. Sampled bottom row first, the red would be in
  // rows 24 to 31 and row 2 would be green.
  sprite(0, 0, 32, 32, WHITE);
  EXPECT_EQ(pixel(16, 2) & 0xFFFFFFu, 0xFF0000u) << "v = 0 is the row drawn at the top";
  EXPECT_EQ(pixel(16, 20) & 0xFFFFFFu, 0x00FF00u);
  device->SetTexture(0, nullptr);
  for (IDirect3DSurface9* s : {target_surface, target_depth, back, back_depth}) s->Release();
  target->Release();
}

TEST_F(PixelTest, PartialUpdatesReachTheTextureWhenDirty) {
  std::vector<uint32_t> blue(8 * 8, BLUE);
  IDirect3DTexture9* t = texture(8, 8, D3DFMT_X8R8G8B8, blue.data());
  device->SetTexture(0, t);
  // Writes one colour into a rectangle of the texture. The locked pointer is the rectangle's own
  // corner, so x and y start at zero, and the flags decide whether the lock marks the rectangle
  // dirty.
  auto fill = [&](RECT rect, uint32_t colour, DWORD flags) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, &rect, flags), D3D_OK);
    for (LONG y = 0; y < rect.bottom - rect.top; y++)
      for (LONG x = 0; x < rect.right - rect.left; x++)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
            colour;
    t->UnlockRect(0);
  };
  fill({2, 2, 4, 4}, RED, 0);
  // Draws the 8 x 8 texture at one texel a pixel, so texel (x, y) is read back at pixel (x, y).
  // The texels outside the filled square must still be blue.
  sprite(0, 0, 8, 8, WHITE);
  std::vector<D3DCOLOR> pixels = read();
  for (UINT y = 0; y < 8; y++)
    for (UINT x = 0; x < 8; x++)
      ASSERT_EQ(pixels[y * SIZE + x] & 0xFFFFFFu,
                (x >= 2 && x < 4 && y >= 2 && y < 4) ? 0xFF0000u : 0xFFu);
  // This lock changes the texture's memory without marking it, so the next draw still shows the
  // old blue.
  fill({5, 5, 7, 6}, GREEN, D3DLOCK_NO_DIRTY_UPDATE);
  sprite(0, 0, 8, 8, WHITE);
  EXPECT_EQ(pixel(5, 5) & 0xFFFFFFu, 0x0000FFu) << "not marked dirty: not uploaded yet";
  RECT dirty = {5, 5, 7, 6};
  // Marks the rectangle written earlier; no new lock is needed for the green to reach the next
  // draw.
  t->AddDirtyRect(&dirty);
  sprite(0, 0, 8, 8, WHITE);
  EXPECT_EQ(pixel(6, 5) & 0xFFFFFFu, 0x00FF00u);
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(PixelTest, SixteenBitTexturesExpandTheirBitLayouts) {
  struct Case {
    D3DFORMAT format;
    uint16_t value;
    D3DCOLOR expected;  // over blue, blended by the texture's alpha
  };
  // A channel of n bits expands as value * 255 / (2^n - 1): five-bit 16 gives 132 (0x84), six-bit
  // 32 gives 130 (0x82), four-bit 8 gives 136 (0x88). The second case leaves its unused top bit at
  // zero and must still be opaque; the third has alpha 0, so the blue shows.
  const Case cases[] = {
      {D3DFMT_R5G6B5, (16u << 11) | (32u << 5) | 8u, 0xFF848242u},
      {D3DFMT_X1R5G5B5, (31u << 10) | (8u << 5) | 0u, 0xFFFF4200u},
      {D3DFMT_A4R4G4B4, (0u << 12) | (15u << 8) | (0u << 4) | 0u, 0xFF0000FFu},
      {D3DFMT_A4R4G4B4, (15u << 12) | (0u << 8) | (8u << 4) | 4u, 0xFF008844u},
  };
  // Blending makes the alpha that was sampled visible in the colour, since the comparison itself
  // ignores alpha.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (const Case& c : cases) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    uint16_t texels[4] = {c.value, c.value, c.value, c.value};
    IDirect3DTexture9* t = texture(2, 2, c.format, texels);
    device->SetTexture(0, t);
    sprite(0, 0, 4, 4, WHITE);
    EXPECT_TRUE(near_colour(pixel(1, 1), c.expected, 1)) << "format " << c.format;
    device->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST_F(PixelTest, StencilCountsAndTests) {
  // The fixture's device has no stencil bits, so it is replaced by one that has.
  close();
  open(D3DFMT_D24S8);
  // open() clears only colour and depth; the counts below need the stencil to start at zero.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, BLACK, 1.0f, 0);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // Count without touching the colour: source zero, destination one.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // The left half is drawn twice and the right half once, which leaves stencil 2 and 1.
  sprite(0, 0, 32, 64, WHITE);
  sprite(0, 0, 32, 64, WHITE);
  sprite(32, 0, 64, 64, WHITE);
  EXPECT_EQ(pixel(16, 16) & 0xFFFFFFu, 0u);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device->SetRenderState(D3DRS_STENCILREF, 2);
  // The drawing that tests the counts must not change them, so a pass now keeps the value.
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  sprite(0, 0, 64, 64, WHITE);
  EXPECT_EQ(pixel(16, 16) & 0xFFFFFFu, 0xFFFFFFu) << "counted twice";
  EXPECT_EQ(pixel(48, 16) & 0xFFFFFFu, 0u) << "counted once";
}

TEST_F(PixelTest, TwoSidedStencilCountsEachWindingWithItsOwnOperations) {
  close();
  open(D3DFMT_D24S8);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, BLACK, 1.0f, 0);
  // With the default culling the mirrored sprite would be dropped and never reach its stencil
  // operation.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  sprite(0, 0, 32, 64, WHITE);   // clockwise on screen: +1
  // With x0 = 64 and x1 = 32 this covers columns 32 to 63 with the winding reversed. A decrement
  // that stopped at zero would leave 0 here, and the green sprite below would not appear.
  sprite(64, 0, 32, 64, WHITE);  // mirrored, counter-clockwise: -1, wrapping to 255
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Back to one set of stencil operations, so that the checking sprites use the plain KEEP and
  // EQUAL states.
  device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device->SetRenderState(D3DRS_STENCILREF, 1);
  // Passes only where the stencil is 1, the left half; the next sprite passes only where it is
  // 255, the right half.
  sprite(0, 0, 64, 64, RED);
  device->SetRenderState(D3DRS_STENCILREF, 255);
  sprite(0, 0, 64, 64, GREEN);
  EXPECT_EQ(pixel(16, 16) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(pixel(48, 16) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(PixelTest, FlatShadingTakesTheFirstVertexColour) {
  const ColouredVertex triangle[3] = {{-1, 1, 0.5f, RED}, {1, 1, 0.5f, GREEN}, {1, -1, 0.5f, BLUE}};
  device->SetFVF(0x42);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColouredVertex));
  // Both pixels lie far from the red first vertex, one near the green corner and one towards the
  // blue. OpenGL by default takes a flat colour from the last vertex, which would make them blue.
  EXPECT_EQ(pixel(60, 4) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(pixel(60, 50) & 0xFFFFFFu, 0xFF0000u);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColouredVertex));
  // At row 60 the last vertex weighs about 60 / 64, so blue is near 239, well above the limit of
  // 192.
  EXPECT_GT(channel(pixel(62, 60), 0), 0xC0) << "Gouraud: mostly blue near the last vertex";
}

TEST_F(PixelTest, AddressModesWrapOrClamp) {
  const uint32_t texels[2] = {RED, GREEN};
  IDirect3DTexture9* t = texture(2, 1, D3DFMT_X8R8G8B8, texels);
  device->SetTexture(0, t);
  // u runs from 0 to 2 over 16 pixels: texels red, green, then again or the edge texel.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  sprite(0, 0, 16, 4, WHITE, 0, 0, 2, 1);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  sprite(0, 4, 16, 8, WHITE, 0, 0, 2, 1);
  // Column 10 has u = 10 / 8 = 1.25. Wrapped, that is 0.25, in the red texel; clamped, it is the
  // right edge, which is green.
  EXPECT_EQ(pixel(10, 2) & 0xFFFFFFu, 0xFF0000u) << "wrapped";
  EXPECT_EQ(pixel(10, 6) & 0xFFFFFFu, 0x00FF00u) << "clamped";
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(PixelTest, TextureStageOperations) {
  // Stage 0 combines a 1 x 1 texture (arg 1) with the vertex colour (arg 2).
  const uint32_t texel = 0xFF604020u;
  const D3DCOLOR diffuse = 0xFF80C040u;
  // Works out a stage operation on the CPU: op gets each channel as 0 to 1, and the result is
  // clamped and rounded to eight bits. For green, texel 64 and diffuse 192, MODULATE2X gives 96,
  // ADD is cut to 255 and SUBTRACT to 0.
  auto expect = [](auto op) {
    D3DCOLOR out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      double a = channel(texel, shift) / 255.0, b = channel(diffuse, shift) / 255.0;
      double v = std::fmin(std::fmax(op(a, b), 0.0), 1.0);
      out |= static_cast<D3DCOLOR>(lround(v * 255.0)) << shift;
    }
    return out;
  };
  // DOTPRODUCT3 shifts each channel by a half, sums the three products and multiplies by 4. Here
  // the sum is about 0.030, which gives 0.12, or 31 in eight bits.
  double dot = 0;
  for (int shift : {16, 8, 0})
    dot += (channel(texel, shift) / 255.0 - 0.5) * (channel(diffuse, shift) / 255.0 - 0.5);
  int dot8 = static_cast<int>(lround(std::fmin(std::fmax(4 * dot, 0.0), 1.0) * 255.0));
  struct Case {
    DWORD op;
    D3DCOLOR expected;
  };
  const Case cases[] = {
      {D3DTOP_SELECTARG1, texel},
      {D3DTOP_SELECTARG2, diffuse},
      {D3DTOP_MODULATE, expect([](double a, double b) { return a * b; })},
      {D3DTOP_MODULATE2X, expect([](double a, double b) { return 2 * a * b; })},
      {D3DTOP_ADD, expect([](double a, double b) { return a + b; })},
      {D3DTOP_ADDSIGNED, expect([](double a, double b) { return a + b - 0.5; })},
      {D3DTOP_ADDSIGNED2X, expect([](double a, double b) { return 2 * (a + b - 0.5); })},
      {D3DTOP_SUBTRACT, expect([](double a, double b) { return a - b; })},
      {D3DTOP_DOTPRODUCT3, 0xFF000000u | dot8 * 0x010101u},
  };
  IDirect3DTexture9* t = texture(1, 1, D3DFMT_A8R8G8B8, &texel);
  device->SetTexture(0, t);
  // The argument order matters for SUBTRACT, which is the texture minus the vertex colour, and for
  // the two SELECTARG cases.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  for (const Case& c : cases) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    sprite(0, 0, 8, 8, diffuse);
    EXPECT_TRUE(near_colour(pixel(4, 4), c.expected, 1)) << "operation " << c.op;
  }
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(PixelTest, SecondStageReadsItsOwnTextureCoordinateSet) {
  // Stage 0: texture x diffuse from set 0; stage 1: current + texture from set 2 (format 0x342).
  const uint32_t left_right[2] = {0xFF400000u, 0xFF000040u};
  // The right pairing adds the first texture's right texel, blue 0x40, to this one's left texel,
  // green 0x40. Read with set 0 or 1, this one would give red and the sum would be 0x400040.
  const uint32_t green_red[2] = {0xFF004000u, 0xFF400000u};
  IDirect3DTexture9* first = texture(2, 1, D3DFMT_X8R8G8B8, left_right);
  IDirect3DTexture9* second = texture(2, 1, D3DFMT_X8R8G8B8, green_red);
  device->SetTexture(0, first);
  device->SetTexture(1, second);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  // By default a stage reads the set with its own number, so without this stage 1 would take set
  // 1.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 2);
  // Sets 0 and 1 pick right texels, set 2 the left one: only the right pairing gives blue + green.
  ThreeSetVertex quad[4];
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 4; i++) {
    // The four corners share the same coordinates, so each stage samples one texel across the
    // whole quad. White diffuse leaves stage 0's texel unchanged.
    quad[i] = {
        corners[i][0], corners[i][1], 0.5f, WHITE, {{0.75f, 0.5f}, {0.75f, 0.5f}, {0.25f, 0.5f}}};
  }
  device->SetFVF(0x342);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ThreeSetVertex));
  EXPECT_TRUE(near_colour(pixel(32, 32), 0xFF004040u, 1));
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  first->Release();
  second->Release();
}

TEST_F(PixelTest, BuffersAndIndexedDraws) {
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(ColouredVertex), D3DUSAGE_WRITEONLY, 0x42,
                                       D3DPOOL_MANAGED, &vertices, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr),
            D3D_OK);
  ColouredVertex* v = nullptr;
  vertices->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
  // Vertices 4 to 7: the left half of the target in green.
  const ColouredVertex quad[4] = {
      {-1, 1, 0.5f, GREEN}, {0, 1, 0.5f, GREEN}, {0, -1, 0.5f, GREEN}, {-1, -1, 0.5f, GREEN}};
  // Vertices 0 to 3 are left unwritten; the draw below must not reach them.
  for (int i = 0; i < 4; i++) v[4 + i] = quad[i];
  vertices->Unlock();
  uint32_t* index = nullptr;
  indices->Lock(0, 0, reinterpret_cast<void**>(&index), 0);
  const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
  memcpy(index, triangles, sizeof(triangles));
  indices->Unlock();
  device->SetFVF(0x42);
  device->SetStreamSource(0, vertices, 0, sizeof(ColouredVertex));
  device->SetIndices(indices);
  // The base vertex 4 is added to each index, so indices 0 to 3 fetch vertices 4 to 7. Index 0 and
  // two triangles use up the six indices.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(pixel(16, 32) & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(pixel(48, 32) & 0xFFFFFFu, 0u);
  // The buffers are unbound before the test releases them, so that the device does not keep them.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  vertices->Release();
  indices->Release();
}

// Triangle lists drawn from memory one after another keep their order, and each is drawn with the
// texture as it was at its draw, even when the texture changes or goes before GL draws them.
TEST_F(PixelTest, TriangleListsFromMemorySeeTheTexturesOfTheirTime) {
  // texture() copies the texel, so this variable can be used again further down without touching
  // the first texture.
  uint32_t texel = BLUE;
  IDirect3DTexture9* changing = texture(1, 1, D3DFMT_X8R8G8B8, &texel);
  device->SetTexture(0, changing);
  sprite_list(0, 0, 8, 8, WHITE);
  D3DLOCKED_RECT locked;
  // The list before this lock must still come out blue, and the one after the unlock red, though
  // nothing has been read back in between.
  ASSERT_EQ(changing->LockRect(0, &locked, nullptr, 0), D3D_OK);
  *static_cast<uint32_t*>(locked.pBits) = RED;
  changing->UnlockRect(0);
  sprite_list(8, 0, 16, 8, WHITE);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Over black this leaves red 128. The green list then gives red 128 * 127 / 255 = 64 and green
  // 128, or 0x408000; drawn in the other order it would be 0x804000.
  sprite_list(16, 0, 24, 8, 0x80FF0000u);
  sprite_list(16, 0, 24, 8, 0x8000FF00u);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  texel = GREEN;
  IDirect3DTexture9* released = texture(1, 1, D3DFMT_X8R8G8B8, &texel);
  device->SetTexture(0, released);
  sprite_list(24, 0, 32, 8, WHITE);
  device->SetTexture(0, nullptr);
  // Gives up the test's last reference straight after the draw that used it.
  released->Release();
  // The target is read once, after the last list. A read between the lists would make the earlier
  // ones finish first, and the test would no longer show what happens to lists that are waiting.
  std::vector<D3DCOLOR> pixels = read();
  EXPECT_EQ(pixels[4 * SIZE + 4] & 0xFFFFFFu, 0x0000FFu) << "drawn before the texture changed";
  EXPECT_EQ(pixels[4 * SIZE + 12] & 0xFFFFFFu, 0xFF0000u) << "drawn after";
  EXPECT_TRUE(near_colour(pixels[4 * SIZE + 20], 0xFF408000u, 2)) << "green blended over red";
  EXPECT_EQ(pixels[4 * SIZE + 28] & 0xFFFFFFu, 0x00FF00u) << "its texture was released after";
  changing->Release();
}

// The one-triangle pattern of the engine's immediate faces: lock, fill, unlock and draw, twice in
// a frame, each draw with the fill it followed, whatever its stream offset and start vertex.
TEST_F(PixelTest, ASmallBufferRefilledBetweenDrawsDrawsEachFill) {
  IDirect3DVertexBuffer9* vertices = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ColouredVertex), D3DUSAGE_WRITEONLY, 0x42,
                                       D3DPOOL_MANAGED, &vertices, nullptr),
            D3D_OK);
  const ColouredVertex left[3] = {{-1, 1, 0.5f, RED}, {-0.1f, 1, 0.5f, RED}, {-1, -1, 0.5f, RED}};
  const ColouredVertex right[3] = {
      {0.1f, 1, 0.5f, GREEN}, {1, 1, 0.5f, GREEN}, {1, -1, 0.5f, GREEN}};
  struct Fill {
    const ColouredVertex* triangle;
    UINT stream_offset, start;
  };
  device->SetFVF(0x42);
  // Both draws start at vertex 1, byte 16: the first through a stream offset of one vertex, the
  // second through the start vertex. Ignoring either would bring in the blue vertex at the centre
  // of the target.
  for (const Fill& fill : {Fill{left, sizeof(ColouredVertex), 0}, Fill{right, 0, 1}}) {
    ColouredVertex* v = nullptr;
    // The second pass overwrites the same memory the first draw used, with no read in between, so
    // the first triangle must keep the contents it was drawn with.
    ASSERT_EQ(vertices->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
    v[0] = {0, 0, 0.5f, BLUE};  // never drawn
    memcpy(&v[1], fill.triangle, 3 * sizeof(ColouredVertex));
    vertices->Unlock();
    device->SetStreamSource(0, vertices, fill.stream_offset, sizeof(ColouredVertex));
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, fill.start, 1), D3D_OK);
  }
  std::vector<D3DCOLOR> pixels = read();
  // At row 32 the left triangle reaches from the edge to about column 14 and the right one starts
  // at about column 50, so columns 4, 60 and 32 lie in the first, the second and neither.
  EXPECT_EQ(pixels[32 * SIZE + 4] & 0xFFFFFFu, 0xFF0000u) << "the first fill";
  EXPECT_EQ(pixels[32 * SIZE + 60] & 0xFFFFFFu, 0x00FF00u) << "the second fill";
  EXPECT_EQ(pixels[32 * SIZE + 32] & 0xFFFFFFu, 0u);
  device->SetStreamSource(0, nullptr, 0, 0);
  vertices->Release();
}

TEST_F(PixelTest, ASecondFrameCompilesNothing) {
  uint32_t texel = 0xFFFFFFFFu;
  IDirect3DTexture9* t = texture(1, 1, D3DFMT_A8R8G8B8, &texel);
  // Four draws that differ in texture, vertex format or alpha test. The alpha test is switched off
  // again at the end, so that the next frame makes the same four draws.
  auto frame = [&] {
    device->SetTexture(0, t);
    sprite(0, 0, 8, 8, RED);
    device->SetTexture(0, nullptr);
    sprite(8, 0, 16, 8, GREEN);
    clip_quad(-1, -1, 0, 0, 0.5f, BLUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    sprite(16, 0, 24, 8, WHITE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  };
  frame();
  // Taken after the first frame as the count to hold: the two frames that follow must add nothing
  // to it.
  uint64_t compiled = d3d9_programs_compiled(device);
  EXPECT_GE(compiled, 4u);
  frame();
  frame();
  EXPECT_EQ(d3d9_programs_compiled(device), compiled) << "programs come from the cache";
  t->Release();
}

// The state a short scene leaves, which must not depend on the backend.
void draw_scene(IDirect3DDevice9* device) {
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  D3DMATRIX view = {{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}}};
  device->SetTransform(D3DTS_VIEW, &view);
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, 1};
  device->SetLight(3, &light);
  device->LightEnable(3, TRUE);
  D3DVIEWPORT9 viewport = {4, 4, 32, 32, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  const SpriteVertex quad[4] = {{0, 0, 0, 1, RED, 0, 0},
                                {8, 0, 0, 1, RED, 1, 0},
                                {8, 8, 0, 1, RED, 1, 1},
                                {0, 8, 0, 1, RED, 0, 1}};
  device->SetFVF(0x144);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SpriteVertex));
  device->EndScene();
}

TEST_F(PixelTest, NullBackendEndsTheSceneInTheSameState) {
  draw_scene(device);
  // A copy and not a pointer, because the device that owns the state is released on the next line.
  D3D9DeviceState gl_state = *d3d9_device_state(device);
  close();
  D3DPRESENT_PARAMETERS p = test_device_parameters(SIZE, SIZE, D3DFMT_D24X8);
  // Opened into the fixture's members, so TearDown releases this device like the other one.
  ASSERT_NO_FATAL_FAILURE(test_device_open(D3D9_BACKEND_NULL, &p, &d3d, &device));
  // Repeats the one render state that open() sets, since this device does not go through it;
  // without it the two render state arrays would differ before the scene starts.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  draw_scene(device);
  const D3D9DeviceState& null_state = *d3d9_device_state(device);
  EXPECT_EQ(
      memcmp(gl_state.render_states, null_state.render_states, sizeof(gl_state.render_states)), 0);
  EXPECT_EQ(memcmp(gl_state.stage_states, null_state.stage_states, sizeof(gl_state.stage_states)),
            0);
  EXPECT_EQ(
      memcmp(gl_state.sampler_states, null_state.sampler_states, sizeof(gl_state.sampler_states)),
      0);
  EXPECT_EQ(memcmp(&gl_state.view, &null_state.view, sizeof(D3DMATRIX)), 0);
  EXPECT_EQ(memcmp(gl_state.lights, null_state.lights, sizeof(gl_state.lights)), 0);
  EXPECT_EQ(memcmp(&gl_state.viewport, &null_state.viewport, sizeof(D3DVIEWPORT9)), 0);
  EXPECT_EQ(gl_state.fvf, null_state.fvf);
  // Direct3D 9 leaves stream 0 without a buffer after DrawPrimitiveUP, and both backends must
  // report it so.
  EXPECT_EQ(gl_state.stream_buffer, nullptr);
  EXPECT_EQ(null_state.stream_buffer, nullptr);
  EXPECT_EQ(gl_state.in_scene, null_state.in_scene);
}

}  // namespace
