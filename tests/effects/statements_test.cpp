// Statement and expression translation, line for line, in the three output forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect_fixture.h"
#include "effects/internal/prepass.h"
#include "effects/internal/statements.h"

namespace {

// Short statement lists go through the pre-pass and the section translator, and the resulting
// lines are compared with exact expected text. `run` does this on a fresh context and hands back
// both the lines and the context, so a test can read the error flags and the failing statement
// afterwards. `expect_cases` runs one list in the assembly and the HLSL form. The last tests skip
// that path and call the declaration, swizzle and splitting helpers directly, after restarting the
// scratch themselves.
struct Program {
  ContextPtr context;
  std::vector<std::string> lines;
};

// Translates statements written as in a description section (pre-pass included).
Program run(ProgramForm form, const char* statements, bool pixel = false) {
  Program program{program_context(form, pixel), {}};
  int position = 0;
  // The gathered text is a heap string owned here, so it is freed as soon as the section has been
  // translated.
  char* section = fxc_gather_statements(statements, &position);
  EffectLineList list;
  fxc_translate_section(section, &list, program.context.get());
  std::free(section);
  // The lines are copied into strings before the list is cleared; the other order would leave
  // nothing to return.
  program.lines = lines_of(list);
  fxc_clear_lines(&list);
  return program;
}

using Lines = std::vector<std::string>;

// One statement list with its complete output in both forms. Whole lists are compared, so an
// extra, missing or reordered line fails as well.
struct Case {
  const char* statements;
  Lines model1;
  Lines hlsl;
};

// Both forms start from their own context, so variables and temporaries of one row cannot shift
// the register numbers of the next.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Program assembly = run(FORM_MODEL1, c.statements);
    EXPECT_EQ(assembly.lines, c.model1) << c.statements;
    // A statement can be flagged and still leave lines behind, so matching text alone does not
    // pass a row: both flags must be clear too.
    EXPECT_FALSE(assembly.context->syntax_error || assembly.context->modifier_error)
        << c.statements;
    Program hlsl = run(FORM_HLSL, c.statements);
    EXPECT_EQ(hlsl.lines, c.hlsl) << c.statements;
    EXPECT_FALSE(hlsl.context->syntax_error || hlsl.context->modifier_error) << c.statements;
  }
}

}  // namespace

// The names a, b and c read c0, c1 and c2, M starts at c3, x gets r0 and temporaries follow it.
// Chains of * and / group to the right: x=a/b*c first forms b*c, so 8/2*2 gives 2. Sums run left
// to right. In x=x*3M the target is also the source, so the result is built in r1 and copied. For
// a^b with (1,0,0) and (0,1,0), mul gives (0,0,1) and mad subtracts zero.
TEST(Statements, AssignmentsCopiesAndTransforms) {
  expect_cases({
      {"s=sge((a|b),c);",
       {"dp3 r0,c0,c1", "sge r0,r0,c2"},
       {"r1.x = dot(a,b);", "r0 = r1.xxxx;", "r0 = ( r0 >= c ) ? 1.0f : 0.0f;"}},
      {"x.w=a.x;", {"mov r0.w,c0.x"}, {"r0.w = a.x;"}},
      {"oPos=a*4M;", {"m4x4 oPos,c0,c3"}, {"o.p0 = mul(a,M);"}},
      {"x=a; x=x*3M;",
       {"mov r0,c0", "m3x3 r1.xyz,r0,c3", "mov r1.w,c8.x", "mov r0,r1"},
       {"r0 = a;", "r2.xyz = r0.xyz;", "r2.w = 0.0f;", "r1 = mul(r2,M);", "r0 = r1;"}},
      {"oTexture0.x=a.x+a.x*b.x;",
       {"mov r0.x,c0.x", "mul r1.x,c0.x,c1.x", "add oT0.x,r0.x,r1.x"},
       {"r0.x = a.x;", "r1.x = a.x * b.x;", "o.t0.x = r0.x + r1.x;"}},
      {"x=a+b*c*a;",
       {"mov r0,c0", "mul r2,c2,c0", "mul r1,c1,r2", "add r0,r0,r1"},
       {"r0 = a;", "r2 = c * a;", "r1 = b * r2;", "r0 = r0 + r1;"}},
      {"oDiffuse=c-b;", {"sub oD0,c2,c1"}, {"o.v0 = c - b;"}},
      {"x=a-b+c;",
       {"mov r0,c0", "sub r0,r0,c1", "add r0,r0,c2"},
       {"r0 = a;", "r0 = r0 - b;", "r0 = r0 + c;"}},
      {"x=a/b*c;",
       {"mul r1,c1,c2", "rcp r2,r1.w", "mul r0,c0,r2"},
       {"r1 = b * c;", "r0 = a / r1;"}},
      {"x.y=a/b.z;", {"rcp r1,c1.z", "mul r0.y,c0,r1"}, {"r0.y = a / b.z;"}},
      {"x=a*b|c;",
       {"dp3 r1,c1,c2", "mul r0,c0,r1"},
       {"r2.x = dot(b,c);", "r1 = r2.xxxx;", "r0 = a * r1;"}},
      {"x=a^b;",
       {"mul r1,c0.yzxw,c1.zxyw", "mad r0,-c0.zxyw,c1.yzxw,r1"},
       {"r0.xyz = cross( a.xyz , b.xyz );", "r0.w = 0.0;"}},
      {"x.y=a|b;", {"dp3 r0.y,c0,c1"}, {"r0.y = dot(a,b);"}},
      {"x=a.x*b;", {"mul r0,c0.x,c1"}, {"r0 = a.x * b;"}},
      {"x=-a;", {"mov r0,-c0"}, {"r0 = -a;"}},
  });
}

// Both x and y own a register before the first statement is translated, so its temporary is
// already r2 and not r1. The second statement takes r2 again, because a temporary is free once its
// statement ends.
TEST(Statements, TemporariesAreReusedAboveTheDeclaredVariables) {
  Program p = run(FORM_MODEL1, "x=a+b*c; y=a+b*c;");
  EXPECT_EQ(p.lines, (Lines{"mov r0,c0", "mul r2,c1,c2", "add r0,r0,r2", "mov r1,c0",
                            "mul r2,c1,c2", "add r1,r1,r2"}));
}

// Nested loops need distinct counters, here a0 outside and b1 inside. Loop heads and braces carry
// no semicolon even in HLSL, where the statement between them does. A conditional holding just a
// jump folds into a single line.
TEST(Statements, LoopsAndJumpsAreWrittenWithoutTerminator) {
  Lines loop = {"[loop] for (int a0=0;a0<3;a0++)", "{", "[loop] for (int b1=0;b1<2;b1++)", "{"};
  Program assembly = run(FORM_MODEL1, "rep(3); rep(2); x=a; endrep; endrep;");
  Lines expected = loop;
  expected.insert(expected.end(), {"mov r0,c0", "}", "}"});
  EXPECT_EQ(assembly.lines, expected);
  Program hlsl = run(FORM_HLSL, "rep(3); rep(2); x=a; endrep; endrep;");
  expected = loop;
  expected.insert(expected.end(), {"r0 = a;", "}", "}"});
  EXPECT_EQ(hlsl.lines, expected);
  EXPECT_EQ(run(FORM_MODEL1, "if(a.x>=b.x){break;}").lines, (Lines{"if (c0.x>=c1.x) break"}));
  EXPECT_EQ(run(FORM_HLSL, "if(a.x<b.x){discard;}").lines, (Lines{"if (a.x<b.x) discard;"}));
}

// Both outcomes are computed and blended. With a.x=3 and b.x=1 the masks are r11.x=1 and r11.y=0,
// so r10 holds b, r9 is zero and the sum is b. With a.x=1 and b.x=3 the masks swap and x keeps its
// old value.
TEST(Statements, FlattenedConditionalsUseTheMaskRegisters) {
  Program p = run(FORM_MODEL1, "x=a; if(a.x>b.x){x=b;}");
  EXPECT_EQ(p.lines, (Lines{"mov r0,c0", "sge r11.x,c0.x,c1.x", "slt r11.y,c0.x,c1.x",
                            "mul r10,c1,r11.x", "mul r9,r0,r11.y", "add r0,r10,r9"}));
}

// Malformed statements set the syntax flag, mismatched component counts the modifier flag:
// x.xy=a.x*b offers four components to two. In the first row y stays recorded although z follows
// in the same form.
TEST(Statements, ErrorsKeepTheFirstFailingStatement) {
  struct Case {
    const char* statements;
    const char* failing;
    bool syntax;
  } cases[] = {
      {"x=a; y; z;", "y", true},
      {"x=a; endrep;", "endrep", true},
      {"rep(1); rep(1); rep(1); rep(1); rep(1);", "rep(1)", true},
      {"x.x=a.xy+b.x;", "x.x=a.xy+b.x", false},
      {"x.x=a.xyz;", "x.x=a.xyz", false},
      {"x=a.xy*b.xyz;", "x=a.xy*b.xyz", false},
      {"x.xy=a.x*b;", "x.xy=a.x*b", false},
      {"x=1-a;", "x=1-a", false},
      {"x=a=b;", "x=a=b", true},
      {"if(a){x=b;}", "if(a)", true},
  };
  for (const Case& c : cases) {
    Program p = run(FORM_MODEL1, c.statements);
    EXPECT_EQ(p.context->syntax_error != 0, c.syntax) << c.statements;
    // The second flag must be the opposite of the first, so a row also fails when both are raised.
    // The recorded text has no semicolon.
    EXPECT_EQ(p.context->modifier_error != 0, !c.syntax) << c.statements;
    EXPECT_STREQ(p.context->failing_statement, c.failing) << c.statements;
  }
}

TEST(Statements, ExhaustedTemporariesRefuseInsteadOfOverrunning) {
  std::string many;
  // Each assignment introduces a new name, v0, v1 and so on, and two more names than there are
  // temporaries cannot all get a register.
  for (int i = 0; i < FXC_TEMPORARY_COUNT + 2; i++) many += "v" + std::to_string(i) + "=a;";
  Program p = run(FORM_MODEL1, many.c_str());
  EXPECT_TRUE(p.context->syntax_error);
}

// The third argument selects a pixel program. Depth.x carries a mask, so it does not match the
// bare name and leaves the flag clear.
TEST(Statements, OnlyExactOutAndDepthSetTheColourFlag) {
  Program out = run(FORM_MODEL1, "Out=a;", true);
  EXPECT_TRUE(out.context->colour_or_depth);
  Program depth = run(FORM_MODEL1, "Depth.x=Diffuse.x;", true);
  EXPECT_FALSE(depth.context->colour_or_depth);
}

// The operator character before the equals sign must not become part of the name: q+=a declares q,
// not q+.
TEST(Statements, DeclarationCutsCompoundAssignments) {
  ContextPtr context = program_context(FORM_MODEL1);
  fxc_restart_scratch();
  fxc_declare_left_side(context.get(), "q+=a");
  fxc_declare_left_side(context.get(), "w-=a");
  EXPECT_NE(fxc_find_variable(&context->variables, "q"), nullptr);
  EXPECT_NE(fxc_find_variable(&context->variables, "w"), nullptr);
  EXPECT_EQ(fxc_find_variable(&context->variables, "q+"), nullptr);
}

// A bare operand takes the reference's mask and a single component is repeated to its width, so
// a.z against .xyz becomes a.zzz. A longer swizzle stays as written, and the point in 0.5 does not
// start a swizzle.
TEST(StatementHelpers, SwizzlesAndMasks) {
  ContextPtr context = program_context(FORM_HLSL);
  EffectCompileContext* c = context.get();
  fxc_restart_scratch();
  struct Swizzle {
    const char* operand;
    const char* reference;
    const char* expected;
  } swizzles[] = {{"a", "r0.xy", "a.xy"},
                  {"a.z", "r0.xyz", "a.zzz"},
                  {"a.zw", "r0.x", "a.zw"},
                  {"a", "r0", "a"},
                  {"0.5", "r0.x", "0.5"}};
  for (const Swizzle& s : swizzles) {
    // The helper rewrites its operand in place and may lengthen it, so it needs a writable scratch
    // copy instead of the literal.
    char* operand = fxc_scratch_copy(c, s.operand);
    fxc_match_swizzle(c, operand, s.reference);
    EXPECT_STREQ(operand, s.expected) << s.operand;
  }
  char* reg = fxc_scratch_copy(c, "r3");
  fxc_mask_like(c, "d.xy", reg);
  EXPECT_STREQ(reg, "r3.xy");
  char* out = fxc_scratch(c);
  // An operand without a mask does not widen the result: a and b.xyz give .xyz. A plain number
  // counts as one component and gives .x.
  fxc_format_with_masks(c, "r1", out, "a", "b.xyz");
  EXPECT_STREQ(out, "r1.xyz");
  fxc_format_with_mask(c, "r1", out, "2");
  EXPECT_STREQ(out, "r1.x");
  EXPECT_EQ(fxc_swizzle_length("iPos.xy"), 2);
  EXPECT_EQ(fxc_swizzle_length("0.5"), 0);
  EXPECT_EQ(fxc_component_count("0.5", c), 1);
  EXPECT_EQ(fxc_component_count("a", c), 4);
  char *left = nullptr, *right = nullptr;
  // The minus inside the brackets is no place to split, so the left part is (a-b)*c. A leading
  // minus is a sign, and -a is reported as not split.
  EXPECT_EQ(fxc_split_additive(c, "(a-b)*c+d", &left, &right), 2);
  EXPECT_STREQ(left, "(a-b)*c");
  EXPECT_EQ(fxc_split_additive(c, "-a", &left, &right), 0);
  char* arguments[4];
  // The comma inside f(a,b) belongs to the call, which leaves two arguments; the 4 is the room in
  // the array.
  EXPECT_EQ(fxc_split_arguments(c, "f(a,b),c", arguments, 4), 2);
  EXPECT_STREQ(arguments[0], "f(a,b)");
}
