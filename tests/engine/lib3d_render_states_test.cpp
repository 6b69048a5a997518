// Every render-state category's engine values onto device states and options.
#include "engine/internal/lib3d_render_states.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "platform/d3d9_hooks.h"
#include "tests/support/engine_rebuild.h"

namespace {

// Drives lib3d_set_state on a null device and checks what each category and value leaves in the
// device's recorded states, in the context's fields and in its named options. One table-driven
// test covers single calls, running its rows in turn on one device, so states carry over from row
// to row. The other tests cover sequences: refused values, seeded options, bindings, and the
// switch between back buffer and render textures. Each test starts on a newly created device and
// ends with a check that no device object is left alive.
class EngineStatesTest : public ::testing::Test {
 protected:
  // The render-texture state is set before the device is created, and the target test later uses
  // surfaces 0 and 1. A failed assertion here skips the test body, but TearDown still runs.
  void SetUp() override {
    test_engine_rebuild(D3D9_BACKEND_NULL, 32, 32);
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 39);
    ASSERT_EQ(lib3d_create_device(c), 1);
  }
  void TearDown() override {
    // The shutdown has to come before the count, or objects the engine still holds would be
    // reported as leaks.
    lib3d_shutdown(c);
    EXPECT_EQ(d3d9_live_object_count(), 0);
    d3d9_hooks_reset();
  }
  // Returns the live state, looked up afresh at each call; a test that needs the earlier values
  // must copy the struct.
  const D3D9DeviceState& state() { return *d3d9_device_state(c.device); }
  EngineContext& c = lib3d_context;
};

// Float render states travel as a DWORD with the same bit pattern, not as a converted number:
// -4.0f becomes 0xC0800000. Copying the bytes avoids reading a float through a DWORD pointer.
DWORD bits(float f) {
  DWORD b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Selects the array an expectation is compared with; the digit is the first index into
// stage_states or sampler_states.
enum Where { RENDER, STAGE0, STAGE1, SAMPLER0, SAMPLER1, OPTION };

struct Expect {
  Where where;
  uint32_t index;  // state number, or 0 for an option
  const char* option;
  uint32_t value;
};

// A row with fewer than three checks must be padded with none. An omitted entry would be
// zero-filled, which reads as RENDER with index 0 and would compare render state 0 with 0.
struct Case {
  int32_t category, value;
  Expect expect[3];
};

// OPTION with a null name makes the switch below compare nothing.
constexpr Expect none = {OPTION, 0, nullptr, 0};

TEST_F(EngineStatesTest, EveryCategoryMapsToTheDeviceAndOptions) {
  // Row order matters where a later row undoes an earlier one. Category 14 first sets stage 1 to
  // ADD with 81, so the following 0 has something to disable; category 10 turns specular on before
  // category 15 turns it off with 2.
  const Case cases[] = {
      {1,
       0,
       {{RENDER, D3DRS_ZENABLE, nullptr, FALSE},
        {RENDER, D3DRS_ZWRITEENABLE, nullptr, FALSE},
        none}},
      {1,
       264,
       {{RENDER, D3DRS_ZENABLE, nullptr, TRUE}, {RENDER, D3DRS_ZWRITEENABLE, nullptr, TRUE}, none}},
      {1, 257, {{RENDER, D3DRS_ZFUNC, nullptr, D3DCMP_GREATER}, none, none}},
      {1, 266, {{RENDER, D3DRS_ZFUNC, nullptr, D3DCMP_LESSEQUAL}, none, none}},
      {4, 0, {{RENDER, D3DRS_CULLMODE, nullptr, D3DCULL_NONE}, none, none}},
      {4, 4, {{RENDER, D3DRS_CULLMODE, nullptr, D3DCULL_CW}, none, none}},
      {5, 81, {{STAGE0, D3DTSS_COLOROP, nullptr, D3DTOP_ADD}, none, none}},
      {5, 82, {{RENDER, D3DRS_WRAP0, nullptr, 3}, {RENDER, D3DRS_WRAP1, nullptr, 3}, none}},
      {6,
       49,
       {{RENDER, D3DRS_SRCBLEND, nullptr, D3DBLEND_DESTCOLOR},
        {RENDER, D3DRS_DESTBLEND, nullptr, D3DBLEND_ZERO},
        {OPTION, 0, "N", 3}}},
      {6,
       58,
       {{RENDER, D3DRS_SRCBLEND, nullptr, D3DBLEND_INVSRCALPHA},
        {RENDER, D3DRS_DESTBLEND, nullptr, D3DBLEND_SRCALPHA},
        {OPTION, 0, "N", 4}}},
      {6, 0, {{RENDER, D3DRS_ALPHABLENDENABLE, nullptr, FALSE}, {OPTION, 0, "N", 0}, none}},
      {7, 8, {{OPTION, 0, "Y", 1}, none, none}},
      {7, 15, {{OPTION, 0, "X", 1}, none, none}},
      {7, 67, {{OPTION, 0, "W", 1}, none, none}},
      {8, 37, {{OPTION, 0, "M", 0}, none, none}},
      {9,
       35,
       {{RENDER, D3DRS_SRCBLEND, nullptr, D3DBLEND_ZERO},
        {RENDER, D3DRS_DESTBLEND, nullptr, D3DBLEND_ONE},
        {OPTION, 0, "h", 35}}},
      {9, 57, {{OPTION, 0, "h", 57}, none, none}},
      {10,
       1,
       {{RENDER, D3DRS_LIGHTING, nullptr, TRUE},
        {RENDER, D3DRS_SPECULARENABLE, nullptr, TRUE},
        none}},
      {11,
       8,
       {{RENDER, D3DRS_SLOPESCALEDEPTHBIAS, nullptr, bits(-4.0f)},
        {RENDER, D3DRS_DEPTHBIAS, nullptr, 0},
        none}},
      {13, 1, {{RENDER, D3DRS_DITHERENABLE, nullptr, TRUE}, none, none}},
      {14, 81, {{STAGE1, D3DTSS_COLOROP, nullptr, D3DTOP_ADD}, none, none}},
      {14,
       0,
       {{STAGE1, D3DTSS_COLOROP, nullptr, D3DTOP_DISABLE},
        {STAGE1, D3DTSS_ALPHAOP, nullptr, D3DTOP_DISABLE},
        none}},
      {15, 2, {{RENDER, D3DRS_SPECULARENABLE, nullptr, FALSE}, none, none}},
      {16, 50, {{OPTION, 0, "K", 0}, none, none}},
      {17, 53, {{OPTION, 0, "E", 0}, none, none}},
      {18, 54, {{OPTION, 0, "d", 2}, none, none}},
      {19, 7, {{OPTION, 0, "e", 0}, none, none}},
      {21,
       128,
       {{RENDER, D3DRS_ALPHAREF, nullptr, 128},
        {RENDER, D3DRS_ALPHATESTENABLE, nullptr, FALSE},
        none}},
      {21, 263, {{RENDER, D3DRS_ALPHAFUNC, nullptr, D3DCMP_NEVER}, none, none}},
      {21, 264, {{RENDER, D3DRS_ALPHATESTENABLE, nullptr, TRUE}, none, none}},
      {22, 0, {{OPTION, 0, "R", 0}, none, none}},
      {23, 59, {{OPTION, 0, "b", 1}, {OPTION, 0, "a", 0}, none}},
      {23, 70, {{OPTION, 0, "a", 2}, none, none}},
      {23, 0xC00, {{OPTION, 0, "c", 2}, {OPTION, 0, "a", 0}, none}},
      {24, 64, {{OPTION, 0, "F", 2}, none, none}},
      {24, 80, {{OPTION, 0, "H", 0}, none, none}},
      {28, 74, {{OPTION, 0, "L", 3}, none, none}},
      {30, 1, {{OPTION, 0, "g", 1}, none, none}},
      {31, 0, {{RENDER, D3DRS_CLIPPING, nullptr, FALSE}, none, none}},
      {32, 1, {{RENDER, D3DRS_ANTIALIASEDLINEENABLE, nullptr, TRUE}, none, none}},
      {34,
       85,
       {{SAMPLER1, D3DSAMP_MAGFILTER, nullptr, D3DTEXF_LINEAR},
        {SAMPLER1, D3DSAMP_MIPFILTER, nullptr, D3DTEXF_NONE},
        none}},
      {34,
       86,
       {{SAMPLER0, D3DSAMP_MAGFILTER, nullptr, D3DTEXF_POINT},
        {SAMPLER0, D3DSAMP_MINFILTER, nullptr, D3DTEXF_POINT},
        none}},
      {36, 265, {{OPTION, 0, "f", 0}, none, none}},
      {37, 333, {{RENDER, D3DRS_FILLMODE, nullptr, D3DFILL_WIREFRAME}, none, none}},
  };
  for (const Case& test : cases) {
    lib3d_set_state(test.category, c, test.value);
    for (const Expect& e : test.expect) {
      SCOPED_TRACE(testing::Message() << "category " << test.category << " value " << test.value);
      switch (e.where) {
        // The state number is added to the message because the failed expression alone does not
        // tell which state differed.
        case RENDER: EXPECT_EQ(state().render_states[e.index], e.value) << e.index; break;
        case STAGE0: EXPECT_EQ(state().stage_states[0][e.index], e.value); break;
        case STAGE1: EXPECT_EQ(state().stage_states[1][e.index], e.value); break;
        case SAMPLER0: EXPECT_EQ(state().sampler_states[0][e.index], e.value); break;
        case SAMPLER1: EXPECT_EQ(state().sampler_states[1][e.index], e.value); break;
        case OPTION:
          if (e.option) {
            EXPECT_EQ(lib3d_get_option(c, e.option), static_cast<int32_t>(e.value));
          }
          break;
      }
    }
  }
}

TEST_F(EngineStatesTest, DepthWritesOffLeavesTheTestAndUnlistedValuesChangeNothing) {
  lib3d_set_state(LIB3D_STATE_DEPTH, c, 1);
  // Depth was switched on with 1 just before, so 17 is seen to clear only the writes while the
  // test stays enabled.
  lib3d_set_state(LIB3D_STATE_DEPTH, c, 17);
  EXPECT_EQ(state().render_states[D3DRS_ZENABLE], TRUE);
  EXPECT_EQ(state().render_states[D3DRS_ZWRITEENABLE], FALSE);
  // This must be a copy: a reference would follow the device and the comparison at the end could
  // not fail.
  const D3D9DeviceState before = state();
  for (int32_t category : {2, 3, 12, 20, 33, 35, 99}) EXPECT_EQ(lib3d_set_state(category, c, 1), 0);
  EXPECT_EQ(lib3d_set_state(LIB3D_STATE_BLEND, c, 7), 0);
  // The same number is accepted by category 21 in the table, where it selects D3DCMP_NEVER, so
  // acceptance depends on the category and not on the value alone.
  EXPECT_EQ(lib3d_set_state(LIB3D_STATE_DEPTH, c, 263), 0);
  EXPECT_EQ(std::memcmp(before.render_states, state().render_states, sizeof before.render_states),
            0);
}

TEST_F(EngineStatesTest, MaterialCategoryHighBitsAndSpecularPreset) {
  // Seeded so that a reset would show. In the table 0xC00 sets "c" to 2 and clears "a"; here
  // 0x4400 sets "c" to 3 and must leave "a" at 1.
  lib3d_option_ref(c, "a") = 1;
  lib3d_set_state(LIB3D_STATE_MATERIAL, c, 0x4400);
  EXPECT_EQ(lib3d_get_option(c, "c"), 3);
  EXPECT_EQ(lib3d_get_option(c, "a"), 1);
  // The preset switches lighting on by itself; no lighting call has been made yet in this test.
  lib3d_set_state(LIB3D_STATE_SPECULAR, c, 54);
  EXPECT_EQ(state().render_states[D3DRS_LIGHTING], TRUE);
  EXPECT_EQ(state().render_states[D3DRS_SPECULARENABLE], TRUE);
  EXPECT_FLOAT_EQ(state().material.Power, 60.0f);
  EXPECT_FLOAT_EQ(state().material.Diffuse.r, 0.0f);
  lib3d_set_state(LIB3D_STATE_SPECULAR, c, 0);
  // Lighting 1 enables specular in the table, but after specular 0 it must leave it disabled, so
  // the earlier choice outlives the lighting call.
  lib3d_set_state(LIB3D_STATE_LIGHTING, c, 1);
  EXPECT_EQ(state().render_states[D3DRS_SPECULARENABLE], FALSE);  // specular was switched off
  EXPECT_FLOAT_EQ(state().material.Power, 20.0f);
}

TEST_F(EngineStatesTest, StageZeroOffUnbindsAndStageOperationsAreKept) {
  // Both stages get a slot other than LIB3D_NO_SLOT, so the unbinding below is visible. Switching
  // off stage 0 alone has to clear both.
  c.bound_slot[0] = c.bound_slot[1] = 4;
  lib3d_set_state(LIB3D_STATE_STAGE0, c, 81);
  EXPECT_EQ(c.stage_operation[0], D3DTOP_ADD);
  lib3d_set_state(LIB3D_STATE_STAGE0, c, 0);
  EXPECT_EQ(c.bound_slot[0], LIB3D_NO_SLOT);
  EXPECT_EQ(c.bound_slot[1], LIB3D_NO_SLOT);
  EXPECT_EQ(state().stage_states[0][D3DTSS_ALPHAOP], D3DTOP_MODULATE);
  lib3d_set_state(LIB3D_STATE_STAGE1, c, 6);
  // The table looks at the device's stage states; this checks the copy the context keeps.
  EXPECT_EQ(c.stage_operation[1], D3DTOP_MODULATE);
}

TEST_F(EngineStatesTest, TargetSwitchKeepsTheFirstSavedBackBuffer) {
  IDirect3DSurface9* back = state().render_target;
  // The target value selects the surface: 38 gives surface 0 and 39 gives surface 1.
  lib3d_set_state(LIB3D_STATE_TARGET, c, 38);
  IDirect3DSurface9* saved = c.saved_target;
  EXPECT_EQ(saved, back);
  EXPECT_EQ(state().render_target, c.render_surfaces[0]);
  EXPECT_EQ(state().viewport.Width, static_cast<DWORD>(c.render_texture_size[0]));
  lib3d_set_state(LIB3D_STATE_TARGET, c, 39);
  // Going from one render texture to another must not save again. Otherwise surface 0 would
  // replace the back buffer here, and 13 would return to a texture.
  EXPECT_EQ(c.saved_target, saved);
  EXPECT_EQ(state().render_target, c.render_surfaces[1]);
  EXPECT_EQ(lib3d_get_option(c, "J"), 39);
  lib3d_set_state(LIB3D_STATE_TARGET, c, 13);
  EXPECT_EQ(state().render_target, back);
  // The saved pointer is cleared on return, so it is non-null only while a render texture is the
  // target in this sequence.
  EXPECT_EQ(c.saved_target, nullptr);
  EXPECT_EQ(state().viewport.Width, 32u);
  // Already on the back buffer: only the viewport is applied again.
  c.viewport.Width = 16;
  lib3d_set_state(LIB3D_STATE_TARGET, c, 13);
  EXPECT_EQ(state().viewport.Width, 16u);
  EXPECT_EQ(state().render_target, back);
  // A render texture beyond the count is refused.
  EXPECT_EQ(lib3d_set_state(LIB3D_STATE_TARGET, c, 45), 0);
  // The refused call must also leave the recorded target as it was.
  EXPECT_EQ(c.render_target, LIB3D_TARGET_BACK_BUFFER);
}

}  // namespace
