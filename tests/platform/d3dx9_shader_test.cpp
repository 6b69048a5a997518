// Instruction semantics of the translated shaders: each row is drawn as one flat-coloured quad
// and read back against the test's own interpreter of the same assembly. Then the tube and
// light-shaft texts of the effect compiler, drawn offscreen, against the interpreter's colours
// and coverage.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/platform/effect_device.h"
#include "tests/platform/shader_interpreter.h"

namespace {

D3DCOLOR colour_of(const Vec4& v) {
  auto byte = [](float x) {
    return static_cast<D3DCOLOR>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
  };
  return (byte(v[3]) << 24) | (byte(v[0]) << 16) | (byte(v[1]) << 8) | byte(v[2]);
}

std::string float_list(const Vec4& v) {
  char text[128];
  snprintf(text, sizeof(text), "{ %.9gf, %.9gf, %.9gf, %.9gf }", v[0], v[1], v[2], v[3]);
  return text;
}

// Inputs every vertex row sees: c0 per row, c1 to c3 and a matrix in c4 to c7.
const Vec4 C1 = vec4(0.25f, 0.5f, 0.125f, 0.75f);
const Vec4 C2 = vec4(0.1f, 0.2f, 0.3f, 0.4f);
const Vec4 C3 = vec4(1.5f, -0.5f, 0.25f, 2.0f);
const Vec4 MATRIX_ROWS[4] = {vec4(0.1f, 0.2f, 0.3f, 0.4f), vec4(0.5f, 0.1f, 0.2f, 0.1f),
                             vec4(0.3f, 0.3f, 0.1f, 0.2f), vec4(0.2f, 0.1f, 0.4f, 0.05f)};

struct VertexRow {
  const char* code;  // writes r0; r1 = c1 and r2 = c2 are loaded first
  Vec4 c0;
};

const VertexRow VERTEX_ROWS[] = {
    {"mov r0, c0", vec4(0.2f, 0.4f, 0.6f, 0.8f)},
    {"add r0, c0, r1", vec4(0.2f, 0.4f, 0.6f, 0.1f)},
    {"sub r0, c0, r1", vec4(0.9f, 0.6f, 0.2f, 1.0f)},
    {"mul r0, c0, r1", vec4(2.0f, 1.0f, 4.0f, 0.5f)},
    {"mad r0, c0, r1, r2", vec4(2.0f, 1.0f, 4.0f, 0.5f)},
    {"dp3 r0, c0, r1", vec4(0.4f, 0.3f, 0.8f, 9.0f)},
    {"dp4 r0, c0, r1", vec4(0.4f, 0.3f, 0.8f, 0.2f)},
    {"rsq r0, c0.x", vec4(4.0f, 0, 0, 0)},
    {"rsq r0, -c0.y", vec4(0, 16.0f, 0, 0)},  // of |x|
    {"rsq r0, c0.z", vec4(1, 1, 0, 1)},       // of 0: as large as a float goes
    {"rsq r0, c0", vec4(0, 0, 0, 2.0f)},      // w without a swizzle
    {"rcp r0, c0.x", vec4(2.5f, 0, 0, 0)},
    {"rcp r0, c0.y", vec4(1, 0, 0, 0)},
    {"slt r0, c0, r1", vec4(0.1f, 0.5f, 0.9f, 0.75f)},
    {"sge r0, c0, r1", vec4(0.1f, 0.5f, 0.9f, 0.75f)},
    {"min r0, c0, r1", vec4(0.1f, 0.6f, 0.9f, 0.2f)},
    {"max r0, c0, r1", vec4(0.1f, 0.6f, 0.9f, 0.2f)},
    {"frc r0, c0", vec4(1.25f, -0.25f, 2.75f, 3.5f)},
    {"exp r0, c0.x", vec4(-1.5f, 0, 0, 0)},
    {"expp r0, c0.w", vec4(0, 0, 0, -0.75f)},
    {"log r0, c0.x", vec4(1.5f, 0, 0, 0)},
    {"log r0, c0.y", vec4(1.5f, 0, 0, 0)},  // of 0: the most negative float
    {"logp r0, c0.w", vec4(0, 0, 0, 3.0f)},
    {"lit r0, c0", vec4(0.5f, 0.75f, 0, 2.0f)},
    {"lit r0, c0", vec4(-0.5f, 0.75f, 0, 2.0f)},
    {"dst r0, c0, r1", vec4(9.0f, 0.8f, 0.3f, 9.0f)},
    {"m4x4 r0, r1, c4", vec4(0, 0, 0, 0)},
    {"m4x3 r0, r1, c4\nmov r0.w, c0.w", vec4(0, 0, 0, 0.3f)},
    {"m3x4 r0, r1, c4", vec4(0, 0, 0, 0)},
    {"mov r0, r2\nm3x3 r0, r1, c4", vec4(0, 0, 0, 0)},
    {"mov r0, r2\nm3x2 r0, r1, c4", vec4(0, 0, 0, 0)},
    {"mov r0, r1\nmov r0.xz, c0", vec4(0.9f, 0.8f, 0.7f, 0.6f)},
    {"mov r0, c0.wzyx", vec4(0.1f, 0.2f, 0.3f, 0.4f)},
    {"mov r0, c0.y", vec4(0.1f, 0.2f, 0.3f, 0.4f)},
    {"mov r0, c0.xy", vec4(0.1f, 0.2f, 0.3f, 0.4f)},  // the last component repeats
    {"add r0, r1, -c0", vec4(0.1f, 0.2f, 0.0f, 0.5f)},
    {"mov a0.x, c0.x\nmov r0, c[a0.x+4]", vec4(1.75f, 0, 0, 0)},  // a0 rounds down
    {"mov a0.x, c0.x\nmov r0, c[a0.x+4]", vec4(-0.5f, 0, 0, 0)},
    {"mov r0, c3", vec4(0, 0, 0, 0)},  // colours saturate
};

class ShaderTest : public EffectDevice {
 protected:
  // Draws a full-target quad with the pass's shaders; the colour comes from oD0 and a pixel
  // shader if one is given. Returns the centre pixel (alpha from a second draw of w).
  D3DCOLOR draw_pass(const std::string& states, const std::string& vertex_code,
                     const std::string& pixel_code = "") {
    std::string text = "TECHNIQUE T\n{\n  PASS P\n  {\n" + states +
                       "    ColorOp[0] = SelectArg1;\n    ColorArg1[0] = Diffuse;\n"
                       "    AlphaOp[0] = SelectArg1;\n    AlphaArg1[0] = Diffuse;\n"
                       "    CullMode = None;\n    ZEnable = False;\n"
                       "    VertexShader = asm\n    {\n      vs.1.1\n      dcl_position v0\n"
                       "      mov oPos, v0\n" +
                       vertex_code + "\n    };\n";
    if (!pixel_code.empty()) text += "    PixelShader = asm\n    {\n" + pixel_code + "\n    };\n";
    text += "  }\n}\n";
    std::string errors;
    ID3DXEffect* e = create(text, &errors);
    EXPECT_NE(e, nullptr) << errors << "\n" << text;
    if (!e) return 0;
    clear(0xFF000000u);
    draw_passes(e, -1, -1, 1, 1);
    return pixel(SIZE / 2, SIZE / 2) & 0xFFFFFFu;
  }

  std::string vertex_constants(const Vec4& c0) {
    std::string s = "    VertexShaderConstant1[0] = " + float_list(c0) + ";\n" +
                    "    VertexShaderConstant1[1] = " + float_list(C1) + ";\n" +
                    "    VertexShaderConstant1[2] = " + float_list(C2) + ";\n" +
                    "    VertexShaderConstant1[3] = " + float_list(C3) + ";\n";
    for (int i = 0; i < 4; i++)
      s += "    VertexShaderConstant1[" + std::to_string(4 + i) +
           "] = " + float_list(MATRIX_ROWS[i]) + ";\n";
    return s;
  }
};

TEST_F(ShaderTest, VertexInstructionsMatchTheInterpreter) {
  for (const VertexRow& row : VERTEX_ROWS) {
    SCOPED_TRACE(row.code);
    ShaderMachine cpu;
    cpu.reg("c0") = row.c0;
    cpu.reg("c1") = C1;
    cpu.reg("c2") = C2;
    cpu.reg("c3") = C3;
    for (int i = 0; i < 4; i++) cpu.reg("c" + std::to_string(4 + i)) = MATRIX_ROWS[i];
    std::string code = std::string("mov r1, c1\nmov r2, c2\n") + row.code;
    cpu.run(code);
    Vec4 r0 = cpu.reg("r0");
    D3DCOLOR expected = colour_of(r0);
    std::string states = vertex_constants(row.c0);
    D3DCOLOR rgb = draw_pass(states, code + "\nmov oD0, r0");
    EXPECT_TRUE(colour_near(rgb, expected, 2)) << "xyz";
    D3DCOLOR www = draw_pass(states, code + "\nmov oD0, r0.w");
    Vec4 w = vec4(r0[3], r0[3], r0[3], 1);
    EXPECT_TRUE(colour_near(www, colour_of(w), 2)) << "w";
  }
}

// Pixel rows: v0 and v1 from the vertex colours, t0 and t1 from coordinates, c0 to c3 defined.
const Vec4 V0 = vec4(0.8f, 0.4f, 0.2f, 0.6f);
const Vec4 V1 = vec4(0.1f, 0.3f, 0.5f, 0.7f);
const Vec4 T0 = vec4(0.25f, 0.5f, 1.5f, 2.0f);
const Vec4 T1 = vec4(-2.0f, 12.0f, 0.5f, 1.0f);
const Vec4 PC[4] = {vec4(0.5f, 0.5f, 0.5f, 0.5f), vec4(0.25f, 0.5f, 0.75f, 1.0f),
                    vec4(0.6f, 0.2f, 0.5f, 0.9f), vec4(2.0f, -1.0f, -0.25f, 0.3f)};
const Vec4 TEXEL = vec4(0.4f, 0.8f, 0.6f, 1.0f);  // stage 0 and 1 sample this colour

const char* const PIXEL_ROWS[] = {
    "mov r0, v0",
    "add r0, v0, c1",
    "sub r0, v0, c1",
    "mul r0, v0, v1",
    "mad r0, v0, c1, v1",
    "lrp r0, c2, v0, v1",
    "cnd r0, c2, v0, v1",
    "cmp r0, c3, v0, v1",
    "dp3 r0, v0, c1",
    "dp4 r0, v0, c2",
    "mul_x2 r0, v0, c1",
    "mul_x4 r0, v1, c2",
    "mul_d2 r0, v0, c1",
    "add_sat r0, v0, c1",
    "add r0, v0_bias, c1",
    "mul r0, v0_bx2, c1",
    "mul r0, v1_x2, c1",
    "mov r0, 1-v0",
    "add r0, c1, -v1",
    "mul r0, v0, c1.a",
    "mul r0, v0, c2.g",
    "mul r0, v0, c3",                                              // constants read within [-1, 1]
    "mul_x4 r1, c1.a, c1.a\nmul_x4 r1, r1, c1.a\nmul r0, r1, c2",  // results within [-8, 8]
    "mov r0, v1\nmul r0.rgb, v0, c1\n+add r0.a, r0, c1",           // co-issue reads r0 as it was
    "texcrd r1.rgb, t0\nmov r1.a, c0\nmul r0, r1, c0",
    "texcrd r1.rgb, t1\nmov r1.a, c0\nmul r0, r1, c0",  // coordinates within [-8, 8]
    "texld r0, t0",
    "texld r1, t0\nmul r0, r1, v0",
    "texcrd r2.rgb, t0\nphase\ntexld r1, r2\nmul r0, r1, v0",
    "texld r0, t0\nphase\nmul r0, r0, v1",
};

TEST_F(ShaderTest, PixelInstructionsMatchTheInterpreter) {
  IDirect3DTexture9* texel = solid_texture(colour_of(TEXEL));
  device->SetTexture(0, texel);
  device->SetTexture(1, texel);
  std::string vertex = "mov oD0, c0\nmov oD1, c1\nmov oT0, c2\nmov oT1, c3";
  std::string states = "    VertexShaderConstant1[0] = " + float_list(V0) + ";\n" +
                       "    VertexShaderConstant1[1] = " + float_list(V1) + ";\n" +
                       "    VertexShaderConstant1[2] = " + float_list(T0) + ";\n" +
                       "    VertexShaderConstant1[3] = " + float_list(T1) + ";\n";
  std::string defs = "ps.1.4\n";
  for (int i = 0; i < 4; i++) {
    char line[128];
    snprintf(line, sizeof(line), "def c%d, %.9g, %.9g, %.9g, %.9g\n", i, PC[i][0], PC[i][1],
             PC[i][2], PC[i][3]);
    defs += line;
  }
  for (const char* row : PIXEL_ROWS) {
    SCOPED_TRACE(row);
    ShaderMachine cpu;
    cpu.pixel = true;
    cpu.reg("v0") = V0;
    cpu.reg("v1") = V1;
    cpu.reg("t0") = T0;
    cpu.reg("t1") = T1;
    for (int i = 0; i < 4; i++) cpu.reg("c" + std::to_string(i)) = PC[i];
    cpu.stage_colour[0] = cpu.stage_colour[1] = TEXEL;
    cpu.run(row);
    Vec4 r0 = cpu.reg("r0");
    D3DCOLOR rgb = draw_pass(states, vertex, defs + row);
    EXPECT_TRUE(colour_near(rgb, colour_of(r0), 3)) << "rgb";
    D3DCOLOR aaa = draw_pass(states, vertex, defs + row + "\nmov r0, r0.a");
    EXPECT_TRUE(colour_near(aaa, colour_of(vec4(r0[3], r0[3], r0[3], 1)), 3)) << "alpha";
  }
}

}  // namespace
