// Operand resolution across the three output forms, and the operand classifiers.
#include <gtest/gtest.h>

#include <string>

#include "effect_fixture.h"
#include "effects/internal/operands.h"
#include "effects/internal/statements.h"

namespace {

// Resolves single operands of the effect language and compares the register or variable name that
// comes out in each output form. The contexts come from program_context, which places a, b and c
// in c0 to c2, the matrix M from c3 and the fixed constants in c7 to c11. This helper restarts the
// scratch registers before each operand, while names and register marks stay in the context, so
// within a test the order of the calls matters. Instructions that an operand needs ahead of it go
// to output_list.
std::string resolve(EffectCompileContext* context, const char* operand, int declaring = 1) {
  fxc_restart_scratch();
  return fxc_resolve_operand(context, operand, declaring);
}

}  // namespace

// Each row holds one operand and its spelling in the three forms. Signs and component suffixes are
// carried over: -c.w becomes -c2.w in assembly and stays -c.w in HLSL. Input registers differ even
// between the assembly forms, as iNorm is v3 in the first and v1 in the second.
TEST(ResolveOperand, EachFormWritesItsOwnNames) {
  struct Case {
    const char* operand;
    const char* model1;
    const char* model2;
    const char* hlsl;
  } cases[] = {
      {"-0.5", "-0.5f", "-0.5f", "-0.5f"},
      {"2", "2", "2", "2"},
      {"1-0.5", "1-0.5f", "1-0.5f", "1-0.5f"},
      {"1.5f", "1.5f", "1.5f", "1.5f"},
      {"a", "c0", "c0", "a"},
      {"b.xy", "c1.xy", "c1.xy", "b.xy"},
      {"-c.w", "-c2.w", "-c2.w", "-c.w"},
      {"1-a", "1-c0", "1-c0", "1-a"},
      {"M", "c3", "c3", "M"},
      {"oPos", "oPos", "oPos", "o.p0"},
      {"oDiffuse.w", "oD0.w", "oD0.w", "o.v0.w"},
      {"oTexture3", "oT3", "oT3", "o.t3"},
      {"iPos", "v0", "v0", "i.v0"},
      {"iNorm.xyz", "v3.xyz", "v1.xyz", "i.v3.xyz"},
      {"iTexture0", "v7", "v2", "i.v7"},
      {"SCALAR_PI", "c8.w", "c8.w", "trigo_cst.w"},
      {"SCALAR_HALF", "c9.w", "c9.w", "trigo_cst2.w"},
      {"r5.xyz", "r5.xyz", "r5.xyz", "r5.xyz"},
      {"-r5", "-r5", "-r5", "-r5"},
      {"1-r5", "1 - r5", "1 - r5", "1 - r5"},
      {"r15", "r1", "r15", "r15"},
      {"r20.x", "r2.x", "r2.x", "r20.x"},
  };
  for (ProgramForm form : {FORM_MODEL1, FORM_MODEL2, FORM_HLSL}) {
    // One context serves the whole table, so rows also run after the register marks left by
    // earlier ones.
    ContextPtr context = program_context(form);
    for (const Case& c : cases) {
      const char* expected = form == FORM_MODEL1   ? c.model1
                             : form == FORM_MODEL2 ? c.model2
                                                   : c.hlsl;
      EXPECT_EQ(resolve(context.get(), c.operand), expected) << c.operand << " in form " << form;
    }
  }
}

TEST(ResolveOperand, NewNamesGetTheFirstFreeRegisterAndKeepIt) {
  ContextPtr context = program_context(FORM_MODEL1);
  EffectCompileContext* c = context.get();
  // Naming r0 outright holds it, so the first new name below gets r1 and the next r2.
  EXPECT_EQ(resolve(c, "r0"), "r0");
  EXPECT_EQ(c->temp_held[0], 1);
  EXPECT_EQ(resolve(c, "tPos"), "r1");
  EXPECT_EQ(resolve(c, "tNorm.w"), "r2.w");
  EXPECT_EQ(resolve(c, "tPos.xyz"), "r1.xyz");
  // Two and not three: using tPos again with another suffix finds its old entry, and r0 is not a
  // declared name.
  EXPECT_EQ(c->declared_variable_count, 2);
  EXPECT_EQ(resolve(c, "SCALAR_PI.x"), "r3.x");  // the whole name must match a named scalar
  EXPECT_EQ(c->temp_used[3], 1);
}

TEST(ResolveOperand, ExplicitRegisterMarks) {
  ContextPtr context = program_context(FORM_MODEL1);
  EffectCompileContext* c = context.get();
  // The suffix plays no part in the marks; the register number alone picks the entry.
  resolve(c, "r5.xyz");
  EXPECT_EQ(c->temp_used[5], 1);
  EXPECT_EQ(c->temp_held[5], 1);
  c->binding = 1;
  resolve(c, "r6");
  EXPECT_EQ(c->temp_used[6], 1);
  EXPECT_EQ(c->temp_held[6], 0);  // below 12 and bound for a call: not held
}

// The last argument of resolve tells whether the operand may introduce a name. HLSL refuses an
// unknown name that is only read, while assembly gives it a register either way.
TEST(ResolveOperand, UndeclaredNameInHlslIsASyntaxError) {
  ContextPtr context = program_context(FORM_HLSL);
  resolve(context.get(), "later", 1);
  EXPECT_FALSE(context->syntax_error);
  resolve(context.get(), "unknown", 0);
  EXPECT_TRUE(context->syntax_error);
  // A fresh context, because the error flag of the HLSL one is already set.
  ContextPtr assembly = program_context(FORM_MODEL1);
  resolve(assembly.get(), "unknown", 0);
  EXPECT_FALSE(assembly->syntax_error);
}

TEST(ResolveOperand, RelativeIndexInAssemblyLoadsTheAddressRegister) {
  ContextPtr context = program_context(FORM_MODEL1);
  EffectCompileContext* c = context.get();
  // The fixture fills c0 to c11, so the two matrices start at c12 and c16.
  fxc_add_vertex_constant(c, FXC_SYM_MATRIX, "BONES0");
  fxc_add_vertex_constant(c, FXC_SYM_MATRIX, "BONES1");
  EffectLineList lines;
  c->output_list = &lines;
  // A literal index is scaled at translation time: 12 + 1 * 4 = 16. A run-time index is added
  // unscaled, so a.x counts registers, not matrices.
  EXPECT_EQ(resolve(c, "BONES[1]"), "c16");
  EXPECT_EQ(resolve(c, "BONES[a.x]"), "c[12+a0.x]");
  EXPECT_EQ(lines_of(lines), (std::vector<std::string>{"mov a0.x,c0.x"}));
  // Emptied so that the next comparison sees only the lines of its own operand.
  fxc_clear_lines(&lines);
  // A sum cannot be moved in one instruction, so it is first computed into scratch r0.x and then
  // loaded into a0.x. The suffix stays outside the brackets.
  EXPECT_EQ(resolve(c, "BONES[a.x+b.x].y"), "c[12+a0.x].y");
  EXPECT_EQ(lines_of(lines), (std::vector<std::string>{"add r0.x,c0.x,c1.x", "mov a0.x,r0.x"}));
  fxc_clear_lines(&lines);
}

TEST(ResolveOperand, RelativeIndexInHlslStaysAnIndex) {
  ContextPtr context = program_context(FORM_HLSL);
  EffectCompileContext* c = context.get();
  // Declared as one array of two, unlike the separate BONES0 and BONES1 of the assembly test, so
  // the name can be indexed in the output.
  fxc_add_vertex_constant_array(c, 2, FXC_SYM_MATRIX, "BONES");
  EffectLineList lines;
  c->output_list = &lines;
  EXPECT_EQ(resolve(c, "BONES[a.x+b.x]"), "BONES[r0.x]");
  EXPECT_EQ(lines_of(lines), (std::vector<std::string>{"r0.x = a.x + b.x;"}));
  fxc_clear_lines(&lines);
}

// A literal may carry a sign and one closing f, and the empty text counts as one; f alone and 1f2
// do not. A simple operand may have a sign, a leading 1- or an index, but no product, call or bar,
// so a*b and dot(a,b) are turned down.
TEST(OperandClasses, LiteralsAndSimpleOperands) {
  struct Case {
    const char* text;
    bool literal;
    bool simple;
  } cases[] = {
      {"1.5f", true, true},       {"-2", true, true},    {"", true, true},
      {"f", false, true},         {"1f2", false, true},  {"-a.x", false, true},
      {"1-b", false, true},       {"a*b", false, false}, {"c[3]", false, true},
      {"dot(a,b)", false, false}, {"a|b", false, false}, {"-0.5", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fxc_is_literal(c.text), c.literal) << c.text;
    EXPECT_EQ(fxc_is_simple_operand(c.text), c.simple) << c.text;
  }
}

TEST(EmitLine, TerminatorAndOverlongLines) {
  ContextPtr context = new_context();
  EffectLineList lines;
  fxc_emit_line(&lines, context.get(), "mov r0,c0");
  context->terminate_statements = 1;
  fxc_emit_line(&lines, context.get(), "r0 = c");
  EXPECT_EQ(lines_of(lines), (std::vector<std::string>{"mov r0,c0", "r0 = c;"}));
  EXPECT_FALSE(context->syntax_error);
  // This text alone would just fit, but the terminator switched on above makes it one character
  // too long.
  std::string too_long(FXC_LINE_LENGTH - 1, 'x');
  fxc_emit_line(&lines, context.get(), too_long.c_str());
  EXPECT_TRUE(context->syntax_error);
  fxc_clear_lines(&lines);
}
