// The translator's other targets: the built-in descriptions as Direct3D 10 effect text and as
// OpenGL vertex programs (goldens), the shape of the ARB and GLSL programs, and the CPU
// programs' records run over a vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "effect_fixture.h"
#include "geometry/geometry.h"

namespace {

// Descriptions are translated for OpenGL, Direct3D 10 and the CPU, then checked against golden
// files, by single lines, or by running the result. `translate_for` gives each translation a new
// context and returns it with the text, since CPU programs, GLSL fragment code and the failing
// statement are read from there. CPU programs have a fixed order of use: translate, look up the
// registers, fill matrices, constants and inputs, then run the records. A file that cannot be
// opened reads as empty text, so a missing golden shows up as a mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// EFFECTS_TEST_DATA is a macro from the build that names the data directory; the goldens lie in a
// directory below it.
std::string data_path(const std::string& name) {
  return std::string(EFFECTS_TEST_DATA) + "/" + name;
}

// The same description with its technique asking for MODEL2X, which selects GLSL.
std::string with_model2x(std::string description) {
  const std::string header = "[TECHNIQUE]";
  // Searching on from at + 1 cannot find the same header again, and the inserted word holds no
  // header, so the loop ends after the last technique.
  for (size_t at = description.find(header); at != std::string::npos;
       at = description.find(header, at + 1)) {
    // The word goes directly behind the bracket and before the existing text: "[TECHNIQUE] plain"
    // becomes "[TECHNIQUE] MODEL2X plain".
    description.insert(at + header.size(), " MODEL2X");
  }
  return description;
}

// One output form of the golden test. The suffix ends the golden's file name, and model2x asks for
// the rewritten technique that turns OpenGL output into GLSL.
struct TargetCase {
  const char* suffix;
  uint32_t options;
  bool model2x;
};

// The Direct3D 10 row also carries the Direct3D 9 target and the full capabilities; without the
// capabilities such a translation can be refused, as the skinning test below shows.
const TargetCase target_cases[] = {
    {"arb", FXC_TARGET_OPENGL, false},
    {"glsl", FXC_TARGET_OPENGL | ALL_CAPS, true},
    {"d3d10", FXC_TARGET_D3D10 | FXC_TARGET_D3D9 | ALL_CAPS, false},
};

// A refused description leaves the text empty but still returns its context, from which the
// callers print the failing statement.
Translated translate_for(const std::string& description, uint32_t options) {
  Translated t{new_context(), false, {}};
  t.ok = fxc_translate_description(description.c_str(), t.context.get(), options);
  if (t.ok) {
    // The joined text is a heap string owned by the caller, so it is copied into the result and
    // then freed.
    char* text = fxc_join_effect_text(t.context.get());
    t.text = text;
    std::free(text);
  }
  return t;
}

// These names select the description and also begin the golden's file name, as in
// table_chrome_arb.txt. Seven names and three targets need 21 golden files, so a new name needs
// three more.
const char* const builtin_descriptions[] = {"table_translucent", "table_chrome", "intro_tube",
                                            "intro_light_shaft", "intro_chrome", "intro_title_tint",
                                            "intro_title_shaft"};

TEST(OtherTargets, BuiltinDescriptionsGiveTheirGoldenText) {
  for (const char* name : builtin_descriptions) {
    for (const TargetCase& target : target_cases) {
      // The description is fetched again for each target, because the GLSL row changes it and the
      // Direct3D 10 row after it must not see MODEL2X.
      std::string description = builtin_description(name);
      // An empty description means that the name was not found, and comparing its translation
      // would only hide that.
      ASSERT_FALSE(description.empty()) << name;
      if (target.model2x) description = with_model2x(description);
      Translated t = translate_for(description, target.options);
      std::string file = std::string(name) + "_" + target.suffix + ".txt";
      EXPECT_TRUE(t.ok) << file << ": " << t.context->failing_statement;
      std::string golden = read_file(data_path("goldens/" + file));
      EXPECT_EQ(t.text, golden) << file;
      if (t.text != golden) {  // left beside the test for a reader to compare and adopt
        std::ofstream(file + ".actual", std::ios::binary) << t.text;
      }
    }
  }
}

}  // namespace

namespace {

// The records of a program run once, in order, as a software vertex stage would run them.
void run_program(CpuVertexProgram* program) {
  // A handler receives nothing but its record, so it reaches its registers through the pointers
  // stored there. The program must therefore stay in place while it runs, and later records see
  // what earlier ones wrote.
  for (int i = 0; i < program->instruction_count; i++) {
    const CpuInstruction& instruction = program->instructions[i];
    // A fatal failure here leaves this helper alone; the calling test goes on to its own checks.
    ASSERT_NE(instruction.handler, nullptr) << "record " << i;
    instruction.handler(&instruction);
  }
}

// The engine's matrix is a flat array read row by row, so row 3, column 1 comes from element 13.
void load_matrix(CpuMatrix* target, const Matrix4x4& m) {
  for (int row = 0; row < 4; row++) {
    for (int column = 0; column < 4; column++) target->m[row][column] = m.m[4 * row + column];
  }
}

// The lookup leaves its result in the context, so the index is read before another lookup can
// replace it. For an unknown name the failure is recorded, but whatever index the context holds is
// still returned.
int register_of(EffectCompileContext* context, const char* name) {
  EXPECT_NE(fxc_find_constant(context, name), nullptr) << name;
  return context->last_lookup_index;
}

// The translated records and the engine's own matrix product must put the same vertex in the same
// place, which ties the register numbers, the matrix layout and the order of multiplication
// together.
TEST(CpuTarget, ATranslatedProgramPlacesAVertexAsTheEngineMatricesDo) {
  Translated t = translate_for(builtin_description("table_chrome"), FXC_TARGET_CPU);
  ASSERT_TRUE(t.ok) << t.context->failing_statement;
  EXPECT_EQ(t.text, "");  // the records are the program
  EffectCompileContext* context = t.context.get();
  CpuVertexProgram* program = context->cpu_programs[0];
  ASSERT_NE(program, nullptr);
  // This description has one pass: the current program is the first one and the second slot stays
  // empty.
  EXPECT_EQ(context->current_cpu_program, program);
  EXPECT_EQ(context->cpu_programs[1], nullptr);
  for (int i = 0; i < FXC_CPU_WORK_BUFFER_COUNT; i++) EXPECT_NE(program->work_buffers[i], nullptr);

  // Matrices hold no value and stay matrices; vectors are registers, zero until set.
  int world = register_of(context, "WORLD"), viewproj = register_of(context, "VIEWPROJ");
  int one = register_of(context, "one"), alpha = register_of(context, "alpha");
  EXPECT_EQ(program->constant_set[world], 0);
  EXPECT_EQ(program->constant_set[one], 1);
  EXPECT_EQ(program->constants[one].v[2], 1.0f);
  EXPECT_EQ(program->constant_set[alpha], 1);
  EXPECT_EQ(program->constants[alpha].v[0], 0.0f);

  Matrix4x4 world_matrix, view_matrix, projection, view_projection, all;
  mat_identity(world_matrix);
  mat_rotate_axis(world_matrix, 0.3f, 1.0f, 0.2f, 35.0f);
  mat_translate(world_matrix, 12.0f, -4.0f, 30.0f);
  mat_look_at(view_matrix, 0.0f, -200.0f, -150.0f, 0.0f, 1.0f, 0.8f, 0.0f);
  mat_set(projection, 1.2f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -1.001f, 0);
  mat_multiply(view_projection, view_matrix, projection);
  // World comes first and view-projection second, matching a row vector that is multiplied from
  // the left. With the factors swapped the expected position would be a different one.
  mat_multiply(all, world_matrix, view_projection);
  load_matrix(&program->matrices[world], world_matrix);
  load_matrix(&program->matrices[viewproj], view_projection);
  // Constants may be filled in after translation, because the handlers read them when the records
  // run; they must be in place before that.
  program->constants[alpha] = {{0.5f, 0.25f, 1.0f, 0.75f}};
  program->constants[register_of(context, "color")] = {{0.2f, 0.4f, 0.6f, 0.8f}};

  // The w of 1 lets the last matrix row, which holds the translation, count fully.
  const float position[4] = {3.0f, -7.0f, 11.0f, 1.0f};
  program->inputs[0] = {{position[0], position[1], position[2], position[3]}};
  program->inputs[3] = {{0.0f, 0.6f, 0.8f, 0.0f}};  // the normal
  run_program(program);

  const CpuFloat4& placed = program->outputs[FXC_CPU_OPOS];
  for (int j = 0; j < 4; j++) {
    float expected = 0.0f;
    // Component j sums the position against column j: for j = 0 this is 3*m[0] - 7*m[4] + 11*m[8]
    // + m[12].
    for (int i = 0; i < 4; i++) expected += position[i] * all.m[4 * i + j];
    // The two sides may round differently, so the tolerance grows with the value and keeps a floor
    // near zero: an expected 200 allows about 0.021.
    EXPECT_NEAR(placed.v[j], expected, std::fabs(expected) * 1e-4f + 1e-3f) << "component " << j;
  }
  const CpuFloat4& colour = program->outputs[FXC_CPU_OD0];
  // The 0.1 equals the 0.2 of color times the 0.5 of alpha, both set above.
  EXPECT_FLOAT_EQ(colour.v[0], 0.1f);
  EXPECT_FLOAT_EQ(colour.v[3], 1.0f);  // oDiffuse.w = one.x
}

// Both passes get a program of their own with the same number of records, and the current program
// is left pointing at the last pass.
TEST(CpuTarget, EveryPassHasItsProgram) {
  Translated t = translate_for(builtin_description("intro_light_shaft"), FXC_TARGET_CPU);
  ASSERT_TRUE(t.ok) << t.context->failing_statement;
  CpuVertexProgram* first = t.context->cpu_programs[0];
  CpuVertexProgram* second = t.context->cpu_programs[1];
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_GT(first->instruction_count, 6);
  EXPECT_EQ(first->instruction_count, second->instruction_count);
  EXPECT_EQ(t.context->current_cpu_program, second);
}

TEST(CpuTarget, WhatTheRecordsCannotHoldIsRefused) {
  const char* head =
      "[VERTEXFORMAT] XYZ\n[DEFINES] MATRIX M; VECTOR a;\n[TECHNIQUE] plain\n[POSITION]\n";
  // frac has no CPU operation; the 129th record does not fit.
  std::string fraction = std::string(head) + "oPos=frac(a);\n";
  std::string long_program = head;
  // Each copied statement asks for one record, so 130 of them go past the limit.
  for (int i = 0; i < 130; i++) long_program += "oPos=a;\n";
  for (const std::string* description : {&fraction, &long_program}) {
    Translated t = translate_for(*description, FXC_TARGET_CPU);
    EXPECT_FALSE(t.ok);
    EXPECT_TRUE(t.context->syntax_error);
    // The program exists even though the translation was refused, which lets the test check that
    // its count never passed the limit of the record array.
    ASSERT_NE(t.context->cpu_programs[0], nullptr);
    EXPECT_LE(t.context->cpu_programs[0]->instruction_count, FXC_CPU_MAX_INSTRUCTIONS);
  }
}

}  // namespace

namespace {

// The whole line must match, so callers pass trimmed lines and a fragment of a longer line does
// not count.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& candidate : lines) {
    if (candidate == line) return true;
  }
  return false;
}

// Blank lines are dropped so that the first and last entries are real program text. Tests that
// check neighbouring lines use the unfiltered list instead.
std::vector<std::string> non_empty(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (!line.empty()) kept.push_back(line);
  }
  return kept;
}

// Single matrices are numbered among themselves as program matrices, WORLD 0 and VIEW 1. Vectors
// and arrays share the env parameters in declaration order: tint takes 0, the three bones 3 * 4 =
// 12 slots from 1 to 12, the lights 13 and 14, and glow 15. The constant k has a value, so it is
// written out in place and takes no slot.
TEST(OpenGLTarget, ArbProgramFrameAndParameterBindings) {
  const char* description =
      "[VERTEXFORMAT] XYZ\n"
      "[DEFINES] MATRIX WORLD; VECTOR tint; MATRIX bones[3]; VECTOR lights[2]; VECTOR glow;"
      " MATRIX VIEW; CONST k=2,3;\n"
      "[TECHNIQUE] plain\n[POSITION]\noPos=iPos*4WORLD;\noPos.x=k.y;\n";
  Translated t = translate_for(description, FXC_TARGET_OPENGL);
  ASSERT_TRUE(t.ok) << t.context->failing_statement;
  std::vector<std::string> lines = non_empty(trimmed_lines(t.text));
  ASSERT_FALSE(lines.empty());
  // An ARB vertex program has to begin with this header and close with END, or the driver refuses
  // to load it.
  EXPECT_EQ(lines.front(), "!!ARBvp1.0");
  EXPECT_EQ(lines.back(), "END");
  for (const char* expected : {
           "PARAM WORLD[4] = { state.matrix.program[0] };",
           "PARAM tint = program.env[0];",
           "PARAM bones[12] = { program.env[1..12] };",
           "PARAM lights[2] = { program.env[13..14] };",
           "PARAM glow = program.env[15];",
           "PARAM VIEW[4] = { state.matrix.program[1] };",
           "PARAM k = { 2.00000000,3.00000000,0.00000000,0.00000000 };",
           "TEMP r11;",
           "DP4 result.position.w,vertex.position,WORLD[3];",
           "MOV result.position.x,k.y;",
       }) {
    EXPECT_TRUE(has_line(lines, expected)) << expected << "\n" << t.text;
  }
}

// Semicolons are decided by the kind of line. The vector is named format so that a search for
// "for" anywhere in a line would take its statement for a loop head and leave the semicolon out.
TEST(OpenGLTarget, GlslLinesEndWithASemicolonButLoopHeadsAndBraces) {
  const char* description =
      "[VERTEXFORMAT] XYZ\n[DEFINES] MATRIX M; VECTOR format;\n[TECHNIQUE] MODEL2X\n"
      "[POSITION]\nt=iPos;\nrep(2);\nt=t+format;\nendrep;\noPos=t*4M;\n";
  Translated t = translate_for(description, FXC_TARGET_OPENGL | ALL_CAPS);
  ASSERT_TRUE(t.ok) << t.context->failing_statement;
  std::vector<std::string> lines = trimmed_lines(t.text);
  size_t loop = 0;
  while (loop < lines.size() && lines[loop].compare(0, 4, "for ") != 0) loop++;
  // If no loop was found, the index equals the line count and the test stops here, before the
  // lines around it are read.
  ASSERT_LT(loop + 4, lines.size()) << t.text;
  EXPECT_EQ(lines[loop - 1], "r0 = VertexPosition;");
  EXPECT_EQ(lines[loop], "for (int a0=0;a0<2;a0++)");
  EXPECT_EQ(lines[loop + 1], "{");
  EXPECT_EQ(lines[loop + 2], "r0 = r0 + format;");  // a name holding "for" is a statement
  EXPECT_EQ(lines[loop + 3], "}");
  // The vector stands on the left of the product, which treats it as a row.
  EXPECT_EQ(lines[loop + 4], "gl_Position = (r0 * M);");
  EXPECT_EQ(non_empty(lines).back(), "}");
}

// Vertex and fragment code leave the translator separately: the joined text holds the vertex side,
// while fragment declarations and the code of each pass stay in the context.
TEST(OpenGLTarget, GlslWritesTheFragmentCodeApart) {
  const char* description =
      "[VERTEXFORMAT] XYZ TEX0\n[DEFINES] MATRIX M; TEXTURE tex; PSCONST fixed=1,0.5;\n"
      "[TECHNIQUE] MODEL2X\n[POSITION]\noPos=iPos*4M;\n[MAPPING0]\noTexture0=iTexture0;\n"
      "[SHADER]\nOut=sample(0,Tex0)*fixed;\n"
      "[RENDER_STATE]\nTexture[0] tex\nAlphaTest True\nAlphaFunc Greater\nAlphaRef 0x80\n";
  Translated t = translate_for(description, FXC_TARGET_OPENGL | ALL_CAPS);
  ASSERT_TRUE(t.ok) << t.context->failing_statement;
  EffectCompileContext* context = t.context.get();
  std::vector<std::string> declarations = lines_of(context->gl_pixel_declarations);
  EXPECT_TRUE(has_line(declarations, "uniform sampler2D tex;"));
  // The word fixed is reserved in GLSL, so the constant is declared with an underscore added. Its
  // two given values are filled up with zeros.
  EXPECT_TRUE(has_line(declarations,
                       "vec4 fixed_ = vec4 ( 1.00000000,0.50000000,0.00000000,"
                       "0.00000000 );"));
  std::vector<std::string> code = lines_of(context->gl_pixel_code[0]);
  EXPECT_TRUE(has_line(code, "vec4 r0")) << t.text;
  ASSERT_GE(code.size(), 2u);
  // Reference 0x80 is 128, and 128/255 rounds to 0.502. The test passes on greater, so the discard
  // is written with the opposite comparison, and it comes before the colour is output.
  EXPECT_EQ(code[code.size() - 2], "if (r0.a<=0.502) discard");
  EXPECT_EQ(code.back(), "gl_FragColor = r0");
  EXPECT_EQ(t.text.find("gl_FragColor"), std::string::npos);  // not joined
}

}  // namespace

namespace {

// BLEND in the vertex format brings in the skinning code. An input component carries a bone index
// times 4 plus a weight: 8.5 gives index int(8.5/4) = 2 and weight 8.5 - 8 = 0.5.
TEST(Direct3D10Target, SkinningAlphaTestAndPassFrame) {
  const char* description =
      "[VERTEXFORMAT] XYZ BLEND\n[DEFINES] MATRIX M; TEXTURE tex;\n[TECHNIQUE] All cards\n"
      "[POSITION]\noPos=iPos*4M;\n[SHADER]\nOut=Diffuse;\n[DIFFUSE]\noDiffuse=iPos;\n"
      "[RENDER_STATE]\nCull Ccw\nAlphaTest True\nAlphaFunc Greater\nAlphaRef 0x80\n";
  Translated t = translate_for(description, FXC_TARGET_D3D10 | FXC_TARGET_D3D9 | ALL_CAPS);
  ASSERT_TRUE(t.ok) << t.context->failing_statement;
  std::vector<std::string> lines = trimmed_lines(t.text);
  for (const char* expected : {
           "static int4 WInd;",
           "static float4 Weights;",
           "float4 p0 : SV_POSITION;",
           "float4 IWeights = i.v1;",
           "WInd.w  = int(IWeights.w/4.0);",
           "Weights.x = IWeights.x - (float(WInd.x)*4.0);",
           "if (r0.a<=0.502f) discard;",
           "technique10 T0",
           "pass P0",
           "SetVertexShader(CompileShader(vs_4_0, RenderPassVS0()));",
           "SetPixelShader(CompileShader(ps_4_0, RenderPassPS0()));",
           "SetGeometryShader(NULL);",
       }) {
    EXPECT_TRUE(has_line(lines, expected)) << expected << "\n" << t.text;
  }
  EXPECT_EQ(t.text.find("CullMode"), std::string::npos);  // no pass states in shader model 4
  EXPECT_EQ(t.text.find("uint twi"), std::string::npos);
  size_t discard = t.text.find("discard;");
  // A missing discard is caught as well, because a failed search returns the largest position and
  // the comparison then fails.
  EXPECT_LT(discard, t.text.find("o.Out = r0;"));
  // Shader model 4 needs pixel shaders 2.0 and up: no technique runs without them.
  EXPECT_FALSE(translate_for(description, FXC_TARGET_D3D10 | FXC_TARGET_D3D9).ok);
}

}  // namespace

namespace {

// The two ranges depend on the order of the operation constants: one added between FXC_CPU_ADD and
// FXC_CPU_MUL is taken to have two sources, while one added outside the ranges has to be named
// here.
bool takes_two_sources(int op) {
  return (op >= FXC_CPU_ADD && op <= FXC_CPU_MUL) || (op >= FXC_CPU_SGE && op <= FXC_CPU_DP3) ||
         op == FXC_CPU_TGT || op == FXC_CPU_DPH || op == FXC_CPU_PLANE;
}

// Handlers follow the operand pointers directly, so the records are checked for missing ones
// without being run. The first pass of each description is examined.
TEST(CpuTarget, EveryBuiltinDescriptionBecomesRecordsWithAllTheirOperands) {
  for (const char* name : builtin_descriptions) {
    Translated t = translate_for(builtin_description(name), FXC_TARGET_CPU);
    ASSERT_TRUE(t.ok) << name << ": " << t.context->failing_statement;
    const CpuVertexProgram* program = t.context->cpu_programs[0];
    ASSERT_NE(program, nullptr) << name;
    EXPECT_GT(program->instruction_count, 0) << name;
    for (int i = 0; i < program->instruction_count; i++) {
      const CpuInstruction& record = program->instructions[i];
      EXPECT_NE(record.destination, nullptr) << name << " record " << i;
      EXPECT_NE(record.source1, nullptr) << name << " record " << i;
      if (takes_two_sources(record.op)) {
        // The second operand may be a matrix instead of a register, so either pointer is enough.
        EXPECT_TRUE(record.source2 || record.matrix) << name << " record " << i;
      }
    }
  }
}

}  // namespace
