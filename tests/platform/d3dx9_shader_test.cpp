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

// Runs the same shader assembly twice, once on the device inside a generated or stored effect and
// once in a CPU interpreter, and compares the resulting colours as packed 8-bit ARGB, clamped to 0
// to 1 and rounded. The instruction tables feed one small program at a time to both sides, with
// constants written into the effect text and into the interpreter's registers from the same
// vectors. The stored effects are parsed for their first pass's program and constants, so the
// interpreter can predict the flat colour and the screen rectangle of a quad. Any input changed on
// one side has to be changed on the other.
D3DCOLOR colour_of(const Vec4& v) {
  auto byte = [](float x) {
    return static_cast<D3DCOLOR>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
  };
  return (byte(v[3]) << 24) | (byte(v[0]) << 16) | (byte(v[1]) << 8) | byte(v[2]);
}

// Nine significant digits are enough for a float to survive the trip through text, so the effect
// compiler and the interpreter start from the same values.
std::string float_list(const Vec4& v) {
  char text[128];
  snprintf(text, sizeof(text), "{ %.9gf, %.9gf, %.9gf, %.9gf }", v[0], v[1], v[2], v[3]);
  return text;
}

// Inputs every vertex row sees: c0 per row, c1 to c3 and a matrix in c4 to c7.
const Vec4 C1 = vec4(0.25f, 0.5f, 0.125f, 0.75f);
const Vec4 C2 = vec4(0.1f, 0.2f, 0.3f, 0.4f);
// Two components lie above 1 and one below 0, so copying this register straight to a colour shows
// the clamp at both ends: (1.5, -0.5, 0.25) becomes (1, 0, 0.25).
const Vec4 C3 = vec4(1.5f, -0.5f, 0.25f, 2.0f);
const Vec4 MATRIX_ROWS[4] = {vec4(0.1f, 0.2f, 0.3f, 0.4f), vec4(0.5f, 0.1f, 0.2f, 0.1f),
                             vec4(0.3f, 0.3f, 0.1f, 0.2f), vec4(0.2f, 0.1f, 0.4f, 0.05f)};

// One table entry: a code fragment that must leave its result in r0, and the value of the one
// constant that varies between entries.
struct VertexRow {
  const char* code;  // writes r0; r1 = c1 and r2 = c2 are loaded first
  Vec4 c0;
};

// Unused components often hold values that would spoil the result if they were read: dp3 gives
// 0.35 here, but including w = 9 would add 6.75. Equal components test the comparisons, so slt
// yields (1, 0, 0, 0) and sge (0, 1, 1, 1). In the indexed rows 1.75 selects c5 and -0.5 selects
// c3; rounding toward zero would pick c4 for the latter. Results outside 0 to 1 are clamped before
// comparison, so they only show which end they fall on.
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

// Wraps a fragment in a complete one-pass effect and reads back a single pixel. A quad with
// constant inputs is flat, so the centre stands for the whole of it.
class ShaderTest : public EffectDevice {
 protected:
  // Draws a full-target quad with the pass's shaders; the colour comes from oD0 and a pixel
  // shader if one is given. Returns the centre pixel (alpha from a second draw of w).
  D3DCOLOR draw_pass(const std::string& states, const std::string& vertex_code,
                     const std::string& pixel_code = "") {
    // Stage 0 selects the diffuse colour for both colour and alpha, so without a pixel shader oD0
    // reaches the target unmodified. Culling and depth testing are off so that neither can remove
    // the quad. The position is copied to oPos untransformed, so the quad's corners are given
    // directly in clip space.
    std::string text = "TECHNIQUE T\n{\n  PASS P\n  {\n" + states +
                       "    ColorOp[0] = SelectArg1;\n    ColorArg1[0] = Diffuse;\n"
                       "    AlphaOp[0] = SelectArg1;\n    AlphaArg1[0] = Diffuse;\n"
                       "    CullMode = None;\n    ZEnable = False;\n"
                       "    VertexShader = asm\n    {\n      vs.1.1\n      dcl_position v0\n"
                       "      mov oPos, v0\n" +
                       vertex_code + "\n    };\n";
    // With no pixel code the block is left out entirely and the stage states above decide the
    // colour.
    if (!pixel_code.empty()) text += "    PixelShader = asm\n    {\n" + pixel_code + "\n    };\n";
    text += "  }\n}\n";
    std::string errors;
    ID3DXEffect* e = create(text, &errors);
    EXPECT_NE(e, nullptr) << errors << "\n" << text;
    // The failed expectation is already recorded; returning here lets the caller go on to its next
    // row.
    if (!e) return 0;
    clear(0xFF000000u);
    // The corners -1 and 1 span the whole target, so the centre pixel is covered.
    draw_passes(e, -1, -1, 1, 1);
    // The alpha byte is masked off, so a caller that wants to check w or alpha has to copy it into
    // the colour channels and draw again.
    return pixel(SIZE / 2, SIZE / 2) & 0xFFFFFFu;
  }

  // Fills c0 to c7 of the effect. The vertex test loads the same eight registers into the
  // interpreter by hand, so the two layouts must stay in step.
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

// Each row is drawn twice, first with r0 as the colour and then with r0.w spread over all
// channels, because one readback carries only three components.
TEST_F(ShaderTest, VertexInstructionsMatchTheInterpreter) {
  for (const VertexRow& row : VERTEX_ROWS) {
    SCOPED_TRACE(row.code);
    // A new machine for every row keeps registers written by one row from leaking into the next.
    ShaderMachine cpu;
    cpu.reg("c0") = row.c0;
    cpu.reg("c1") = C1;
    cpu.reg("c2") = C2;
    cpu.reg("c3") = C3;
    for (int i = 0; i < 4; i++) cpu.reg("c" + std::to_string(4 + i)) = MATRIX_ROWS[i];
    // Both sides get this same text. The copy to oD0 is added for the device only, since the
    // interpreter's r0 can be read directly.
    std::string code = std::string("mov r1, c1\nmov r2, c2\n") + row.code;
    cpu.run(code);
    Vec4 r0 = cpu.reg("r0");
    D3DCOLOR expected = colour_of(r0);
    std::string states = vertex_constants(row.c0);
    D3DCOLOR rgb = draw_pass(states, code + "\nmov oD0, r0");
    EXPECT_TRUE(colour_near(rgb, expected, 2)) << "xyz";
    D3DCOLOR www = draw_pass(states, code + "\nmov oD0, r0.w");
    // The interpreter's w is repeated in the same way, so that a wrong w shows up in red, green
    // and blue.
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
// These components are exact in 8 bits (102, 204, 153 and 255 out of 255), so storing them in a
// texture adds no rounding error to the comparison.
const Vec4 TEXEL = vec4(0.4f, 0.8f, 0.6f, 1.0f);  // stage 0 and 1 sample this colour

// The operands put both branches of the selecting instructions to work. cnd takes v0 where c2 is
// above 0.5 and v1 elsewhere, so c2 = (0.6, 0.2, 0.5, 0.9) gives (0.8, 0.3, 0.5, 0.6), with
// exactly 0.5 falling to v1. cmp takes v0 where c3 is at least 0, which gives the same result from
// different signs.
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
  // A single-colour texture makes the sample independent of the coordinate, so the texld rows test
  // the instruction and not the addressing.
  IDirect3DTexture9* texel = solid_texture(colour_of(TEXEL));
  device->SetTexture(0, texel);
  device->SetTexture(1, texel);
  // The c registers here are vertex constants, a separate set from the pixel shader's c0 to c3.
  // They only carry the vectors that arrive in the pixel shader as v0, v1, t0 and t1.
  std::string vertex = "mov oD0, c0\nmov oD1, c1\nmov oT0, c2\nmov oT1, c3";
  std::string states = "    VertexShaderConstant1[0] = " + float_list(V0) + ";\n" +
                       "    VertexShaderConstant1[1] = " + float_list(V1) + ";\n" +
                       "    VertexShaderConstant1[2] = " + float_list(T0) + ";\n" +
                       "    VertexShaderConstant1[3] = " + float_list(T1) + ";\n";
  // The version line and the def lines must precede the instructions, so they are built once and
  // put in front of every row.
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
    // Switches the interpreter to pixel shader mode, and has to be set before the row runs.
    cpu.pixel = true;
    cpu.reg("v0") = V0;
    cpu.reg("v1") = V1;
    cpu.reg("t0") = T0;
    cpu.reg("t1") = T1;
    for (int i = 0; i < 4; i++) cpu.reg("c" + std::to_string(i)) = PC[i];
    cpu.stage_colour[0] = cpu.stage_colour[1] = TEXEL;
    // The interpreter gets the bare row, since the values in the def lines were written to its
    // registers above.
    cpu.run(row);
    Vec4 r0 = cpu.reg("r0");
    D3DCOLOR rgb = draw_pass(states, vertex, defs + row);
    EXPECT_TRUE(colour_near(rgb, colour_of(r0), 3)) << "rgb";
    // Appending this copy spreads alpha over the colour channels, which are the part that
    // draw_pass returns.
    D3DCOLOR aaa = draw_pass(states, vertex, defs + row + "\nmov r0, r0.a");
    EXPECT_TRUE(colour_near(aaa, colour_of(vec4(r0[3], r0[3], r0[3], 1)), 3)) << "alpha";
  }
}

}  // namespace

namespace {

// Read in binary mode so that line ends arrive exactly as stored.
std::string golden_text(const std::string& name) {
  std::ifstream in(std::string(EFFECT_GOLDENS) + "/" + name + ".txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first pass's vertex program and constant registers of an effect text, with the named
// parameters' values (matrices as their transpose, as the runtime loads them).
struct GoldenPass {
  std::string program;
  // Keyed by register number; a matrix takes up four consecutive keys.
  std::map<int, Vec4> constants;
};

// Only the text in front of the first vs.1.1 is scanned for constants, so assignments in later
// passes cannot overwrite those of the first. A parameter named in the text but absent from the
// maps makes at() throw, so callers must supply every name the first pass uses.
GoldenPass first_pass(const std::string& text, const std::map<std::string, D3DXMATRIX>& matrices,
                      const std::map<std::string, Vec4>& vectors) {
  GoldenPass pass;
  size_t begin = text.find("vs.1.1");
  size_t end = text.find("};", begin);
  // Skips the six characters of "vs.1.1" itself, leaving the declarations and instructions up to
  // the closing brace.
  pass.program = text.substr(begin + 6, end - begin - 6);
  std::istringstream lines(text.substr(0, begin));
  std::string line;
  while (std::getline(lines, line)) {
    int reg = 0;
    char name[64];
    Vec4 v;
    // The number of conversions tells the line forms apart: 2 for a register and a parameter name,
    // 5 for a register and four literal floats. Lines that match no form are ignored. The width of
    // 63 leaves room for the terminator in name.
    if (sscanf(line.c_str(), " VertexShaderConstant4[%d] = <%63[^>]>", &reg, name) == 2) {
      // Each register receives one column, so a dp4 of a row vector with it yields one component
      // of the product. A translation in _41 therefore ends up in w of the first register.
      const D3DXMATRIX& m = matrices.at(name);
      for (int column = 0; column < 4; column++)
        pass.constants[reg + column] =
            vec4(m.m[0][column], m.m[1][column], m.m[2][column], m.m[3][column]);
    } else if (sscanf(line.c_str(), " VertexShaderConstant1[%d] = <%63[^>]>", &reg, name) == 2) {
      pass.constants[reg] = vectors.at(name);
    } else if (sscanf(line.c_str(), " VertexShaderConstant1[%d] = { %ff,%ff,%ff,%ff }", &reg,
                      &v.v[0], &v.v[1], &v.v[2], &v.v[3]) == 5) {
      pass.constants[reg] = v;
    }
  }
  return pass;
}

// position is still in clip space, before the division by w.
struct VertexOut {
  Vec4 position, diffuse, texcoord;
};

// Runs the program for one vertex, loading the constants first and then the inputs as position in
// v0, normal in v3 and texture coordinate in v7.
VertexOut run_vertex(const GoldenPass& pass, const LitVertex& in) {
  ShaderMachine cpu;
  for (const auto& [reg, value] : pass.constants) cpu.reg("c" + std::to_string(reg)) = value;
  cpu.reg("v0") = vec4(in.x, in.y, in.z, 1);
  cpu.reg("v3") = vec4(in.nx, in.ny, in.nz, 1);
  cpu.reg("v7") = vec4(in.u, in.v, 0, 1);
  // Presets the outputs so that components the program does not write have a defined value.
  cpu.reg("oD0") = vec4(0, 0, 0, 1);
  cpu.reg("oT0") = vec4(0, 0, 0, 1);
  cpu.run(pass.program);
  VertexOut out = {cpu.reg("oPos"), cpu.reg("oD0"), cpu.reg("oT0")};
  // Colour outputs saturate before they reach the pixel stage. Position and texture coordinate
  // keep their full range.
  for (float& x : out.diffuse.v) x = std::clamp(x, 0.0f, 1.0f);
  return out;
}

// A 2 x 2 texture of four colours, sampled at the nearest texel.
const D3DCOLOR TEXELS[4] = {0xFFFF8040u, 0xFF40FF80u, 0xFF8040FFu, 0xFFFFFFFFu};

// Doubling and flooring turns a coordinate into a column or row: (0.75, 0.25) gives column 1, row
// 0, hence TEXELS[1]. The clamp keeps 1.0 and anything outside the texture on the edge texel.
Vec4 texel_at(const Vec4& uv) {
  int x = std::clamp(static_cast<int>(std::floor(uv[0] * 2)), 0, 1);
  int y = std::clamp(static_cast<int>(std::floor(uv[1] * 2)), 0, 1);
  D3DCOLOR c = TEXELS[y * 2 + x];
  return vec4(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
              (c >> 24) / 255.0f);
}

// Draws a stored effect with real vertices and checks the whole target, so misplaced geometry
// fails as well as a wrong colour.
class GoldenDrawTest : public EffectDevice {
 protected:
  IDirect3DTexture9* four_texels() {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    // Rows are copied one at a time because Pitch may be larger than the 8 bytes that two texels
    // take.
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 2; y++)
      memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &TEXELS[y * 2], 8);
    t->UnlockRect(0);
    textures.push_back(t);
    return t;
  }

  // Draws the quad through every pass and checks each pixel against the interpreter: inside the
  // projected rectangle `inside`, elsewhere the background.
  void check_drawing(ID3DXEffect* e, const GoldenPass& pass, const LitVertex (&quad)[4],
                     D3DCOLOR inside, D3DCOLOR background) {
    clear(background);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; p++) {
      e->BeginPass(p);
      device->SetFVF(LIT_FVF);
      device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(LitVertex));
      e->EndPass();
    }
    e->End();
    // The bounds start inverted so that the first vertex replaces all four. The expected area is
    // the bounding box of the projected corners, so the quad must project to an upright rectangle.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const LitVertex& v : quad) {
      Vec4 p = run_vertex(pass, v).position;
      // Divides by w and maps -1 to 1 onto the target, with y flipped because rows count downward:
      // x = 0.5 lands at three quarters of the width.
      float sx = (p[0] / p[3] + 1) * 0.5f * SIZE, sy = (1 - p[1] / p[3]) * 0.5f * SIZE;
      x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
    }
    std::vector<D3DCOLOR> pixels = read();
    int checked_inside = 0;
    for (UINT y = 0; y < SIZE; y++) {
      for (UINT x = 0; x < SIZE; x++) {
        float cx = x + 0.5f, cy = y + 0.5f;
        // Pixels within half a pixel of an edge count as neither inside nor outside and go
        // unchecked, so the result does not hang on the rasteriser's edge rule.
        bool in = cx > x0 + 0.5f && cx < x1 - 0.5f && cy > y0 + 0.5f && cy < y1 - 0.5f;
        bool out = cx < x0 - 0.5f || cx > x1 + 0.5f || cy < y0 - 0.5f || cy > y1 + 0.5f;
        if (in) {
          checked_inside++;
          EXPECT_TRUE(colour_near(pixels[y * SIZE + x], inside, 2)) << x << "," << y;
        }
        if (out) {
          // Nothing may be drawn here, so the cleared colour must come back with no tolerance.
          EXPECT_TRUE(colour_near(pixels[y * SIZE + x], background, 0)) << x << "," << y;
        }
      }
    }
    // Without this, a rectangle too small to contain any pixel would pass on background alone.
    EXPECT_GT(checked_inside, 4);
  }
};

TEST_F(GoldenDrawTest, TubeColoursAndCoverageMatchTheInterpreter) {
  std::string text = golden_text("intro_tube");
  // The scale and the unequal offsets take x from -1..1 to -0.25..0.75 and y to -0.625..0.375. The
  // rectangle is off centre on both axes, so a transposed matrix or a flipped axis would show.
  D3DXMATRIX world = identity_matrix(), viewproj = identity_matrix();
  world._11 = world._22 = 0.5f;
  world._41 = 0.25f;
  world._42 = -0.125f;
  viewproj._43 = 0.25f;
  Vec4 colour = vec4(1.0f, 0.5f, 0.25f, 1.0f), alpha = vec4(0.8f, 0.8f, 0.8f, 0.8f);
  // The interpreter and the effect receive their parameters separately, so these values must equal
  // those passed to SetMatrix and SetVector below.
  GoldenPass pass = first_pass(text, {{"WORLD", world}, {"VIEWPROJ", viewproj}},
                               {{"color", colour}, {"alpha", alpha}});
  ID3DXEffect* e = create(text);
  ASSERT_NE(e, nullptr);
  e->SetMatrix("WORLD", &world);
  e->SetMatrix("VIEWPROJ", &viewproj);
  D3DXVECTOR4 c = {colour[0], colour[1], colour[2], colour[3]};
  D3DXVECTOR4 a = {alpha[0], alpha[1], alpha[2], alpha[3]};
  e->SetVector("color", &c);
  e->SetVector("alpha", &a);
  e->SetTexture("tex", four_texels());
  // One normal for the whole quad, so that its texture coordinate and colour are flat.
  LitVertex quad[4] = {{-1, 1, 0.5f, 0.6f, -0.8f, -0.5f, 0, 0},
                       {1, 1, 0.5f, 0.6f, -0.8f, -0.5f, 0, 0},
                       {1, -1, 0.5f, 0.6f, -0.8f, -0.5f, 0, 0},
                       {-1, -1, 0.5f, 0.6f, -0.8f, -0.5f, 0, 0}};
  // The corners differ only in position, so the colour and texture coordinate of the first one
  // hold for the whole quad.
  VertexOut out = run_vertex(pass, quad[0]);
  Vec4 t = texel_at(out.texcoord);
  Vec4 expected = vec4(t[0] * out.diffuse[0], t[1] * out.diffuse[1], t[2] * out.diffuse[2], 1);
  check_drawing(e, pass, quad, colour_of(expected), 0xFF000000u);
}

TEST_F(GoldenDrawTest, LightShaftAddsItsLitFaceOnceThroughItsTwoPasses) {
  std::string text = golden_text("intro_light_shaft");
  D3DXMATRIX id = identity_matrix();
  Vec4 light = vec4(0, 0, -4, 1), length = vec4(0.5f, 0.5f, 0.5f, 0.5f), decal = vec4(0, 0, 0, 0);
  GoldenPass pass = first_pass(text, {{"WORLD", id}, {"VIEWPROJ", id}},
                               {{"longueur", length}, {"Light", light}, {"Decal", decal}});
  ID3DXEffect* e = create(text);
  ASSERT_NE(e, nullptr);
  e->SetMatrix("WORLD", &id);
  e->SetMatrix("VIEWPROJ", &id);
  D3DXVECTOR4 l = {light[0], light[1], light[2], light[3]};
  D3DXVECTOR4 n = {length[0], length[1], length[2], length[3]};
  e->SetVector("Light", &l);
  e->SetVector("longueur", &n);
  e->SetTexture("tex", four_texels());
  // Both windings must give the same picture, whichever of the two passes does the drawing.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "counter-clockwise" : "clockwise");
    LitVertex quad[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1, 0.75f, 0.25f},
                         {0.5f, 0.5f, 0.5f, 0, 0, -1, 0.75f, 0.25f},
                         {0.5f, -0.5f, 0.5f, 0, 0, -1, 0.75f, 0.25f},
                         {-0.5f, -0.5f, 0.5f, 0, 0, -1, 0.75f, 0.25f}};
    // Exchanging the second and fourth corners walks the same square the other way round, which
    // swaps its front and back faces.
    if (reversed) std::swap(quad[1], quad[3]);
    VertexOut out = run_vertex(pass, quad[0]);
    ASSERT_NEAR(out.diffuse[0], 0.5f, 1e-6f);  // the face looks at the light: not extruded
    // SrcAlpha, One over grey: texel x diffuse x diffuse alpha, added once (one pass culls it).
    Vec4 t = texel_at(out.texcoord);
    Vec4 expected;
    // The 0.25 stands for the grey background, since 0x40 is 64 / 255. If both passes drew the
    // face, the product would be added a second time and the inside pixels would come out too
    // bright.
    for (int i = 0; i < 3; i++) expected[i] = 0.25f + t[i] * out.diffuse[i] * out.diffuse[3];
    expected[3] = 1;
    check_drawing(e, pass, quad, colour_of(expected), 0xFF404040u);
  }
}

}  // namespace
