// The ten shadow-volume effect texts, put together once from the pieces they share: parameter
// declarations, the constant bindings, the vertex program and the states of each pass.
#include "engine/internal/lib3d_shadow_effects.h"

namespace {

struct ShadowEffectKind {
  bool weighted;    // the extrusion is scaled by texture u (only the second end moves)
  bool tweened;     // positions and normals blended between two streams by Interpolant
  bool near_clamp;  // vertices nearer than ZNear are projected onto the near plane
  bool reversed;    // stencil counts with the opposite signs, extrusion where D.N >= 0
  bool depth_fail;  // counts where the depth test fails, one technique of two passes
  bool cw_first;    // depth-fail: the first pass culls clockwise faces
  bool offset_w;    // the offset's w is cleared explicitly
};

const ShadowEffectKind KINDS[LIB3D_SHADOW_EFFECTS] = {
    {true, false, true, false, false, false, false},    // 1
    {false, false, true, false, false, false, false},   // 2
    {true, true, true, true, false, false, false},      // 3
    {false, true, true, true, false, false, false},     // 4
    {true, false, false, false, false, false, false},   // 5
    {false, false, false, false, false, false, false},  // 6
    {true, false, false, false, true, false, false},    // 7
    {false, false, false, false, true, true, true},     // 8
    {true, true, false, false, true, false, false},     // 9
    {false, true, false, false, true, true, false},     // 10
};

bool declares_view(int n) { return n <= 6; }

std::string declarations(int n, const ShadowEffectKind& k) {
  std::string s;
  if (declares_view(n)) s += "MATRIX matView;\n";
  s += "MATRIX matWorld;\nMATRIX matViewProj;\n";
  if (declares_view(n)) s += "MATRIX matProjNearPlane;\n";
  s += "VECTOR Light;\nVECTOR Len;\n";
  if (k.near_clamp) s += "VECTOR ZNear;\n";
  if (k.tweened) s += "VECTOR Interpolant;\n";
  return s;
}

std::string constants(int n, const ShadowEffectKind& k) {
  std::string s =
      "    VertexShaderConstant4[0] = <matWorld>;\n"
      "    VertexShaderConstant4[4] = <matViewProj>;\n";
  if (declares_view(n)) {
    s += "    VertexShaderConstant4[8] = <matView>;\n"
         "    VertexShaderConstant4[12] = <matProjNearPlane>;\n";
  }
  s += "    VertexShaderConstant1[16] = <Light>;\n"
       "    VertexShaderConstant1[17] = <Len>;\n";
  if (k.near_clamp) s += "    VertexShaderConstant1[18] = <ZNear>;\n";
  if (k.tweened) s += "    VertexShaderConstant1[19] = <Interpolant>;\n";
  s += "    VertexShaderConstant1[20] = { 0.0f, 1.0f, 0.0f, 0.0f };\n";
  return s;
}

// P = position x matWorld and N = normal x its 3 x 3; D = normalize(P - Light); s = 1 where the
// face turns away from the light (D.N < 0), times u when weighted; P += s x Len x D; near
// clamping blends in P x matProjNearPlane where the view depth is below ZNear.
std::string vertex_program(const ShadowEffectKind& k) {
  std::string s =
      "    VertexShader =\n    decl\n    {\n    }\n    asm\n    {\n      vs.1.1\n"
      "      dcl_position v0\n";
  if (k.tweened) s += "      dcl_position1 v1\n";
  s += "      dcl_normal v3\n";
  if (k.tweened) s += "      dcl_normal1 v4\n";
  if (k.weighted) s += "      dcl_texcoord0 v7\n";
  const char* position = "v0";
  const char* normal = "v3";
  if (k.tweened) {
    s += "      mov r9, v1\n      sub r9, r9, v0\n      mad r9, r9, c19.x, v0\n"
         "      mov r10, v4\n      sub r10, r10, v3\n      mad r10, r10, c19.x, v3\n";
    position = "r9";
    normal = "r10";
  }
  s += std::string("      m4x4 r0, ") + position + ", c0\n";
  s += std::string("      m3x3 r1.xyz, ") + normal + ", c0\n";
  s += "      sub r2, r0, c16\n      dp3 r3, r2, r2\n      rsq r3, r3.x\n"
       "      mul r2.xyz, r2, r3.x\n      dp3 r4, r2, r1\n";
  s += k.reversed ? "      sge r4, r4, c20.x\n" : "      slt r4, r4, c20.x\n";
  if (k.weighted) s += "      mul r4, r4, v7.x\n";
  s += "      mul r5, r2, c17\n";
  if (k.offset_w) s += "      mov r5.w, c20.x\n";
  s += "      mad r0, r5, r4.x, r0\n";
  if (k.near_clamp) {
    s += "      m4x4 r6, r0, c8\n      m4x4 r7, r0, c12\n      slt r8, r6.z, c18.z\n"
         "      sub r7, r7, r0\n      mad r0, r7, r8.x, r0\n";
  }
  s += "      m4x4 oPos, r0, c4\n    };\n";
  return s;
}

// States of every pass: no colour change, stencil counting with reference 1 and full masks,
// no depth writes, flat shading.
std::string common_states(int n, bool depth_func_less) {
  std::string s =
      "    ColorOp[0] = Disable;\n    AlphaOp[0] = Disable;\n"
      "    AlphaBlendEnable = True;\n    SrcBlend = Zero;\n    DestBlend = One;\n"
      "    StencilEnable = True;\n    StencilRef = 1;\n"
      "    StencilMask = 0xFFFFFFFF;\n    StencilWriteMask = 0xFFFFFFFF;\n"
      "    StencilFunc = Always;\n    StencilFail = Keep;\n"
      "    ZWriteEnable = False;\n    ShadeMode = Flat;\n";
  if (n <= 2) s += "    ClipPlaneEnable = 0;\n";
  if (depth_func_less) s += "    ZFunc = Less;\n";
  if (n >= 7) s += "    ZEnable = True;\n";
  return s;
}

std::string pass(const char* name, const std::string& states, const std::string& tail) {
  return std::string("  PASS ") + name + "\n  {\n" + states + tail + "  }\n";
}

// Z-pass counting: one two-sided pass (T0) or two one-sided passes (T1).
std::string z_pass_techniques(int n, const ShadowEffectKind& k, const std::string& tail) {
  const char* increment = k.reversed ? "Decr" : "Incr";
  const char* decrement = k.reversed ? "Incr" : "Decr";
  const bool less_t0 = n <= 6;
  const bool less_t1 = n <= 4;
  std::string t0 = common_states(n, less_t0) +
                   "    TwoSidedStencilMode = True;\n    CullMode = None;\n"
                   "    StencilPass = " +
                   increment +
                   ";\n    StencilZFail = Keep;\n"
                   "    Ccw_StencilFunc = Always;\n    Ccw_StencilFail = Keep;\n"
                   "    Ccw_StencilPass = " +
                   decrement + ";\n    Ccw_StencilZFail = Keep;\n";
  // T1 culls one winding per pass; effects 3 and 4 swap which.
  const char* first_cull = k.reversed ? "Cw" : "Ccw";
  const char* second_cull = k.reversed ? "Ccw" : "Cw";
  std::string p0 = common_states(n, less_t1) +
                   "    TwoSidedStencilMode = False;\n    CullMode = " + first_cull +
                   ";\n    StencilPass = Decr;\n    StencilZFail = Keep;\n";
  std::string p1 = common_states(n, less_t1) +
                   "    TwoSidedStencilMode = False;\n    CullMode = " + second_cull +
                   ";\n    StencilPass = Incr;\n    StencilZFail = Keep;\n";
  return "TECHNIQUE T0\n{\n" + pass("P0", t0, tail) + "}\n\nTECHNIQUE T1\n{\n" +
         pass("P0", p0, tail) + pass("P1", p1, tail) + "}\n";
}

// Depth-fail counting: two one-sided passes.
std::string depth_fail_technique(int n, const ShadowEffectKind& k, const std::string& tail) {
  const char* first_cull = k.cw_first ? "Cw" : "Ccw";
  const char* second_cull = k.cw_first ? "Ccw" : "Cw";
  std::string p0 = common_states(n, false) +
                   "    TwoSidedStencilMode = False;\n    CullMode = " + first_cull +
                   ";\n    StencilPass = Keep;\n    StencilZFail = Incr;\n";
  std::string p1 = common_states(n, false) +
                   "    TwoSidedStencilMode = False;\n    CullMode = " + second_cull +
                   ";\n    StencilPass = Keep;\n    StencilZFail = Decr;\n";
  return "TECHNIQUE T0\n{\n" + pass("P0", p0, tail) + pass("P1", p1, tail) + "}\n";
}

std::string make_text(int n) {
  const ShadowEffectKind& k = KINDS[n - 1];
  const std::string tail = constants(n, k) + vertex_program(k);
  return declarations(n, k) + "\n" +
         (k.depth_fail ? depth_fail_technique(n, k, tail) : z_pass_techniques(n, k, tail));
}

}  // namespace

const std::string& lib3d_shadow_effect_text(int32_t n) {
  const int32_t index = n >= 1 && n <= LIB3D_SHADOW_EFFECTS ? n : 0;
  std::string*& text = lib3d_shadow_effect_texts[index];
  if (!text) text = new std::string(index ? make_text(index) : std::string());
  return *text;
}
