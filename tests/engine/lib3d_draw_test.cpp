// The material renderer on the null backend, read from the Direct3D layer's call log and the
// device state: the order and states of grouped drawing per blend class and option, drawing
// through an own effect (per group and whole), held textures let go after the draw, buffers whose
// effect failed to compile, the vertex streams and materials of each vertex type, the stage
// resets, and what is not drawn at all.
#include "engine/internal/lib3d_draw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/internal/lib3d_context.h"
#include "engine/internal/lib3d_device.h"
#include "engine/internal/lib3d_effect_bind.h"
#include "engine/internal/lib3d_rbuf.h"
#include "engine/internal/lib3d_render_states.h"
#include "engine/internal/lib3d_texmgr.h"
#include "platform/d3d9_hooks.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/recording_effect.h"

namespace {

// A recording effect with a chosen number of passes and a Begin that may fail.
struct PassEffect : RecordingEffect {
  // The count a successful Begin reports, and so how many passes the renderer runs.
  UINT passes;
  // Set to a failure code to make later Begin calls fail; it is read on each call, so a test can
  // change it between draws.
  HRESULT begin_result = S_OK;
  explicit PassEffect(UINT pass_count) : RecordingEffect("fx"), passes(pass_count) {}
  // The base class runs first, so a failing Begin still leaves its line in the log. The count is
  // written afterwards, and a failure reports zero passes.
  HRESULT Begin(UINT* count, DWORD flags) override {
    RecordingEffect::Begin(count, flags);
    *count = SUCCEEDED(begin_result) ? passes : 0;
    return begin_result;
  }
};

// Rebuilds the log line of one state change, with both arguments in decimal:
// rs(D3DRS_ALPHABLENDENABLE, FALSE) gives "SetRenderState(27, 0)". The filter lists further down
// match on these same numbers.
std::string rs(D3DRENDERSTATETYPE state, DWORD value) {
  return "SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")";
}

// Rebuilds the log line of an indexed triangle list whose base vertex is 0. dip(2, 4, 6, 2) gives
// "DrawIndexedPrimitive(4, 0, 2, 4, 6, 2)": four vertices from vertex 2, two triangles from index
// 6.
std::string dip(UINT lowest, UINT count, UINT first_index, UINT triangles) {
  // Five ten-digit numbers with the fixed text come to 83 characters and the terminator, so the
  // line is not cut short.
  char line[96];
  std::snprintf(line, sizeof line, "DrawIndexedPrimitive(%u, 0, %u, %u, %u, %u)",
                D3DPT_TRIANGLELIST, lowest, count, first_index, triangles);
  return line;
}

// The logged line doesn't tell which texture was bound. Tests that care about the slot also look
// at c.bound_slot or at the device's texture pointer.
const std::string BIND = "SetTexture(0, texture)";
const std::string STENCIL_REPLACE = rs(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
const std::string STENCIL_KEEP = rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
const std::string OPAQUE = rs(D3DRS_ALPHABLENDENABLE, FALSE);
const std::vector<std::string> ALPHA = {rs(D3DRS_ALPHABLENDENABLE, TRUE),
                                        rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
                                        rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)};
// Differs from ALPHA only in the destination factor: ONE keeps the whole target colour and adds
// the source to it.
const std::vector<std::string> ADDITIVE = {rs(D3DRS_ALPHABLENDENABLE, TRUE),
                                           rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
                                           rs(D3DRS_DESTBLEND, D3DBLEND_ONE)};

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// Both ranges exclude their end. group(6, 12, 2, 6, 1, 0) covers indices 6 to 11, which is two
// triangles, and vertices 2 to 5, so it is expected as dip(2, 4, 6, 2).
DrawGroup group(int32_t first, int32_t end, int32_t vertex_first, int32_t vertex_end,
                int32_t texture, int32_t blend_class) {
  // The texture number keeps only its low 16 bits, and the blend class sits in the upper half of
  // its word: 0 is opaque, 1 alpha and 2 additive, so additive is stored as 0x20000.
  return {first, end, vertex_first, vertex_end, texture & 0xFFFF, 0, blend_class << 16, 0};
}

class RendererTest : public EngineFixture {
 protected:
  void SetUp() override {
    fresh_context(D3D9_BACKEND_NULL, 16, 16);
    lib3d_set_state(LIB3D_STATE_RENDER_TEXTURES, c, 38);
    ASSERT_EQ(lib3d_create_device(c), 1);
    // Four texels of four bytes each. The contents don't matter, as the tests look at calls and
    // states and not at pixels.
    const uint8_t pixels[16] = {};
    // Slots 1 to 3 get a texture each. The grouping test relies on slot 7 staying empty.
    for (int32_t slot = 1; slot <= 3; ++slot) {
      const int32_t flags = slot == 2 ? LIB3D_TEX_CLAMP : LIB3D_TEX_MIP;
      ASSERT_EQ(lib3d_texmgr_create_at(*c.textures, slot, 2, 2, pixels, 2, 2, flags), slot);
    }
    ASSERT_TRUE(lib3d_begin_frame(c));
  }
  void TearDown() override {
    // The buffers are destroyed before the fixture's own teardown runs, while the context and
    // device they point at are still in place. This also makes them give up the test's effect
    // while it still exists.
    for (RenderBuffer& buffer : buffers) lib3d_rbuf_destroy(buffer);
    lib3d_end_frame(c);
    EngineFixture::TearDown();
  }

  // A created buffer of the flags word, made current.
  RenderBuffer& make_buffer(uint32_t flags, int32_t vertices, int32_t indices) {
    RenderBuffer& buffer = buffers.emplace_back();
    // lib3d_rbuf_create receives only the two counts as arguments. Flags, context and device reach
    // it through the buffer, so they are filled in first.
    buffer.flags = flags;
    buffer.context = &c;
    buffer.device = c.device;
    lib3d_rbuf_create(buffer, vertices, indices);
    // The draw call takes just the context, so it draws the buffer made last. A test that makes a
    // second buffer no longer draws the first.
    c.current_render_buffer = &buffer;
    return buffer;
  }

  // The five groups of the grouping test, in list order: additive, opaque, alpha, opaque with a
  // texture number beyond the slots, alpha with an empty slot.
  RenderBuffer& make_grouped(uint32_t flags) {
    // Five groups of six indices use up the 30 indices. The 12 vertices are also what the group
    // with the negative range end falls back to.
    RenderBuffer& buffer = make_buffer(flags, 12, 30);
    buffer.grouped = 1;
    list_append_draw_group(buffer.groups, group(0, 6, 0, 4, 3, 2));
    list_append_draw_group(buffer.groups, group(6, 12, 2, 6, 1, 0));
    list_append_draw_group(buffer.groups, group(12, 18, 0, -1, 2, 1));
    list_append_draw_group(buffer.groups, group(18, 24, 4, 8, 5000, 0));
    list_append_draw_group(buffer.groups, group(24, 30, 8, 12, 7, 1));
    return buffer;
  }

  // The log of one draw, only the lines that start with one of the prefixes.
  std::vector<std::string> draw_logged(const std::vector<std::string>& prefixes) {
    // Tests that draw twice compare the second result with that draw's lines alone, so switching
    // logging on has to start from an empty log.
    d3d9_hook_log_calls(true);
    lib3d_draw_render_buffer(c);
    std::vector<std::string> kept;
    for (const std::string& line : d3d9_call_log()) {
      for (const std::string& prefix : prefixes) {
        // An empty prefix matches every line, so draw_logged({""}) returns the whole log. The
        // break keeps a line that fits two prefixes from being added twice.
        if (line.compare(0, prefix.size(), prefix) == 0) {
          kept.push_back(line);
          break;
        }
      }
    }
    d3d9_hook_log_calls(false);
    return kept;
  }

  // Refers to the backend's own record of the device, so each use sees the state left by the
  // latest call.
  const D3D9DeviceState& state() { return *d3d9_device_state(c.device); }

  std::deque<RenderBuffer> buffers;  // the registry points at them: they never move
  PassEffect effect{3};              // outlives the buffers, which release it
};

// A texture's reference count, read by taking and giving back one reference.
ULONG reference_count(IDirect3DBaseTexture9* texture) {
  // Release returns the count that remains, which is the count before AddRef. The tests compare it
  // only with an earlier reading, never with a fixed number.
  texture->AddRef();
  return texture->Release();
}

// States 27, 19 and 20 are the blend switch and its source and destination factors; 55 is the
// stencil pass operation. The comma ends the number, so "19," does not also match state 195.
const std::vector<std::string> GROUP_LINES = {
    "SetRenderState(27,", "SetRenderState(19,", "SetRenderState(20,",   "SetRenderState(55,",
    "SetTexture(0,",      "SetIndices(",        "DrawIndexedPrimitive("};

TEST_F(RendererTest, GroupsDrawOpaqueThenAlphaThenAdditiveEachWithItsTextureAndRange) {
  make_grouped(0x7);
  // The index buffer is set once for all groups here, unlike in a draw through an effect, where it
  // is set again for each group.
  std::vector<std::string> expected = {"SetIndices(buffer)"};
  // Opaque groups in list order: slot 1 is bound; texture number 5000 keeps it bound.
  append(expected, {OPAQUE, BIND, STENCIL_REPLACE, dip(2, 4, 6, 2)});
  // No BIND line is expected, since 5000 names no slot. The stencil state is set again all the
  // same.
  append(expected, {OPAQUE, STENCIL_REPLACE, dip(4, 4, 18, 2)});
  // Alpha groups: slot 2; the empty slot 7 keeps it. A negative range end means every vertex.
  append(expected, ALPHA);
  append(expected, {BIND, STENCIL_REPLACE, dip(0, 12, 12, 2)});
  // The blend states are sent for each group, even when the group before had the same class.
  append(expected, ALPHA);
  append(expected, {STENCIL_REPLACE, dip(8, 4, 24, 2)});
  append(expected, ADDITIVE);
  // The additive group stands first in the list, hence first index 0, but is drawn last.
  append(expected, {BIND, STENCIL_REPLACE, dip(0, 4, 0, 2)});
  EXPECT_EQ(draw_logged(GROUP_LINES), expected);
  // A draw without an effect leaves the last group's texture bound; it does not go back to an
  // earlier one.
  EXPECT_EQ(c.bound_slot[0], 3);
  EXPECT_EQ(state().textures[0], c.textures->slots[3]->texture);
}

TEST_F(RendererTest, OptionsChooseClassesBlendStatesAndStencilMarking) {
  struct Case {
    const char* name;
    int32_t d, n, g;                  // LIB3D_OPTION_ABSENT leaves the option as the context has it
    // The first index identifies a group of make_grouped: 6 and 18 are opaque, 12 and 24 alpha, 0
    // additive.
    std::vector<UINT> first_indices;  // the groups drawn, in order
    bool blend_set, stencil_set;
  };
  // The order of the cases matters, because options stay set in the context from one case to the
  // next. The last case therefore has to put N back to 0 after the third has set it to 3.
  const Case cases[] = {
      {"opaque only", 0, LIB3D_OPTION_ABSENT, LIB3D_OPTION_ABSENT, {6, 18}, true, true},
      {"blended only", 2, LIB3D_OPTION_ABSENT, LIB3D_OPTION_ABSENT, {12, 24, 0}, true, true},
      {"caller's blend", 1, 3, LIB3D_OPTION_ABSENT, {6, 18, 12, 24, 0}, false, true},
      {"no stencil marking", 1, 0, 0, {6, 18, 12, 24, 0}, true, false},
  };
  make_grouped(0x7);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    lib3d_option_ref(c, "d") = test.d;
    if (test.n != LIB3D_OPTION_ABSENT) lib3d_option_ref(c, "N") = test.n;
    if (test.g != LIB3D_OPTION_ABSENT) lib3d_option_ref(c, "g") = test.g;
    std::vector<UINT> drawn;
    bool blend_set = false, stencil_set = false;
    for (const std::string& line : draw_logged(GROUP_LINES)) {
      unsigned first = 0;
      // The starred fields are skipped, so the one value stored is the fifth number, the first
      // index: "DrawIndexedPrimitive(4, 0, 2, 4, 6, 2)" yields 6. Other lines convert nothing and
      // are passed over.
      if (std::sscanf(line.c_str(), "DrawIndexedPrimitive(%*u, %*d, %*u, %*u, %u", &first) == 1)
        drawn.push_back(first);
      if (line.compare(0, 18, "SetRenderState(27,") == 0) blend_set = true;
      if (line.compare(0, 18, "SetRenderState(55,") == 0) stencil_set = true;
    }
    EXPECT_EQ(drawn, test.first_indices);
    EXPECT_EQ(blend_set, test.blend_set);
    EXPECT_EQ(stencil_set, test.stencil_set);
  }
}

// The effect writes into the same log as the device, so its calls can be checked in order against
// the state changes. State 14 is depth writing and 151 vertex blending.
const std::vector<std::string> EFFECT_LINES = {
    "fx ",           "SetRenderState(55,", "SetRenderState(14,",    "SetRenderState(151,",
    "SetTexture(0,", "SetIndices(",        "SetVertexDeclaration(", "DrawIndexedPrimitive("};

// The lines of one draw through the fixture's three-pass effect. Each pass repeats the same draw
// call, and the stencil operation is set before BeginPass.
std::vector<std::string> three_passes(const std::string& draw) {
  return {"fx Begin()",   STENCIL_KEEP,    "fx BeginPass(0)", "fx CommitChanges()", draw,
          "fx EndPass()", STENCIL_KEEP,    "fx BeginPass(1)", "fx CommitChanges()", draw,
          "fx EndPass()", STENCIL_REPLACE, "fx BeginPass(2)", "fx CommitChanges()", draw,
          "fx EndPass()", "fx End()"};
}

TEST_F(RendererTest, AWholeBufferDrawsThroughEveryPassAndLetsGoOfItsTextures) {
  RenderBuffer& buffer = make_buffer(0x4007, 9, 12);
  // The effect is assigned directly, so nothing has to be compiled for this test.
  buffer.effect = &effect;
  IDirect3DBaseTexture9* first = c.textures->slots[1]->texture;
  IDirect3DBaseTexture9* second = c.textures->slots[2]->texture;
  // Read before the buffer takes its textures, so that the later checks can show one reference
  // taken and given back.
  const ULONG first_references = reference_count(first);
  const ULONG second_references = reference_count(second);
  lib3d_rbuf_set_effect_texture(buffer, 1, "tex");
  lib3d_rbuf_set_effect_texture(buffer, 2, "tex2");
  EXPECT_EQ(buffer.held_texture_count, 2);
  EXPECT_EQ(reference_count(first), first_references + 1);

  std::vector<std::string> expected = {rs(D3DRS_VERTEXBLEND, D3DVBF_DISABLE),
                                       "SetVertexDeclaration(null)",
                                       rs(D3DRS_VERTEXBLEND, D3DVBF_DISABLE), "SetIndices(buffer)"};
  // Option g absent: only the last pass replaces the stencil value. No slot was bound, so
  // nothing is bound again.
  append(expected, three_passes(dip(0, 9, 0, 4)));
  // The declaration is cleared again after the effect has ended.
  expected.push_back("SetVertexDeclaration(null)");
  EXPECT_EQ(draw_logged(EFFECT_LINES), expected);
  EXPECT_EQ(buffer.held_texture_count, 0);
  EXPECT_EQ(buffer.held_textures[0], nullptr);
  EXPECT_EQ(buffer.held_textures[1], nullptr);
  EXPECT_EQ(reference_count(first), first_references);
  EXPECT_EQ(reference_count(second), second_references);

  // The slot bound before the draw is bound again after it; with g at 0 no stencil is marked.
  lib3d_bind_texture(c, 3);
  lib3d_option_ref(c, "g") = 0;
  // The first draw let go of its textures, so one has to be set again for this draw.
  lib3d_rbuf_set_effect_texture(buffer, 1, "tex");
  const std::vector<std::string> lines = draw_logged({"SetRenderState(55,", "SetTexture(0,"});
  // A single BIND shows that slot 3 is bound again once, and that none of the three passes touched
  // the stencil operation.
  EXPECT_EQ(lines, std::vector<std::string>{BIND});
  EXPECT_EQ(state().textures[0], c.textures->slots[3]->texture);
}

TEST_F(RendererTest, GroupsThroughAnEffectBeginItPerGroupAndOnlyWhenBeginSucceeds) {
  RenderBuffer& buffer = make_buffer(0x4007, 12, 12);
  buffer.grouped = 1;
  buffer.effect = &effect;
  // The additive group is listed first, so the expected order shows that groups are sorted by
  // class with an effect too.
  list_append_draw_group(buffer.groups, group(6, 12, 2, 6, 2, 2));
  list_append_draw_group(buffer.groups, group(0, 6, 0, 4, 1, 0));
  lib3d_bind_texture(c, 3);
  lib3d_rbuf_set_effect_texture(buffer, 1, "tex");

  // No BIND appears among the group lines: with an effect the groups' own textures are not bound
  // to stage 0. Only slot 3, bound before the draw, returns at the very end.
  std::vector<std::string> expected = {rs(D3DRS_VERTEXBLEND, D3DVBF_DISABLE),
                                       "SetVertexDeclaration(null)", "SetIndices(buffer)", OPAQUE,
                                       "SetIndices(buffer)"};
  append(expected, three_passes(dip(0, 4, 0, 2)));
  // Depth writing is switched on after each group's effect has ended, before the next group sets
  // its blend states.
  expected.push_back(rs(D3DRS_ZWRITEENABLE, TRUE));
  append(expected, ADDITIVE);
  expected.push_back("SetIndices(buffer)");
  append(expected, three_passes(dip(2, 4, 6, 2)));
  append(expected, {rs(D3DRS_ZWRITEENABLE, TRUE), BIND});
  std::vector<std::string> lines = EFFECT_LINES;
  append(lines, {"SetRenderState(27,", "SetRenderState(19,", "SetRenderState(20,"});
  EXPECT_EQ(draw_logged(lines), expected);
  EXPECT_EQ(buffer.held_texture_count, 0);
  EXPECT_EQ(c.bound_slot[0], 3);

  // With Begin failing, each group still logs End and the depth write state, but no pass and no
  // draw call. The failure of the first group does not stop the second.
  effect.begin_result = E_FAIL;
  const std::vector<std::string> failed =
      draw_logged({"fx ", "DrawIndexedPrimitive(", "SetRenderState(14,"});
  EXPECT_EQ(failed,
            (std::vector<std::string>{"fx Begin()", "fx End()", rs(D3DRS_ZWRITEENABLE, TRUE),
                                      "fx Begin()", "fx End()", rs(D3DRS_ZWRITEENABLE, TRUE)}));
}

// A description the compiler refuses leaves the buffer without an effect; compiling it again
// marks the buffer as carrying one. Either way it is drawn with the textures bound as if it had
// never been marked: whole, or group by group.
TEST_F(RendererTest, ABufferWhoseEffectFailedIsDrawnWithoutOne) {
  RenderBuffer& whole = make_buffer(0x7, 9, 12);
  // The first failure returns a message that the caller owns and releases with free.
  char* failure = lib3d_rbuf_compile_effect(whole, "this is no effect description");
  ASSERT_NE(failure, nullptr);
  std::free(failure);
  // The second attempt returns null although there is still no effect, so a null result alone does
  // not mean that one exists.
  EXPECT_EQ(lib3d_rbuf_compile_effect(whole, "this is no effect description"), nullptr);
  ASSERT_EQ(whole.flags & RB_FLAG_OWN_EFFECT, RB_FLAG_OWN_EFFECT);
  ASSERT_EQ(whole.effect, nullptr);
  // Both setters are called with the mark set and the effect null. They have to cope with that,
  // and the texture setter must not take a reference that no effect would use.
  lib3d_rbuf_set_effect_viewproj(whole);
  lib3d_rbuf_set_effect_texture(whole, 1, "tex");
  EXPECT_EQ(whole.held_texture_count, 0);
  EXPECT_EQ(draw_logged({"DrawIndexedPrimitive("}), std::vector<std::string>{dip(0, 9, 0, 4)});

  RenderBuffer& grouped = make_grouped(0x4007);
  EXPECT_EQ(draw_logged({"DrawIndexedPrimitive("}).size(), 5u);
  // Slot 3 belongs to the additive group, drawn last. Finding it bound shows that the groups' own
  // textures were used, which a draw through an effect would not do.
  EXPECT_EQ(c.bound_slot[0], 3);
  (void)grouped;
}

TEST_F(RendererTest, EachVertexTypeSetsItsStreamAndEveryDrawResetsTheStages) {
  struct Case {
    uint32_t flags;
    DWORD fvf;
    UINT stride;
  };
  // The strides follow from the vertex formats: position 12 bytes, normal 12, colour 4 and each
  // coordinate pair 8. 0x142 is position, colour and one pair, 24 bytes; 0x342 has three pairs, 40
  // bytes.
  const Case cases[] = {{0x3, 0x42, 16}, {0x7, 0x142, 24}, {0x8D, 0x112, 32}, {0x687, 0x342, 40}};
  // Any operation will do, as long as it can be recognised: stage 0 must take it from the context
  // for both colour and alpha.
  c.stage_operation[0] = D3DTOP_ADD;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.flags);
    RenderBuffer& buffer = make_buffer(test.flags, 3, 3);
    // A texture is bound first, so that the untextured type has something to unbind.
    lib3d_bind_texture(c, 1);
    // The states are spoiled before each draw. Values that differ from the expected ones show that
    // the draw itself resets them, or that it leaves stage 1 sampling alone for the other types.
    c.device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    c.device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    c.device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    c.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    c.device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    lib3d_draw_render_buffer(c);
    EXPECT_EQ(state().stream_buffer, buffer.vertex_buffer);
    EXPECT_EQ(state().stream_stride, test.stride);
    EXPECT_EQ(state().fvf, test.fvf);
    EXPECT_EQ(state().indices, buffer.index_buffer);
    // Only the untextured type unbinds stage 0; only the three-coordinate type wraps stage 1.
    EXPECT_EQ(state().textures[0] == nullptr, test.flags == 0x3);
    const bool three = test.flags == 0x687;
    EXPECT_EQ(state().sampler_states[1][D3DSAMP_ADDRESSU],
              three ? DWORD(D3DTADDRESS_WRAP) : DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(state().sampler_states[1][D3DSAMP_ADDRESSV],
              three ? DWORD(D3DTADDRESS_WRAP) : DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(state().sampler_states[1][D3DSAMP_MIPFILTER],
              three ? DWORD(D3DTEXF_NONE) : DWORD(D3DTEXF_LINEAR));

    const DWORD(&stage0)[D3D9_STAGE_STATE_COUNT] = state().stage_states[0];
    const DWORD(&stage1)[D3D9_STAGE_STATE_COUNT] = state().stage_states[1];
    EXPECT_EQ(stage0[D3DTSS_COLOROP], DWORD(D3DTOP_ADD));
    EXPECT_EQ(stage0[D3DTSS_ALPHAOP], DWORD(D3DTOP_ADD));
    EXPECT_EQ(stage0[D3DTSS_COLORARG1], D3DTA_TEXTURE);
    EXPECT_EQ(stage0[D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
    EXPECT_EQ(stage0[D3DTSS_COLORARG2], D3DTA_DIFFUSE);
    EXPECT_EQ(stage0[D3DTSS_ALPHAARG2], D3DTA_DIFFUSE);
    EXPECT_EQ(stage0[D3DTSS_TEXCOORDINDEX], 0u);
    EXPECT_EQ(stage1[D3DTSS_TEXCOORDINDEX], 1u);
    // Disabling the colour operation ends texture blending at stage 1, in spite of the MODULATE
    // set before the draw.
    EXPECT_EQ(stage1[D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(stage1[D3DTSS_ALPHAOP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(stage1[D3DTSS_COLORARG1], D3DTA_TEXTURE);
    EXPECT_EQ(stage1[D3DTSS_COLORARG2], D3DTA_CURRENT);
    EXPECT_EQ(stage1[D3DTSS_ALPHAARG1], D3DTA_TEXTURE);
    EXPECT_EQ(stage1[D3DTSS_ALPHAARG2], D3DTA_CURRENT);
  }
}

TEST_F(RendererTest, LitBuffersTakeTheMaterialOfTheirTextureOrWhite) {
  TextureMaterial* material = lib3d_texture_material(2);
  ASSERT_NE(material, nullptr);
  // Gives each component its own value, so that a mixed-up colour or channel shows. Rows are
  // ambient, diffuse and specular: row 1, channel 1 is 0.2 + 0.01 = 0.21, the green of diffuse.
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k)
      material->colours[i][k] = 0.1f * static_cast<float>(i + 1) + 0.01f * k;
  }
  material->power = 7;
  // Checks the material the device holds now: the one written to slot 2 above, or the white one
  // with power 20.
  auto expect_material = [&](bool from_slot) {
    const D3DMATERIAL9& m = state().material;
    if (from_slot) {
      EXPECT_FLOAT_EQ(m.Ambient.r, 0.1f);
      EXPECT_FLOAT_EQ(m.Ambient.a, 0.13f);
      EXPECT_FLOAT_EQ(m.Diffuse.g, 0.21f);
      EXPECT_FLOAT_EQ(m.Specular.b, 0.32f);
      EXPECT_FLOAT_EQ(m.Power, 7.0f);
    } else {
      EXPECT_FLOAT_EQ(m.Ambient.r, 1.0f);
      EXPECT_FLOAT_EQ(m.Diffuse.a, 1.0f);
      EXPECT_FLOAT_EQ(m.Specular.g, 1.0f);
      EXPECT_FLOAT_EQ(m.Power, 20.0f);
    }
    // Emissive is zero in both cases.
    EXPECT_FLOAT_EQ(m.Emissive.r + m.Emissive.g + m.Emissive.b + m.Emissive.a, 0.0f);
  };

  // Ungrouped: the slot bound to stage 0; nothing bound gives white.
  make_buffer(0x8D, 3, 3);
  lib3d_draw_render_buffer(c);
  expect_material(false);
  lib3d_bind_texture(c, 2);
  lib3d_draw_render_buffer(c);
  expect_material(true);
  // A shadow volume sets no material.
  make_buffer(0x100D, 3, 3);
  // The device still holds the material of the draw before, so its state could not show whether it
  // was set again. The log can.
  d3d9_hook_log_calls(true);
  lib3d_draw_render_buffer(c);
  for (const std::string& line : d3d9_call_log()) EXPECT_NE(line, "SetMaterial()");
  d3d9_hook_log_calls(false);

  // Grouped: each group's own texture; slot 1 has no material, so white.
  RenderBuffer& grouped = make_buffer(0x8D, 6, 6);
  grouped.grouped = 1;
  // Slot 2's material is still on the device here, so finding white proves that the group set its
  // own.
  list_append_draw_group(grouped.groups, group(0, 3, 0, 3, 1, 0));
  lib3d_draw_render_buffer(c);
  expect_material(false);
  // The new group is alpha and so drawn after the opaque one, which makes slot 2's material the
  // last one set.
  list_append_draw_group(grouped.groups, group(3, 6, 3, 6, 2, 1));
  lib3d_draw_render_buffer(c);
  expect_material(true);
}

TEST_F(RendererTest, NothingIsDrawnWithoutABufferOrIntoARenderTextureWhileThoseAreOff) {
  c.current_render_buffer = nullptr;
  // The empty prefix keeps every line, so an empty result means that the draw made no device call
  // at all.
  EXPECT_TRUE(draw_logged({""}).empty());
  // A buffer without vertices or indices is given up just as early, before the first state is set.
  RenderBuffer& empty = make_buffer(0x7, 0, 0);
  EXPECT_TRUE(draw_logged({""}).empty());
  (void)empty;

  make_buffer(0x7, 3, 3);
  c.render_to_texture = 0;
  c.render_target = 38;
  // Unlike the two cases above, this draw gets as far as its first two state calls before it
  // stops.
  EXPECT_EQ(draw_logged({""}), (std::vector<std::string>{rs(D3DRS_VERTEXBLEND, D3DVBF_DISABLE),
                                                         "SetVertexDeclaration(null)"}));
  // The same buffer and target now draw, so it was the switch that held the draw back.
  c.render_to_texture = 1;
  EXPECT_EQ(draw_logged({"DrawIndexedPrimitive("}), std::vector<std::string>{dip(0, 3, 0, 1)});
  // Puts the target back before TearDown ends the frame.
  c.render_target = LIB3D_TARGET_BACK_BUFFER;
}

}  // namespace
