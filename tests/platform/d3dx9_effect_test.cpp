// The effect runtime on the headless OpenGL device: the effect compiler's texts parse, validate
// and draw; parameters reach the shader constants in the engine's row-vector convention; pass
// states apply and Begin/End give the device back as it was; what cannot run is refused with a
// D3DX-shaped message that names the place.
#include <fstream>
#include <sstream>

#include "tests/platform/effect_device.h"

namespace {

// Reads the whole text in binary mode, so line endings and byte offsets stay as they are on disk.
// A file that cannot be opened gives an empty string here, not an error.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(EFFECT_GOLDENS) + "/" + name + ".txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Colours at full strength; the shafts' light in front of the quad, so that it faces it.
void set_vectors(ID3DXEffect* e) {
  const D3DXVECTOR4 one = {1, 1, 1, 1}, zero = {0, 0, 0, 0}, front = {0, 0, -5, 1};
  // The results are ignored on purpose: one list serves all the texts, and a name that a text does
  // not declare just returns D3DERR_INVALIDCALL. Names are case-sensitive, so both spellings of
  // Decal and Light are set.
  for (const char* name : {"alpha", "color"}) e->SetVector(name, &one);
  for (const char* name : {"longueur", "Decal", "decal"}) e->SetVector(name, &zero);
  for (const char* name : {"Light", "light"}) e->SetVector(name, &front);
}

using EffectTest = EffectDevice;

TEST_F(EffectTest, EveryBuiltInEffectTextParsesValidatesAndDraws) {
  const char* names[] = {"table_translucent", "table_chrome", "intro_tube",
                         "intro_light_shaft", "intro_chrome", "intro_title_tint",
                         "intro_title_shaft"};
  IDirect3DTexture9* white = solid_texture(0xFFFFFFFFu);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string errors;
    ID3DXEffect* e = create(golden(name), &errors);
    ASSERT_NE(e, nullptr) << errors;
    // A technique handle reads as the technique's name, hence the string comparison. The lookup by
    // name must give back the very same pointer, since EXPECT_EQ compares addresses here.
    D3DXHANDLE t0 = nullptr;
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &t0), D3D_OK);
    ASSERT_NE(t0, nullptr);
    EXPECT_STREQ(t0, "T0");
    EXPECT_EQ(e->GetTechniqueByName("T0"), t0);
    EXPECT_EQ(e->ValidateTechnique(t0), D3D_OK);
    ASSERT_EQ(e->SetTechnique(t0), D3D_OK);
    D3DXMATRIX id = identity_matrix();
    EXPECT_EQ(e->SetMatrix("WORLD", &id), D3D_OK);
    EXPECT_EQ(e->SetMatrix("VIEWPROJ", &id), D3D_OK);
    EXPECT_EQ(e->SetTexture("tex", white), D3D_OK);
    set_vectors(e);
    clear(0xFF000000u);
    // Counted before the passes, so that a pass which issues no draw is told apart from one whose
    // draw leaves no visible pixel.
    uint64_t draws = d3d9_draw_count(device);
    draw_passes(e, -0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_GT(d3d9_draw_count(device), draws);
    // Something lands in the middle and nothing outside the quad.
    std::vector<D3DCOLOR> pixels = read();
    // The quad spans -0.5 to 0.5 in clip space, which is pixels 4 to 11 of 16. Row 8, column 8 is
    // inside it and pixel 0 is in the corner outside. The mask drops alpha, because the clear
    // colour has alpha 0xFF and would never compare as zero.
    EXPECT_NE(pixels[8 * SIZE + 8] & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0u);
  }
}

// The effect compiler's texts for shader model 2 assembly and for HLSL: created as D3DX creates
// them, with a technique that fails validation, cannot begin a pass, and whose parameters (HLSL's
// plain declarations among them) are there to be set.
TEST_F(EffectTest, TextsForShaderModelsTheDeviceDoesNotRunAreCreatedWithoutAValidTechnique) {
  for (const char* name : {"user_functions_asm", "user_functions_hlsl"}) {
    SCOPED_TRACE(name);
    std::string errors;
    ID3DXEffect* e = create(golden(name), &errors);
    ASSERT_NE(e, nullptr) << errors;
    D3DXHANDLE found = nullptr;
    EXPECT_EQ(e->FindNextValidTechnique(nullptr, &found), E_FAIL);
    EXPECT_EQ(found, nullptr);
    D3DXHANDLE t0 = e->GetTechniqueByName("T0");
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(e->ValidateTechnique(t0), E_FAIL);
    // An invalid technique can still be made current by an explicit call. That is what lets Begin
    // succeed below and moves the refusal to BeginPass.
    ASSERT_EQ(e->SetTechnique(t0), D3D_OK);
    const D3DXMATRIX id = identity_matrix();
    const D3DXVECTOR4 v = {1, 2, 3, 4};
    EXPECT_EQ(e->SetMatrix("WORLD", &id), D3D_OK);
    EXPECT_EQ(e->SetVector("tint", &v), D3D_OK);
    EXPECT_EQ(e->SetTexture("tex", nullptr), D3D_OK);
    const DWORD cull = d3d9_device_state(device)->render_states[D3DRS_CULLMODE];
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    // The count comes from the technique's text, whether or not the device can run the passes.
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(e->BeginPass(0), E_FAIL);
    // The failed BeginPass opened no pass, so there is none to end. The Begin itself is still open
    // and needs its End.
    EXPECT_EQ(e->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(e->End(), D3D_OK);
    EXPECT_EQ(d3d9_device_state(device)->render_states[D3DRS_CULLMODE], cull) << "nothing applied";
  }
}

// One technique the device cannot run beside one it can: the text is created, the first fails
// validation and the search passes over it.
TEST_F(EffectTest, ATechniqueTheDeviceCannotRunFailsValidationAndTheNextValidOneIsFound) {
  // This technique sets no cull mode, while the one placed ahead of it sets Cw. The render state
  // therefore tells which of the two was applied.
  const std::string runnable =
      "TECHNIQUE Assembly\n{\n  PASS P0\n  {\n    VertexShader = asm\n    {\n      vs.1.1\n"
      "      dcl_position v0\n      mov oPos, v0\n    };\n  }\n}\n";
  struct Case {
    const char* name;
    std::string before;  // text ahead of the first technique
    std::string pass;    // the first technique's pass body
  } cases[] = {
      {"HLSL",
       "float4x4 WORLD;\nstruct OUT\n{\n  float4 p : POSITION;\n};\n"
       "OUT main(float4 p : POSITION)\n{\n  OUT o;\n  o.p = mul(p, WORLD);\n  return o;\n}\n",
       "    VertexShader = compile vs_2_0 main();\n"
       "    PixelShader = compile ps_2_0 shade(1.0f);\n"},
      {"vs.2.0", "", "    VertexShader = asm { vs.2.0\n mov oPos, v0 };\n"},
      {"ps.2.0", "", "    PixelShader = asm\n    {\n      ps.2.0\n    };\n"},
      {"ps.1.1", "", "    PixelShader = asm\n    {\n      ps.1.1\n      mov r0, v0\n    };\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The declarations go first because the pass refers to them. The technique that cannot run
    // stands ahead of the runnable one, so a search that simply took the first technique would
    // return "Shader".
    const std::string text = c.before + "TECHNIQUE Shader\n{\n  PASS P0\n  {\n" + c.pass +
                             "    CullMode = Cw;\n  }\n}\n" + runnable;
    std::string errors;
    ID3DXEffect* e = create(text, &errors);
    ASSERT_NE(e, nullptr) << errors;
    EXPECT_EQ(e->ValidateTechnique("Shader"), E_FAIL);
    EXPECT_EQ(e->ValidateTechnique("Assembly"), D3D_OK);
    D3DXHANDLE found = nullptr;
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &found), D3D_OK);
    EXPECT_STREQ(found, "Assembly");
    // Made current at creation: the first technique the device runs.
    UINT passes = 0;
    // There is no SetTechnique before this call: Begin works on the technique chosen when the
    // effect was created.
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(e->BeginPass(0), D3D_OK);
    // D3DCULL_CW here would mean that the pass of "Shader" had been applied.
    EXPECT_NE(d3d9_device_state(device)->render_states[D3DRS_CULLMODE],
              static_cast<DWORD>(D3DCULL_CW));
    e->EndPass();
    e->End();
  }
}

// Two-sided stencil validates only on a device whose caps report it; this one performs it.
TEST_F(EffectTest, TwoSidedStencilValidatesWhereTheCapsReportIt) {
  const std::string text =
      "TECHNIQUE TwoSided\n{\n  PASS P0\n  {\n    TwoSidedStencilMode = True;\n"
      "    Ccw_StencilPass = Decr;\n  }\n}\n"
      "TECHNIQUE OneSided\n{\n  PASS P0\n  {\n    TwoSidedStencilMode = False;\n  }\n}\n";
  D3DCAPS9 caps = {};
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  EXPECT_NE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED, 0u);
  for (bool reported : {true, false}) {
    SCOPED_TRACE(reported);
    D3DCAPS9 asked = caps;
    // Clears just the two-sided bit. The other caps stay as the device reports them, so a change
    // in the result can come from nothing else.
    if (!reported) asked.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
    // The override is in place before the effect is created, so creation, validation and the
    // search all work under the same caps.
    d3d9_hook_override_caps(&asked);
    ID3DXEffect* e = create(text);
    ASSERT_NE(e, nullptr);
    // Validation must succeed exactly when the bit is reported. In the other case any failure code
    // is accepted.
    EXPECT_EQ(e->ValidateTechnique("TwoSided") == D3D_OK, reported);
    EXPECT_EQ(e->ValidateTechnique("OneSided"), D3D_OK);
    D3DXHANDLE found = nullptr;
    ASSERT_EQ(e->FindNextValidTechnique(nullptr, &found), D3D_OK);
    // Both techniques are valid when the bit is reported, and the first in the text wins. Without
    // the bit the search moves on to the second.
    EXPECT_STREQ(found, reported ? "TwoSided" : "OneSided");
  }
}

// A one-pass effect: position through WORLD, a constant colour, and the given pass states.
std::string simple_effect(const std::string& states,
                          const char* colour = "1.0f, 1.0f, 1.0f, 1.0f") {
  // WORLD takes four registers from c0, so c0 to c3 hold the matrix and the colour starts at c4.
  // The m4x4 instruction reads those four registers, and stage 0 selects the diffuse colour alone,
  // so oD0 reaches the target without a texture. The given states come first in the pass.
  return std::string("MATRIX WORLD;\nTECHNIQUE T0\n{\n  PASS P0\n  {\n") + states +
         "    ColorOp[0] = SelectArg1;\n    ColorArg1[0] = Diffuse;\n" +
         "    VertexShaderConstant4[0] = <WORLD>;\n" + "    VertexShaderConstant1[4] = { " +
         colour + " };\n" + "    VertexShader = asm\n    {\n      vs.1.1\n      dcl_position v0\n" +
         "      m4x4 oPos, v0, c0\n      mov oD0, c4\n    };\n  }\n}\n";
}

// m4x4 computes oPos.x as the dot product of v0 and c0, so a translation held in _41 takes effect
// only if c0 holds the first column of WORLD. With w = 1, x = -0.5 becomes -0.5 + 0.5 = 0.
TEST_F(EffectTest, MatrixParametersMultiplyRowVectorsAsTheEngineDoes) {
  ID3DXEffect* e = create(simple_effect("    ZEnable = False;\n"));
  ASSERT_NE(e, nullptr);
  D3DXMATRIX move = identity_matrix();
  move._41 = 0.5f;  // translation in the fourth row
  ASSERT_EQ(e->SetMatrix("WORLD", &move), D3D_OK);
  draw_passes(e, -0.5f, -0.5f, 0.0f, 0.5f);
  // The quad lands on x = 0 to 0.5 in clip space: pixels 8 to 11 of 16.
  EXPECT_EQ(pixel(10, 8) & 0xFFFFFFu, 0xFFFFFFu);
  // A transposed upload would put the 0.5 into w instead: x = -0.5 would get w = 0.75 and land at
  // -0.67. The quad would then cover about pixels 2.7 to 8 and light this one.
  EXPECT_EQ(pixel(6, 8) & 0xFFFFFFu, 0u);
  EXPECT_EQ(pixel(13, 8) & 0xFFFFFFu, 0u);
}

TEST_F(EffectTest, ParametersChangedInAPassReachTheDeviceOnCommit) {
  ID3DXEffect* e = create(simple_effect("    ZEnable = False;\n"));
  ASSERT_NE(e, nullptr);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  // Both quads have the same vertices and are drawn within one open pass, so their places can
  // differ only through WORLD.
  for (float x : {-0.75f, 0.5f}) {
    D3DXMATRIX move = identity_matrix();
    move._41 = x;
    e->SetMatrix("WORLD", &move);
    // SetMatrix inside an open pass changes the effect's parameter. The commit carries it to the
    // shader constants, and has to come before the draw that uses it.
    e->CommitChanges();
    quad(0.0f, -0.25f, 0.25f, 0.25f, 0.5f);
  }
  e->EndPass();
  e->End();
  // Clip x maps to pixel (x + 1) * 8. The first quad covers pixels 2 and 3, the second 12 and 13,
  // and an untranslated one would cover 8 and 9.
  EXPECT_EQ(pixel(3, 8) & 0xFFFFFFu, 0xFFFFFFu);   // x -0.75 to -0.5
  EXPECT_EQ(pixel(12, 8) & 0xFFFFFFu, 0xFFFFFFu);  // x 0.5 to 0.75
  EXPECT_EQ(pixel(8, 8) & 0xFFFFFFu, 0u);          // nothing left at the untranslated place
}

TEST_F(EffectTest, CullModesOfAPassKeepTheFacesDirect3DKeeps) {
  struct Case {
    const char* mode;
    // The mode names the winding that is dropped: Ccw keeps clockwise faces and Cw keeps the
    // counter-clockwise ones.
    bool front_drawn, back_drawn;  // front: clockwise on screen
  } cases[] = {{"None", true, true}, {"Ccw", true, false}, {"Cw", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ID3DXEffect* e = create(simple_effect(std::string("    CullMode = ") + c.mode + ";\n"));
    ASSERT_NE(e, nullptr);
    D3DXMATRIX id = identity_matrix();
    e->SetMatrix("WORLD", &id);
    clear(0xFF000000u);
    // The left half gets the clockwise quad and the right half the reversed one, as the last
    // argument selects. One image thus answers for both windings, sampled at columns 4 and 12.
    draw_passes(e, -1.0f, -1.0f, 0.0f, 1.0f, 0.5f, false);
    draw_passes(e, 0.0f, -1.0f, 1.0f, 1.0f, 0.5f, true);
    EXPECT_EQ((pixel(4, 8) & 0xFFFFFFu) != 0, c.front_drawn);
    EXPECT_EQ((pixel(12, 8) & 0xFFFFFFu) != 0, c.back_drawn);
  }
}

TEST_F(EffectTest, AdditiveBlendingAddsToTheTarget) {
  // DestBlend is written ONE and SrcBlend One, so the values of states must be matched without
  // regard to case, unlike parameter names.
  ID3DXEffect* e = create(
      simple_effect("    AlphaBlendEnable = True;\n    SrcBlend = One;\n    DestBlend = ONE;\n"
                    "    ZEnable = False;\n",
                    "0.25f, 0.5f, 0.0f, 1.0f"));
  ASSERT_NE(e, nullptr);
  D3DXMATRIX id = identity_matrix();
  e->SetMatrix("WORLD", &id);
  clear(0xFF404040u);
  draw_passes(e, -1, -1, 1, 1);
  // Per channel, 0.25 is about 0x40 and 0x40 + 0x40 = 0x80; 0.5 is about 0x80 and gives 0xC0; 0
  // leaves the target's 0x40. The tolerance of 2 allows for rounding.
  EXPECT_TRUE(colour_near(pixel(8, 8), 0x80C040u, 2));
}

TEST_F(EffectTest, EndGivesBackEveryStateThePassesChanged) {
  IDirect3DTexture9* mine = solid_texture(0xFF00FF00u);
  // The caller's texture is green and the effect's is white, so the final draw shows which of them
  // is bound.
  device->SetTexture(0, mine);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // A copy by value, taken after the caller's states are set and before the effect runs. A
  // reference would follow the live state and make the comparison below meaningless.
  D3D9DeviceState before = *d3d9_device_state(device);
  ID3DXEffect* e = create(golden("intro_light_shaft"));
  ASSERT_NE(e, nullptr);
  D3DXMATRIX id = identity_matrix();
  e->SetMatrix("WORLD", &id);
  e->SetMatrix("VIEWPROJ", &id);
  e->SetTexture("tex", solid_texture(0xFFFFFFFFu));
  set_vectors(e);
  draw_passes(e, -0.5f, -0.5f, 0.5f, 0.5f);
  const D3D9DeviceState& after = *d3d9_device_state(device);
  // Whole arrays are compared, so a state that a pass changes is covered even though no line here
  // names it.
  EXPECT_EQ(memcmp(before.render_states, after.render_states, sizeof(before.render_states)), 0);
  EXPECT_EQ(memcmp(before.stage_states, after.stage_states, sizeof(before.stage_states)), 0);
  EXPECT_EQ(memcmp(before.sampler_states, after.sampler_states, sizeof(before.sampler_states)), 0);
  EXPECT_EQ(after.textures[0], before.textures[0]);
  // The fixed-function pipeline draws again: the stage shows my green texture.
  clear(0xFF000000u);
  // The comparisons above do not look at the bound shaders. This draw does: a shader left behind
  // by the effect would take the place of the fixed-function stages.
  quad(-1, -1, 1, 1, 0.5f);
  EXPECT_EQ(pixel(8, 8) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(EffectTest, BeginWithoutSavingLeavesThePassStates) {
  ID3DXEffect* e = create(simple_effect("    CullMode = Cw;\n"));
  ASSERT_NE(e, nullptr);
  UINT passes = 0;
  // With this flag Begin keeps no copy of the device's state, so End has nothing to put back.
  // Direct3D's default is D3DCULL_CCW, so CW comes from the pass.
  ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  e->BeginPass(0);
  e->EndPass();
  e->End();
  EXPECT_EQ(d3d9_device_state(device)->render_states[D3DRS_CULLMODE],
            static_cast<DWORD>(D3DCULL_CW));
}

TEST_F(EffectTest, TechniquesTheDeviceCannotRunAreSkipped) {
  // The first technique asks for ps.1.4, above the 1.1 reported by the overridden caps. The second
  // has no shader, so the pixel shader version does not matter to it.
  std::string two =
      "TECHNIQUE Shaded\n{\n  PASS P0\n  {\n    PixelShader = asm\n    {\n"
      "      ps.1.4\n      mov r0, v0\n    };\n  }\n}\n"
      "TECHNIQUE Plain\n{\n  PASS P0\n  {\n    CullMode = None;\n  }\n}\n";
  D3DCAPS9 caps = {};
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
  d3d9_hook_override_caps(&caps);
  ID3DXEffect* e = create(two);
  ASSERT_NE(e, nullptr);
  D3DXHANDLE found = nullptr;
  ASSERT_EQ(e->FindNextValidTechnique(nullptr, &found), D3D_OK);
  EXPECT_STREQ(found, "Plain");
  EXPECT_NE(e->ValidateTechnique("Shaded"), D3D_OK);
  // The search resumes after "Plain", the last technique. The same variable is both the start and
  // the result, and must come back null rather than keep the old handle.
  EXPECT_NE(e->FindNextValidTechnique(found, &found), D3D_OK);
  EXPECT_EQ(found, nullptr);

  // With nothing the device runs, Begin has no passes and nothing is drawn.
  caps.VertexShaderVersion = 0;
  d3d9_hook_override_caps(&caps);
  ID3DXEffect* none = create(simple_effect(""));
  ASSERT_NE(none, nullptr);
  EXPECT_NE(none->FindNextValidTechnique(nullptr, &found), D3D_OK);
  // Starts at a nonzero value, so that the zero expected afterwards proves Begin wrote it even
  // though it failed.
  UINT passes = 7;
  EXPECT_NE(none->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 0u);
  // The failed Begin leaves nothing open, so both BeginPass and End must be refused as well.
  EXPECT_NE(none->BeginPass(0), D3D_OK);
  EXPECT_NE(none->End(), D3D_OK);
}

TEST_F(EffectTest, ManyEffectsOfOneTextCompileTheirProgramOnce) {
  std::string text = golden("intro_tube");
  IDirect3DTexture9* white = solid_texture(0xFFFFFFFFu);
  // Taken before the first effect exists. The first draw may add one program, and the other 199
  // effects must share it; a program for each effect would end at compiled + 200.
  uint64_t compiled = d3d9_programs_compiled(device);
  for (int i = 0; i < 200; i++) {
    ID3DXEffect* e = create(text);
    ASSERT_NE(e, nullptr);
    D3DXMATRIX id = identity_matrix();
    e->SetMatrix("WORLD", &id);
    e->SetMatrix("VIEWPROJ", &id);
    e->SetTexture("tex", white);
    draw_passes(e, -0.5f, -0.5f, 0.5f, 0.5f);
  }
  EXPECT_EQ(d3d9_programs_compiled(device), compiled + 1);
}

TEST_F(EffectTest, NamesTheEffectDoesNotDeclareFailHarmlessly) {
  ID3DXEffect* e = create(golden("intro_tube"));
  ASSERT_NE(e, nullptr);
  D3DXVECTOR4 v = {1, 2, 3, 4};
  D3DXMATRIX m = identity_matrix();
  EXPECT_EQ(e->SetVector("ZNear", &v), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetMatrix("world", &m), D3DERR_INVALIDCALL);  // names are case-sensitive
  // A declared name is not enough, since the setter must also suit the parameter's type. The next
  // line tries the same with a texture on a matrix.
  EXPECT_EQ(e->SetMatrix("alpha", &m), D3DERR_INVALIDCALL);  // not a matrix
  EXPECT_EQ(e->SetTexture("WORLD", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetFloat(nullptr, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->GetTechniqueByName("T1"), nullptr);
  EXPECT_EQ(e->SetTechnique("T1"), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetVector("alpha", &v), D3D_OK);
  EXPECT_EQ(e->OnLostDevice(), D3D_OK);
  EXPECT_EQ(e->OnResetDevice(), D3D_OK);
  // The effect holds one reference from its creation, so AddRef reports 2 and the matching Release
  // goes back to 1 without destroying it.
  EXPECT_EQ(e->AddRef(), 2u);
  EXPECT_EQ(e->Release(), 1u);
}

// A pass around `body` lines, so that line 5 is the first line of the body.
std::string in_pass(const std::string& body) {
  return "TEXTURE tex;\nMATRIX WORLD;\nTECHNIQUE T0\n{\n  PASS P0\n  {\n" + body + "  }\n}\n";
}

std::string with_vertex_shader(const std::string& lines) {
  return in_pass("    VertexShader = asm\n    {\n      vs.1.1\n      dcl_position v0\n" + lines +
                 "    };\n");
}

TEST_F(EffectTest, MalformedTextIsRefusedAtItsLineAndColumn) {
  struct Case {
    std::string text;
    int line, column;
    const char* says;
  } cases[] = {
      {in_pass("    CullMode = Sideways;\n"), 7, 16, "invalid value"},
      {in_pass("    Frobnicate = 1;\n"), 7, 5, "unknown state"},
      {in_pass("    ZEnable = True\n    CullMode = None;\n"), 8, 5, "';' expected"},
      {in_pass("    Texture[0] = <tex2>;\n"), 7, 19, "undeclared"},
      {in_pass("    Texture[0] = <WORLD>;\n"), 7, 5, "not a texture"},
      {in_pass("    VertexShaderConstant1[96] = { 1.0f };\n"), 7, 27, "index out of range"},
      {in_pass("    VertexShaderConstant4[94] = <WORLD>;\n"), 7, 26, "out of range"},
      {in_pass("    AlphaRef = 99999999999;\n"), 7, 16, "out of range"},
      {in_pass("    VertexShader = compile ps_3_0 main();\n"), 7, 28, "vertex shader profile"},
      {in_pass("    VertexShader = compile vs_3_0 main;\n"), 7, 39, "'(' expected"},
      {in_pass("    PixelShader = compile ps_3_0 main(1, (2);\n"), 7, 45, "')' expected"},
      {"float4 f(float x)\n{\n  return x;\n" + in_pass(""), 6, 1, "'}' expected"},
      {"float4x4 M[2]\nTECHNIQUE T0\n{\n}\n", 2, 1, "';' expected"},
      {"frob WORLD;\n" + in_pass(""), 1, 1, "syntax error"},
      {in_pass("    PixelShader = asm\n    {\n      vs.1.1\n    };\n"), 9, 7, "pixel"},
      {with_vertex_shader("      frob r0, v0\n"), 11, 7, "unknown instruction"},
      {with_vertex_shader("      mov r12, v0\n      mov oPos, v0\n"), 11, 7, "out of range"},
      {with_vertex_shader("      mov oPos, c96\n"), 11, 7, "out of range"},
      {with_vertex_shader("      mov oPos, r3\n"), 11, 7, "uninitialized"},
      {with_vertex_shader("      mov oPos, v3\n"), 11, 7, "not declared"},
      {with_vertex_shader("      mad oPos, v0, c0, c1\n"), 11, 7, "one constant"},
      {with_vertex_shader("      mov oD0, v0\n"), 9, 7, "oPos"},
      {with_vertex_shader("      mov oPos, c[a0.x+1]\n"), 11, 7, "a0"},
      {with_vertex_shader("      mov_sat oPos, v0\n"), 11, 7, "modifiers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string errors;
    EXPECT_EQ(create(c.text, &errors), nullptr);
    // The number after the X is left out, so the test fixes the place and the wording but not the
    // error code.
    std::string place =
        "memory(" + std::to_string(c.line) + "," + std::to_string(c.column) + "): error X";
    // The message must begin with the place, so the first error reported has to be the expected
    // one.
    EXPECT_EQ(errors.compare(0, place.size(), place), 0) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  }
}

// Damaged copies of a real text, each in a heap block of its exact length without a terminator,
// so that a read past the end shows under the address sanitizer.
TEST_F(EffectTest, DamagedTextsAreRefusedCleanly) {
  std::string text = golden("intro_light_shaft");
  std::vector<std::string> damaged;
  // Cuts the text every 23 bytes, starting with a single byte, so the ends fall inside words,
  // numbers and blocks alike.
  for (size_t cut = 1; cut < text.size(); cut += 23) damaged.push_back(text.substr(0, cut));
  const char GARBLE[] = "{}[]<>=;,.-+0x9f\n c r v";
  // A fixed seed makes the same damage on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int i = 0; i < 60; i++) {
    std::string g = text;
    for (int k = 0; k < 3; k++) {
      // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low bits of such
      // a generator repeat after short periods, so the values below are taken from higher ones.
      seed = seed * 1103515245u + 12345u;
      size_t at = (seed >> 8) % g.size();
      // The -1 leaves out the string's terminator, so no zero byte is ever written into the text.
      g[at] = GARBLE[(seed >> 20) % (sizeof(GARBLE) - 1)];
    }
    damaged.push_back(g);
  }
  const char* replacements[][2] = {
      {"c13", "c99999999999999999999"},
      {"0.50000000f", "1e999f"},
      {"0.50000000f", "-1e-999999f"},
      {"[8]", "[4294967296]"},
      {"r5,r0,c9", "r5,r0,c[a0.x+99999999]"},
      {"dp3 r6,r5,r5", "dp3 r6,r5,r5,r5,r5,r5,r5,r5,r5"},
      {"asm\n    {", "asm\n    {{{{"},
      {"};", ""},
      {"TECHNIQUE T0", "TECHNIQUE T0 TECHNIQUE"},
      {"m4x4", "m4x4_x2_d8_sat_bx2"},
  };
  for (auto& [from, to] : replacements) {
    std::string r = text;
    // Replaces the first occurrence only. If the text no longer contains the fragment, find gives
    // npos and replace throws std::out_of_range, so a stale entry fails the test instead of
    // passing unnoticed.
    r.replace(r.find(from), strlen(from), to);
    damaged.push_back(r);
  }
  // 5000 open braces try deep nesting, and the next text tries a single name of 100000 characters.
  damaged.push_back(std::string(5000, '{'));
  damaged.push_back("TECHNIQUE " + std::string(100000, 'x'));
  for (const std::string& d : damaged) {
    std::vector<char> exact(d.begin(), d.end());
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Called directly, because the test needs to pass this exact buffer and its length. The data
    // has no terminator, so the length is the only mark of its end.
    HRESULT hr = D3DXCreateEffect(device, exact.data(), static_cast<UINT>(exact.size()), nullptr,
                                  nullptr, 0, nullptr, &effect, &errors);
    // Success is allowed: a changed character can still leave a valid text. What matters is that
    // the result is consistent, with an effect on success, or no effect and a message on failure.
    if (SUCCEEDED(hr)) {
      ASSERT_NE(effect, nullptr);
      effect->Release();
    } else {
      EXPECT_EQ(effect, nullptr);
      ASSERT_NE(errors, nullptr);
      std::string message(static_cast<const char*>(errors->GetBufferPointer()));
      EXPECT_EQ(message.compare(0, 7, "memory("), 0) << message;
      // The place differs from text to text, so just the shape of the message is checked:
      // "memory(", a position, then the error code.
      EXPECT_NE(message.find("): error X"), std::string::npos) << message;
      errors->Release();
    }
  }
}

}  // namespace
