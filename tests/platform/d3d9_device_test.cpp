// The Direct3D layer's device rules on the null backend: defaults, validation, reference counts,
// device loss and Reset, injected failures, and reading the back buffer.
#include "platform/d3d9.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The depth format D24X8 carries no stencil bits, and the refused stencil clear in
// RefusesWhatItDoesNotKnow depends on that. The tests also use this helper for the parameters of a
// Reset and of a second device, so a change here reaches those as well.
D3DPRESENT_PARAMETERS engine_parameters(UINT width, UINT height) {
  D3DPRESENT_PARAMETERS p = test_device_parameters(width, height, D3DFMT_D24X8);
  p.BackBufferCount = 1;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return p;
}

// Gives each test a fresh 64 x 48 device on the null backend. The tests drive it through the
// public interface and then compare return codes, the device's state record and the count of live
// objects.
class NullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parameters = engine_parameters(64, 48);
    test_device_open(D3D9_BACKEND_NULL, &parameters, &d3d, &device);
  }
  // The order matters: the device goes before the Direct3D object, and the live count is read only
  // after both, so a test that forgets one Release fails here. The hooks are reset last, so that a
  // refused format or a running call log does not reach the next test.
  void TearDown() override {
    // The pointer is null when a test released the device itself and then failed to create
    // another.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    d3d->Release();
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }
  // Looks the record up again on every call, because a test may replace the device; a reference
  // kept across that would point at the old one.
  const D3D9DeviceState& state() { return *d3d9_device_state(device); }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  // Kept after SetUp so that a test can Reset the device to the size it already has.
  D3DPRESENT_PARAMETERS parameters;
};

TEST_F(NullDeviceTest, StartsWithDirect3DDefaults) {
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const Case cases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_STENCILMASK, 0xFFFFFFFFu},
      {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_AMBIENT, 0},
      {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
  };
  // The state's number is printed on failure, since the loop gives every entry the same source
  // line.
  for (const Case& c : cases) EXPECT_EQ(state().render_states[c.state], c.value) << c.state;
  // Stage 0 modulates and stage 1 is disabled, so by default texturing stops after one stage. The
  // default coordinate set is the stage's own index, hence 1 for stage 1.
  EXPECT_EQ(state().stage_states[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
  EXPECT_EQ(state().stage_states[0][D3DTSS_ALPHAOP], D3DTOP_SELECTARG1);
  EXPECT_EQ(state().stage_states[1][D3DTSS_COLOROP], D3DTOP_DISABLE);
  EXPECT_EQ(state().stage_states[1][D3DTSS_COLORARG2], D3DTA_CURRENT);
  EXPECT_EQ(state().stage_states[1][D3DTSS_TEXCOORDINDEX], 1u);
  EXPECT_EQ(state().sampler_states[0][D3DSAMP_MAGFILTER], D3DTEXF_POINT);
  EXPECT_EQ(state().sampler_states[0][D3DSAMP_ADDRESSU], D3DTADDRESS_WRAP);
  D3DVIEWPORT9 viewport;
  // No test code has set a viewport yet, so this one must come from the back buffer's 64 x 48.
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 64u);
  EXPECT_EQ(viewport.Height, 48u);
  EXPECT_EQ(viewport.MaxZ, 1.0f);
  D3DMATRIX world;
  // The world matrix starts as the identity; one diagonal element and one translation element are
  // sampled.
  device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._11, 1.0f);
  EXPECT_EQ(world._41, 0.0f);
}

TEST_F(NullDeviceTest, RefusesWhatItDoesNotKnow) {
  EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(200), 1), D3DERR_INVALIDCALL);
  // Stages count from 0, so D3D9_STAGE_COUNT itself is the first index out of range.
  EXPECT_EQ(device->SetTextureStageState(D3D9_STAGE_COUNT, D3DTSS_COLOROP, D3DTOP_ADD),
            D3DERR_INVALIDCALL);
  // XYZRHW positions are already transformed and skip lighting, so a normal beside them is a
  // contradiction.
  EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
  // One pixel too wide: 0 + 65 passes the target's width of 64, while the height of 48 just fits.
  D3DVIEWPORT9 too_wide = {0, 0, 65, 48, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&too_wide), D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer9* buffer = nullptr;
  // A length of zero is refused, and the check after it shows that no object was handed out.
  EXPECT_EQ(
      device->CreateVertexBuffer(0, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &buffer, nullptr),
      D3DERR_INVALIDCALL);
  EXPECT_EQ(buffer, nullptr);
  IDirect3DTexture9* texture = nullptr;
  // Render targets may live only in the default pool, so the managed pool makes this combination
  // invalid.
  EXPECT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_MANAGED, &texture, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL)
      << "the automatic depth buffer has no stencil";
}

TEST_F(NullDeviceTest, BoundObjectsOutliveTheirLastRelease) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  // Taken while the texture exists, so the count includes it. It must stay the same after the
  // Release below and drop by one only when the texture is unbound.
  int alive = d3d9_live_object_count();
  device->SetTexture(0, texture);
  // The caller's count reaches 0, yet the binding to stage 0 keeps the object alive. That is why
  // the pointer can still be compared further down.
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(d3d9_live_object_count(), alive);
  IDirect3DBaseTexture9* bound = nullptr;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(texture));
  // GetTexture added a reference for the caller; without this Release the texture would survive
  // the unbinding and the last count would be wrong.
  bound->Release();
  device->SetTexture(0, nullptr);
  EXPECT_EQ(d3d9_live_object_count(), alive - 1);
}

TEST_F(NullDeviceTest, ResetIsRefusedWhileADefaultPoolObjectIsHeld) {
  IDirect3DTexture9* render_texture = nullptr;
  IDirect3DTexture9* managed = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &render_texture, nullptr),
            D3D_OK);
  // Zero levels asks for the full chain, here 8, 4, 2 and 1. Being managed, this texture must not
  // block the Reset even though the test holds it throughout.
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x142,
                                       D3DPOOL_DEFAULT, &vertices, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // A marker texel, read back after the Reset to show that the contents were kept and not just the
  // object.
  static_cast<uint32_t*>(locked.pBits)[0] = 0xFF123456u;
  managed->UnlockRect(0);
  IDirect3DSurface9* back_buffer = nullptr;
  // This adds a reference to the back buffer, which blocks a Reset just as a default-pool resource
  // does.
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
  // A value other than the default and a bound texture, so that the checks after the Reset can
  // tell whether both were put back.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, managed);

  D3DPRESENT_PARAMETERS next = engine_parameters(80, 60);
  EXPECT_EQ(device->Reset(&next), D3DERR_INVALIDCALL);
  // The device was never lost, but a refused Reset leaves it in the not-reset state until one
  // succeeds.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  vertices->Release();
  render_texture->Release();
  EXPECT_EQ(device->Reset(&next), D3DERR_INVALIDCALL) << "the back buffer is still held";
  back_buffer->Release();
  // The test's last hold on a default-pool object is gone, so the same parameters that failed
  // twice are now accepted.
  ASSERT_EQ(device->Reset(&next), D3D_OK);

  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(state().render_states[D3DRS_CULLMODE], D3DCULL_CCW);
  // Reset drops the device's binding, so from here only the test's own reference keeps the managed
  // texture alive.
  EXPECT_EQ(state().textures[0], nullptr);
  EXPECT_EQ(state().viewport.Width, 80u);
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0xFF123456u) << "managed textures survive";
  managed->UnlockRect(0);
  managed->Release();
}

TEST_F(NullDeviceTest, ScriptedLossRunsLostThenNotResetUntilReset) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(
      device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &buffer, nullptr),
      D3D_OK);
  device->SetFVF(0x142);
  device->SetStreamSource(0, buffer, 0, 24);
  // The 2 counts answers of TestCooperativeLevel: the first and second say lost, the third says
  // not reset. The Reset and Present in between are refused as lost but do not use up an answer.
  d3d9_hook_script_loss(device, 2);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // The draw reports success although nothing is drawn, so a caller cannot detect the loss from
  // it; only the draw count shows it.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_EQ(d3d9_draw_count(device), 0u) << "a lost device drops draws";
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Reset(&parameters), D3D_OK) << "managed buffers do not block a reset";
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Reset returned the device to its defaults, so the vertex format and stream are set again
  // before drawing. One triangle needs 3 x 24 = 72 of the buffer's 96 bytes.
  device->SetFVF(0x142);
  device->SetStreamSource(0, buffer, 0, 24);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_EQ(d3d9_draw_count(device), 1u);
  buffer->Release();
}

TEST_F(NullDeviceTest, TheNthCreationFails) {
  // Creations are counted across resource kinds from this call on: the texture is 1, the vertex
  // buffer is 2 and fails, the index buffer is 3. The failure happens once, so the third succeeds.
  d3d9_hook_fail_nth_creation(2);
  IDirect3DTexture9* first = nullptr;
  IDirect3DVertexBuffer9* second = nullptr;
  IDirect3DIndexBuffer9* third = nullptr;
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &first, nullptr),
            D3D_OK);
  EXPECT_TRUE(FAILED(
      device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_MANAGED, &second, nullptr)));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &third, nullptr),
            D3D_OK);
  first->Release();
  third->Release();
}

TEST_F(NullDeviceTest, RefusedFormatsFailChecksAndCreation) {
  // The refusal must show both in the format query and in creation, for callers that ask first and
  // for those that just try. R5G6B5 shows that other formats are untouched.
  d3d9_hook_refuse_format(D3DFMT_A4R4G4B4, true);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_A4R4G4B4),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_R5G6B5),
            D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_TRUE(FAILED(
      device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr)));
}

TEST_F(NullDeviceTest, BackBufferReadsTopDownAtItsPitch) {
  // Clear without rectangles is limited to the viewport, so two viewports paint two bands: rows 0
  // to 9 red, then rows 10 to 47 blue (10 + 38 = 48).
  D3DVIEWPORT9 top = {0, 0, 64, 10, 0.0f, 1.0f};
  device->SetViewport(&top);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF0000u, 1.0f, 0);
  D3DVIEWPORT9 rest = {0, 10, 64, 38, 0.0f, 1.0f};
  device->SetViewport(&rest);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FFu, 1.0f, 0);

  IDirect3DSurface9* back_buffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer), D3D_OK);
  D3DLOCKED_RECT locked;
  // The back buffer can be locked for reading only; the same call with D3DLOCK_READONLY succeeds.
  EXPECT_EQ(back_buffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(back_buffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_GT(locked.Pitch, 64 * 4) << "a padded pitch catches callers that assume width x 4";
  const uint8_t* bytes = static_cast<const uint8_t*>(locked.pBits);
  EXPECT_EQ(bytes[2], 0xFF) << "row 0 is the top: red in byte 2 (B, G, R, A)";
  // The last pixel of row 9, the bottom right corner of the red band. With row 10 checked next,
  // this pins the boundary to the exact row and shows that the pitch is applied to each row.
  EXPECT_EQ(bytes[9 * locked.Pitch + 63 * 4 + 2], 0xFF);
  EXPECT_EQ(bytes[10 * locked.Pitch + 0], 0xFF) << "blue below";
  EXPECT_EQ(bytes[47 * locked.Pitch + 2], 0x00);
  back_buffer->UnlockRect();
  back_buffer->Release();
}

TEST_F(NullDeviceTest, BackBufferWithoutTheLockableFlagCannotBeLocked) {
  // The fixture's device is given up first, and the pointer cleared so that TearDown does not
  // release it a second time if the creation below fails. If it succeeds, TearDown releases the
  // new device.
  device->Release();
  device = nullptr;
  D3DPRESENT_PARAMETERS p = engine_parameters(16, 16);
  p.Flags = 0;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
  IDirect3DSurface9* back_buffer = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(back_buffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  back_buffer->Release();
}

TEST_F(NullDeviceTest, DrawsOutsideTheirBuffersAreRefused) {
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  // Room for exactly 4 vertices of 16 bytes and, below, 6 indices of 4 bytes, so each refused draw
  // that follows oversteps a known limit.
  ASSERT_EQ(device->CreateVertexBuffer(4 * 16, 0, 0x42, D3DPOOL_MANAGED, &vertices, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr),
            D3D_OK);
  device->SetFVF(0x42);
  device->SetStreamSource(0, vertices, 0, 16);
  device->SetIndices(indices);
  // A fan of 2 triangles takes 2 + 2 = 4 vertices. From vertex 0 that fills the buffer exactly;
  // from vertex 1 it would need a fifth.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // Two listed triangles from index 3 need indices 3 to 8, but the buffer ends at 5.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  // The base vertex is added to the range: 1 + 0 + 4 = 5 vertices, one past the end, although the
  // 3 indices themselves fit.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
  // Only the two accepted draws count; a refused one leaves the counter alone.
  EXPECT_EQ(d3d9_draw_count(device), 2u);

  float user[3][4] = {};
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, user, 16), D3D_OK);
  EXPECT_EQ(state().stream_buffer, nullptr) << "a draw from user memory unsets stream 0";
  // A stride of 12 is shorter than the 16-byte vertex that the current format describes, so
  // vertices would overlap.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, user, 12), D3DERR_INVALIDCALL);
  vertices->Release();
  indices->Release();
}

TEST_F(NullDeviceTest, TextureLocksAddressTheirRectangleAtThePitch) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(
      device->CreateTexture(256, 256, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr),
      D3D_OK);
  D3DLOCKED_RECT whole, part;
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(texture->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
  texture->UnlockRect(0);
  RECT rect = {5, 175, 251, 229};
  ASSERT_EQ(texture->LockRect(0, &part, &rect, D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
  // The pointer starts at the rectangle's top left: 175 rows down and 5 texels of 2 bytes across.
  // The address from the earlier lock is only compared, not read, which relies on the level
  // keeping its storage between locks.
  EXPECT_EQ(static_cast<uint8_t*>(part.pBits),
            static_cast<uint8_t*>(whole.pBits) + 175 * whole.Pitch + 5 * 2);
  texture->UnlockRect(0);
  EXPECT_EQ(texture->LockRect(8, &part, nullptr, 0), D3D_OK) << "9 levels down to 1 x 1";
  texture->UnlockRect(8);
  // Halving 256 down to 1 gives levels 0 to 8, so 9 is the first that does not exist.
  EXPECT_EQ(texture->LockRect(9, &part, nullptr, 0), D3DERR_INVALIDCALL);
  // The right edge is exclusive, so 257 reaches one texel beyond the width of 256.
  RECT outside = {0, 0, 257, 1};
  EXPECT_EQ(texture->AddDirtyRect(&outside), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->AddDirtyRect(&rect), D3D_OK);
  texture->Release();
}

TEST_F(NullDeviceTest, CallLogRecordsCallsInOrderOnlyWhileOn) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  // With the log off, neither a device call nor a note is kept.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  d3d9_call_log_note("not kept");
  EXPECT_TRUE(d3d9_call_log().empty());

  d3d9_hook_log_calls(true);
  device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer, nullptr);
  d3d9_call_log_note("test's own line");
  device->SetStreamSource(0, buffer, 0, 12);
  device->BeginScene();
  const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  device->SetFVF(D3DFVF_XYZ);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12);  // unsets stream 0 unlogged
  device->EndScene();
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  device->SetRenderTarget(0, back);
  back->Release();
  buffer->Release();
  // Objects appear by kind rather than by address, so the text is the same on every run. Flags are
  // in hexadecimal and the rest in decimal: 0x8 is D3DUSAGE_WRITEONLY, 0x2 is D3DFVF_XYZ, and the
  // 4 in the draw is D3DPT_TRIANGLELIST.
  EXPECT_EQ(d3d9_call_log(),
            (std::vector<std::string>{"CreateVertexBuffer(64, 0x8, 0x2, 1)", "test's own line",
                                      "SetStreamSource(0, buffer, 0, 12)", "BeginScene()",
                                      "SetFVF(0x2)", "DrawPrimitiveUP(4, 1, 12)", "EndScene()",
                                      "GetBackBuffer()", "SetRenderTarget(back buffer)",
                                      "Surface::Release(back buffer)", "VertexBuffer::Release()"}));
  EXPECT_EQ(state().stream_buffer, nullptr);

  d3d9_hook_log_calls(true);
  EXPECT_TRUE(d3d9_call_log().empty()) << "turning the log on starts it empty";
  d3d9_hook_log_calls(false);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(d3d9_call_log().empty());
}

TEST(Direct3DObjectTest, AnswersAsTheDesignSays) {
  // There is no fixture here, so the test clears the hooks itself and picks the null backend
  // before it creates the Direct3D object.
  d3d9_hooks_reset();
  d3d9_hook_select_backend(D3D9_BACKEND_NULL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, 4096u);
  EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 1u);
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
  // Every stencil operation, and two-sided stencil: the backend sets each winding's state apart.
  EXPECT_EQ(caps.StencilCaps, D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                                  D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT |
                                  D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR |
                                  D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED);
  struct Case {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
  };
  // Covers both answers: D32 is refused as a depth format and 24-bit R8G8B8 as a render target,
  // while the other combinations are accepted.
  const Case cases[] = {
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, D3D_OK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format),
              c.expected)
        << c.format;
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                        D3DFMT_D24S8),
            D3D_OK);
  // With one adapter, index 1 is out of range, which is an invalid call rather than an unavailable
  // mode.
  EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
            D3DERR_INVALIDCALL);
  // Only the next creation fails. The hardware device is refused and the reference device then
  // succeeds with the same parameters, the path of a caller that falls back from one to the other.
  d3d9_hook_fail_device_creation(1);
  D3DPRESENT_PARAMETERS p = engine_parameters(8, 8);
  IDirect3DDevice9* device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, 0, &p, &device), D3D_OK);
  device->Release();
  // A count of 0 shows that neither the failed creation nor the released device left a reference
  // on the Direct3D object.
  EXPECT_EQ(d3d->Release(), 0u);
  EXPECT_EQ(d3d9_live_object_count(), 0);
}

}  // namespace
